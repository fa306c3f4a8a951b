#include "scaninfo/saved_scan_probe.h"

#include "platform/regular_file.h"

#include "core/drive_records.h"
#include "engines/common/saved_source.h"
#include "engines/registry/engine_table.h"
#include "scaninfo/source_image.h"

#include <cstring>

namespace scaninfo {

namespace {

// Beyond any file a scan writes; a larger one is refused before memory is
// asked for it.
constexpr qint64 kMaxScanInfoFileBytes = qint64{1} << 36;

} // namespace

platform::RegularFileBytes readScanInfoFileWhole(const QString& path)
{
    return platform::readRegularFile(path, platform::FilePart::Whole, kMaxScanInfoFileBytes);
}

ScanInfoSourceBlock& InitScanInfoSourceBlock(ScanInfoSourceBlock& block)
{
    block.DateText.clear();
    block.SourceName.clear();
    return block;
}

std::optional<SavedScanHead> readSavedScanHead(const QString& path)
{
    const platform::RegularFileBytes read =
        platform::readRegularFile(path, platform::FilePart::Head, static_cast<qint64>(kBodyOffset));
    if (!read.ok())
        return std::nullopt;
    const QByteArray& blocks = read.bytes;
    const std::optional<ScanInfoKind> kind = recogniseScanInfo(blocks);
    if (!kind)
        return std::nullopt;
    std::optional<ScanInfoHeader> header = ScanInfoHeader::decode(blocks.left(kHeaderBlockSize));
    std::optional<ScanInfoSourceBlock> source = ScanInfoSourceBlock::decode(blocks.mid(kHeaderBlockSize));
    if (!header || !source)
        return std::nullopt;
    return SavedScanHead{*header, *source, *kind};
}

SavedScanFileCheck checkSavedScanFile(const QString& path)
{
    using platform::RegularFileBytes;
    SavedScanFileCheck check;
    const RegularFileBytes read =
        platform::readRegularFile(path, platform::FilePart::Head, static_cast<qint64>(kBodyOffset));
    if (read.failure == RegularFileBytes::Failure::NotRegular) {
        check.problem = SavedScanProblem::NotScanFile;
        return check;
    }
    if (read.failure == RegularFileBytes::Failure::Size) {
        // Shorter than the two leading blocks: cut short when what there is
        // begins as our file does.
        const RegularFileBytes whole =
            platform::readRegularFile(path, platform::FilePart::Whole, static_cast<qint64>(kBodyOffset));
        const QByteArray& b = whole.bytes;
        const bool ours = b.size() >= header_offset::kBanner + header_offset::kBannerSize &&
                          b.mid(header_offset::kBanner, header_offset::kBannerSize) ==
                              QByteArray(kBanner, static_cast<qsizetype>(sizeof kBanner));
        check.problem = ours ? SavedScanProblem::Truncated : SavedScanProblem::NotScanFile;
        return check;
    }
    if (!read.ok()) {
        check.problem = SavedScanProblem::CannotRead;
        check.detail = read.error;
        return check;
    }
    const QByteArray& blocks = read.bytes;
    const auto* p = reinterpret_cast<const std::uint8_t*>(blocks.constData());
    if (std::memcmp(p + header_offset::kBanner, kBanner, sizeof kBanner) != 0 ||
        std::memcmp(p + header_offset::kCopyright, kCopyright, sizeof kCopyright) != 0) {
        check.problem = SavedScanProblem::NotScanFile;
        return check;
    }
    if (p[kKindFileOffset] != kSavedScan) {
        check.problem = SavedScanProblem::OtherVersion;
        return check;
    }
    // Every saved scan carries marker 1: another value in a file of this
    // kind is damage (its first bytes overwritten), not a format.
    if (p[header_offset::kMarker] != 1) {
        check.problem = SavedScanProblem::Damaged;
        return check;
    }
    if (!engines::rowForFamily(p[header_offset::kFileSystemKind])) {
        check.problem = SavedScanProblem::OtherVersion;
        return check;
    }

    // The whole file, as the load reads it. A file cut while it is read ends
    // in a short read; one rewritten meanwhile is checked as it was read.
    const RegularFileBytes whole = readScanInfoFileWhole(path);
    if (!whole.ok()) {
        check.problem = whole.failure == RegularFileBytes::Failure::NotRegular ? SavedScanProblem::NotScanFile
                                                                               : SavedScanProblem::CannotRead;
        check.detail = whole.error;
        return check;
    }
    const QByteArray& data = whole.bytes;
    std::size_t at = 0;
    const ScanInfoReadResult frame = readScanInfoFrame(data, &at);
    if (!frame.file) {
        check.problem = SavedScanProblem::Damaged;
        return check;
    }
    SavedEntry entry;
    EntryRead next = EntryRead::Ok;
    while ((next = readSavedEntry(data, at, entry)) == EntryRead::Ok) {
    }
    if (next == EntryRead::Damaged || !readScanInfoBlocks(data, at))
        check.problem = SavedScanProblem::Damaged;
    return check;
}

SavedSourceProbe probeSavedScanSource(const QString& path, const DriveList* list, const QString& untitledDisk)
{
    SavedSourceProbe probe;
    probe.check = checkSavedScanFile(path);
    if (probe.check.problem != SavedScanProblem::None)
        return probe;
    const std::optional<SavedScanHead> head = readSavedScanHead(path);
    if (!head || head->kind != kSavedScan) {
        probe.check.problem = SavedScanProblem::CannotRead;
        return probe;
    }
    probe.readable = true;
    probe.caption = head->source.SourceName;
    probe.imageFile = head->header.SourcePath;
    probe.imageNode = head->header.NodeKind >= kImageFixedDisk && head->header.NodeKind <= kImageInnerVolume;
    // The header as the engines' restores read it: re-encoded from the
    // decoded values, so only what the reader accepted is looked at.
    const QByteArray header = head->header.encode();
    const engines::EngineRow* row = engines::rowForFamily(head->header.FileSystemKind);
    const SavedSourceMatch rule = row ? row->savedSourceMatch : SavedSourceMatch::ModelAndSerial;
    const SavedSourceLookup lookup =
        MatchSavedScanSource(header, head->header.SourcePath, untitledDisk, list, rule);
    probe.found = lookup.found;
    probe.hint = lookup.hint;
    // A file of an earlier version keeps the image file of a loop device in
    // the rest of its header block instead.
    if (const std::optional<SourceImageIdentity>& image = head->header.SourceImage; image && !probe.imageNode) {
        probe.imageFile = image->path;
        probe.found = DiskOfImage(*image).has_value();
        probe.hint = probe.found ? QString() : image->path;
    }
    return probe;
}

} // namespace scaninfo
