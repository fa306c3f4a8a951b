#!/usr/bin/env python3
"""Makes a used-shaped volume image for the metadata-reads benchmark, written
through a driver the way a used disk is written: FILES small files spread
over FOLDERS folders in turns (file i goes to folder i mod FOLDERS), so that
each folder's entries, records and clusters lie among the others'.

  ext4     the kernel's ext4 (loop mount); every tenth file then deleted
  ntfs     mkntfs + ntfs-3g (FUSE)      } filled, thinned (every other file
  exfat    mkfs.exfat + exfat-fuse      } deleted), then refilled with as
  fat32    mkfs.fat + mtools, a turn    } many new files, again in turns
           of a few files per folder at }
           a time (no vfat driver needed)
  hfsplus  the HFS+ partition of an xorriso hybrid (no HFS+ writer is at
           hand: the catalog is written once, in name order)
  iso9660  an ISO 9660 image with Rock Ridge names made by xorriso

Beside IMAGE it writes IMAGE.meta, one line: the bytes of metadata the
volume holds, what a scan that lists its files has to read, and what they
are:
  ext4     the inode tables in use (each group's inodes up to its unused
           ones) + the folders (their sizes as the driver gives them)
  ntfs     the MFT records in use + the folders' index blocks
  exfat    the FAT's entries + the folders (their sizes as the driver gives them)
  fat32    one FAT + the folders' clusters (their chains followed)
  hfsplus  the catalog and extents B-trees' nodes in use
  iso9660  the path table + the folders' extents
Needs root, a loop device and /dev/fuse.

Usage: make_volume.py KIND IMAGE FILES FOLDERS"""
import os
import subprocess
import sys
import tempfile

kind, image, files, folders = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
here = os.path.dirname(os.path.abspath(__file__))
part = image + '.part'
for p in (part, image, image + '.meta'):
    if os.path.exists(p):
        os.remove(p)


def run(*args, **kw):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, **kw)


def sparse(mib):
    with open(part, 'wb') as f:
        f.truncate(mib << 20)


def name(root, i):
    return os.path.join(root, 'folder %d' % (i % folders), 'document %d.txt' % i)


def fill(root, first, count):
    for i in range(first, first + count):
        with open(name(root, i), 'w') as f:
            f.write('file %d of the benchmark\n' % i)


def make_folders(root):
    for d in range(folders):
        os.mkdir(os.path.join(root, 'folder %d' % d))


def fill_thin_refill(root):
    make_folders(root)
    fill(root, 0, files)
    for i in range(0, files, 2):
        os.remove(name(root, i))
    fill(root, files, files // 2)


folder_bytes = 0


def dir_bytes(root):
    global folder_bytes
    folder_bytes = os.stat(root).st_size
    for top, dirs, _ in os.walk(root):
        folder_bytes += sum(os.stat(os.path.join(top, d)).st_size for d in dirs)


def mounted(device, write, program=None):
    """Mounts device (through `program` when given), calls write(root),
    then unmounts."""
    root = tempfile.mkdtemp()
    try:
        if program:
            run(program, device, root)
        else:
            run('mount', device, root)
        try:
            write(root)
            dir_bytes(root)
        finally:
            run('umount', root)
    finally:
        os.rmdir(root)


def on_loop(write, program=None):
    loop = subprocess.run(['losetup', '-f', '--show', part], check=True, capture_output=True,
                          text=True).stdout.strip()
    try:
        mounted(loop, write, program)
    finally:
        subprocess.run(['losetup', '-d', loop])


def ext4_used(root):
    make_folders(root)
    fill(root, 0, files)
    for i in range(0, files, 10):
        os.remove(name(root, i))


def fat32():
    # mtools writes what one call is given: each turn hands every folder a
    # few files, so that the folders' clusters and the files' lie mixed.
    env = dict(os.environ, MTOOLS_SKIP_CHECK='1')
    per_turn = 8
    with tempfile.TemporaryDirectory() as stage:
        subprocess.run(['mmd', '-i', part] + ['::/folder %d' % d for d in range(folders)], check=True, env=env)

        def turns(first, count):
            for start in range(first, first + count, per_turn * folders):
                for d in range(folders):
                    batch = []
                    for i in range(start, min(start + per_turn * folders, first + count)):
                        if i % folders == d:
                            path = os.path.join(stage, 'document %d.txt' % i)
                            with open(path, 'w') as f:
                                f.write('file %d of the benchmark\n' % i)
                            batch.append(path)
                    if batch:
                        subprocess.run(['mcopy', '-i', part] + batch + ['::/folder %d/' % d], check=True, env=env)
                        for path in batch:
                            os.remove(path)

        turns(0, files)
        gone = ['::/folder %d/document %d.txt' % (i % folders, i) for i in range(0, files, 2)]
        for at in range(0, len(gone), 500):
            subprocess.run(['mdel', '-i', part] + gone[at:at + 500], check=True, env=env)
        turns(files, files // 2)


def iso9660():
    with tempfile.TemporaryDirectory() as tree:
        make_folders(tree)
        fill(tree, 0, files)
        subprocess.run(['xorriso', '-as', 'mkisofs', '-quiet', '-R', '-V', 'USED', '-o', part, tree],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def hfsplus():
    with tempfile.TemporaryDirectory() as tree:
        make_folders(tree)
        fill(tree, 0, files)
        iso = part + '.iso'
        subprocess.run(['xorriso', '-as', 'mkisofs', '-quiet', '-hfsplus', '-V', 'USED', '-o', iso, tree],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run('python3', os.path.join(here, '..', '..', 'engines', 'hfs', 'tests', 'fixtures', 'cut_hfs.py'), iso, part)
        os.remove(iso)


def u(data, at, size, order='little'):
    return int.from_bytes(data[at:at + size], order)


def ext4_meta():
    out = subprocess.run(['dumpe2fs', part], check=True, capture_output=True, text=True).stdout
    per_group = inode_size = 0
    tables = 0
    for line in out.splitlines():
        if line.startswith('Inodes per group:'):
            per_group = int(line.split(':')[1])
        elif line.startswith('Inode size:'):
            inode_size = int(line.split(':')[1])
        elif ' free inodes, ' in line:
            # a group's table is in use up to its unused inodes (all of it
            # when the group does not count them)
            unused = line.split(',')[-1].split() if line.endswith('unused inodes') else ['0']
            tables += per_group - int(unused[0])
    return tables * inode_size + folder_bytes, 'inode tables in use %d + folders %d' % (
        tables * inode_size, folder_bytes)


def ntfs_meta():
    with open(part, 'rb') as f:
        boot = f.read(512)
        cluster = u(boot, 11, 2) * boot[13]
        per = int.from_bytes(boot[0x40:0x41], 'little', signed=True)
        record = cluster * per if per > 0 else 1 << -per
        f.seek(u(boot, 0x30, 8) * cluster)
        first = f.read(record)
        # $MFT's own runs, from its unnamed $DATA attribute
        runs, at = [], u(first, 0x14, 2)
        while u(first, at, 4) not in (0, 0xFFFFFFFF):
            if u(first, at, 4) == 0x80 and first[at + 8]:
                r, lcn = at + u(first, at + 0x20, 2), 0
                while first[r]:
                    ls, os_ = first[r] & 15, first[r] >> 4
                    length = u(first, r + 1, ls)
                    lcn += int.from_bytes(first[r + 1 + ls:r + 1 + ls + os_], 'little', signed=True)
                    runs.append((lcn, length))
                    r += 1 + ls + os_
                break
            at += u(first, at + 4, 4)
        used = index = 0
        for lcn, length in runs:
            f.seek(lcn * cluster)
            data = f.read(length * cluster)
            for base in range(0, len(data) - record + 1, record):
                rec = bytearray(data[base:base + record])
                if rec[:4] != b'FILE' or not u(rec, 0x16, 2) & 1:
                    continue
                usa, count = u(rec, 4, 2), u(rec, 6, 2)
                for k in range(1, count):
                    rec[k * 512 - 2:k * 512] = rec[usa + 2 * k:usa + 2 * k + 2]
                used += 1
                at = u(rec, 0x14, 2)
                while at + 8 <= record and u(rec, at, 4) not in (0, 0xFFFFFFFF) and u(rec, at + 4, 4):
                    if u(rec, at, 4) == 0xA0 and rec[at + 8]:
                        index += u(rec, at + 0x28, 8)
                    at += u(rec, at + 4, 4)
    return used * record + index, 'MFT records in use %d + index blocks %d' % (used * record, index)


def exfat_meta():
    with open(part, 'rb') as f:
        boot = f.read(512)
    # the FAT's entries of the volume's clusters (not the padding after them)
    fat = min(u(boot, 88, 4) << boot[108], (u(boot, 92, 4) + 2) * 4)
    return fat + folder_bytes, 'FAT %d + folders %d' % (fat, folder_bytes)


def fat32_meta():
    with open(part, 'rb') as f:
        boot = f.read(512)
        bps, spc, reserved, fats, fat_sectors = u(boot, 11, 2), boot[13], u(boot, 14, 2), boot[16], u(boot, 36, 4)
        f.seek(reserved * bps)
        table = f.read(fat_sectors * bps)
        data_start = (reserved + fats * fat_sectors) * bps
        cluster = spc * bps
        folders_seen, queue, clusters = set(), [u(boot, 44, 4)], 0
        while queue:
            c = queue.pop()
            if c in folders_seen:
                continue
            folders_seen.add(c)
            while 2 <= c < 0x0FFFFFF7:
                clusters += 1
                f.seek(data_start + (c - 2) * cluster)
                block = f.read(cluster)
                for e in range(0, cluster, 32):
                    entry = block[e:e + 32]
                    if entry[0] in (0, 0xE5) or entry[11] == 0x0F or not entry[11] & 0x10 or entry[0] == ord('.'):
                        continue
                    queue.append(u(entry, 20, 2) << 16 | u(entry, 26, 2))
                c = u(table, c * 4, 4) & 0x0FFFFFFF
    return fat_sectors * bps + clusters * cluster, 'FAT %d + folder clusters %d' % (fat_sectors * bps,
                                                                                    clusters * cluster)


def hfsplus_meta():
    total, parts = 0, []
    with open(part, 'rb') as f:
        f.seek(1024)
        header = f.read(512)
        block = u(header, 40, 4, 'big')
        for what, fork in (('catalog', 272), ('extents', 192)):
            f.seek(u(header, fork + 16, 4, 'big') * block)
            node = f.read(512)
            size, nodes, free = u(node, 32, 2, 'big'), u(node, 36, 4, 'big'), u(node, 40, 4, 'big')
            total += (nodes - free) * size
            parts.append('%s nodes in use %d' % (what, (nodes - free) * size))
    return total, ' + '.join(parts)


def iso9660_meta():
    with open(part, 'rb') as f:
        f.seek(16 * 2048)
        pvd = f.read(2048)
        path_table = u(pvd, 132, 4)
        queue, folders_bytes = [(u(pvd, 158, 4), u(pvd, 166, 4))], 0
        while queue:
            extent, length = queue.pop()
            folders_bytes += length
            f.seek(extent * 2048)
            data = f.read(length)
            at = 0
            while at < len(data):
                size = data[at]
                if size == 0:
                    at = (at // 2048 + 1) * 2048
                    continue
                record = data[at:at + size]
                if record[25] & 2 and not (record[32] == 1 and record[33] <= 1):
                    queue.append((u(record, 2, 4), u(record, 10, 4)))
                at += size
    return path_table + folders_bytes, 'path table %d + folders %d' % (path_table, folders_bytes)


thousands = files // 1000 + 1
if kind == 'ext4':
    sparse(thousands * 5 + 128)
    run('mkfs.ext4', '-q', '-F', '-b', '4096', '-N', str(files + files // 4 + folders + 1024), '-E', 'nodiscard',
        part)
    on_loop(ext4_used)
elif kind == 'ntfs':
    sparse(thousands * 8 + 64)
    run('mkntfs', '-F', '-Q', '-q', part)
    mounted(part, fill_thin_refill, 'ntfs-3g')
elif kind == 'exfat':
    sparse(thousands * 12 + 32)
    run('mkfs.exfat', '-c', '4K', part)
    on_loop(fill_thin_refill, 'mount.exfat-fuse')
elif kind == 'fat32':
    sparse(thousands * 6 + 64)
    run('mkfs.fat', '-F', '32', part)
    fat32()
elif kind == 'hfsplus':
    hfsplus()
elif kind == 'iso9660':
    iso9660()
else:
    sys.exit('make_volume.py: unknown kind ' + kind)
metadata, parts = globals()[kind + '_meta']()
with open(image + '.meta', 'w') as f:
    f.write('%d %s\n' % (metadata, parts))
os.rename(part, image)
