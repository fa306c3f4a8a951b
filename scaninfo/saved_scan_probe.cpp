#include "scaninfo/saved_scan_probe.h"

#include "platform/regular_file.h"

#include "core/drive_records.h"
#include "engines/common/saved_source.h"
#include "engines/registry/engine_table.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scaninfo {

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

SavedSourceProbe probeSavedScanSource(const QString& path, const DriveList* list, const QString& untitledDisk)
{
    SavedSourceProbe probe;
    const std::optional<SavedScanHead> head = readSavedScanHead(path);
    if (!head || head->kind != kSavedScan)
        return probe;
    probe.readable = true;
    // The header as the engines' restores read it: re-encoded from the
    // decoded values, so only what the reader accepted is looked at.
    const QByteArray header = head->header.encode();
    const engines::EngineRow* row = engines::rowForFamily(head->header.FileSystemKind);
    const SavedSourceMatch rule = row ? row->savedSourceMatch : SavedSourceMatch::ModelAndSerial;
    const SavedSourceLookup lookup =
        MatchSavedScanSource(header, head->header.SourcePath, untitledDisk, list, rule);
    probe.found = lookup.found;
    probe.hint = lookup.hint;
    return probe;
}

} // namespace scaninfo
