#!/usr/bin/env python3
"""Writes date_reference.txt: expected calendar fields of HFS, ext, FILETIME and
packed FAT times, computed with Python's datetime (an independent calendar).

Run once; the output is committed next to this script. Each line:
  kind value year month day hour minute second dayofweek milliseconds
kind is hfs, ext, filetime or dospacked; dayofweek counts from Sunday = 0
("-" where the converter leaves it alone); a packed FAT value that names no
real date gives the single word "invalid" after the value.
"""
import datetime
import random

rng = random.Random(20261214)
U32 = 2**32 - 1


def fields(dt, dow=False, ms=False):
    wd = (dt.weekday() + 1) % 7 if dow else "-"
    milli = dt.microsecond // 1000 if ms else "-"
    return f"{dt.year} {dt.month} {dt.day} {dt.hour} {dt.minute} {dt.second} {wd} {milli}"


def seconds_of(epoch, *args):
    return int((datetime.datetime(*args) - epoch).total_seconds())


lines = []

hfs_epoch = datetime.datetime(1904, 1, 1)
hfs = {0, 1, U32, 31_622_400 - 1, 31_622_400, 126_230_400 - 1, 126_230_400, 5_097_600}
for y in (1905, 1907, 1908, 2000, 2001, 2004, 2039, 2040):
    hfs.add(seconds_of(hfs_epoch, y, 2, 28, 23, 59, 59))
    hfs.add(seconds_of(hfs_epoch, y, 3, 1))
    hfs.add(seconds_of(hfs_epoch, y, 12, 31, 23, 59, 59))
hfs = {v for v in hfs if 0 <= v <= U32}
while len(hfs) < 150:
    hfs.add(rng.randint(0, U32))
for v in sorted(hfs):
    lines.append(f"hfs {v} " + fields(hfs_epoch + datetime.timedelta(seconds=v)))

ext_epoch = datetime.datetime(1970, 1, 1)
ext = {0, 1, U32, 68_169_600, 68_256_000}
for y in (1972, 1973, 2000, 2096, 2097, 2098, 2099, 2100, 2101, 2102, 2103, 2104, 2105):
    ext.add(seconds_of(ext_epoch, y, 1, 1))
    ext.add(seconds_of(ext_epoch, y, 2, 28, 12))
    ext.add(seconds_of(ext_epoch, y, 3, 1))
    ext.add(seconds_of(ext_epoch, y, 12, 31, 23, 59, 59))
for cycle in (31, 32, 33, 34):
    ext.add(cycle * 126_230_400 - 1)
    ext.add(cycle * 126_230_400)
ext = {v for v in ext if 0 <= v <= U32}
while len(ext) < 150:
    ext.add(rng.randint(0, U32))
for v in sorted(ext):
    lines.append(f"ext {v} " + fields(ext_epoch + datetime.timedelta(seconds=v)))

ft_epoch = datetime.datetime(1601, 1, 1)
ft_max = int((datetime.datetime(9999, 12, 31, 23, 59, 59) - ft_epoch).total_seconds()) * 10_000_000
ft = {0, 1, 9_999, 10_000, 116_444_736_000_000_000, 132_539_328_000_000_000}
while len(ft) < 100:
    ft.add(rng.randint(0, ft_max))
for v in sorted(ft):
    dt = ft_epoch + datetime.timedelta(microseconds=v // 10)
    lines.append(f"filetime {v} " + fields(dt, dow=True, ms=True))

dos = {0, 0x00210000, 0x5B9FBF7D, 0xFF9FBF7D, 0xF05C0000, 0xF0580000}
while len(dos) < 100:
    date = rng.randint(0, 0xFFFF)
    time = rng.randint(0, 0xFFFF)
    if rng.random() < 0.7:   # mostly plausible values, some of them at the edges
        date = (rng.randint(0, 127) << 9) | (rng.randint(1, 12) << 5) | rng.randint(1, 31)
        time = (rng.randint(0, 23) << 11) | (rng.randint(0, 59) << 5) | rng.randint(0, 29)
    dos.add((date << 16) | time)
for v in sorted(dos):
    date, time = v >> 16, v & 0xFFFF
    try:
        dt = datetime.datetime((date >> 9) + 1980, (date >> 5) & 15, date & 31,
                               time >> 11, (time >> 5) & 63, (time & 31) * 2)
        lines.append(f"dospacked {v} " + fields(dt, dow=True, ms=True))
    except ValueError:
        lines.append(f"dospacked {v} invalid")

with open("date_reference.txt", "w") as out:
    out.write("\n".join(lines) + "\n")
