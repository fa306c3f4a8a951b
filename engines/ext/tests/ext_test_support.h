// What the ext image tests share: the images of fixtures/make_ext_images.sh
// (made once per test program), presenting an image as the volume an
// ExtVolume reads, debugfs's view of a file, and reading a file back
// through its map.
#pragma once

#include "found/found_entry.h"
#include "engines/ext/ext_volume.h"

#include "core/global_app.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <set>

namespace exttest {

// Runs a fixture script of fixtures/ into `dir`; false (with a failure,
// or nothing outside CI when a tool is missing) when it failed.
inline bool runFixtureScript(const char* script, const QString& dir)
{
    QByteArray output;
    const int rc = testutil::runFixtureScript(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/") + QLatin1String(script),
                                              dir, {}, &output);
    if (rc != 0 && !testutil::fixtureSkipped(rc))
        ADD_FAILURE() << script << " failed: " << output.constData();
    return rc == 0;
}

// `dir` once filled by the fixture script (the first call per test
// program runs it); empty when it could not be made.
inline QString madeOnce(const char* script, const QString& dir)
{
    static std::map<QString, QString> made;
    const auto known = made.find(dir);
    if (known != made.end())
        return known->second;
    return made[dir] = runFixtureScript(script, dir) ? dir : QString();
}

// The folder the fixture script filled, made once per test program; empty
// (with a failure, or a skip outside CI) when it could not be made.
inline QString images()
{
    return madeOnce("make_ext_images.sh", QStringLiteral(QDR_TEST_BINARY_DIR "/ext-images-") +
                                              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// Ends the test when `folder` (of madeOnce) is empty: a failure in CI, a
// skip elsewhere.
#define EXT_REQUIRE_MADE(folder, what)                                                       \
    do {                                                                                     \
        if ((folder).isEmpty()) {                                                            \
            if (testutil::toolMissingIsFailure())                                            \
                FAIL() << what " could not be made";                                         \
            GTEST_SKIP() << what " could not be made";                                       \
        }                                                                                    \
    } while (0)

#define EXT_REQUIRE_IMAGES()                                                                 \
    do {                                                                                     \
        QDR_REQUIRE_TOOL("mke2fs");                                                          \
        QDR_REQUIRE_TOOL("debugfs");                                                         \
        QDR_REQUIRE_TOOL("dumpe2fs");                                                        \
        EXT_REQUIRE_MADE(exttest::images(), "ext fixture images");                           \
    } while (0)

inline QString image(const char* name) { return images() + QLatin1Char('/') + QLatin1String(name); }

// Installs an image-backed provider for the object's lifetime; images are
// presented as volume slot 3.
class ImageSource {
public:
    ImageSource()
    {
        auto p = std::make_unique<platform::ImageBlockDeviceProvider>();
        m_provider = p.get();
        m_previous = platform::installBlockDeviceProvider(std::move(p));
    }
    ~ImageSource() { platform::installBlockDeviceProvider(std::move(m_previous)); }
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    // Attaches `path` to `volume` (through volume slot 3, which then holds
    // it, or as an image file when `asImageFile`) and reads its superblock,
    // geometry and groups.
    bool open(ExtVolume& volume, const QString& path, bool asImageFile = false)
    {
        if (!asImageFile) {
            m_provider->bindVolumeSlot(3, path);
            m_provider->invalidate();
        }
        ExtSource s;
        s.driveNumber = 3;
        s.sectorCount = static_cast<std::uint64_t>(QFileInfo(path).size()) / 512;
        s.imageSource = asImageFile;
        s.sourceName = path;
        volume.AttachSource(s);
        if (!volume.ReadExtSuperblock())
            return false;
        volume.ComputeGeometry();
        return volume.ReadGroupDescriptors() != 0;
    }

private:
    platform::ImageBlockDeviceProvider* m_provider = nullptr;
    std::unique_ptr<platform::BlockDeviceProvider> m_previous;
};

// Every entry a scan reports, in order, with lookups by name and parent.
class RecordingSink : public FoundEntrySink {
public:
    std::vector<std::pair<FoundEntryRecord, QString>> entries;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override { entries.emplace_back(r, name); }

    const FoundEntryRecord* named(const QString& name) const
    {
        for (const auto& [r, n] : entries)
            if (n == name)
                return &r;
        return nullptr;
    }
    std::set<QString> childrenOf(std::uint64_t id) const
    {
        std::set<QString> names;
        for (const auto& [r, n] : entries)
            if (r.parentId == id)
                names.insert(n);
        return names;
    }
    // The names of the entries flagged as partly unreadable.
    std::set<QString> flagged() const
    {
        std::set<QString> names;
        for (const auto& [r, n] : entries)
            if (r.flags & kEntryPartlyUnreadable)
                names.insert(n);
        return names;
    }
};

// One data block of a file as debugfs lists it.
struct Mapped {
    std::uint64_t logical = 0;
    std::uint64_t physical = 0;
    bool unwritten = false;
    bool operator==(const Mapped&) const = default;
};

// What debugfs's stat says of a file.
struct DebugfsFile {
    std::uint32_t inode = 0;
    std::uint64_t size = 0;
    std::vector<Mapped> data;          // in debugfs's order
    std::vector<std::uint64_t> meta;   // indirect and extent-tree blocks
};

// `debugfs -R "stat PATH"` for each path (one debugfs run).
inline std::map<QString, DebugfsFile> debugfsStat(const QString& image, const QStringList& paths)
{
    QTemporaryDir tmp;
    const QString commands = tmp.filePath(QStringLiteral("commands"));
    QByteArray script;
    for (const QString& p : paths)
        script += "stat \"" + p.toUtf8() + "\"\n";
    testutil::writeFile(commands, script);
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-f"), commands, image}, &out), 0);
    std::map<QString, DebugfsFile> files;
    DebugfsFile* current = nullptr;
    bool mapLine = false;
    static const QRegularExpression inodeRe(QStringLiteral("^Inode: (\\d+)"));
    static const QRegularExpression sizeRe(QStringLiteral("^User:.*Size: (\\d+)"));
    static const QRegularExpression tokenRe(QStringLiteral("^\\(([^)]*)\\):(\\d+)(?:-(\\d+))?$"));
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("debugfs: stat "))) {
            QString p = line.mid(14);
            if (p.startsWith(QLatin1Char('"')))
                p = p.mid(1).chopped(1);
            current = &files[p];
            mapLine = false;
            continue;
        }
        if (!current)
            continue;
        if (const auto m = inodeRe.match(line); m.hasMatch())
            current->inode = m.captured(1).toUInt();
        if (const auto m = sizeRe.match(line); m.hasMatch())
            current->size = m.captured(1).toULongLong();
        if (line == QLatin1String("BLOCKS:") || line == QLatin1String("EXTENTS:")) {
            mapLine = true;
            continue;
        }
        if (!mapLine)
            continue;
        mapLine = false;
        for (const QString& token : line.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const auto m = tokenRe.match(token.trimmed());
            if (!m.hasMatch())
                continue;
            QString range = m.captured(1);
            const std::uint64_t p0 = m.captured(2).toULongLong();
            const std::uint64_t p1 = m.captured(3).isEmpty() ? p0 : m.captured(3).toULongLong();
            if (range.contains(QLatin1String("IND")) || range.startsWith(QLatin1String("ETB"))) {
                current->meta.push_back(p0);
                continue;
            }
            const bool unwritten = range.endsWith(QLatin1String("[u]"));
            if (unwritten)
                range.chop(3);
            const std::uint64_t l0 = range.section(QLatin1Char('-'), 0, 0).toULongLong();
            for (std::uint64_t i = 0; i <= p1 - p0; ++i)
                current->data.push_back({l0 + i, p0 + i, unwritten});
        }
    }
    return files;
}

// `debugfs -R "blocks PATH"`: every block of the file, data and map.
inline std::vector<std::uint64_t> debugfsBlocks(const QString& image, const QString& path)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("blocks \"%1\"").arg(path), image},
                            &out),
              0);
    std::vector<std::uint64_t> blocks;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1String("debugfs ")))
            for (const QString& w : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                blocks.push_back(w.toULongLong());
    return blocks;
}

// A run list as debugfs lists blocks.
inline std::vector<Mapped> expand(const ExtRunList& runs)
{
    std::vector<Mapped> out;
    for (const ExtBlockRun& r : runs)
        for (std::uint64_t i = 0; i < r.blockCount; ++i)
            out.push_back({r.logicalBlock + i, r.startBlock + i, r.unwritten});
    return out;
}

// The file's `size` bytes read back through its map: holes and unwritten
// blocks as zeros.
inline QByteArray readBack(ExtVolume& volume, const ExtFileMap& map, std::uint64_t size)
{
    if (map.kind == ExtFileMap::Kind::Inline)
        return map.inlineData;
    QByteArray data(static_cast<qsizetype>(size), '\0');
    std::vector<std::uint8_t> block(volume.blockBytes());
    for (const ExtBlockRun& r : map.runs) {
        for (std::uint64_t i = 0; i < r.blockCount; ++i) {
            const std::uint64_t at = (r.logicalBlock + i) * volume.blockBytes();
            if (at >= size || r.unwritten)
                continue;
            EXPECT_TRUE(volume.ReadBlockSectors(r.startBlock + i, 0, block.data(), volume.sectorsPerBlock()));
            std::memcpy(data.data() + at, block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(size - at, block.size())));
        }
    }
    return data;
}

// The regular files of a tree as image paths ("/docs/s1.txt") -> local path.
inline std::map<QString, QString> treeFiles(const QString& tree)
{
    std::map<QString, QString> files;
    QDir root(tree);
    std::vector<QString> pending{tree};
    while (!pending.empty()) {
        const QString dir = pending.back();
        pending.pop_back();
        for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            if (fi.isSymLink())
                continue;
            if (fi.isDir())
                pending.push_back(fi.filePath());
            else if (fi.isFile())
                files[QLatin1Char('/') + root.relativeFilePath(fi.filePath())] = fi.filePath();
        }
    }
    return files;
}

} // namespace exttest
