// libFuzzer target: the CD/DVD scanner over a disc. The input is a disc
// image without its 32 KiB system area (which is put back as zeros), read
// through the emulated optical drive: the drive inventory finds the
// descriptors, then the data-disc scan walks the volumes (directory records,
// System Use entries with their continuation areas, path tables, El Torito).
// The record parsers also run on the raw input. Seeds are small discs made
// by xorriso and genisoimage (make_seeds.sh); UDF discs (genisoimage -udf,
// mkudffs) come from the same script and run the UDF reader, whose
// descriptor parsers (anchor, logical volume, file entries and their
// allocation descriptors, file identifiers, VAT, sparing table) also run on
// the raw input. ISO/HFS+ hybrids (xorriso -hfsplus) are seeds as whole
// discs and run the optical HFS reader; the HFS catalog leaf parsers also
// run on the raw input.
#include "engines/optical/cd_filesys.h"
#include "engines/optical/hfs_records.h"
#include "engines/optical/iso_records.h"
#include "engines/optical/udf_records.h"
#include "engines/optical/tests/optical_recorder.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "platform/emulated_mmc_device.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> raw(data, size);
    // The record parsers on the raw bytes.
    for (std::size_t at = 0; at < std::min<std::size_t>(size, 4096);) {
        const auto r = iso::parseDirRecord(raw, at);
        if (!r)
            break;
        (void)iso::decodeName(r->name, iso::kJoliet);
        const iso::SystemUse su = iso::walkSystemUse(r->systemUse, 0, [&](std::uint32_t s, std::uint32_t o,
                                                                          std::uint32_t n) {
            const std::size_t from = (std::size_t{s} * 64 + o) % (size + 1);
            return std::vector<std::uint8_t>(data + from, data + std::min<std::size_t>(size, from + n));
        });
        (void)iso::decodeRockRidgeName(su.name());
        (void)iso::localRecordingTime(r->date);
        at += r->length;
    }
    (void)iso::parsePathTable(raw, size > 0 && (data[0] & 1), iso::kIso);
    std::uint8_t kind = 0;
    std::uint32_t length = 0;
    (void)iso::IsRootDirectorySector(raw, 20, &kind);
    (void)iso::IsDirectorySector(raw, 20, &length, &kind);

    // The UDF parsers on every 2,048-byte block of the raw bytes.
    for (std::size_t at = 0; at + udf::kBlock <= std::min<std::size_t>(size, 64 * udf::kBlock); at += udf::kBlock) {
        const auto block = raw.subspan(at, udf::kBlock);
        (void)udf::parseAnchor(block);
        if (const auto lvd = udf::parseLogicalVolume(block))
            (void)udf::versionText(lvd->revisionMajor, lvd->revisionMinor);
        if (const auto fe = udf::parseFileEntry(block)) {
            for (const auto& d : udf::parseAllocDescs(fe->area(block), fe->icbFlags, 1024))
                (void)d.length();
            (void)udf::udfTime(fe->modified.data());
            (void)udf::parseVat(fe->area(block), fe->informationLength, fe->fileType == 0);
        }
        for (std::size_t offset = 0; offset < block.size();) {
            const auto fid = udf::parseFileId(block, offset);
            if (!fid)
                break;
            QString name;
            udf::DecodeOstaName(name, fid->identifier.data(), fid->identifier.size());
            offset += fid->length;
        }
        (void)udf::parseSparingTable(block);
        (void)udf::parseVat(block, size > at + 4 ? data[at + 2] * 16u : 0, (data[at] & 1) != 0);
    }

    // The HFS catalog leaf parsers on every 512-byte node of the raw bytes,
    // as HFS+ and as classic HFS records.
    for (std::size_t at = 0; at + 512 <= std::min<std::size_t>(size, 32 * 512); at += 512) {
        (void)hfsdisc::IsLeafDescriptor(data + at);
        const std::uint32_t records = std::min<std::uint32_t>(data[at + 10] << 8 | data[at + 11], 64);
        for (std::uint32_t j = 0; j < records; ++j) {
            (void)hfsdisc::ReadCatalogRecord(data + at, 512, j, true);
            (void)hfsdisc::ReadCatalogRecord(data + at, 512, j, false);
        }
    }

    // The whole scan over the disc. An input that starts with a driver
    // descriptor ("ER", an Apple partition map follows) is a whole disc: its
    // HFS volume goes to the optical HFS reader.
    const bool wholeDisc = size >= 2 && data[0] == 'E' && data[1] == 'R';
    QByteArray disc(wholeDisc ? 0 : 16 * 2048, '\0');
    disc.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::uint32_t sectors = static_cast<std::uint32_t>((disc.size() + 2047) / 2048);
    OpticalDriveSource source;
    source.list = [] {
        OpticalDriveSource::Drive d;
        d.devicePath = QStringLiteral("/dev/sr-fuzz");
        return std::vector<OpticalDriveSource::Drive>{d};
    };
    source.open = [&](const QString& path) -> std::unique_ptr<platform::MmcDevice> {
        platform::EmulatedDisc d;
        d.imageData = disc;
        d.tracks = {platform::emulatedTrack(1, 0, sectors, platform::EmulatedFrame::Cooked)};
        return std::make_unique<platform::EmulatedMmcDevice>(std::move(d), path);
    };
    opticalDriveSource() = std::move(source);
    CCDInfo info;
    info.EnumerateOpticalDrives();
    if (info.drives.empty())
        return 0;
    info.CurrentNode = info.drives.front().get();
    GlobalApp& app = GlobalAppInstance();
    app.drives.OpticalDriveInfo = &info;
    app.scan.StopRequested = 0;
    opticaltest::OpticalRecorder sink;
    CDFilesys scanner;
    scanner.setSink(&sink);
    scanner.Init();
    scanner.AttachSource(false);
    scanner.QuickScan();
    app.drives.OpticalDriveInfo = nullptr;
    return 0;
}
