// Saving passes over discs presented by the emulated optical drive: ISO 9660
// discs with Joliet and Rock Ridge made by genisoimage (compared with what
// osirrox extracts), UDF bridge discs (one with a file held in its UDF
// entry), an audio disc of sox tones saved as WAV files (checked with soxi),
// and sectors the drive cannot read, with the read-error question answered
// by a script.
#include "core/global_app.h"
#include "core/optical_drives.h"
#include "engines/optical/cd_filesys.h"
#include "engines/optical/tests/hfs_disc_fixture.h"
#include "engines/optical/tests/sox_audio_disc.h"
#include "platform/emulated_mmc_device.h"
#include "found/found_entry_store.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"
#include "saving/tests/save_everything.h"
#include "tests/support/test_util.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Writes a known file tree, turns it into a disc image, presents that through an emulated drive,
// scans it into a found-entry store, saves the finds and compares the saved bytes with the
// originals. In the fixture, makeImage builds the image, discSource wraps it, scan fills the store
// and save runs the pass with the scripted answers, so scan has to come before save and startOf.
// The application object is shared by the tests and is handed plain pointers to the drive list and
// scanner, which TearDown withdraws before the fixture's members are destroyed. The audio test
// follows the same path with local objects.
class ScriptedAnswers : public DefaultSavingAnswers {
public:
    int readAnswer = kReadErrorContinue;
    int readForAll = 0;
    QStringList readMessages;

    // Picks Rename by clearing every slot and setting one, and leaves the name argument as it
    // came. A name already taken therefore gives a second file beside the first instead of
    // replacing or skipping it.
    void askFileExists(const QString&, QString&, std::array<std::uint8_t, 6>& choice) override
    {
        choice.fill(0);
        choice[FileExistsChoice::Rename] = 1;
    }
    int askAbortSaving(const QString&) override { return kAbortImmediately; }
    // Keeps every message in order, so a test can count the questions and see which sector was
    // asked about. The answer and the for-all flag are whatever the test stored beforehand.
    void askReadError(const QString& message, int& answer, int& forAll) override
    {
        readMessages << message;
        answer = readAnswer;
        forAll = readForAll;
    }
};

// The drive: a disc of 2,048-byte sectors from an image file, or the frames
// of audio tracks from memory; `failed` sectors cannot be read.
OpticalDriveSource discSource(const QString& image, std::set<std::uint32_t> failed)
{
    OpticalDriveSource s = emulatedOpticalDriveSource({image});
    // Replaces the opener that came with the source, since this one has to add the unreadable
    // sectors. The set is captured by value because the opener is called after discSource has
    // returned.
    s.open = [failed](const QString& path) -> std::unique_ptr<platform::MmcDevice> {
        platform::EmulatedDisc disc;
        disc.imagePath = path;
        // One track covers the whole image, its length rounded up so that a partly filled last
        // sector still counts: 5000 bytes give (5000 + 2047) / 2048 = 3 sectors.
        disc.tracks = {platform::emulatedTrack(
            1, 0, std::uint32_t((QFileInfo(path).size() + 2047) / 2048), platform::EmulatedFrame::Cooked, 1)};
        disc.failedSectors = failed;
        return std::make_unique<platform::EmulatedMmcDevice>(std::move(disc), path);
    };
    return s;
}

// Rewrites the UDF file entry of the one regular file of `data.size()`
// bytes (recorded in an extent, as genisoimage writes every file) so that it
// holds the data itself: allocation type 3, the bytes as its allocation
// descriptor area, no blocks recorded, the descriptor's CRC and checksum
// made anew. The extent stays on the disc, named by the ISO 9660 record
// only. False unless exactly one entry matched.
bool embedInUdfEntry(const QString& image, const QByteArray& data)
{
    QFile f(image);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const auto le16 = [](const std::uint8_t* p) { return qFromLittleEndian<quint16>(p); };
    // Feeds each byte into the high half and shifts eight times, starting from zero with no final
    // inversion. The casts drop the bits that int arithmetic keeps above bit 15. For the single
    // byte 0x01 the value starts at 0x0100, reaches 0x8000 after seven shifts, and the eighth
    // gives 0x1021.
    const auto crc16 = [](const std::uint8_t* p, std::size_t n) {
        std::uint16_t crc = 0;   // CRC-16/CCITT, polynomial 0x1021, as ECMA-167 asks
        for (std::size_t i = 0; i < n; ++i) {
            crc = static_cast<std::uint16_t>(crc ^ (p[i] << 8));
            for (int b = 0; b < 8; ++b)
                crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        return crc;
    };
    int patched = 0;
    // A file entry begins on a sector boundary, so looking at the start of each whole sector is
    // enough; a shorter tail is not examined.
    for (qint64 at = 0; at + 2048 <= f.size(); at += 2048) {
        f.seek(at);
        QByteArray sector = f.read(2048);
        auto* d = reinterpret_cast<std::uint8_t*>(sector.data());
        // Length of the extended attributes, which lie between the fixed 176 bytes and the
        // allocation descriptors. It is read from every sector but means something only once the
        // tag test below has passed.
        const std::uint32_t lEa = qFromLittleEndian<quint32>(d + 168);
        // Takes only a file entry (tag 261) of a regular file (type 5) with the wanted length,
        // still described by short allocation descriptors, and with room for the data. With no
        // extended attributes, 18 bytes need 176 + 18 = 194 of the 2048. A second file of the same
        // length would match too, so the caller must choose a size that is unique on the disc.
        if (le16(d) != 261 || d[27] != 5 || qFromLittleEndian<quint64>(d + 56) != quint64(data.size()) ||
            (le16(d + 34) & 7) != 0 || 176 + lEa + data.size() > 2048)
            continue;
        // Changes only the three allocation bits and keeps the other flags: 0x0010 becomes 0x0013.
        qToLittleEndian<quint16>(static_cast<quint16>((le16(d + 34) & ~7) | 3), d + 34);
        qToLittleEndian<quint64>(0, d + 64);
        // The descriptor area is now the data itself, so its length has to equal the file's
        // length, which stays unchanged at offset 56.
        qToLittleEndian<quint32>(static_cast<quint32>(data.size()), d + 172);
        // Wipes the old extent descriptor and the rest of the sector before the copy, so nothing
        // of the former descriptors remains behind the data.
        std::memset(d + 176 + lEa, 0, 2048 - 176 - lEa);
        std::memcpy(d + 176 + lEa, data.constData(), static_cast<std::size_t>(data.size()));
        // The CRC covers what follows the 16-byte tag up to the end of the data: 176 + 0 + 18 - 16
        // = 178 bytes for the 18-byte file. It must be computed after all changes to the body.
        const auto crcLength = static_cast<std::uint16_t>(176 + lEa + data.size() - 16);
        qToLittleEndian<quint16>(crc16(d + 16, crcLength), d + 8);
        qToLittleEndian<quint16>(crcLength, d + 10);
        std::uint8_t sum = 0;
        // The tag checksum is the sum of the tag's 16 bytes modulo 256, leaving out its own byte
        // 4. It includes the CRC and its length at bytes 8 to 11, so it has to come after them.
        for (int i = 0; i < 16; ++i)
            if (i != 4)
                sum = static_cast<std::uint8_t>(sum + d[i]);
        d[4] = sum;
        // Reading moved the position to the next sector; without going back, the write would
        // overwrite that one.
        f.seek(at);
        if (f.write(sector) != sector.size())
            return false;
        ++patched;
    }
    // The entries are already rewritten when this is decided, so after a false result the image
    // may be changed and should not be used.
    return patched == 1;
}

class OpticalSavingPass : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The disc image lies on another file system than the destinations: the
    // emulated drive's device is the image, which the pass protects.
    QTemporaryDir imageDir{QStringLiteral("/dev/shm/qdr-optical-saving-XXXXXX")};
    QString src;
    // Relative path to content. It is both the source of the tree on disk and the expected result,
    // so a test that adds a file must put it here and also write it below `src` before calling
    // makeImage.
    std::map<QString, QByteArray> files;
    std::unique_ptr<CCDInfo> info;
    std::unique_ptr<CDFilesys> scanner;
    std::shared_ptr<FoundEntryStore> store;
    ScriptedAnswers answers;

    GlobalApp& app() { return GlobalAppInstance(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(imageDir.isValid()) << "no tmpfs at /dev/shm for the image";
        src = dir.filePath(QStringLiteral("src"));
        // The sizes all differ, which lets startOf find a file by size alone. They cover an empty
        // file, one of exactly one sector, ones that end inside a sector, a nested folder and a
        // name outside ASCII.
        files = {
            {QStringLiteral("docs/letter.txt"), hfsfixture::pattern(5000, 1)},
            {QStringLiteral("docs/deeper/big.bin"), hfsfixture::pattern(300003, 2)},
            {QStringLiteral("one sector.bin"), hfsfixture::pattern(2048, 3)},
            {QStringLiteral("Grüße.txt"), hfsfixture::pattern(77, 4)},
            {QStringLiteral("empty.txt"), QByteArray()},
        };
        for (const auto& [name, data] : files) {
            QDir().mkpath(QFileInfo(src + u'/' + name).path());
            ASSERT_TRUE(testutil::writeFile(src + u'/' + name, data));
        }
        // Set after the file is written, since writing would replace the time. The Joliet and Rock
        // Ridge test expects this same moment on the saved copy.
        ASSERT_EQ(testutil::run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2009-12-05 12:30:45 UTC"),
                                                          src + QStringLiteral("/docs/letter.txt")}),
                  0);
    }

    void TearDown() override
    {
        // The application holds plain pointers to the scanner and drive list owned by this
        // fixture; they must be gone before the members are destroyed, or the next test would find
        // them dangling.
        app().pages.OpticalScanner.reset();
        app().drives.OpticalDriveInfo = nullptr;
        app().drives.OpticalSource = 0;
        app().scan.StopRequested = 0;
    }

    QString makeImage(const QString& name, const QStringList& options)
    {
        const QString out = imageDir.filePath(name);
        QByteArray log;
        // An EXPECT, because an ASSERT can only be used in a function returning void. After a
        // failure the path is still returned and the test goes on.
        EXPECT_EQ(testutil::run(QStringLiteral("genisoimage"),
                                QStringList{QStringLiteral("-quiet")} + options + QStringList{QStringLiteral("-o"), out, src},
                                &log),
                  0)
            << log.constData();
        return out;
    }

    // Scans the disc the source presents into a fresh store.
    void scan(OpticalDriveSource source, bool audio = false)
    {
        // A test may scan more than once, so the previous scanner is withdrawn from the
        // application before `scanner` is replaced and the old one destroyed.
        app().pages.OpticalScanner.reset();
        app().store.FoundEntries.reset();
        store = FoundEntryStore::of(app());
        opticalDriveSource() = std::move(source);
        info = std::make_unique<CCDInfo>();
        info->EnumerateOpticalDrives();
        // Guards the front() below, which is undefined on an empty list. The ASSERT leaves only
        // scan, not the calling test.
        ASSERT_FALSE(info->drives.empty());
        info->CurrentNode = info->drives.front().get();
        app().drives.OpticalDriveInfo = info.get();
        app().drives.OpticalSource = 1;
        app().scan.StopRequested = 0;
        scanner = std::make_unique<CDFilesys>();
        // The sink is set before anything is searched, so that the finds land in this test's
        // store.
        scanner->setSink(store.get());
        scanner->Init();
        scanner->SelectCurrentDrive(0);
        if (audio)
            scanner->ScanDisc();
        else
            scanner->SearchCriticalInformation();
        // Done once the search has ended and before any caller walks the list or saves from it.
        // The tree batches have no consumer here, so the result is dropped.
        store->flushPending();
        store->takeTreeBatches();
        app().pages.OpticalScanner.set(scanner.get());
        app().ui.ResultViewMode = 1;
    }

    SavingSummary save(const QString& destination, bool zip = false, bool single = false)
    {
        return savetest::saveEverything(app(), *store, answers, destination, zip, single);
    }

    // The first sector of the listed file of `size` bytes.
    std::uint32_t startOf(std::uint64_t size) const
    {
        // Zero means that no file matched, which is why callers check for it. If several files
        // share the size, the last one listed wins.
        std::uint32_t start = 0;
        store->forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle*) {
            if (!r.isFolder() && r.size == size)
                start = static_cast<std::uint32_t>(r.startLocation);
        });
        return start;
    }

    static QStringList filesBelow(const QString& root) { return savetest::filesBelow(root); }

    // Saved files whose path ends with "/" + `relative`.
    static QStringList copiesOf(const QString& root, const QString& relative)
    {
        // The leading slash makes whole path parts match, so "letter.txt" does not find
        // "newsletter.txt". Paths are relative to `root`, so a file lying directly in it is not
        // matched. Case counts, which keeps upper-case ISO 9660 names apart from the original
        // ones.
        QStringList out;
        for (const QString& p : filesBelow(root))
            if (p.endsWith(u'/' + relative))
                out << root + u'/' + p;
        return out;
    }
};

TEST_F(OpticalSavingPass, FilesOfAJolietRockRidgeDiscEqualWhatOsirroxExtracts)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QDR_REQUIRE_TOOL("osirrox");
    const QString image = makeImage(QStringLiteral("jr.iso"), {QStringLiteral("-J"), QStringLiteral("-R")});
    const QString reference = dir.filePath(QStringLiteral("osirrox"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("osirrox"), {QStringLiteral("-indev"), QStringLiteral("stdio:") + image, QStringLiteral("-extract"),
                                                        QStringLiteral("/"), reference},
                            &log),
              0)
        << log.constData();
    scan(discSource(image, {}));
    const QString dest = dir.filePath(QStringLiteral("dest"));
    const SavingSummary summary = save(dest);
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    // Only a lower bound, since a file may be saved once for each listing of the disc that names
    // it.
    EXPECT_GT(summary.saved, 0u);
    const QStringList extracted = filesBelow(reference);
    // Without this, an empty extraction would let the loop below pass having compared nothing.
    ASSERT_EQ(extracted.size(), int(files.size()));
    for (const QString& relative : extracted) {
        const QStringList copies = copiesOf(dest, relative);
        // The Rock Ridge volume names every file as osirrox does.
        ASSERT_FALSE(copies.isEmpty()) << relative.toStdString();
        for (const QString& copy : copies)
            EXPECT_EQ(testutil::readFile(copy), testutil::readFile(reference + u'/' + relative)) << copy.toStdString();
    }
    // The time comes from the record's date and time.
    for (const QString& copy : copiesOf(dest, QStringLiteral("docs/letter.txt")))
        EXPECT_EQ(QFileInfo(copy).lastModified().toUTC(),
                  QDateTime(QDate(2009, 12, 5), QTime(12, 30, 45), QTimeZone::utc()))
            << copy.toStdString();
    // Every mark is cleared.
    EXPECT_EQ(app().scan.MarkedFileCount.load(), 0u);
}

TEST_F(OpticalSavingPass, ZipOutputsHoldTheSameBytesAsThePlainFiles)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QDR_REQUIRE_TOOL("unzip");
    const QString image = makeImage(QStringLiteral("r.iso"), {QStringLiteral("-R")});
    scan(discSource(image, {}));
    // Both layouts are saved from one scan: first a single archive for everything, then an archive
    // for each file.
    const QString all = dir.filePath(QStringLiteral("all"));
    EXPECT_TRUE(save(all, true, true).failed.isEmpty());
    const QString archive = all + QStringLiteral("/Recovered Data.zip");
    ASSERT_TRUE(QFileInfo::exists(archive));
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &listing), 0);
    const QString each = dir.filePath(QStringLiteral("each"));
    EXPECT_TRUE(save(each, true, false).failed.isEmpty());
    for (const auto& [name, data] : files) {
        const QString leaf = QFileInfo(name).fileName();
        // The single archive.
        int found = 0;
        // The listing has one entry per line; the empty piece after the last line break cannot end
        // with a slash and a name, so it is skipped.
        for (const QByteArray& entry : listing.split('\n')) {
            if (!QString::fromUtf8(entry).endsWith(u'/' + name))
                continue;
            QByteArray out;
            EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QString::fromUtf8(entry)}, &out), 0);
            EXPECT_EQ(out, data) << name.toStdString();
            ++found;
        }
        EXPECT_GE(found, 1) << name.toStdString();
        // One archive per file.
        const QStringList zips = copiesOf(each, name + QStringLiteral(".zip"));
        ASSERT_FALSE(zips.isEmpty()) << name.toStdString();
        for (const QString& zip : zips) {
            QByteArray out;
            // In an archive of its own, a file is stored under its bare name, without folders, so
            // the leaf is what unzip is asked for.
            EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, leaf}, &out), 0);
            EXPECT_EQ(out, data) << zip.toStdString();
        }
    }
}

TEST_F(OpticalSavingPass, UdfFilesSaveByteIdentical)
{
    QDR_REQUIRE_TOOL("genisoimage");
    // A file small enough to be kept inside its UDF file entry, too.
    files[QStringLiteral("tiny.txt")] = "kept in the entry\n";
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/tiny.txt"), files[QStringLiteral("tiny.txt")]));
    const QString image = makeImage(QStringLiteral("udf.iso"), {QStringLiteral("-udf")});
    scan(discSource(image, {}));
    const QString dest = dir.filePath(QStringLiteral("dest"));
    const SavingSummary summary = save(dest);
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    // The UDF volume keeps the names as they were put in.
    for (const auto& [name, data] : files) {
        const QStringList copies = copiesOf(dest, name);
        ASSERT_FALSE(copies.isEmpty()) << name.toStdString();
        for (const QString& copy : copies)
            EXPECT_EQ(testutil::readFile(copy), data) << copy.toStdString();
    }
}

TEST_F(OpticalSavingPass, AFileEmbeddedInItsUdfEntrySavesByteIdentical)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QDR_REQUIRE_TOOL("unzip");
    // 18 bytes: no other file of the disc has that size.
    const QByteArray tiny = "kept in the entry\n";
    files[QStringLiteral("docs/tiny.txt")] = tiny;
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/docs/tiny.txt"), tiny));
    const QString image = makeImage(QStringLiteral("embedded.iso"), {QStringLiteral("-udf")});
    // Has to happen between making the image and scanning it, as the scanner must meet the
    // rewritten entry.
    ASSERT_TRUE(embedInUdfEntry(image, tiny));
    scan(discSource(image, {}));
    // The UDF listing marks the file as held in its entry.
    int embedded = 0;
    store->forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle*) {
        // The ISO 9660 record of the same file is also 18 bytes long, so the size alone would
        // count both listings; the bit singles out the UDF one.
        if (!r.isFolder() && r.size == std::uint64_t(tiny.size()) && (r.kindBits & 0x10))
            ++embedded;
    });
    EXPECT_EQ(embedded, 1);

    const QString dest = dir.filePath(QStringLiteral("dest"));
    const SavingSummary summary = save(dest);
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    // The UDF listing names every file as it was put in; the ISO 9660
    // listing of the bridge disc reads the file's extent.
    for (const auto& [name, data] : files) {
        const QStringList copies = copiesOf(dest, name);
        // Exactly one: the ISO 9660 copies carry upper-case names and the comparison minds case,
        // so only the UDF listing can supply this path.
        ASSERT_EQ(copies.size(), 1) << name.toStdString();
        EXPECT_EQ(testutil::readFile(copies.front()), data) << copies.front().toStdString();
    }
    // Without Joliet or Rock Ridge the ISO 9660 names are upper case. This copy comes from the
    // extent that embedInUdfEntry left in place, so the two copies take different ways to the same
    // bytes.
    const QStringList isoCopy = copiesOf(dest, QStringLiteral("DOCS/TINY.TXT"));
    ASSERT_EQ(isoCopy.size(), 1);
    EXPECT_EQ(testutil::readFile(isoCopy.front()), tiny);
    // The single archive holds the same bytes, from both listings.
    const QString all = dir.filePath(QStringLiteral("all"));
    EXPECT_TRUE(save(all, true, true).failed.isEmpty());
    const QString archive = all + QStringLiteral("/Recovered Data.zip");
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &listing), 0);
    int zipped = 0;
    for (const QByteArray& entry : listing.split('\n')) {
        // Lower-casing lets the UDF and the ISO 9660 spelling both match, hence the two entries
        // expected below.
        if (!entry.toLower().endsWith("/docs/tiny.txt"))
            continue;
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QString::fromUtf8(entry)}, &out), 0);
        EXPECT_EQ(out, tiny) << entry.constData();
        ++zipped;
    }
    EXPECT_EQ(zipped, 2);
}

// An unreadable sector inside big.bin (plain ISO 9660: one listing of each
// file), with each answer to the read-error question.
TEST_F(OpticalSavingPass, BadSectorAnswersDecideWhatIsKept)
{
    QDR_REQUIRE_TOOL("genisoimage");
    files[QStringLiteral("second.bin")] = hfsfixture::pattern(9000, 9);
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/second.bin"), files[QStringLiteral("second.bin")]));
    const QString image = makeImage(QStringLiteral("plain.iso"), {});
    // A first scan with every sector readable, only to learn where the two files begin; the
    // sectors to fail are derived from that.
    scan(discSource(image, {}));
    const std::uint32_t big = startOf(300003), second = startOf(9000);
    ASSERT_NE(big, 0u);
    ASSERT_NE(second, 0u);
    // The fourth sector of big.bin, holding its bytes 6144 to 8191, so that good data lies on both
    // sides of it.
    const std::uint32_t bad = big + 3;

    struct Case {
        int answer, forAll;
        bool kept;         // the files stay on the destination (zeros in place of the bad sectors)
        int questions;     // one per file unless answered for all
    };
    // The plain answers are asked again for the second file, giving two questions; the for-all
    // answers settle it with the first. Continue keeps the files, Ignore leaves none behind.
    const Case cases[] = {
        {kReadErrorContinue, 0, true, 2},
        {kReadErrorContinueAll, 1, true, 1},
        {kReadErrorIgnore, 0, false, 2},
        {kReadErrorIgnoreAll, 1, false, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case scans anew, with the failing sectors now in place: one inside big.bin and the
        // very first one of second.bin.
        scan(discSource(image, {bad, second}));
        // The fixture's answers object lives through all four cases, so messages of the previous
        // case would spoil the count.
        answers.readMessages.clear();
        answers.readAnswer = c.answer;
        answers.readForAll = c.forAll;
        // A folder for each case keeps files of an earlier pass from taking the names, which would
        // bring in renamed copies.
        const QString dest = dir.filePath(QStringLiteral("dest%1").arg(n++));
        const SavingSummary summary = save(dest);
        // An ASSERT, since front() below needs at least one message.
        ASSERT_EQ(answers.readMessages.size(), c.questions);
        // Either sector may be reported first, because the test does not rely on the order in
        // which the files are saved.
        EXPECT_TRUE(answers.readMessages.front().contains(QStringLiteral("Error reading sector: %1").arg(bad)) ||
                    answers.readMessages.front().contains(QStringLiteral("Error reading sector: %1").arg(second)))
            << answers.readMessages.front().toStdString();
        // Both files are named in the summary and neither counts as saved.
        ASSERT_EQ(summary.failed.size(), 2) << summary.failed.join(u'\n').toStdString();
        // Six files are on the disc, so four count as saved, even in the cases where the damaged
        // two stay on the destination.
        EXPECT_EQ(summary.saved, files.size() - 2);
        QStringList names = filesBelow(dest);
        QString bigCopy, secondCopy;
        for (const QString& p : names) {
            // The plain ISO 9660 listing gives upper-case names, so case is ignored here. A path
            // left empty means that the file was not kept.
            if (p.endsWith(QStringLiteral("BIG.BIN"), Qt::CaseInsensitive))
                bigCopy = dest + u'/' + p;
            if (p.endsWith(QStringLiteral("SECOND.BIN"), Qt::CaseInsensitive))
                secondCopy = dest + u'/' + p;
        }
        EXPECT_EQ(!bigCopy.isEmpty(), c.kept);
        EXPECT_EQ(!secondCopy.isEmpty(), c.kept);
        if (c.kept) {
            // The whole size, the unreadable sector as zeros, the rest as read.
            QByteArray expected = files[QStringLiteral("docs/deeper/big.bin")];
            // Replaces as many bytes as it removes, so the expected file keeps its 300003 bytes
            // and the data after the gap stays at its offset.
            expected.replace(3 * 2048, 2048, QByteArray(2048, 0));
            EXPECT_EQ(testutil::readFile(bigCopy), expected);
            QByteArray expectedSecond = files[QStringLiteral("second.bin")];
            expectedSecond.replace(0, 2048, QByteArray(2048, 0));
            EXPECT_EQ(testutil::readFile(secondCopy), expectedSecond);
            for (const QString& line : summary.failed)
                EXPECT_TRUE(line.contains(QStringLiteral("unreadable sectors were written as zeros"))) << line.toStdString();
        } else {
            for (const QString& line : summary.failed)
                EXPECT_TRUE(line.contains(QStringLiteral("its data could not be read"))) << line.toStdString();
        }
    }
}

TEST(OpticalAudioSaving, TracksAreSavedAsWavFilesOfTheirPcm)
{
    QDR_REQUIRE_TOOL("sox");
    QDR_REQUIRE_TOOL("soxi");
    QDR_REQUIRE_TOOL("unzip");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    soxdisc::AudioDisc disc;
    soxdisc::makeTones(dir.path(), disc);
    // A fatal failure inside makeTones ends only that function, so the test has to look for it and
    // stop by itself.
    if (HasFatalFailure())
        return;
    const std::vector<QByteArray>& pcm = disc.pcm;
    GlobalApp& app = GlobalAppInstance();
    app.store.FoundEntries.reset();
    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
    opticalDriveSource() = soxdisc::audioDriveSource(disc);
    CCDInfo info;
    info.EnumerateOpticalDrives();
    ASSERT_FALSE(info.drives.empty());
    info.CurrentNode = info.drives.front().get();
    app.drives.OpticalDriveInfo = &info;
    app.drives.OpticalSource = 1;
    app.scan.StopRequested = 0;
    CDFilesys scanner;
    scanner.setSink(store.get());
    scanner.Init();
    scanner.SelectCurrentDrive(0);
    scanner.ScanDisc();
    store->flushPending();
    store->takeTreeBatches();
    app.pages.OpticalScanner.set(&scanner);
    app.ui.ResultViewMode = 1;

    // Marks every entry, folders included, but counts only files, and starts the pass at the root
    // of the results. The marks and the count are set anew for each call, so the same scan can be
    // saved twice.
    auto save = [&](const QString& destination, bool zip) {
        std::uint32_t count = 0;
        store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
            h->record.treeMark = kMarked;
            count += h->record.isFolder() ? 0 : 1;
        });
        app.scan.MarkedFileCount = count;
        SaveRequest request;
        request.Destination = destination;
        request.ZipOutput = zip;
        request.FirstEntry = store->handle(store->resultRootNode());
        request.ItemCount = count;
        QSavingFilesThread thread(app);
        DefaultSavingAnswers answers;
        thread.setQuestions(&answers);
        thread.SetRequest(request);
        // An EXPECT, as the lambda returns a value. The wait() after it makes sure the thread has
        // ended before its summary is read and the answers it points to are destroyed.
        EXPECT_TRUE(testutil::spinUntil([&] { return thread.isFinished(); }, 300000));
        thread.wait();
        return thread.summary();
    };
    const QString plain = dir.filePath(QStringLiteral("plain"));
    const QString zipped = dir.filePath(QStringLiteral("zipped"));
    // Five seconds of slack, so that a file system keeping coarser times does not make a new file
    // look older than the start.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    SavingSummary summary = save(plain, false);
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    EXPECT_EQ(summary.saved, 3u);
    summary = save(zipped, true);
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    for (int t = 1; t <= 3; ++t) {
        const QString name = QStringLiteral("Track %1.wav").arg(t);
        QString wav;
        // Searches by file name alone, so the test does not depend on the folders the pass creates
        // above the tracks.
        QDirIterator it(plain, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (QFileInfo(p).fileName() == name)
                wav = p;
        }
        ASSERT_FALSE(wav.isEmpty()) << name.toStdString();
        const QByteArray data = testutil::readFile(wav);
        const QByteArray& frames = pcm[std::size_t(t - 1)];
        // A 44-byte header, then the samples. For 176400 bytes of sound the file has 176444 bytes,
        // the RIFF size at offset 4 is 176436 (all but the first eight bytes) and the data size at
        // offset 40 is 176400.
        ASSERT_EQ(data.size(), 44 + frames.size());
        EXPECT_EQ(data.left(4), QByteArray("RIFF"));
        EXPECT_EQ(qFromLittleEndian<quint32>(data.constData() + 4), quint32(frames.size() + 36));
        EXPECT_EQ(data.mid(8, 8), QByteArray("WAVEfmt "));
        EXPECT_EQ(data.mid(36, 4), QByteArray("data"));
        EXPECT_EQ(qFromLittleEndian<quint32>(data.constData() + 40), quint32(frames.size()));
        // Compared inside EXPECT_TRUE, so a mismatch does not print the whole track into the log.
        EXPECT_TRUE(data.mid(44) == frames);
        QByteArray out;
        // The format fields between "fmt " and "data" are not compared byte by byte above; soxi
        // reads the sample rate, channels and bits per sample out of them instead.
        ASSERT_EQ(testutil::run(QStringLiteral("soxi"), {QStringLiteral("-r"), wav}, &out), 0);
        EXPECT_EQ(out.trimmed(), QByteArray("44100"));
        ASSERT_EQ(testutil::run(QStringLiteral("soxi"), {QStringLiteral("-c"), wav}, &out), 0);
        EXPECT_EQ(out.trimmed(), QByteArray("2"));
        ASSERT_EQ(testutil::run(QStringLiteral("soxi"), {QStringLiteral("-b"), wav}, &out), 0);
        EXPECT_EQ(out.trimmed(), QByteArray("16"));
        // A track has no date of its own: the file keeps the time it was written.
        EXPECT_GE(QFileInfo(wav).lastModified(), before);
        // The zip entry holds the same bytes.
        const QString zip = QDir(zipped).filePath(QDir(plain).relativeFilePath(wav) + QStringLiteral(".zip"));
        ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, name}, &out), 0) << zip.toStdString();
        EXPECT_TRUE(out == data) << name.toStdString();
    }
    // The scanner and drive list are locals of this test, so the application must let go of them
    // before they leave scope; there is no fixture here to do it.
    app.pages.OpticalScanner.reset();
    app.drives.OpticalDriveInfo = nullptr;
    app.drives.OpticalSource = 0;
}

} // namespace
