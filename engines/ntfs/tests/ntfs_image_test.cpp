// The engine on volumes made by mkntfs (files added with ntfscp) and on the
// committed volume with compressed and sparse files written by ntfs-3g;
// sleuthkit's istat, fls and icat are the independent readers.
#include "engines/ntfs/ntfs_engine.h"

#include "core/global_app.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <map>
#include <random>

// Readable failure messages for QString comparisons.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Keeps what a scan reports: a copy of every entry with its name, in order of arrival, and the
// number of result roots made, so that a test can also tell a scan that made none or two.
class RecordingSink : public FoundEntrySink {
public:
    int roots = 0;
    // Record and name are stored by value, so they stay usable after the engine reuses or drops
    // the record it passed in.
    std::vector<std::pair<FoundEntryRecord, QString>> entries;
    void CreateResultRoot(int) override { ++roots; }
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override { entries.emplace_back(r, name); }
};

// The same size and seed give the same bytes on every run, since the sequence of mt19937 is fixed
// by the C++ standard. Each byte is the low eight bits of one draw.
QByteArray randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray b(static_cast<qsizetype>(n), '\0');
    for (auto& c : b)
        c = static_cast<char>(rng());
    return b;
}

// istat's text for a FILETIME, in UTC with 100-ns digits.
QString istatTime(std::uint64_t filetime)
{
    // sleuthkit's conversion wraps for a FILETIME of 0 (mkntfs leaves the
    // times of $MFT at 0) and prints this.
    if (filetime == 0)
        return QStringLiteral("2076-11-29 08:54:34.000000000 (UTC)");
    // A FILETIME counts 100-ns steps from 1601, and 11644473600 is the number of seconds from
    // there to 1970. For example 116444736000000000 becomes second 0, 1970-01-01 00:00:00.
    const qint64 seconds = static_cast<qint64>(filetime / 10000000) - 11644473600LL;
    const QString whole =
        QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The remainder is padded to seven digits and two zeros are added, as istat prints
    // nanoseconds: a remainder of 1234 becomes ".000123400".
    return QStringLiteral("%1.%2").arg(whole).arg(filetime % 10000000, 7, 10, QLatin1Char('0')) +
           QStringLiteral("00 (UTC)");
}

// What runIstat picks out of istat's text for one record. The defaults also mean "not seen yet" to
// the parser, so a record without a name keeps parent 0 and one without $DATA keeps both sizes at
// 0.
struct IstatFacts {
    QString name;   // empty when the record has no name
    std::uint32_t parent = 0;
    QString created;
    QString modified;
    bool hasData = false;
    std::uint64_t size = 0;
    std::uint64_t initSize = 0;
};

// Runs istat on one record and reads its output line by line, remembering the last section
// heading. A failing istat is reported without ending the test, and the facts then hold whatever
// could be parsed.
IstatFacts runIstat(const QString& image, std::uint32_t record)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("istat"), {QStringLiteral("-z"), QStringLiteral("UTC"), image,
                                                      QString::number(record)},
                            &out),
              0);
    IstatFacts f;
    QString section;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        // The standard information and the name sections both print "Created:" and "File
        // Modified:" lines. Without the remembered heading the name's times would overwrite the
        // standard ones.
        if (line.endsWith(QLatin1String("Attribute Values:")))
            section = line;
        const bool si = section.startsWith(QLatin1String("$STANDARD_INFORMATION"));
        // A record may hold several names. The first name and the first parent other than 0 are
        // kept, and later ones are passed over.
        const bool fn = section.startsWith(QLatin1String("$FILE_NAME"));
        // The numbers given to mid() are the lengths of the labels, tab or space included:
        // "Created:" and its tab are 9 characters. A changed label needs its number changed too.
        if (si && line.startsWith(QLatin1String("Created:\t")))
            f.created = line.mid(9);
        else if (si && line.startsWith(QLatin1String("File Modified:\t")))
            f.modified = line.mid(15);
        else if (fn && f.name.isEmpty() && line.startsWith(QLatin1String("Name: ")))
            f.name = line.mid(6);
        else if (fn && f.parent == 0 && line.startsWith(QLatin1String("Parent MFT Entry: ")))
            f.parent = line.mid(18).section(QLatin1Char(' '), 0, 0).trimmed().toUInt();
        else if (!f.hasData && line.startsWith(QLatin1String("Type: $DATA"))) {
            // Set at the first $DATA line, so that further data streams of the record don't
            // replace its sizes.
            f.hasData = true;
            // The word boundary keeps this from matching inside "init_size:", because the
            // underscore counts as a word character. A line with "size: 5000  init_size: 4096"
            // therefore gives 5000 here.
            static const QRegularExpression size(QStringLiteral("\\bsize: (\\d+)"));
            static const QRegularExpression init(QStringLiteral("init_size: (\\d+)"));
            f.size = size.match(line).captured(1).toULongLong();
            const auto m = init.match(line);
            // Without an init_size on the line, all of the data counts as initialized.
            f.initSize = m.hasMatch() ? m.captured(1).toULongLong() : f.size;
        }
    }
    return f;
}

// Presents one image file as every volume slot and counts the reads.
class CountingProvider : public platform::BlockDeviceProvider {
public:
    // Passes everything on to the real source. The counter is raised before the read, so failed
    // reads count too.
    class Source : public platform::BlockSource {
    public:
        Source(platform::BlockSourcePtr inner, int* reads) : m_inner(std::move(inner)), m_reads(reads) {}
        bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, platform::ReadError* error) override
        {
            ++*m_reads;
            return m_inner->readAt(offset, buffer, bytes, error);
        }
        std::uint64_t sizeBytes() const override { return m_inner->sizeBytes(); }
        QString path() const override { return m_inner->path(); }

    private:
        platform::BlockSourcePtr m_inner;
        // Points at the counter of the owning provider, which must still exist whenever this
        // source is read.
        int* m_reads;
    };

    // The image is opened once and every slot or path gets that same source, so one counter covers
    // all reads however often the engine opens the volume.
    explicit CountingProvider(const QString& image) : m_source(std::make_shared<Source>(platform::openReadOnlyFile(image), &reads)) {}
    platform::BlockSourcePtr openPhysicalDisk(int, platform::ReadError*) override { return nullptr; }
    platform::BlockSourcePtr openVolumeSlot(int, platform::ReadError*) override { return m_source; }
    platform::BlockSourcePtr openPath(const QString&, platform::ReadError*) override { return m_source; }
    std::vector<platform::PhysicalDiskInfo> physicalDisks() override { return {}; }
    std::vector<platform::VolumeInfo> volumes() override { return {}; }
    void bindVolumeSlot(int, const QString&) override {}
    QString volumeSlotPath(int) const override { return {}; }
    void invalidate() override {}

    int reads = 0;

private:
    platform::BlockSourcePtr m_source;
};

// Puts a provider that serves image files in place of the installed one for the length of a test,
// and gives the test its own temporary directory and drive list.
class NtfsImage : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Borrowed: the installed provider is owned by the platform layer from SetUp on, and this
    // pointer serves only to bind slots.
    platform::ImageBlockDeviceProvider* provider = nullptr;
    std::unique_ptr<platform::BlockDeviceProvider> previous;
    std::shared_ptr<DriveList> list = std::make_shared<DriveList>();

    void SetUp() override
    {
        // The plain pointer has to be taken before the move, which leaves p empty.
        auto p = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider = p.get();
        previous = platform::installBlockDeviceProvider(std::move(p));
        // The stop flag is application-wide state, so one left set by an earlier test would
        // otherwise be seen by this one.
        GlobalAppInstance().scan.StopRequested = 0;
    }
    void TearDown() override
    {
        // The current drive is a pointer to a node of this fixture's list, so it is cleared before
        // the list goes away with the fixture.
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
        platform::installBlockDeviceProvider(std::move(previous));
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // mkntfs on a sparse file, then ntfscp for each file.
    QString makeVolume(const QString& name, int clusterBytes, const std::map<QString, QByteArray>& files)
    {
        const QString image = path(name);
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(16 * 1024 * 1024);
        f.close();
        QByteArray out;
        // The target is a regular file, which mkntfs formats only with -F. -Q skips the zeroing of
        // the volume, which already reads as zeros after the resize.
        EXPECT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-c"),
                                                           QString::number(clusterBytes), image},
                                &out),
                  0)
            << out.constData();
        // Source files are numbered src0, src1 and so on, so names with spaces or umlauts appear
        // only as destinations on the volume.
        int n = 0;
        for (const auto& [dest, content] : files) {
            const QString src = path(QStringLiteral("src%1").arg(n++));
            testutil::writeFile(src, content);
            EXPECT_EQ(testutil::run(QStringLiteral("ntfscp"), {image, src, dest}, &out), 0) << out.constData();
        }
        return image;
    }

    // Presents the image as volume slot 3 (read through the sector entry
    // point), or as a volume image read through its path.
    void attach(NTFileSys& engine, const QString& image, bool imageSource)
    {
        // 16 MiB give 32768 sectors, the last being 32767. The image must hold at least one
        // sector, or the subtraction for endSector below would wrap.
        const std::uint64_t sectors = static_cast<std::uint64_t>(QFile(image).size()) / 512;
        provider->bindVolumeSlot(3, image);
        provider->invalidate();
        DriveListNode& node = list->append(imageSource ? kImageVolume : kVolume, list->takeNextDriveNumber());
        VolumeRecord v;
        v.diskId = 3;
        // The odd start for an image source has a use: an engine that added it to its offsets
        // would read 12345 sectors too far into the file.
        v.startSector = imageSource ? 12345 : 0;   // a volume image always starts at its sector 0
        v.sectorCount = sectors;
        v.endSector = sectors - 1;
        v.fsCode = kFsNtfs;
        node.volume = v;
        if (imageSource)
            node.imagePath = image;
        // Init and AttachSource are not told which drive to use, so the current one has to be set
        // before they run.
        GlobalAppInstance().drives.setCurrentDrive(list, &node);
        engine.Init();
        engine.AttachSource(imageSource);
        // The boot sector comes first because it tells where the $MFT starts, which the run list
        // is loaded from. A failed assertion leaves only this helper, and the calling test goes
        // on.
        ASSERT_TRUE(engine.ReadBootSector());
        ASSERT_TRUE(engine.LoadMftRunList());
    }

    // Runs a quick scan over all file types and returns what it listed. The engine must be
    // attached already.
    std::vector<std::pair<FoundEntryRecord, QString>> listEntries(NTFileSys& engine)
    {
        RecordingSink sink;
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        GlobalAppInstance().scan.RecoverAllTypes = 1;   // every file, also those in the root
        engine.QuickScan();
        // The sink is a local variable, so the engine must let go of it before this function
        // returns.
        engine.setSink(nullptr);
        EXPECT_EQ(sink.roots, 1);
        return sink.entries;
    }

    // Built once and shared by the tests, which compare what they read with these same bytes. The
    // sizes range from no cluster at all to many: 5000 bytes take 10 clusters of 512 bytes or 2 of
    // 4096, and 700000 bytes take 1368 or 171.
    static const std::map<QString, QByteArray>& sampleFiles()
    {
        static const std::map<QString, QByteArray> files = {
            {QStringLiteral("empty.txt"), QByteArray()},
            {QStringLiteral("tiny.txt"), QByteArrayLiteral("a few bytes kept in the record\n")},
            {QStringLiteral("medium.bin"), randomBytes(5000, 1)},
            {QStringLiteral("big.bin"), randomBytes(700000, 2)},
            {QStringLiteral("Ünïcode long file name.dat"), randomBytes(9000, 3)},
        };
        return files;
    }
};

} // namespace

TEST_F(NtfsImage, EveryRecordMatchesIstat)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("istat");
    // A 1024-byte file record spans two clusters of 512 bytes, while a cluster of 4096 holds four
    // records, so both ways of locating a record are exercised.
    for (int cluster : {512, 4096}) {
        SCOPED_TRACE(cluster);

        const QString image = makeVolume(QStringLiteral("v%1.img").arg(cluster), cluster, sampleFiles());
        NTFileSys engine;
        attach(engine, image, false);
        EXPECT_EQ(engine.sectorsPerCluster(), cluster / 512);
        std::vector<std::pair<std::uint32_t, std::array<std::uint8_t, 1024>>> records;
        // Every FILE record with attributes (formatted but never used
        // records have none, and istat prints nothing for them).
        engine.ForEachMftRecord([&](std::uint32_t n, std::uint8_t* rec) {
            if (ntfs::IsFileRecord(rec) && ntfs::FindAttribute(rec, ntfs::kStandardInformation)) {
                // The record is copied because the buffer belongs to the walk, and the comparison
                // with istat starts only after the walk has ended.
                records.emplace_back(n, std::array<std::uint8_t, 1024>{});
                std::memcpy(records.back().second.data(), rec, 1024);
            }
            return true;
        });
        // The volume's own first 16 records and the five sample files make at least 21. A walk
        // that ended early would otherwise pass by comparing too little.
        ASSERT_GE(records.size(), 16u + sampleFiles().size());
        for (auto& [number, rec] : records) {
            SCOPED_TRACE(number);
            const IstatFacts facts = runIstat(image, number);
            // A record without a name becomes an empty string here, which is also what runIstat
            // leaves for it.
            EXPECT_EQ(ntfs::GetRecordLongFileName(rec.data()).value_or(QString()), facts.name);
            // The parent is stored in the name attribute, so without a name there is nothing to
            // compare.
            if (!facts.name.isEmpty()) {
                EXPECT_EQ(ntfs::GetParentRecordNumber(rec.data()), facts.parent);
            }
            const ntfs::StandardTimes times = ntfs::GetStandardTimes(rec.data());
            EXPECT_EQ(istatTime(times.creation), facts.created);
            EXPECT_EQ(istatTime(times.modification), facts.modified);
            // What a listing shows: the standard times, or where one is zero
            // (those of $MFT) the name's; never zero on these volumes.
            const ntfs::StandardTimes shown = ntfs::GetRecordTimes(rec.data());
            EXPECT_NE(shown.creation, 0u);
            EXPECT_NE(shown.modification, 0u);
            if (times.creation != 0) {
                EXPECT_EQ(shown.creation, times.creation);
            }
            if (times.modification != 0) {
                EXPECT_EQ(shown.modification, times.modification);
            }
            // Two different lengths are checked: the initialized part against init_size, and the
            // full length against size. For a record without $DATA both have to be 0.
            EXPECT_EQ(ntfs::GetDataSize(rec.data(), false, engine.volumeSectorCount()), facts.initSize);
            EXPECT_EQ(ntfs::GetDataLength(rec.data(), engine.volumeSectorCount()), facts.size);
        }
    }
}

TEST_F(NtfsImage, CopiedFilesReadBackIdentically)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("fls");
    const QString image = makeVolume(QStringLiteral("files.img"), 1024, sampleFiles());
    // The same image is read both ways, each time by a new engine on a new drive node, and both
    // must give the same files.
    for (bool imageSource : {false, true}) {
        SCOPED_TRACE(imageSource ? "volume image read by path" : "volume slot");
        NTFileSys engine;
        attach(engine, image, imageSource);
        const auto entries = listEntries(engine);
        std::map<QString, FoundEntryRecord> byName;
        for (const auto& [record, name] : entries)
            byName[name] = record;
        for (const auto& [name, content] : sampleFiles()) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(byName.count(name));
            FoundEntryRecord entry = byName[name];
            // Record 5 is the root directory of an NTFS volume, where ntfscp put the files.
            EXPECT_EQ(entry.parentId, 5u);
            EXPECT_EQ(entry.size, static_cast<std::uint64_t>(content.size()));
            QByteArray data;
            std::uint32_t clusters = 0;
            FileDataStatus status;
            const int rc = engine.ReadFileData(entry, data, clusters, &status);
            // An empty file has nothing to read and returns 0, so its status is not looked at
            // below.
            EXPECT_EQ(rc, content.isEmpty() ? 0 : 1);
            EXPECT_TRUE(data == content);
            if (!content.isEmpty()) {
                EXPECT_TRUE(status.complete());
            }
        }
        // The listing holds what fls lists in the root (system files aside).
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral("fls"), {image}, &out), 0);
        for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The name is everything after the first tab of an fls line. The check runs one way:
            // entries that fls does not list don't fail it.
            const QString name = line.section(QLatin1Char('\t'), 1);
            if (!name.startsWith(QLatin1Char('$'))) {
                EXPECT_TRUE(byName.count(name)) << name.toStdString();
            }
        }
    }
}

TEST_F(NtfsImage, BackupBootSectorIsUsedWhenTheFirstIsGone)
{
    QDR_REQUIRE_TOOL("mkntfs");
    const QString image = makeVolume(QStringLiteral("boot.img"), 2048, sampleFiles());
    // Attached while the first boot sector is still there, so its geometry and run list are the
    // expected values for the second engine.
    NTFileSys reference;
    attach(reference, image, false);
    QFile f(image);
    // ReadWrite keeps the rest of the image. WriteOnly alone would make QFile truncate it.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray(512, '\0'));
    f.close();
    // With sector 0 zeroed, the assertions inside attach already need the geometry to come from
    // the backup.
    NTFileSys engine;
    attach(engine, image, false);
    EXPECT_EQ(engine.sectorsPerCluster(), reference.sectorsPerCluster());
    EXPECT_EQ(engine.MftStartSector, reference.MftStartSector);
    EXPECT_EQ(engine.MftRunList, reference.MftRunList);
}

TEST_F(NtfsImage, FailedReadsAreReportedNotPassedOffAsData)
{
    QDR_REQUIRE_TOOL("mkntfs");
    const QString image = makeVolume(QStringLiteral("cut.img"), 1024, sampleFiles());
    NTFileSys engine;
    // Attached before the cut, so the volume record still has the full sector count and the engine
    // goes on asking for sectors the file no longer has.
    attach(engine, image, true);
    auto entries = listEntries(engine);
    auto it = std::find_if(entries.begin(), entries.end(),
                           [](const auto& e) { return e.second == QLatin1String("big.bin"); });
    ASSERT_NE(it, entries.end());
    FoundEntryRecord entry = it->first;
    const FileRunList runs = engine.GetFileRunList(entry);
    ASSERT_FALSE(runs.runs.empty());
    // The cluster where the file's data begins. Times the cluster size of 1024 it is a byte offset
    // in the image.
    const std::uint64_t firstLcn = resolveExtents(runs.runs).front().lcn;
    // The image ends 100 clusters into the file's data: the MFT still reads.
    ASSERT_GT(firstLcn * 1024, engine.MftStartSector * 512 + 64 * 1024);
    // With a first cluster of 5000, say, the image would be cut to 5100 * 1024 = 5222400 bytes.
    QFile::resize(image, static_cast<qint64>((firstLcn + 100) * 1024));
    QByteArray data;
    std::uint32_t clusters = 0;
    FileDataStatus status;
    engine.ReadFileData(entry, data, clusters, &status);
    EXPECT_GT(status.failedReads, 0u);
    EXPECT_FALSE(status.complete());
    // The data keeps its full length even though most of it could not be read: the missing part is
    // filled in, not left out.
    ASSERT_EQ(data.size(), 700000);
    const QByteArray& source = sampleFiles().at(QStringLiteral("big.bin"));
    EXPECT_TRUE(data.left(100 * 1024) == source.left(100 * 1024));
    // Bytes 600000 to 600999 lie in clusters 585 and 586 of the file, far beyond the 100 that
    // remain, and must read as zeros.
    EXPECT_EQ(data.mid(600000, 1000), QByteArray(1000, '\0'));
}

TEST_F(NtfsImage, CompressedAndSparseFilesReadBackIdentically)
{
    // Made by fixtures/make_compressed_image.sh with ntfs-3g's compression.
    const QByteArray packed =
        testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/compressed_sparse.img.qz"));
    ASSERT_FALSE(packed.isEmpty());
    const QString image = path(QStringLiteral("packed.img"));
    // qUncompress takes the format of qCompress, a four-byte length before the zlib data, and
    // returns an empty array for damaged input.
    ASSERT_TRUE(testutil::writeFile(image, qUncompress(packed)));
    NTFileSys engine;
    attach(engine, image, false);
    const auto entries = listEntries(engine);
    std::map<std::uint32_t, std::pair<FoundEntryRecord, QString>> byId;
    for (const auto& e : entries)
        byId[e.first.id] = e;
    // Builds the path by climbing from parent to parent until the root or a folder that was not
    // listed. A file text.bin in the root's folder packed becomes "packed/text.bin". Parents that
    // form a loop would keep it from ending.
    auto pathOf = [&](const FoundEntryRecord& r, const QString& name) {
        QString p = name;
        // The count test comes before the lookups because operator[] would insert an empty entry
        // for an unknown parent.
        for (std::uint32_t parent = r.parentId; parent != 5 && byId.count(parent); parent = byId[parent].first.parentId)
            p = byId[parent].second + QLatin1Char('/') + p;
        return p;
    };
    std::map<QString, FoundEntryRecord> byPath;
    for (const auto& [record, name] : entries)
        byPath[pathOf(record, name)] = record;

    const QString manifest =
        QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/compressed_sparse.manifest")));
    int checked = 0;
    for (const QString& line : manifest.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line is path, size and SHA-256 with single spaces between, so a path in the manifest
        // cannot contain a space.
        const QStringList f = line.split(QLatin1Char(' '));
        ASSERT_EQ(f.size(), 3);
        SCOPED_TRACE(f[0].toStdString());
        ASSERT_TRUE(byPath.count(f[0]));
        FoundEntryRecord entry = byPath[f[0]];
        EXPECT_EQ(entry.size, f[1].toULongLong());
        QByteArray data;
        std::uint32_t clusters = 0;
        FileDataStatus status;
        ASSERT_EQ(engine.ReadFileData(entry, data, clusters, &status), 1);
        EXPECT_TRUE(status.complete());
        EXPECT_EQ(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(), f[2].toLatin1());
        // A second opinion where icat is installed. Without it the hash alone decides, and the
        // test is not skipped.
        if (testutil::haveTool(QStringLiteral("icat"))) {
            QByteArray icat;
            ASSERT_EQ(testutil::run(QStringLiteral("icat"), {image, QString::number(entry.id)}, &icat), 0);
            EXPECT_TRUE(icat == data);
        }
        ++checked;
    }
    // Guards against a manifest that is empty or too short, with which the loop would pass without
    // checking much.
    EXPECT_EQ(checked, 5);
    // The compressed ones carry the compressed flag; the sparse file does not.
    EXPECT_TRUE(byPath[QStringLiteral("packed/text.bin")].flags & kEntryFragmented);
    EXPECT_FALSE(byPath[QStringLiteral("sparse.bin")].flags & kEntryFragmented);
    FoundEntryRecord text = byPath[QStringLiteral("packed/text.bin")];
    const FileRunList runs = engine.GetFileRunList(text);
    EXPECT_TRUE(runs.compressed());
    // Each compressed run takes 12 bytes in the array form, so three runs would make 36.
    EXPECT_EQ(runs.arrayBytes().size(), static_cast<qsizetype>(runs.compressedRuns.size() * 12));
}

// Sets up the drive by hand, because attach asserts a readable boot sector and this volume of
// zeros has none. Its 1 MiB is 2048 sectors, the last being 2047.
TEST_F(NtfsImage, VolumeThatIsNotNtfsSwitchesToDeepScan)
{
    const QString image = path(QStringLiteral("zeros.img"));
    testutil::writeFile(image, QByteArray(1024 * 1024, '\0'));
    provider->bindVolumeSlot(3, image);
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.diskId = 3;
    v.sectorCount = 2048;
    v.endSector = 2047;
    node.volume = v;
    GlobalAppInstance().drives.setCurrentDrive(list, &node);
    NTFileSys engine;
    RecordingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanMode, [] {});
    engine.Init();
    engine.AttachSource(false);
    engine.QuickScan();
    // The hand-over shows in the flag. The quick scan still makes its one result root but lists
    // nothing under it.
    EXPECT_EQ(GlobalAppInstance().scan.DeepScanFlag.load(), 1);
    EXPECT_EQ(sink.roots, 1);
    EXPECT_TRUE(sink.entries.empty());
}

TEST_F(NtfsImage, FileDataIsReadRunByRunNotClusterByCluster)
{
    QDR_REQUIRE_TOOL("mkntfs");
    const QString image = makeVolume(QStringLiteral("runs.img"), 512, sampleFiles());
    NTFileSys engine;
    attach(engine, image, false);
    auto entries = listEntries(engine);
    auto it = std::find_if(entries.begin(), entries.end(),
                           [](const auto& e) { return e.second == QLatin1String("big.bin"); });
    ASSERT_NE(it, entries.end());
    FoundEntryRecord entry = it->first;
    // Taken before the counting provider is installed, so reads made for the run list here are not
    // in the count.
    const std::size_t runCount = engine.GetFileRunList(entry).runs.size();

    auto counting = std::make_unique<CountingProvider>(image);
    // Hides the fixture's member of the same name, and is taken before the move empties the owner.
    CountingProvider* provider = counting.get();
    auto saved = platform::installBlockDeviceProvider(std::move(counting));
    QByteArray data;
    std::uint32_t clusters = 0;
    engine.ReadFileData(entry, data, clusters);
    // Copied now because the next line swaps the counting provider out and destroys it, after
    // which the pointer is invalid.
    const int reads = provider->reads;
    platform::installBlockDeviceProvider(std::move(saved));
    EXPECT_TRUE(data == sampleFiles().at(QStringLiteral("big.bin")));
    // 700000 bytes in 512-byte clusters are 1368 clusters: the reads are
    // one per run (a 1 MiB piece at most) plus the file record.
    EXPECT_LE(reads, static_cast<int>(runCount) + 2);
    // The cluster count still covers the file's data, so it shows that few reads did not mean few
    // clusters.
    EXPECT_GT(clusters, 1000u);
}
