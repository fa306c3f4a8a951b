// What the HFS engine tests share: the fixture volumes made by
// fixtures/make_hfs_images.sh, the values fixtures/hfs_values.py reads from
// an image, and presenting an image file as the current volume.
#pragma once

#include "engines/hfs/mac_file_sys.h"

#include "core/global_app.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

namespace hfstest {

// Tests of other folders name the fixture folder themselves.
#ifdef QDR_HFS_FIXTURES
inline QString fixtureDir() { return QStringLiteral(QDR_HFS_FIXTURES); }
#else
inline QString fixtureDir() { return QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures"); }
#endif

// The bytes make_macbinary.py writes into a file's data and resource forks.
inline QByteArray dataForkPattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 7 + 1) % 251);
    return b;
}

inline QByteArray resourceForkPattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 13 + 5) % 253);
    return b;
}

// Volumes a fixture script of fixtureDir() makes into a fresh folder (the
// `dir` of T), once per test program and T (a copy of the
// run's shared fixture where ctest made one); null (with a failure recorded
// when the script failed other than for a missing tool) when they cannot be
// made here.
template <class T>
const T* scriptFixtures(const char* script)
{
    static std::unique_ptr<T> made;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto f = std::make_unique<T>();
        QByteArray out;
        const int rc =
            testutil::runFixtureScript(fixtureDir() + u'/' + QString::fromLatin1(script), f->dir.path(), {}, &out);
        if (rc == 0)
            made = std::move(f);
        else if (!testutil::fixtureSkipped(rc))
            ADD_FAILURE() << script << " failed (" << rc << "): " << out.constData();
    }
    return made.get();
}

// The fixture volumes of make_hfs_images.sh.
struct Fixtures {
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

inline const Fixtures* fixtures() { return scriptFixtures<Fixtures>("make_hfs_images.sh"); }

#define HFS_FIXTURES_OR_SKIP(f)                                                        \
    const hfstest::Fixtures* f = hfstest::fixtures();                                  \
    if (!f) {                                                                          \
        if (testutil::toolMissingIsFailure())                                          \
            FAIL() << "the HFS fixtures could not be made";                            \
        GTEST_SKIP() << "the HFS fixtures need xorriso, hfsutils and python3";         \
    }

// key -> value as hfs_values.py prints them.
inline QMap<QString, QString> headerValues(const QString& image)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("python3"), {fixtureDir() + QStringLiteral("/hfs_values.py"), image}, &out), 0)
        << out.constData();
    QMap<QString, QString> values;
    for (const QByteArray& line : out.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromLatin1(line.left(eq)), QString::fromLatin1(line.mid(eq + 1)));
    }
    return values;
}

// "start+count start+count" of an extent list.
inline QString extentText(const hfs::ExtentList& list)
{
    QStringList parts;
    for (const hfs::BlockExtent& e : list)
        parts << QStringLiteral("%1+%2").arg(e.startBlock).arg(e.blockCount);
    return parts.join(QLatin1Char(' '));
}

// Makes `image` (a whole volume) the current drive, as a single-volume image
// of family `family`, and attaches `engine` to it.
class CurrentVolume {
public:
    CurrentVolume(MacFileSys& engine, const QString& image, std::uint8_t family, std::uint8_t kind = kImageVolume,
                  std::uint64_t startSector = 0, std::uint64_t sectorCount = 0)
    {
        GlobalApp& app = GlobalAppInstance();
        auto list = std::make_shared<DriveList>();
        DriveListNode& node = list->append(kind, list->takeNextDriveNumber());
        VolumeRecord v;
        v.fsFamily = family;
        v.startSector = startSector;
        v.sectorCount = sectorCount ? sectorCount : static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
        v.diskId = 0x80;
        node.volume = v;
        node.imagePath = image;
        app.drives.setCurrentDrive(list, &node);
        engine.Init();
        engine.AttachSource(true);
    }
    ~CurrentVolume() { GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr); }
};

// Scan-kind flags for the life of a test.
class ScanKind {
public:
    explicit ScanKind(bool deep)
    {
        GlobalApp& app = GlobalAppInstance();
        app.scan.DeepScanFlag = deep ? 1 : 0;
        app.scan.QuickScanFlag = deep ? 0 : 1;
    }
    ~ScanKind()
    {
        GlobalApp& app = GlobalAppInstance();
        app.scan.DeepScanFlag = 0;
        app.scan.QuickScanFlag = 0;
    }
};

inline bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to) && QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// Writes `bytes` at byte `offset` of a file.
inline void patchFile(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Compares every file sleuthkit lists on the HFS+ volume `image` (fls) with
// the file of the same path below `extractDir`, as sleuthkit reads it (all
// at once by tsk_recover, which reads each file as icat does); returns how
// many files were compared.
inline int compareWithSleuthkit(const QString& image, const QString& extractDir)
{
    QByteArray listing;
    EXPECT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-f"), QStringLiteral("hfs"), QStringLiteral("-r"),
                                                    QStringLiteral("-m"), QStringLiteral("/"), image},
                            &listing),
              0);
    QTemporaryDir recovered;
    QByteArray log;
    EXPECT_EQ(testutil::run(QStringLiteral("tsk_recover"),
                            {QStringLiteral("-f"), QStringLiteral("hfs"), QStringLiteral("-a"), image, recovered.path()},
                            &log),
              0)
        << log.constData();
    int compared = 0;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> fields = line.split('|');
        if (fields.size() < 11 || fields[1].startsWith("/$") || fields[3].startsWith('d'))
            continue;
        const QString path = QString::fromUtf8(fields[1]);
        EXPECT_EQ(testutil::readFile(extractDir + path), testutil::readFile(recovered.path() + path))
            << path.toStdString();
        ++compared;
    }
    return compared;
}

// Keeps every root, file and folder the engine reports, in order.
class RecordingSink : public FoundEntrySink {
public:
    int roots = 0;
    std::vector<std::pair<FoundEntryRecord, QString>> files;
    std::vector<std::pair<FoundEntryRecord, QString>> folders;
    void CreateResultRoot(int) override { ++roots; }
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override
    {
        (r.isFolder() ? folders : files).emplace_back(r, name);
    }
    bool AddFolderEntry(FoundEntryRecord& r, const QString& name) override
    {
        folders.emplace_back(r, name);
        return true;
    }
};

} // namespace hfstest
