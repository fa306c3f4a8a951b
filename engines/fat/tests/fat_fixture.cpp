/*
 * Builds FAT images with external tools, runs the engine on them and brings its results into a
 * form that can be compared with sleuthkit's. An image is made and filled first, then selected as
 * the current volume in the global application state, and then scanned into a recording sink. The
 * sink's flat records become sorted full paths, and the parsed output of fls takes the same form,
 * so the two listings can be held side by side. Further helpers patch or cut image files, read
 * file data back through the engine and parse the output of the scanprobe program.
 */
#include "engines/fat/tests/fat_fixture.h"

#include "core/global_app.h"
#include "engines/fat/image_volume.h"
#include "platform/block_device.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace fattest {

// Counts the calls instead of setting a flag, so a second root is noticed by AddFoundEntry, which
// expects exactly one.
void RecordingSink::CreateResultRoot(int scannerCode)
{
    EXPECT_EQ(scannerCode, kScannerFat);
    ++roots;
}

void RecordingSink::AddFoundEntry(FoundEntryRecord& record, const QString& name, int scannerCode)
{
    EXPECT_EQ(scannerCode, kScannerFat);
    EXPECT_EQ(roots, 1) << "the root must be created before the first entry";
    entries.push_back({record, name});
}

void RecordingSink::ReplaceFoundDirName(const FoundEntryRecord& record, const QString& name)
{
    // Goes on after a match, since several recorded folders can start at the same cluster; files
    // starting there keep their names.
    for (Entry& e : entries)
        if (e.record.isFolder() && e.record.startLocation == record.startLocation)
            e.name = name;
}

std::vector<Listed> ListingOf(const RecordingSink& sink)
{
    // Filled completely before paths are built, because a child may be recorded ahead of its
    // parent. The pointers hold only while `sink.entries` does not grow.
    std::map<std::uint32_t, const RecordingSink::Entry*> byId;
    for (const auto& e : sink.entries) {
        EXPECT_EQ(byId.count(e.record.id), 0u) << "id used twice: " << e.record.id;
        byId[e.record.id] = &e;
    }
    std::vector<Listed> out;
    for (const auto& e : sink.entries) {
        QString path = e.name;
        std::uint32_t parent = e.record.parentId;
        // The depth limit ends the walk when parent ids form a loop, for example a folder that is
        // its own parent.
        for (int depth = 0; parent != 0 && parent != ReservedFolderId::kRootFat && depth < 4096; ++depth) {
            auto it = byId.find(parent);
            if (it == byId.end()) {
                // An unknown parent stays visible in the path, as in "<missing 9>/a.txt", so a
                // comparison fails with the id in view.
                path.prepend(QStringLiteral("<missing %1>/").arg(parent));
                break;
            }
            path.prepend(it->second->name + u'/');
            parent = it->second->record.parentId;
        }
        Listed l;
        l.folder = e.record.isFolder();
        l.deleted = e.record.isDeleted();
        l.size = e.record.size;
        l.path = path;
        l.record = e.record;
        out.push_back(l);
    }
    // Orders by path alone, as FlsListing does; entries with equal paths come in no fixed order.
    std::sort(out.begin(), out.end());
    return out;
}

void SelectImageVolume(const QString& image, bool allTypes)
{
    // Images are made and changed between scans: no descriptor is kept across.
    platform::blockDevices().invalidate();
    // The volume's length is in whole sectors, a partial one at the end being dropped, so the
    // image must have its final size before this call.
    SelectImageFileVolume(image, static_cast<std::uint64_t>(QFileInfo(image).size()) / 512);
    GlobalApp& app = GlobalAppInstance();
    // The single categories below are cleared in either case: with `allTypes` false nothing is
    // selected until the caller sets one.
    app.scan.RecoverAllTypes = allTypes ? 1 : 0;
    app.scan.RecoverDocuments = 0;
    app.scan.RecoverEmails = 0;
    app.scan.RecoverPhotos = 0;
    app.scan.RecoverVideos = 0;
    app.scan.RecoverAudio = 0;
    app.scan.LocationMode = 0;
    // The stop request and the counters live in the global state and would otherwise carry over
    // from an earlier scan.
    app.scan.StopRequested = 0;
    app.scan.FoundEntryCount = 0;
    app.scan.FoundFileCount = 0;
    app.scan.FoundFolderCount = 0;
    app.scan.FoundBytes = 0;
}

ImageAsDisk::ImageAsDisk(const QString& image, bool imageFile)
{
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, image);
    // Installed before the volume is selected, and the provider it replaces is kept for the
    // destructor.
    m_previous = platform::installBlockDeviceProvider(std::move(provider));
    SelectImageVolume(image);
    // Selects the same volume once more to get at its node, which SelectImageVolume does not
    // return.
    DriveListNode& node = SelectImageFileVolume(image, static_cast<std::uint64_t>(QFileInfo(image).size()) / 512);
    if (!imageFile)
        node.volume->diskId = 0x80;
}

// Brings back only the provider; the selected volume and the scan settings stay as they are.
ImageAsDisk::~ImageAsDisk() { platform::installBlockDeviceProvider(std::move(m_previous)); }

// Expects the image to be selected already, by SelectImageVolume or ImageAsDisk, and a fresh sink,
// since a second root would fail the sink's check. The engine gets a pointer to the sink, which
// has to outlive its use there.
std::vector<Listed> QuickScanImage(CDosPartition& engine, RecordingSink& sink, const QString& image)
{
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    engine.AttachSource(true);
    engine.QuickScan();
    return ListingOf(sink);
}

namespace {

// sleuthkit shows a deleted 8.3 name with "_" for the deleted marker, the
// engine with "X"; the fixtures name nothing with a leading "_".
QString DeletedPath(QString path)
{
    // Changes an underscore only at the start of a path component: "_OO/_A_B.TXT" becomes
    // "XOO/XA_B.TXT".
    for (qsizetype i = 0; i < path.size(); ++i)
        if ((i == 0 || path.at(i - 1) == u'/') && path.at(i) == u'_')
            path[i] = u'X';
    return path;
}

} // namespace

std::vector<Listed> FlsListing(const QString& image)
{
    QProcess p;
    p.start(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-l"), image});
    p.waitForFinished(120000);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    std::vector<Listed> out;
    // Group 2 is the type from the metadata and group 3 the deleted mark: "r/r * 12(realloc):" is
    // a deleted file, "d/d 5:" a live folder.
    static const QRegularExpression head(QStringLiteral("^(\\S)/(\\S) (\\* )?[0-9-]+(\\(realloc\\))?:$"));
    for (const QString& line : lines) {
        const QStringList cols = line.split(u'\t');
        // In the long format the name is column 1 and the size column 6, so shorter lines cannot
        // be used.
        if (cols.size() < 8)
            continue;
        const QRegularExpressionMatch m = head.match(cols[0]);
        if (!m.hasMatch())
            continue;
        const QString type = m.captured(2);
        if (type != QLatin1String("r") && type != QLatin1String("d"))
            continue;
        QString path = cols[1];
        if (path.endsWith(QLatin1String(" (Volume Label Entry)")))
            continue;
        Listed l;
        l.folder = type == QLatin1String("d");
        l.deleted = !m.captured(3).isEmpty();
        l.size = l.folder ? 0 : cols[6].toULongLong();
        l.path = l.deleted ? DeletedPath(path) : path;
        out.push_back(l);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Listed> WithoutEmptyFiles(std::vector<Listed> listing)
{
    // Folders stay although their size is 0, and the order is kept, so a sorted listing remains
    // sorted.
    listing.erase(std::remove_if(listing.begin(), listing.end(), [](const Listed& l) { return !l.folder && l.size == 0; }),
                  listing.end());
    return listing;
}

QHash<QString, QString> FlsInodes(const QString& image)
{
    QProcess p;
    p.start(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
    p.waitForFinished(120000);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    static const QRegularExpression head(QStringLiteral("^\\S/\\S (\\* )?([0-9]+)(\\(realloc\\))?:$"));
    QHash<QString, QString> out;
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        const QRegularExpressionMatch m = head.match(line.left(tab));
        // Without a tab, `left(-1)` has handed the whole line to the expression, so `tab` is
        // checked before it is used to cut out the path.
        if (tab < 0 || !m.hasMatch())
            continue;
        const QString path = line.mid(tab + 1);
        out.insert(m.captured(1).isEmpty() ? path : DeletedPath(path), m.captured(2));
    }
    return out;
}

QByteArray Icat(const QString& image, const QString& inode)
{
    QProcess cat;
    cat.start(QStringLiteral("icat"), {image, inode});
    cat.waitForFinished(300000);
    return cat.readAllStandardOutput();
}

// The failed expectation does not end the test by itself; callers that depend on the result wrap
// the call in ASSERT_TRUE.
bool Tool(const QString& program, const QStringList& args)
{
    QByteArray output;
    const int rc = testutil::run(program, args, &output);
    EXPECT_EQ(rc, 0) << program.toStdString() << " " << args.join(u' ').toStdString() << "\n" << output.toStdString();
    return rc == 0;
}

bool MakeFatImage(const QString& image, const char* fatBits, int sectorsPerCluster, int kib, const QStringList& options)
{
    return Tool(QStringLiteral("mkfs.fat"), QStringList{QStringLiteral("-F"), QLatin1String(fatBits), QStringLiteral("-s"),
                                                        QString::number(sectorsPerCluster)} +
                                                options +
                                                QStringList{QStringLiteral("-C"), image, QString::number(kib)});
}

bool Mtools(const QString& command, const QString& image, const QStringList& args)
{
    // Makes mtools skip most of its sanity checks on the image. The variable stays set for this
    // process and its later children.
    qputenv("MTOOLS_SKIP_CHECK", "1");
    return Tool(command, QStringList{QStringLiteral("-i"), image} + args);
}

std::uint32_t U16At(const QByteArray& b, qsizetype o)
{
    // The casts keep bytes from 0x80 up from being sign-extended where char is signed. The bytes
    // 34 12 give 0x1234; both must lie inside the array.
    return static_cast<std::uint8_t>(b[o]) | (static_cast<std::uint8_t>(b[o + 1]) << 8);
}

std::uint32_t U32At(const QByteArray& b, qsizetype o)
{
    return U16At(b, o) | (U16At(b, o + 2) << 16);
}

QByteArray BootSector(const QString& image)
{
    QFile f(image);
    return f.open(QIODevice::ReadOnly) ? f.read(512) : QByteArray(512, '\0');
}

FatCopies FatCopiesOf(const QString& image)
{
    const QByteArray boot = BootSector(image);
    const std::uint32_t reserved = U16At(boot, 0x0E);
    // FAT32 leaves the 16-bit FAT size at 0x16 zero and keeps a 32-bit one at 0x24. With 32
    // reserved sectors and 1000 per FAT the copies start at sectors 32 and 1032.
    const std::uint32_t perFat = U16At(boot, 0x16) != 0 ? U16At(boot, 0x16) : U32At(boot, 0x24);
    return {reserved, std::uint64_t{reserved} + perFat};
}

void Overwrite(const QString& image, qint64 offset, const QByteArray& bytes)
{
    QFile f(image);
    // ReadWrite keeps the rest of the file, whereas WriteOnly alone would truncate it.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void Cut(const QString& image, qint64 bytes)
{
    QFile f(image);
    ASSERT_TRUE(f.resize(bytes));
}

Probe RunScanprobe(const QString& program, const QStringList& args)
{
    Probe p;
    QByteArray out;
    p.rc = testutil::run(program, args, &out);
    p.output = QString::fromUtf8(out);
    for (const QString& line : p.output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if ((f[0] == QLatin1String("F") || f[0] == QLatin1String("D")) && f.size() >= 5) {
            // A path listed twice leaves its last entry here but appears twice in `order`.
            p.entries.insert(f[3], {f[0] == QLatin1String("D"), f[1] == QLatin1String("1"), f[2].toULongLong(),
                                    f[4] == QLatin1String("1")});
            p.order << f[3];
        } else if (f[0] == QLatin1String("unreadable") && f.size() == 4) {
            p.ranges.push_back({f[1].toULongLong(), f[2].toULongLong(), f[3]});
        } else if (line == QLatin1String("unreadable-root")) {
            p.rootUnreadable = true;
        } else if (line.startsWith(QLatin1String("saved "))) {
            p.saved = line.mid(6).toInt();
        } else if (line.startsWith(QLatin1String("failed: "))) {
            // "failed: a/b.txt: reason" yields "a/b.txt", the part up to the first colon and
            // space.
            const QString rest = line.mid(8);
            p.failed << rest.left(rest.indexOf(QLatin1String(": ")));
        }
    }
    return p;
}

QString Recovered(const QString& dir, const QString& path)
{
    return dir + QStringLiteral("/#Root/") + path;
}

QByteArray ReadBack(CDosPartition& engine, const FoundEntryRecord& record, bool* ok)
{
    QByteArray data;
    FoundEntryRecord entry = record;
    const FileDataStatus status = engine.StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
        data.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
        return true;
    });
    // The data is returned in either case; `ok` also demands that the byte count equals the
    // recorded size.
    if (ok)
        *ok = status.complete() && status.bytes == record.size;
    return data;
}

QByteArray Bytes(int size, std::uint32_t seed)
{
    QByteArray out(size, Qt::Uninitialized);
    // The odd multiplier gives each 32-bit seed its own start state, and the 1 keeps seed 0 from
    // starting at zero, where the shifts below would yield nothing but zeros.
    std::uint32_t x = seed * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x);
    }
    return out;
}

std::string Describe(const std::vector<Listed>& listing)
{
    QString s;
    // The path is filled in last, so a "%1" inside a name is not taken for a placeholder.
    for (const Listed& l : listing)
        s += QStringLiteral("%1 %2 %3 %4\n").arg(l.folder ? u'D' : u'F').arg(l.deleted ? 1 : 0).arg(l.size).arg(l.path);
    return s.toStdString();
}

} // namespace fattest
