#include "scaninfo/saved_scan_probe.h"

#include "core/drive_records.h"
#include "engines/common/saved_source.h"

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
    if (path.isEmpty())
        return std::nullopt;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    QByteArray blocks(static_cast<qsizetype>(kBodyOffset), '\0');
    bool whole = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(kBodyOffset)) {
        std::size_t got = 0;
        while (got < kBodyOffset) {
            const ssize_t n = ::pread(fd, blocks.data() + got, kBodyOffset - got, static_cast<off_t>(got));
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        whole = got == kBodyOffset;
    }
    ::close(fd);
    if (!whole)
        return std::nullopt;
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
    const SavedSourceMatch rule = head->header.FileSystemKind == kFamilyExt ? SavedSourceMatch::RemovableAlsoBySize
                                                                            : SavedSourceMatch::ModelAndSerial;
    const SavedSourceLookup lookup =
        MatchSavedScanSource(header, head->header.SourcePath, untitledDisk, list, rule);
    probe.found = lookup.found;
    probe.hint = lookup.hint;
    return probe;
}

} // namespace scaninfo
