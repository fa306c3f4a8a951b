// Helpers of the carving tests: an image file presented as physical disk 0
// (drive id 0x80), a unit-by-unit scan that drives the matcher as an
// engine's deep-scan loop does, and a recording sink.
#pragma once

#include "carving/carve_date.h"
#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "platform/block_device_providers.h"
#include "found/found_entry.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <QString>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace carvetest {

#ifdef QDR_SIGNATURE_FILE
// The active records of the catalogue the build writes.
inline std::shared_ptr<const std::vector<SignatureRecord>> shippedCatalogue()
{
    const SignatureLists lists = LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE));
    return std::make_shared<const std::vector<SignatureRecord>>(lists.active);
}
#endif

// n random bytes, to lie between the files of a test image.
inline QByteArray noise(std::mt19937& rng, qsizetype n)
{
    QByteArray out(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        out[i] = static_cast<char>(rng() & 0xFF);
    return out;
}

// Lays the items' bytes out at 4096-byte clusters of an image, with 1 to
// `maxGap` clusters of noise before each and noise in the slack of each
// one's last cluster; sets each item's `sector` to where it starts.
template <class Item>
QByteArray layOutInNoise(std::vector<Item>& items, std::mt19937& rng, unsigned maxGap = 5)
{
    constexpr qsizetype kCluster = 4096;
    QByteArray image = noise(rng, kCluster * 3);
    for (Item& item : items) {
        image += noise(rng, kCluster * static_cast<qsizetype>(1 + rng() % maxGap));
        item.sector = static_cast<std::uint64_t>(image.size()) / 512;
        image += item.bytes;
        image += noise(rng, (kCluster - image.size() % kCluster) % kCluster);
    }
    image += noise(rng, kCluster * 8);
    return image;
}

// Makes `volume` a 32 MiB FAT16 volume of 4 KiB clusters (mkfs.fat), copies
// `files` into its root (written to `folder` first, then mcopy), deletes
// them (mdel) and wipes the root folder, so that only carving finds them.
// Returns the output of the step that failed, or an empty text.
inline QString makeWipedFatVolume(const QString& volume, const QString& folder,
                                  const std::vector<std::pair<QString, QByteArray>>& files)
{
    QFile image(volume);
    if (!image.open(QIODevice::WriteOnly) || !image.resize(32 * 1024 * 1024))
        return QStringLiteral("cannot make ") + volume;
    image.close();
    QByteArray log;
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make ") + folder;
    if (testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                                                   QStringLiteral("8"), volume},
                      &log) != 0)
        return QString::fromUtf8(log);
    for (const auto& [name, bytes] : files) {
        const QString source = QDir(folder).filePath(name);
        if (!testutil::writeFile(source, bytes) ||
            testutil::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), volume, source, QStringLiteral("::") + name},
                          &log) != 0)
            return QString::fromUtf8(log);
    }
    for (const auto& [name, bytes] : files)
        if (testutil::run(QStringLiteral("mdel"), {QStringLiteral("-i"), volume, QStringLiteral("::") + name}, &log) != 0)
            return QString::fromUtf8(log);
    // The root folder lies after the two FATs.
    if (!image.open(QIODevice::ReadWrite))
        return QStringLiteral("cannot open ") + volume;
    const QByteArray boot = image.read(512);
    const int reserved = static_cast<std::uint8_t>(boot[14]) | (static_cast<std::uint8_t>(boot[15]) << 8);
    const int perFat = static_cast<std::uint8_t>(boot[22]) | (static_cast<std::uint8_t>(boot[23]) << 8);
    const int rootEntries = static_cast<std::uint8_t>(boot[17]) | (static_cast<std::uint8_t>(boot[18]) << 8);
    if (!image.seek(static_cast<qint64>(reserved + 2 * perFat) * 512) ||
        image.write(QByteArray(rootEntries * 32, '\0')) != rootEntries * 32)
        return QStringLiteral("cannot wipe the root folder of ") + volume;
    return {};
}

// The longest run of free clusters in `blkls -A -l` output: its first
// cluster and its length (-1 and 0 when there is none).
inline std::pair<std::int64_t, std::int64_t> longestFreeRun(const QByteArray& blklsOutput)
{
    std::int64_t runStart = -1, runLength = 0, bestStart = -1, bestLength = 0, previous = -2;
    for (const QByteArray& line : blklsOutput.split('\n')) {
        bool ok = false;
        const std::int64_t c = line.split('|').value(0).toLongLong(&ok);
        if (!ok || !line.endsWith("|f"))
            continue;
        if (c == previous + 1) {
            ++runLength;
        } else {
            runStart = c;
            runLength = 1;
        }
        if (runLength > bestLength) {
            bestStart = runStart;
            bestLength = runLength;
        }
        previous = c;
    }
    return {bestStart, bestLength};
}

// A carved date as the routines store it: the FILETIME of the digits'
// time plus the carve-date offset.
inline std::uint64_t fileTimeOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    SystemTime t;
    t.wYear = static_cast<std::uint16_t>(y);
    t.wMonth = static_cast<std::uint16_t>(mo);
    t.wDay = static_cast<std::uint16_t>(d);
    t.wHour = static_cast<std::uint16_t>(h);
    t.wMinute = static_cast<std::uint16_t>(mi);
    t.wSecond = static_cast<std::uint16_t>(s);
    return SystemTimeToFileTime(t).value() + kCarvedDateOffset;
}

constexpr DriveId kDrive = 0x80;

// Installs an image-backed provider with `path` as disk 0; restores the
// previous provider when destroyed.
class ImageDisk {
public:
    explicit ImageDisk(const QString& path)
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, path);
        m_previous = platform::installBlockDeviceProvider(std::move(provider));
    }
    ~ImageDisk() { platform::installBlockDeviceProvider(std::move(m_previous)); }

private:
    std::unique_ptr<platform::BlockDeviceProvider> m_previous;
};

struct Carved {
    std::uint64_t sector = 0;
    std::uint64_t size = 0;
    QString extension;
    QString hint;
    std::uint64_t date = 0;
    PreviewRegion region;
    bool cutAtVolumeEnd = false;
};

// What a scan reports of a file of `size` bytes at `sector` of an image of
// `imageBytes`: a file that would run past the image's end is cut there.
struct VolumeCut {
    std::uint64_t size = 0;
    bool cut = false;
};
inline VolumeCut cutAtImageEnd(std::uint64_t size, std::uint64_t sector, std::uint64_t imageBytes)
{
    const std::uint64_t room = imageBytes > sector * 512 ? imageBytes - sector * 512 : 0;
    return size > room ? VolumeCut{room, true} : VolumeCut{size, false};
}

// Walks the image unit by unit (unitBytes a multiple of 512) and carves
// every unit whose first bytes match; an accepted file with the skip flag
// set makes the walk resume after the units it covers.
// `volumeEndSector`, when set, is the end of the volume the matcher is told.
// With `heldWindowBytes` the walk holds the image in windows of that size
// (a multiple of 512) as a deep-scan loop holds what it read, so that the
// routines read what lies inside the current window from there.
inline std::vector<Carved> scanImage(const QString& path, std::shared_ptr<const std::vector<SignatureRecord>> sigs,
                                     std::uint32_t unitBytes = 512, std::uint64_t volumeEndSector = 0,
                                     std::uint32_t heldWindowBytes = 0)
{
    std::vector<Carved> found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    const QByteArray image = file.readAll();
    ImageDisk disk(path);
    RawFileSys carver;
    SignatureMatcher matcher(carver, kDrive, std::move(sigs));
    if (volumeEndSector != 0)
        matcher.setVolumeEnd(volumeEndSector);
    std::vector<std::uint8_t> unit(std::max<std::size_t>(unitBytes, SignatureMatcher::kUnitBytes));
    const std::uint64_t units = static_cast<std::uint64_t>(image.size()) / unitBytes;
    for (std::uint64_t n = 0; n < units;) {
        std::fill(unit.begin(), unit.end(), 0);
        std::memcpy(unit.data(), image.constData() + n * unitBytes, unitBytes);
        CarveResult result;
        QString ext;
        SkipCoveredClusters skip = 0;
        const std::uint64_t sector = n * unitBytes / 512;
        if (heldWindowBytes != 0) {
            const std::uint64_t first = n * unitBytes / heldWindowBytes * heldWindowBytes;
            HoldScannedSectors(kDrive, first / 512, reinterpret_cast<const std::uint8_t*>(image.constData()) + first,
                               std::min<std::uint64_t>(heldWindowBytes, static_cast<std::uint64_t>(image.size()) - first));
        }
        if (matcher.MatchSignature(unit.data(), unit.size(), &ext, nullptr, true, &result, sector, n, &skip)) {
            found.push_back({sector, result.size, ext, GlobalAppInstance().scan.NameHint, result.date, result.region,
                             result.cutAtVolumeEnd});
            if (skip) {
                n += (result.size + unitBytes - 1) / unitBytes;
                continue;
            }
        }
        ++n;
    }
    ReleaseScannedSectors();
    return found;
}

struct RecordedEntry {
    FoundEntryRecord record;
    QString name;
    int code = 0;
};

class RecordingSink : public FoundEntrySink {
public:
    void CreateResultRoot(int code) override { roots.push_back(code); }
    void AddFoundEntry(FoundEntryRecord& record, const QString& name, int code) override
    {
        entries.push_back({record, name, code});
    }
    std::vector<int> roots;
    std::vector<RecordedEntry> entries;
};

} // namespace carvetest
