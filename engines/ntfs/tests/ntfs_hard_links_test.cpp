// NTFS files with several names (hard links), on volumes made at test time
// by mkntfs (two cluster sizes) and the ntfs-3g driver: a folder filled with
// files and thinned out, then folders "a" and "b" and two files each named
// in two or three folders. One name is a Win32 name with its DOS name, the
// links ntfs-3g makes are POSIX names, and one link is made a Win32 name too
// (its namespace byte turned, in the record and in its folder's index), so
// that the quick scan's index walk meets the file under two names and its
// record pass the third. sleuthkit's fls -r -p lists every name; each scan
// lists each as an entry of its own, and saving writes each as icat reads
// the file. The same volume formatted over by mkfs.fat and mkfs.exfat keeps
// the records, which those engines' deep scans list under every name.
#include "core/global_app.h"
#include "engines/ntfs/ntfs_engine.h"
#include "engines/ntfs/tests/scan_recording.h"
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/xattr.h>
#include <unistd.h>

using ntfs_test::Found;
using ntfs_test::RecordingSink;

namespace {

QString tool(const QString& program, const QStringList& args)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(program, args, &out), 0) << program.toStdString() << ": " << out.constData();
    return QString::fromUtf8(out);
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool dosName(const QString& path, const char* name)
{
    return ::setxattr(QFile::encodeName(path).constData(), "system.ntfs_dos_name", name, std::strlen(name), 0) == 0;
}

QByteArray content(int seed, int size)
{
    QByteArray b(size, Qt::Uninitialized);
    std::uint32_t x = 2654435761u * static_cast<std::uint32_t>(seed + 1);
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<char>(x >> 24);
    }
    return b;
}

// The names of the two files with several names, as fls prints them.
const QStringList kLinkNames{QStringLiteral("a/one.txt"), QStringLiteral("b/two.txt"), QStringLiteral("three.txt"),
                             QStringLiteral("b/Long File Name.txt"), QStringLiteral("a/other.txt")};

// Turns the POSIX name `name` (namespace 0) into a Win32 one (namespace 1)
// wherever the image holds it: in the file's record and in its folder's
// index entry (name length, namespace, then the UTF-16 name).
int makeWin32(QByteArray& image, const QString& name)
{
    QByteArray pattern;
    pattern.append(static_cast<char>(name.size()));
    pattern.append('\0');
    for (const QChar c : name) {
        pattern.append(static_cast<char>(c.unicode() & 0xFF));
        pattern.append(static_cast<char>(c.unicode() >> 8));
    }
    int turned = 0;
    for (qsizetype at = image.indexOf(pattern); at >= 0; at = image.indexOf(pattern, at + 1)) {
        // The namespace byte never lies where the update sequence keeps its number.
        if ((at + 1) % 512 >= 510)
            return -1;
        image[at + 1] = 1;
        ++turned;
    }
    return turned;
}

struct Volume {
    QString image;
    QString cluster;
};

// A used volume with the linked files, made once per cluster size.
std::optional<Volume> linkedVolume(const QString& cluster, QString* why)
{
    static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    static std::map<QString, Volume> made;
    if (made.count(cluster))
        return made.at(cluster);
    Volume v{dir->filePath(QStringLiteral("linked-%1.img").arg(cluster)), cluster};
    {
        QFile f(v.image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(32ll << 20))
            return std::nullopt;
    }
    QByteArray out;
    if (testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                 QStringLiteral("-c"), cluster, v.image},
                      &out) != 0) {
        *why = QStringLiteral("mkntfs: ") + QString::fromUtf8(out);
        return std::nullopt;
    }
    {
        const testutil::Mount mount(QStringLiteral("ntfs-3g"), {v.image}, dir->filePath(QStringLiteral("mnt-") + cluster));
        if (!mount.ok()) {
            *why = QStringLiteral("ntfs-3g: ") + QString::fromUtf8(mount.output());
            return std::nullopt;
        }
        const QString m = mount.path();
        // Records for a few hundred files first, so that the linked files'
        // records lie past what mkfs.fat and mkfs.exfat write over; a few of
        // them deleted again.
        bool ok = QDir().mkpath(m + QStringLiteral("/fill"));
        for (int i = 0; i < 400 && ok; ++i)
            ok = put(QStringLiteral("%1/fill/f%2.bin").arg(m).arg(i, 4, 10, QLatin1Char('0')), content(i, 200 + i % 700));
        for (int i = 300; i < 400 && ok; i += 3)
            ok = QFile::remove(QStringLiteral("%1/fill/f%2.bin").arg(m).arg(i, 4, 10, QLatin1Char('0')));
        ok = ok && QDir().mkpath(m + QStringLiteral("/a")) && QDir().mkpath(m + QStringLiteral("/b")) &&
             dosName(m + QStringLiteral("/a"), "A") && dosName(m + QStringLiteral("/b"), "B");
        ok = ok && put(m + QStringLiteral("/a/one.txt"), content(10001, 9000)) &&
             dosName(m + QStringLiteral("/a/one.txt"), "ONE.TXT");
        ok = ok && ::link(QFile::encodeName(m + QStringLiteral("/a/one.txt")).constData(),
                          QFile::encodeName(m + QStringLiteral("/b/two.txt")).constData()) == 0 &&
             ::link(QFile::encodeName(m + QStringLiteral("/a/one.txt")).constData(),
                    QFile::encodeName(m + QStringLiteral("/three.txt")).constData()) == 0;
        ok = ok && put(m + QStringLiteral("/b/Long File Name.txt"), content(10002, 700)) &&
             dosName(m + QStringLiteral("/b/Long File Name.txt"), "LONGFI~1.TXT") &&
             ::link(QFile::encodeName(m + QStringLiteral("/b/Long File Name.txt")).constData(),
                    QFile::encodeName(m + QStringLiteral("/a/other.txt")).constData()) == 0;
        if (!ok) {
            *why = QStringLiteral("writing through ntfs-3g failed");
            return std::nullopt;
        }
    }
    QByteArray bytes = testutil::readFile(v.image);
    if (makeWin32(bytes, QStringLiteral("two.txt")) != 2 || !testutil::writeFile(v.image, bytes)) {
        *why = QStringLiteral("two.txt is not where the test turns its name");
        return std::nullopt;
    }
    made.emplace(cluster, v);
    return v;
}

// What fls -r -p lists of the user's files (path -> inode).
std::map<QString, QString> flsFiles(const QString& image)
{
    std::map<QString, QString> out;
    for (const QString& line : tool(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}).split(u'\n')) {
        if (!line.startsWith(QLatin1String("r/r ")))
            continue;
        const QString path = line.section(u'\t', 1);
        if (!path.startsWith(u'$') && !path.contains(u':'))
            out[path] = line.mid(4).section(u':', 0, 0);
    }
    return out;
}

struct Probe {
    std::map<QString, int> files;   // listed path -> times listed
    QStringList failed;
    int rc = -1;
};

Probe probe(const QStringList& args, const QString& image, const QString& into)
{
    QByteArray out;
    Probe p;
    p.rc = testutil::run(QStringLiteral(QDR_SCANPROBE), args + QStringList{QStringLiteral("--recover"), into, image}, &out);
    for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f[0] == QLatin1String("F") && f.size() == 5)
            ++p.files[f[3]];
        else if (line.startsWith(QLatin1String("failed: ")))
            p.failed << line.mid(8);
    }
    return p;
}

class NtfsHardLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkntfs");
        QDR_REQUIRE_TOOL("ntfs-3g");
        QDR_REQUIRE_TOOL("fls");
        QDR_REQUIRE_TOOL("icat");
        QDR_REQUIRE_MOUNTS();
    }
    void TearDown() override { GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr); }
};

} // namespace

// Every name fls lists is listed once, in the quick and the deep scan and
// under the deep scans of the FAT and exFAT volumes made over the NTFS one
// (there under "NTFS Folders"), and saved as icat reads the file.
TEST_F(NtfsHardLinks, EveryNameIsListedAndSavedInEveryScan)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mkfs.exfat");
    QTemporaryDir dir;
    for (const QString& cluster : {QStringLiteral("4096"), QStringLiteral("1024")}) {
        QString why;
        const std::optional<Volume> v = linkedVolume(cluster, &why);
        ASSERT_TRUE(v) << why.toStdString();
        const std::map<QString, QString> fls = flsFiles(v->image);
        for (const QString& name : kLinkNames)
            ASSERT_TRUE(fls.count(name)) << name.toStdString();
        ASSERT_EQ(fls.at(QStringLiteral("a/one.txt")), fls.at(QStringLiteral("three.txt")));
        ASSERT_EQ(fls.at(QStringLiteral("a/other.txt")), fls.at(QStringLiteral("b/Long File Name.txt")));
        // The same volume formatted over.
        const QString fat = dir.filePath(QStringLiteral("fat-%1.img").arg(cluster));
        const QString exfat = dir.filePath(QStringLiteral("exfat-%1.img").arg(cluster));
        ASSERT_TRUE(QFile::copy(v->image, fat) && QFile::copy(v->image, exfat));
        tool(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), fat});
        tool(QStringLiteral("mkfs.exfat"), {QStringLiteral("-b"), QStringLiteral("4096"), exfat});
        const struct {
            const char* what;
            QStringList args;
            QString image;
            QString prefix;       // where the names are listed
            bool wholeListing;    // every file fls lists (else the linked ones)
        } rows[] = {
            {"quick", {}, v->image, {}, true},
            {"deep", {QStringLiteral("--deep")}, v->image, {}, true},
            {"FAT deep", {QStringLiteral("--deep"), QStringLiteral("--engine"), QStringLiteral("fat")}, fat,
             QStringLiteral("NTFS Folders/"), false},
            {"exFAT deep", {QStringLiteral("--deep"), QStringLiteral("--engine"), QStringLiteral("exfat")}, exfat,
             QStringLiteral("NTFS Folders/"), false},
        };
        std::vector<std::future<Probe>> runs;
        for (const auto& row : rows)
            runs.push_back(std::async(std::launch::async, probe, row.args, row.image,
                                      dir.filePath(QStringLiteral("%1 %2").arg(row.what, cluster))));
        for (std::size_t r = 0; r < std::size(rows); ++r) {
            const auto& row = rows[r];
            SCOPED_TRACE(QStringLiteral("%1, clusters of %2").arg(row.what, cluster).toStdString());
            const Probe p = runs[r].get();
            EXPECT_EQ(p.rc, 0);
            EXPECT_TRUE(p.failed.isEmpty()) << p.failed.join(u'\n').toStdString();
            for (const auto& [path, inode] : fls) {
                if (!row.wholeListing && !kLinkNames.contains(path))
                    continue;
                const auto listed = p.files.find(row.prefix + path);
                EXPECT_TRUE(listed != p.files.end() && listed->second == 1) << "not listed once: " << path.toStdString();
            }
            for (const QString& name : kLinkNames) {
                QByteArray icat;
                ASSERT_EQ(testutil::run(QStringLiteral("icat"), {v->image, fls.at(name)}, &icat), 0);
                const QString saved = dir.filePath(QStringLiteral("%1 %2/#Root/%3%4").arg(row.what, cluster, row.prefix, name));
                EXPECT_TRUE(testutil::readFile(saved) == icat) << "saved unlike icat: " << name.toStdString();
            }
        }
    }
}

// Each name is an entry of its own: ids differ, and each entry reads the
// file through its start (the record number in the quick scan, the record's
// sector in the deep scan).
TEST_F(NtfsHardLinks, EachNameHasAnIdOfItsOwnThatReadsTheFile)
{
    QString why;
    const std::optional<Volume> v = linkedVolume(QStringLiteral("4096"), &why);
    ASSERT_TRUE(v) << why.toStdString();
    const std::map<QString, QString> fls = flsFiles(v->image);
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        NTFileSys engine;
        RecordingSink sink;
        ntfs_test::scanImage(engine, sink, v->image, deep);
        std::map<std::uint32_t, const Found*> folders;
        std::set<std::uint32_t> ids;
        for (const Found& f : sink.entries) {
            EXPECT_TRUE(ids.insert(f.record.id).second) << "id " << f.record.id << " twice: " << f.name.toStdString();
            if (f.record.isFolder())
                folders[f.record.id] = &f;
        }
        std::set<QString> seen;
        for (const Found& f : sink.entries) {
            const auto parent = folders.find(f.record.parentId);
            const QString path = f.record.parentId == ReservedFolderId::kRootNtfs || parent == folders.end()
                                     ? f.name
                                     : parent->second->name + u'/' + f.name;
            if (!kLinkNames.contains(path))
                continue;
            seen.insert(path);
            FoundEntryRecord entry = f.record;
            QByteArray data;
            EXPECT_TRUE(engine.StreamFoundFile(entry, [&data](const std::uint8_t* d, std::size_t n) {
                data.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
                return true;
            }).complete());
            QByteArray icat;
            ASSERT_EQ(testutil::run(QStringLiteral("icat"), {v->image, fls.at(path)}, &icat), 0);
            EXPECT_TRUE(data == icat) << path.toStdString();
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(kLinkNames.size()));
    }
}
