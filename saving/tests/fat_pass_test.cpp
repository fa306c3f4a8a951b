// Saving passes over a FAT32 volume made by mkfs.fat and mtools: the found
// entries of a real scan, the real saving thread, questions answered by a
// script on the test's (GUI) thread.
#include "core/global_app.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/image_volume.h"
#include "engines/fat/tests/fat_fixture.h"
#include "platform/block_device.h"
#include "found/found_entry_store.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"
#include "saving/tests/fat_scan.h"
#include "saving/tests/save_everything.h"
#include "tests/support/failing_source.h"
#include "tests/support/mounts.h"
#include "tests/support/scan_stop.h"
#include "tests/support/test_util.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using test_support::failingReads;
using test_support::installFailingSource;

// --- Questions answered by a script, on the thread that runs the test.
class ScriptedAnswers : public DefaultSavingAnswers {
public:
    // The script: a test sets these before a pass and the ask methods hand them back unchanged.
    int existsChoice = FileExistsChoice::Rename;
    int abortAnswer = kAbortImmediately;
    int readAnswer = kReadErrorContinue;
    int readForAll = 0;
    // The log of what each question named, in order. Tests use the sizes to count how often the
    // pass asked.
    QStringList existsAsked;
    QStringList abortAsked;
    QStringList readMessages;
    // Falls to false at the first question that comes on another thread and stays there until
    // reset(), since each ask method combines its own check with the earlier value.
    bool onGuiThread = true;
    // Runs while the stop question is open (the pass waits inside a file).
    std::function<void()> whileAskedToStop;

    // Needed between passes that share one fixture: without it the logs of the last pass would be
    // counted again. The callback is dropped as well, because it may refer to locals of a test.
    void reset()
    {
        existsChoice = FileExistsChoice::Rename;
        abortAnswer = kAbortImmediately;
        readAnswer = kReadErrorContinue;
        readForAll = 0;
        existsAsked.clear();
        abortAsked.clear();
        readMessages.clear();
        onGuiThread = true;
        whileAskedToStop = nullptr;
    }

    void askFileExists(const QString& existing, QString&, std::array<std::uint8_t, 6>& choice) override
    {
        // thread() is the thread this object belongs to, the one that built the fixture and runs
        // the test body.
        onGuiThread = onGuiThread && QThread::currentThread() == thread();
        existsAsked << existing;
        // The reply is six flags of which one is set, at the index of the chosen FileExistsChoice.
        // They are cleared first so that a flag already in the caller's array cannot stand beside
        // the new one.
        choice.fill(0);
        choice[existsChoice] = 1;
    }
    int askAbortSaving(const QString& name) override
    {
        onGuiThread = onGuiThread && QThread::currentThread() == thread();
        abortAsked << name;
        // Called before the answer is returned, so the pass is still waiting in the middle of its
        // file when the callback looks at the folder.
        if (whileAskedToStop)
            whileAskedToStop();
        return abortAnswer;
    }
    void askReadError(const QString& message, int& answer, int& forAll) override
    {
        onGuiThread = onGuiThread && QThread::currentThread() == thread();
        readMessages << message;
        answer = readAnswer;
        forAll = readForAll;
    }
};

struct SourceFile {
    QString path;        // below the source folder
    QByteArray data;
    QDateTime modified;
};

// Builds a fresh FAT32 image with known contents for each test. scan() reads it into `store`,
// save() marks the entries found and runs one real pass over them, and the tests compare the
// output with `files`. scan() has to come before save(), markedCount() and entryNamed(), since
// they all go through `store`.
class FatSavingPass : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The image lives on another file system than the destinations: the
    // pass refuses a destination on the file system that holds its source.
    QTemporaryDir imageDir{QStringLiteral("/dev/shm/qdr-saving-XXXXXX")};
    QString image;
    std::vector<SourceFile> files;
    QByteArray deletedData;
    std::unique_ptr<CDosPartition> fat;
    std::shared_ptr<FoundEntryStore> store;
    ScriptedAnswers answers;
    // Marked files left at the moment the pass announced its end; save() fills it in. -1 means
    // that no such announcement has come yet.
    int markedAtSummary = -1;

    GlobalApp& app() { return GlobalAppInstance(); }

    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        installFailingSource();
        // The read hooks are shared by the whole process, so bad ranges or callbacks from an
        // earlier test are cleared before the image is used.
        failingReads() = {};
        // FAT keeps modification times in steps of two seconds. The base has an even second, and
        // the offsets below (whole days, 4000 seconds) keep it even, so the times come back
        // exactly.
        const QDateTime base(QDate(2021, 3, 4), QTime(5, 6, 8));
        // Tests pick these by index: 0 is top.txt, 1 a/big.dat, 2 a/b/x.bin and 3 a/b/Grüße.txt,
        // so the order must stay. With clusters of 512 bytes big.dat takes 137 of them, enough to
        // stop or fail in the middle.
        files = {
            {QStringLiteral("top.txt"), fattest::Bytes(700, 1), base},
            {QStringLiteral("a/big.dat"), fattest::Bytes(70000, 2), base.addDays(3)},
            {QStringLiteral("a/b/x.bin"), fattest::Bytes(5000, 3), base.addSecs(4000)},
            {QStringLiteral("a/b/Grüße.txt"), fattest::Bytes(300, 4), base.addDays(-40)},
        };
        const QString src = dir.filePath(QStringLiteral("src"));
        for (const SourceFile& f : files) {
            const QString p = src + QLatin1Char('/') + f.path;
            QDir().mkpath(QFileInfo(p).absolutePath());
            ASSERT_TRUE(testutil::writeFile(p, f.data));
            QFile file(p);
            // ReadWrite, because WriteOnly alone would empty the file that was just written. The
            // time is set afterwards, as writing would change it again.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(f.modified, QFileDevice::FileModificationTime));
        }
        // Kept outside `files`, because this file is deleted from the image below and comes back
        // under a name the tests do not rely on.
        deletedData = fattest::Bytes(3000, 5);
        ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/gone.bin"), deletedData));

        ASSERT_TRUE(imageDir.isValid()) << "no tmpfs at /dev/shm for the image";
        image = imageDir.filePath(QStringLiteral("fat32.img"));
        QFile img(image);
        ASSERT_TRUE(img.open(QIODevice::WriteOnly) && img.resize(40 << 20));
        img.close();
        // One sector per cluster: 40 MiB is 81920 sectors, which leaves about 80000 clusters,
        // above the 65525 that FAT32 calls for. It also makes cluster n of a file its bytes from n
        // * 512, counted from 0, which the read-error test uses.
        ASSERT_TRUE(fattest::Tool(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"),
                                                                QStringLiteral("-s"), QStringLiteral("1"), image}));
        // -m carries the modification times over to the image, and -s takes folder a with all that
        // is below it.
        ASSERT_TRUE(fattest::Mtools(QStringLiteral("mcopy"), image,
                                    {QStringLiteral("-s"), QStringLiteral("-m"), src + QStringLiteral("/top.txt"),
                                     src + QStringLiteral("/a"), src + QStringLiteral("/gone.bin"), QStringLiteral("::/")}));
        // Deleting marks the directory entry and frees the cluster chain but leaves the contents
        // in place, which is what the scan has to find.
        ASSERT_TRUE(fattest::Mtools(QStringLiteral("mdel"), image, {QStringLiteral("::/gone.bin")}));
    }

    void TearDown() override
    {
        // onRead callbacks refer to locals of the test that has just ended, so they are dropped
        // before anything reads again. The scanner and the stop request live in the shared app and
        // would reach the next test.
        failingReads() = {};
        app().pages.FatScanner.reset();
        app().scan.StopRequested = 0;
    }

    // Scans the image, or what `source` names (a loop device over it).
    void scan(const QString& source = {}) { fat = savetest::quickScanFat(app(), image, store, source); }

    void markAll()
    {
        // Folders are marked like files but not counted: save() passes this number on as
        // ItemCount. For the plain image it is 5, the four source files and the deleted one.
        std::uint32_t count = 0;
        store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
            h->record.treeMark = kMarked;
            count += h->record.isFolder() ? 0 : 1;
        });
        app().scan.MarkedFileCount = count;
    }

    // Marked files (folders keep their marks until the final unmarking).
    int markedCount() const
    {
        int n = 0;
        store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
            n += !h->record.isFolder() && h->record.treeMark == kMarked ? 1 : 0;
        });
        return n;
    }

    // Returns null when no entry has the name, so callers check before use. The walk does not end
    // at a match; with equal names the last one is returned.
    FoundEntryHandle* entryNamed(const QString& name) const
    {
        FoundEntryHandle* found = nullptr;
        store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
            if (h->name() == name)
                found = h;
        });
        return found;
    }

    SavingSummary save(const QString& destination, bool zip = false, bool single = false)
    {
        // Before the request is filled in, since ItemCount is read from the counter that markAll()
        // sets.
        markAll();
        SaveRequest request;
        request.Destination = destination;
        request.ZipOutput = zip;
        request.ZipSingleArchive = single;
        // The result root as first entry makes the pass cover the whole tree.
        request.FirstEntry = store->handle(store->resultRootNode());
        request.ItemCount = app().scan.MarkedFileCount;
        QSavingFilesThread thread(app());
        thread.setQuestions(&answers);
        // A direct connection runs the lambda at the moment of the signal, on the thread that
        // emits it. A queued one would run later, when the marks of failed files are already
        // cleared, and markedAtSummary would lose its meaning.
        QObject::connect(&thread, &QSavingFilesThread::SavingFinished, &thread,
                         [this](const SavingSummary&) { markedAtSummary = markedCount(); }, Qt::DirectConnection);
        // There is no separate start call: handing over the request sets the thread going. The
        // answers and the connection therefore have to be in place before it.
        thread.SetRequest(request);
        // Up to five minutes. The test polls and does not block in wait(), because the pass's
        // questions are answered on this very thread and would never get a reply if it slept.
        EXPECT_TRUE(testutil::spinUntil([&] { return thread.isFinished(); }, 300000));
        // Joins the thread before its summary is read and before the thread object is destroyed.
        thread.wait();
        return thread.summary();
    }

    // Files below `root`, relative paths.
    static QStringList filesBelow(const QString& root)
    {
        // Hidden and system entries are listed too, so temporary files that begin with a dot are
        // seen by the tests. Folders are left out, and the sorted order lets whole lists be
        // compared.
        QStringList out;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root).relativeFilePath(it.next());
        out.sort();
        return out;
    }
};

TEST_F(FatSavingPass, PlainPassGivesTheSourceFilesWithTheirTimes)
{
    scan();
    const QString dest = dir.filePath(QStringLiteral("dest"));
    const SavingSummary summary = save(dest);
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    // The four files of `files` and the deleted one.
    EXPECT_EQ(summary.saved, 5u);
    const QString root = dest + QStringLiteral("/#Root/");
    for (const SourceFile& f : files) {
        EXPECT_EQ(testutil::readFile(root + f.path), f.data) << f.path.toStdString();
        EXPECT_EQ(QFileInfo(root + f.path).lastModified(), f.modified) << f.path.toStdString();
    }
    // The deleted file is read from its consecutive clusters under the
    // name the scan shows.
    int deletedCopies = 0;
    // The deleted copy is looked for by its contents, because deletion overwrites the first
    // character of a short name on FAT. Exactly one match is expected, so neither a loss nor a
    // second copy gets through.
    for (const QString& p : filesBelow(root))
        deletedCopies += testutil::readFile(root + p) == deletedData ? 1 : 0;
    EXPECT_EQ(deletedCopies, 1);
    // Every mark is cleared after the pass, and the counters follow what was saved.
    EXPECT_EQ(markedCount(), 0);
    EXPECT_EQ(app().scan.MarkedFileCount.load(), 0u);
}

TEST_F(FatSavingPass, ZipOutputsHoldTheSameBytes)
{
    QDR_REQUIRE_TOOL("unzip");
    scan();
    const QString all = dir.filePath(QStringLiteral("all"));
    EXPECT_TRUE(save(all, true, true).failed.isEmpty());
    const QString archive = all + QStringLiteral("/Recovered Data.zip");
    // The whole list is compared: with a single archive nothing else, no #Root folder either, may
    // appear in the destination.
    EXPECT_EQ(filesBelow(all), QStringList{QStringLiteral("Recovered Data.zip")});
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, &out), 0) << out.constData();
    for (const SourceFile& f : files) {
        // Names inside the single archive start at the volume's root, without "#Root/". With an
        // archive per file, further down, #Root is a folder on disk and each archive holds the
        // bare file name.
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, f.path}, &out), 0);
        EXPECT_EQ(out, f.data) << f.path.toStdString();
    }
    // One folder entry per folder, "/" between names.
    EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &out), 0);
    // -Z1 prints one entry name per line, so count() can tell an entry written once from one
    // repeated for each file in the folder.
    const QStringList names = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(names.count(QStringLiteral("a/")), 1);
    EXPECT_EQ(names.count(QStringLiteral("a/b/")), 1);

    const QString each = dir.filePath(QStringLiteral("each"));
    EXPECT_TRUE(save(each, true, false).failed.isEmpty());
    for (const SourceFile& f : files) {
        const QString zip = each + QStringLiteral("/#Root/") + f.path + QStringLiteral(".zip");
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), zip}, &out), 0) << out.constData();
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QFileInfo(f.path).fileName()}, &out), 0);
        EXPECT_EQ(out, f.data) << f.path.toStdString();
    }
}

TEST_F(FatSavingPass, NameConflictAnswersOfASecondPass)
{
    scan();
    const struct {
        int choice;
        bool freeOneName;   // remove one earlier output first
        bool changeOne;     // change one earlier output first
    } cases[] = {
        {FileExistsChoice::RenameAll, false, false},
        {FileExistsChoice::SkipAll, true, false},
        {FileExistsChoice::OverwriteAll, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        // A destination per answer, so the copies made by RenameAll are not in the way of the
        // later cases.
        const QString dest = dir.filePath(QStringLiteral("conflict%1").arg(c.choice));
        const QString root = dest + QStringLiteral("/#Root/");
        answers.reset();
        // Into an empty folder, so the files to collide with are there when the second pass
        // starts.
        save(dest);
        if (c.freeOneName)
            QFile::remove(root + QStringLiteral("a/big.dat"));
        if (c.changeOne)
            testutil::writeFile(root + QStringLiteral("top.txt"), "changed");
        // Set only now, after the first pass; it is the second pass that meets existing names.
        answers.existsChoice = c.choice;
        const SavingSummary second = save(dest);
        // "All" answers hold for the rest of the pass: one question.
        EXPECT_EQ(answers.existsAsked.size(), 1);
        EXPECT_TRUE(answers.onGuiThread);
        switch (c.choice) {
        case FileExistsChoice::RenameAll:
            EXPECT_EQ(testutil::readFile(root + QStringLiteral("Copy1_top.txt")), files[0].data);
            EXPECT_EQ(testutil::readFile(root + QStringLiteral("a/b/Copy1_x.bin")), files[2].data);
            // The third pass finds top.txt and Copy1_top.txt taken and has to go on to Copy2.
            answers.existsAsked.clear();
            save(dest);
            EXPECT_EQ(testutil::readFile(root + QStringLiteral("Copy2_top.txt")), files[0].data);
            break;
        case FileExistsChoice::SkipAll:
            EXPECT_EQ(testutil::readFile(root + QStringLiteral("a/big.dat")), files[1].data);
            EXPECT_FALSE(QFile::exists(root + QStringLiteral("Copy1_top.txt")));
            // Only big.dat was removed, so one of the five files has a free name and four are
            // skipped.
            EXPECT_EQ(second.saved, 1u);
            EXPECT_EQ(second.skipped, 4u);
            break;
        case FileExistsChoice::OverwriteAll:
            EXPECT_EQ(testutil::readFile(root + QStringLiteral("top.txt")), files[0].data);
            // Still five files: overwriting must not leave renamed copies beside the originals.
            EXPECT_EQ(filesBelow(root).size(), 5);
            break;
        }
    }
}

// Replaces the 13 characters of a one-slot long name.
bool renameLongEntry(const QString& image, const QString& from, const QString& to)
{
    // Edits the raw image, because mtools refuses to write such names. Only the long-name slot
    // changes; its checksum byte and the short entry after it stay as they were, so the two still
    // belong together.
    QByteArray data = testutil::readFile(image);
    // A long-name slot is 32 bytes with 13 UTF-16 units, split into runs of 5, 6 and 2. The other
    // bytes hold the order, the attribute, the type, the checksum and the cluster field and must
    // not be touched.
    static const int offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    bool done = false;
    for (qsizetype at = 0; at + 32 <= data.size(); at += 32) {
        auto* e = reinterpret_cast<unsigned char*>(data.data() + at);
        // 0x41 is the first slot with the "last slot" bit set, so the whole name fits in this one
        // slot; 0x0F is the attribute of long-name slots. The scan goes over every 32 bytes of the
        // image, so the name itself is compared as well before anything is changed.
        if (e[0] != 0x41 || e[11] != 0x0F)
            continue;
        QString name;
        // Reads until the zero unit or until 13 units are taken. "crafted0.name" has exactly 13
        // characters and fills its slot without a zero at the end; "w0.name" ends at the zero
        // after 7.
        for (int off : offsets) {
            const char16_t c = static_cast<char16_t>(e[off] | (e[off + 1] << 8));
            if (c == 0)
                break;
            name += QChar(c);
        }
        if (name != from)
            continue;
        // The name, then one zero unit, then 0xFFFF up to the end of the slot. For "a:b.txt" units
        // 0 to 6 are the name, unit 7 is zero and 8 to 12 are 0xFFFF. Characters beyond the
        // thirteenth would be dropped.
        for (int i = 0; i < 13; ++i) {
            const char16_t c = i < to.size() ? to.at(i).unicode() : (i == to.size() ? 0 : 0xFFFF);
            e[offsets[i]] = static_cast<unsigned char>(c & 0xFF);
            e[offsets[i] + 1] = static_cast<unsigned char>(c >> 8);
        }
        done = true;
    }
    // False when no slot had the old name, so a test cannot run on an image that was left
    // unchanged.
    return done && testutil::writeFile(image, data);
}

TEST_F(FatSavingPass, HostileNamesAndPlantedLinksStayInsideTheDestination)
{
    const QString src = dir.filePath(QStringLiteral("crafted"));
    QDir().mkpath(src);
    // Names that point upwards, name an absolute path, hold control characters or are a single
    // dot. All are written under harmless names first and edited into the image afterwards.
    const QStringList crafted = {QStringLiteral(".."), QStringLiteral("a/../../x"), QStringLiteral("/etc/x"),
                                 QStringLiteral("c\x01tl\x1fname"), QStringLiteral(".")};
    QStringList paths;
    for (int i = 0; i < crafted.size(); ++i) {
        const QString p = src + QStringLiteral("/crafted%1.name").arg(i);
        // Size and seed both depend on i, so each crafted file can be recognised by its contents
        // whatever name it is saved under.
        ASSERT_TRUE(testutil::writeFile(p, fattest::Bytes(900 + i, 10 + i)));
        paths << p;
    }
    paths << QStringLiteral("::/");
    ASSERT_TRUE(fattest::Mtools(QStringLiteral("mcopy"), image, paths));
    for (int i = 0; i < crafted.size(); ++i)
        ASSERT_TRUE(renameLongEntry(image, QStringLiteral("crafted%1.name").arg(i), crafted[i]));
    // Compared before and after the pass, since a file of this name might already exist on the
    // machine.
    const bool etcXBefore = QFile::exists(QStringLiteral("/etc/x"));
    scan();

    // The destination holds links planted where the pass will write.
    const QString sandbox = dir.filePath(QStringLiteral("sandbox"));
    const QString dest = sandbox + QStringLiteral("/dest");
    QDir().mkpath(dest + QStringLiteral("/#Root"));
    QDir().mkpath(sandbox + QStringLiteral("/outside"));
    ASSERT_TRUE(testutil::writeFile(sandbox + QStringLiteral("/victim.txt"), "keep me"));
    // The two links stand where the pass wants to write a file and a folder. Following the first
    // would overwrite victim.txt; following the second would put the contents of "a" into
    // "outside".
    ASSERT_TRUE(QFile::link(sandbox + QStringLiteral("/victim.txt"), dest + QStringLiteral("/#Root/top.txt")));
    ASSERT_TRUE(QFile::link(sandbox + QStringLiteral("/outside"), dest + QStringLiteral("/#Root/a")));

    const SavingSummary summary = save(dest);
    EXPECT_EQ(testutil::readFile(sandbox + QStringLiteral("/victim.txt")), QByteArray("keep me"));
    EXPECT_TRUE(QDir(sandbox + QStringLiteral("/outside")).isEmpty());
    // An exact list, so anything written one level above the destination shows up here.
    EXPECT_EQ(QDir(sandbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("dest"), QStringLiteral("outside"), QStringLiteral("victim.txt")}));
    EXPECT_EQ(QFile::exists(QStringLiteral("/etc/x")), etcXBefore);
    EXPECT_EQ(QFile::exists(dir.filePath(QStringLiteral("x"))), false);
    // The planted file link is renamed around; the folder link is refused
    // and named in the summary.
    const QString root = dest + QStringLiteral("/#Root/");
    // The script's default answer is Rename, so the link counts as an existing name and the file
    // goes to the next free one.
    EXPECT_EQ(testutil::readFile(root + QStringLiteral("Copy1_top.txt")), files[0].data);
    EXPECT_TRUE(summary.failed.join(u'\n').contains(QLatin1String("a: ")))
        << summary.failed.join(u'\n').toStdString();
    // Every crafted file was saved, each as one plain file in #Root.
    int craftedSaved = 0;
    for (const QString& p : filesBelow(root)) {
        const QStringList parts = p.split(u'/');
        EXPECT_FALSE(parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral("."))) << p.toStdString();
        for (int i = 0; i < crafted.size(); ++i)
            craftedSaved += testutil::readFile(root + p) == fattest::Bytes(900 + i, 10 + i) ? 1 : 0;
    }
    // Equal to the number of crafted files: each was saved, and none twice.
    EXPECT_EQ(craftedSaved, crafted.size());
}

TEST_F(FatSavingPass, NamesWindowsRefusesGetUnderscoresOnAFatOrExFatDestination)
{
    QDR_REQUIRE_MOUNTS();
    // Each name has a character that Windows does not allow in file names; `expected` pairs with
    // it by index.
    const QStringList crafted = {QStringLiteral("a:b.txt"), QStringLiteral("q?.doc"), QStringLiteral("x|y")};
    const QStringList expected = {QStringLiteral("a_b.txt"), QStringLiteral("q_.doc"), QStringLiteral("x_y")};
    const QString src = dir.filePath(QStringLiteral("crafted"));
    QDir().mkpath(src);
    QStringList paths;
    for (int i = 0; i < crafted.size(); ++i) {
        const QString p = src + QStringLiteral("/w%1.name").arg(i);
        ASSERT_TRUE(testutil::writeFile(p, fattest::Bytes(1500 + i, 20 + i)));
        paths << p;
    }
    paths << QStringLiteral("::/");
    ASSERT_TRUE(fattest::Mtools(QStringLiteral("mcopy"), image, paths));
    // mtools will not write these names: the long-name slots are edited.
    for (int i = 0; i < crafted.size(); ++i)
        ASSERT_TRUE(renameLongEntry(image, QStringLiteral("w%1.name").arg(i), crafted[i]));
    scan();

    // A vfat destination on a loop device, or, where the kernel has no
    // vfat, an exFAT one through FUSE (mounted as "fuseblk").
    struct Kind {
        QString format;
        QString mountProgram;
        QStringList mountArgs;
    };
    // Tried in this order; the first kind that can be formatted and mounted is used and the rest
    // are not looked at.
    const Kind kinds[] = {
        {QStringLiteral("mkfs.fat"), QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("vfat")}},
        {QStringLiteral("mkfs.exfat"), QStringLiteral("mount.exfat-fuse"), {}},
    };
    // Declared outside the loop because the mount is used after it, and in this order because the
    // mount has to be destroyed before the loop device under it.
    std::unique_ptr<testutil::LoopDevice> loop;
    std::unique_ptr<testutil::Mount> mount;
    QString tried;
    for (const Kind& k : kinds) {
        if (!testutil::haveTool(k.format) || !testutil::haveTool(k.mountProgram))
            continue;
        const QString destImage = dir.filePath(k.format + QStringLiteral(".img"));
        QFile f(destImage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(16 << 20));
        f.close();
        ASSERT_TRUE(fattest::Tool(k.format, {destImage}));
        loop = std::make_unique<testutil::LoopDevice>(destImage);
        if (loop->path().isEmpty())
            GTEST_SKIP() << "skipped: no loop device can be attached here (the name rule has its table test)";
        mount = std::make_unique<testutil::Mount>(k.mountProgram, k.mountArgs + QStringList{loop->path()},
                                                  dir.filePath(k.format + QStringLiteral(".mnt")));
        if (mount->ok())
            break;
        tried += QString::fromUtf8(mount->output());
        // The failed mount goes first, then its device, before the next kind is tried. A null
        // mount after the loop means that none worked, and `tried` holds what the programs said.
        mount.reset();
        loop.reset();
    }
    if (!mount)
        GTEST_SKIP() << "skipped: neither vfat nor exFAT can be mounted here (the name rule has its table test): "
                     << tried.toStdString();

    const QString dest = mount->path() + QStringLiteral("/out");
    const SavingSummary summary = save(dest);
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    const QString root = dest + QStringLiteral("/#Root/");
    for (int i = 0; i < crafted.size(); ++i)
        EXPECT_TRUE(testutil::readFile(root + expected[i]) == fattest::Bytes(1500 + i, 20 + i)) << expected[i].toStdString();
    // Names without such characters must come through unchanged on the same destination.
    EXPECT_EQ(testutil::readFile(root + QStringLiteral("top.txt")), files[0].data);
    EXPECT_EQ(testutil::readFile(root + QStringLiteral("a/b/x.bin")), files[2].data);
}

TEST_F(FatSavingPass, TwoFilesOfOneNameInOneArchiveAreBothKept)
{
    // A directory cannot be given two equal names with mcopy, so the files go in under different
    // ones and both long-name slots are edited to dup.txt afterwards. The single archive then has
    // to tell them apart by itself.
    QDR_REQUIRE_TOOL("unzip");
    const QString src = dir.filePath(QStringLiteral("dups"));
    QDir().mkpath(src);
    // Different sizes and seeds, so that the two entries can be told apart by contents alone.
    const QByteArray first = fattest::Bytes(1200, 31), second = fattest::Bytes(2200, 32);
    // Names that need a long-name slot, renamed to one name afterwards.
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/dupone.name"), first));
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/duptwo.name"), second));
    ASSERT_TRUE(fattest::Mtools(QStringLiteral("mcopy"), image,
                                {src + QStringLiteral("/dupone.name"), src + QStringLiteral("/duptwo.name"), QStringLiteral("::/")}));
    ASSERT_TRUE(renameLongEntry(image, QStringLiteral("dupone.name"), QStringLiteral("dup.txt")));
    ASSERT_TRUE(renameLongEntry(image, QStringLiteral("duptwo.name"), QStringLiteral("dup.txt")));
    scan();

    const QString dest = dir.filePath(QStringLiteral("dupzip"));
    const SavingSummary summary = save(dest, true, true);
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    const QString archive = dest + QStringLiteral("/Recovered Data.zip");
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, &out), 0) << out.constData();
    QByteArray a, b;
    ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("dup.txt")}, &a), 0);
    ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("Copy1_dup.txt")}, &b), 0);
    // Which of the two keeps the plain name depends on the order of the walk, so either way round
    // is accepted.
    EXPECT_TRUE((a == first && b == second) || (a == second && b == first));
    ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &out), 0);
    // One entry of the plain name; two entries with equal names would leave one hard to reach for
    // unpacking programs.
    EXPECT_EQ(QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts).count(QStringLiteral("dup.txt")), 1);
}

// Names inside an archive as Python's zipfile reads them, with the UTF-8
// name flag of each entry.
QStringList zipNames(const QString& archive, bool* allFlagged)
{
    // Bit 11 of an entry's flags says that its name is UTF-8. The script prints that bit, a space
    // and the name, for example "1 a/b/x.bin".
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    sys.stdout.buffer.write(('%d %s\\n' % (i.flag_bits >> 11 & 1, i.filename)).encode('utf-8'))\n");
    QByteArray out;
    // On failure the program's output is returned as the only name and *allFlagged is left alone.
    // Callers set it to false beforehand, so their check fails and prints the message.
    if (testutil::run(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive}, &out) != 0)
        return {QString::fromUtf8(out)};
    QStringList names;
    *allFlagged = true;
    for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        *allFlagged = *allFlagged && line.startsWith(u'1');
        // Drops the flag digit and the space.
        names << line.mid(2);
    }
    return names;
}

TEST_F(FatSavingPass, ZipEntryNamesAreUtf8AndFlaggedSo)
{
    QDR_REQUIRE_TOOL("unzip");
    QDR_REQUIRE_TOOL("python3");
    // unzip writes names outside ASCII as "#Uxxxx" in a locale without UTF-8.
    qputenv("LC_ALL", "C.UTF-8");
    // Mixes accented letters with Japanese characters, so no single older code page could stand in
    // for UTF-8.
    const QString cjk = QStringLiteral("äöü_日本.jpg");
    const QByteArray cjkData = fattest::Bytes(2500, 41);
    const QString src = dir.filePath(QStringLiteral("cjk"));
    QDir().mkpath(src);
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/cjkname1.name"), cjkData));
    ASSERT_TRUE(fattest::Mtools(QStringLiteral("mcopy"), image, {src + QStringLiteral("/cjkname1.name"), QStringLiteral("::/")}));
    ASSERT_TRUE(renameLongEntry(image, QStringLiteral("cjkname1.name"), cjk));
    scan();

    const QString all = dir.filePath(QStringLiteral("utf-all"));
    EXPECT_TRUE(save(all, true, true).failed.isEmpty());
    const QString archive = all + QStringLiteral("/Recovered Data.zip");
    bool flagged = false;
    const QStringList names = zipNames(archive, &flagged);
    EXPECT_TRUE(flagged) << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(cjk)) << names.join(u' ').toStdString();
    // A name with folders before it, to check the encoding of a whole path as well as of a bare
    // name.
    EXPECT_TRUE(names.contains(QStringLiteral("a/b/Grüße.txt"))) << names.join(u' ').toStdString();
    const QString x = dir.filePath(QStringLiteral("utf-all-x"));
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), x}, &out), 0)
        << out.constData();
    EXPECT_EQ(testutil::readFile(x + QLatin1Char('/') + cjk), cjkData);
    EXPECT_EQ(testutil::readFile(x + QStringLiteral("/a/b/Grüße.txt")), files[3].data);

    const QString each = dir.filePath(QStringLiteral("utf-each"));
    EXPECT_TRUE(save(each, true, false).failed.isEmpty());
    const struct {
        QString zip;
        QString entry;
        QByteArray data;
    } archives[] = {{QStringLiteral("/#Root/") + cjk + QStringLiteral(".zip"), cjk, cjkData},
                    {QStringLiteral("/#Root/a/b/Grüße.txt.zip"), QStringLiteral("Grüße.txt"), files[3].data}};
    for (const auto& a : archives) {
        SCOPED_TRACE(a.entry.toStdString());
        // Set back for each archive, because zipNames() does not touch it when it fails.
        flagged = false;
        EXPECT_EQ(zipNames(each + a.zip, &flagged), QStringList{a.entry});
        EXPECT_TRUE(flagged);
        const QString ex = dir.filePath(QStringLiteral("utf-each-x"));
        // -o overwrites without asking; a prompt from unzip would otherwise hold up the test if a
        // name were there already.
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-qo"), each + a.zip, QStringLiteral("-d"), ex}, &out), 0)
            << out.constData();
        EXPECT_EQ(testutil::readFile(ex + QLatin1Char('/') + a.entry), a.data);
    }
}

// Two defences are tried together: the store moves a folder under the lost folders when its parent
// would close a short cycle, and the walk itself remembers folders it has entered for cycles too
// long for the store. Each file must come out once, whichever of the two ends the cycle.
TEST_F(FatSavingPass, FoldersThatNameThemselvesOrEachOtherAsParentAreSavedOnce)
{
    scan();
    FoundEntryHandle* top = entryNamed(QStringLiteral("top.txt"));
    FoundEntryHandle* x = entryNamed(QStringLiteral("x.bin"));
    ASSERT_TRUE(top && x);
    // The added files borrow the records of real ones, so their locations and sizes point at data
    // that can be read and compared.
    const FoundEntryRecord topRecord = store->entryRecord(top);
    const FoundEntryRecord xRecord = store->entryRecord(x);
    auto folder = [](std::uint32_t id, std::uint32_t parent) {
        FoundEntryRecord r;
        r.id = id;
        r.parentId = parent;
        r.attributes = kAttrFolder;
        r.fsCode = kEntryFat;
        return r;
    };
    // Only id and parent change. Location, size and the rest stay, so in-one.bin has the contents
    // of x.bin.
    auto fileIn = [](const FoundEntryRecord& like, std::uint32_t id, std::uint32_t parent) {
        FoundEntryRecord r = like;
        r.id = id;
        r.parentId = parent;
        return r;
    };
    // The lost-folder node a deep scan makes, then a folder that is its own
    // parent and two folders that are each other's parent, each with a file.
    FoundEntryRecord lost = folder(ReservedFolderId::kFatLostFolders, ReservedFolderId::kRootFat);
    store->AddFoundEntry(lost, QStringLiteral("Lost Folders"), kScannerFat);
    // The records are named locals because AddFoundEntry may change parentId in the record it is
    // given, and the checks below read the result from there.
    FoundEntryRecord self = folder(9001, 9001);
    store->AddFoundEntry(self, QStringLiteral("self"), kScannerFat);
    // Added while 9003 is still unknown, so it keeps its parent. When "two" arrives with 9002 as
    // parent the cycle would close, so "two" is moved, and the path becomes Lost Folders/two/one.
    FoundEntryRecord one = folder(9002, 9003);
    store->AddFoundEntry(one, QStringLiteral("one"), kScannerFat);
    FoundEntryRecord two = folder(9003, 9002);
    store->AddFoundEntry(two, QStringLiteral("two"), kScannerFat);
    FoundEntryRecord inSelf = fileIn(topRecord, 9101, 9001);
    store->AddFoundEntry(inSelf, QStringLiteral("in-self.txt"), kScannerFat);
    FoundEntryRecord inOne = fileIn(xRecord, 9102, 9002);
    store->AddFoundEntry(inOne, QStringLiteral("in-one.bin"), kScannerFat);
    FoundEntryRecord inTwo = fileIn(topRecord, 9103, 9003);
    store->AddFoundEntry(inTwo, QStringLiteral("in-two.txt"), kScannerFat);
    // A cycle longer than the store looks: a folder below the root, a chain
    // of 300 folders below it, and a second folder of the first one's id at
    // the chain's end. Only the walk's own record of entered folders ends it.
    FoundEntryRecord head = folder(9500, ReservedFolderId::kRootFat);
    store->AddFoundEntry(head, QStringLiteral("head"), kScannerFat);
    FoundEntryRecord inHead = fileIn(topRecord, 9104, 9500);
    store->AddFoundEntry(inHead, QStringLiteral("in-head.txt"), kScannerFat);
    // Link i gets id 9500 + i and the folder before it as parent: 9501 lies below 9500, and the
    // last one, 9800, below 9799.
    for (std::uint32_t i = 1; i <= 300; ++i) {
        FoundEntryRecord link = folder(9500 + i, 9500 + i - 1);
        store->AddFoundEntry(link, QStringLiteral("n"), kScannerFat);
    }
    // Has the id of "head" but lies below the last link, so walking 9500 leads down the chain and
    // back to 9500.
    FoundEntryRecord again = folder(9500, 9800);
    store->AddFoundEntry(again, QStringLiteral("again"), kScannerFat);
    EXPECT_EQ(again.parentId, 9800u) << "beyond what the store follows";
    store->flushPending();
    store->takeTreeBatches();
    EXPECT_EQ(self.parentId, ReservedFolderId::kFatLostFolders) << "its own parent: under the lost folders";
    EXPECT_EQ(one.parentId, 9003u) << "its parent was not known yet";
    EXPECT_EQ(two.parentId, ReservedFolderId::kFatLostFolders) << "it would close the cycle";

    const QString dest = dir.filePath(QStringLiteral("cycles"));
    const SavingSummary summary = save(dest);
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    const QStringList saved = filesBelow(dest);
    for (const char* name : {"in-self.txt", "in-one.bin", "in-two.txt", "in-head.txt", "top.txt", "x.bin"}) {
        const QString n = QString::fromLatin1(name);
        // Counts the paths whose last part is exactly this name; the group before it keeps
        // "in-x.bin" from counting as "x.bin".
        EXPECT_EQ(saved.filter(QRegularExpression(QStringLiteral("(^|/)") + QRegularExpression::escape(n) + QLatin1Char('$'))).size(), 1)
            << name << "\n" << saved.join(u'\n').toStdString();
    }
    EXPECT_TRUE(saved.contains(QStringLiteral("#Root/Lost Folders/two/one/in-one.bin"))) << saved.join(u'\n').toStdString();
    EXPECT_TRUE(testutil::readFile(dest + QStringLiteral("/#Root/Lost Folders/two/one/in-one.bin")) == files[2].data);
    // The count reported by the pass equals the files on disk, so no file was saved again over
    // itself.
    EXPECT_EQ(summary.saved, static_cast<std::uint32_t>(saved.size()));
}

// One bad sector in the middle of a file, under both answers. Continue keeps the file with zeros
// in place of the sector, Ignore leaves no file; in both cases it counts as failed and the pass
// goes on to the files after it.
TEST_F(FatSavingPass, UnreadableDataBringsTheQuestion)
{
    scan();
    FoundEntryHandle* big = entryNamed(QStringLiteral("big.dat"));
    ASSERT_NE(big, nullptr);
    // The file's second cluster is unreadable.
    const std::uint64_t sector = fat->ClusterToSector(static_cast<std::uint32_t>(big->record.startLocation) + 1);
    const struct {
        int answer;
        bool kept;
    } cases[] = {{kReadErrorContinue, true}, {kReadErrorIgnore, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        answers.reset();
        answers.readAnswer = c.answer;
        failingReads().failSectors(sector);
        const QString dest = dir.filePath(QStringLiteral("bad%1").arg(c.answer));
        const SavingSummary summary = save(dest);
        // Cleared as soon as the pass is over, so that the next round starts without the bad
        // sector of this one.
        failingReads() = {};
        ASSERT_EQ(answers.readMessages.size(), 1);
        EXPECT_TRUE(answers.readMessages[0].contains(QStringLiteral("Error reading sector: %1").arg(sector)))
            << answers.readMessages[0].toStdString();
        EXPECT_TRUE(answers.onGuiThread);
        const QString saved = dest + QStringLiteral("/#Root/a/big.dat");
        EXPECT_EQ(QFile::exists(saved), c.kept);
        if (c.kept) {
            QByteArray expected = files[1].data;
            // A cluster is 512 bytes here, so the second one covers bytes 512 to 1023 of the file;
            // the data before and after it must be intact.
            std::memset(expected.data() + 512, 0, 512);
            EXPECT_EQ(testutil::readFile(saved), expected);
        }
        // Not counted as saved, named in the summary while its mark still stood.
        EXPECT_EQ(summary.saved, 4u);
        // ASSERT, because the next line reads the first entry.
        ASSERT_EQ(summary.failed.size(), 1);
        EXPECT_TRUE(summary.failed[0].startsWith(QLatin1String("a/big.dat: "))) << summary.failed[0].toStdString();
        // The failed file is the one mark still standing when the summary is announced; by the
        // time the thread has ended it is cleared too.
        EXPECT_EQ(markedAtSummary, 1);
        EXPECT_EQ(markedCount(), 0);
        EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/#Root/a/b/x.bin")), files[2].data);
    }
}

TEST_F(FatSavingPass, StopInsideAFileAsksAndActsOnTheAnswer)
{
    scan();
    FoundEntryHandle* big = entryNamed(QStringLiteral("big.dat"));
    ASSERT_NE(big, nullptr);
    // The stop comes with the file's first read (a run of its clusters).
    const std::uint64_t trigger = fat->ClusterToSector(static_cast<std::uint32_t>(big->record.startLocation)) * 512;
    // Continue finishes this file and the rest, the second answer finishes only this file, the
    // third cuts it off. The pass has to stop asking after one answer in all three.
    const struct {
        int answer;
        bool bigComplete;
        bool laterFileSaved;
    } cases[] = {
        {kContinueSaving, true, true},
        {kSaveFileThenAbort, true, false},
        {kAbortImmediately, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        answers.reset();
        answers.abortAnswer = c.answer;
        std::atomic<bool> fired{false};
        // Called for each read with its byte offset, which is why `trigger` is a sector times 512.
        // The exchange lets the stop fire once: a second read at this offset would ask again after
        // "continue".
        failingReads().onRead = [&](std::uint64_t offset) {
            if (offset == trigger && !fired.exchange(true))
                app().scan.StopRequested = 1;   // the user presses stop
        };
        const QString dest = dir.filePath(QStringLiteral("stop%1").arg(c.answer));
        const SavingSummary summary = save(dest);
        // The callback refers to `fired`, which ends with this round of the loop.
        failingReads() = {};
        EXPECT_EQ(answers.abortAsked, QStringList{QStringLiteral("big.dat")});
        const QByteArray saved = testutil::readFile(dest + QStringLiteral("/#Root/a/big.dat"));
        if (c.bigComplete) {
            EXPECT_EQ(saved, files[1].data);
        } else {
            // How much was copied before the stop is left open: what exists has to be a true
            // beginning of the file and shorter than the whole. An empty result meets both
            // conditions.
            EXPECT_EQ(saved, files[1].data.left(saved.size()));
            EXPECT_LT(saved.size(), files[1].data.size());
            EXPECT_TRUE(summary.failed.join(u'\n').contains(QLatin1String("a/big.dat: ")));
        }
        // top.txt comes before big.dat in the walk, a/b/x.bin after it.
        EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/#Root/top.txt")), files[0].data);
        EXPECT_EQ(QFile::exists(dest + QStringLiteral("/#Root/a/b/x.bin")), c.laterFileSaved);
        EXPECT_EQ(markedCount(), 0);
    }
}

} // namespace

namespace {

// Stop over a slow source (every read takes 20 ms, as on a failing disk)
// ends a save, plain or into archives, at once: the user's Yes comes with the
// first read of big.dat and the answer is to abort at once; the pass reads
// nothing more (no read of a later file holds the end up), where the same
// save left to go on reads the files after big.dat, forty of them here.
TEST_F(FatSavingPass, StopEndsASaveOverASlowSourceWithoutReadingOn)
{
    // Forty files copied into a/b, which the walk reaches after a/big.dat, so a pass that went on
    // would have plenty left to read.
    const QString more = dir.filePath(QStringLiteral("more"));
    ASSERT_TRUE(QDir().mkpath(more));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(testutil::writeFile(more + QStringLiteral("/later%1.bin").arg(i), fattest::Bytes(3000, 100 + i)));
    ASSERT_TRUE(fattest::Mtools(QStringLiteral("mcopy"), image, {QStringLiteral("-s"), more, QStringLiteral("::/a/b/")}));
    scan();
    FoundEntryHandle* big = entryNamed(QStringLiteral("big.dat"));
    ASSERT_NE(big, nullptr);
    const std::uint64_t trigger = fat->ClusterToSector(static_cast<std::uint32_t>(big->record.startLocation)) * 512;
    // Holds for the first read of big.dat, the same point in both runs below.
    const auto stopHere = [trigger](std::uint64_t offset, int) { return offset == trigger; };
    // The pass asks its question and ends the file it was reading, with at
    // most the rest of the read under way.
    constexpr int kReadsAfterStopBound = 1;
    // The three output forms take different paths when cut off: a plain file, an archive for that
    // file, and one archive shared by all files.
    const struct {
        const char* name;
        bool zip;
        bool single;
    } cases[] = {{"plain", false, false}, {"zip-each", true, false}, {"zip-single", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.reset();
        testutil::StopTiming wentOn;
        {
            // First a run that notes the same read but does not stop there, and saves everything.
            // Its counts show how much a pass reads after that point, which gives the bound below
            // its meaning: if a full run stayed within it too, the real check would prove nothing.
            testutil::StopAtRead mark(stopHere, 0, false);
            const SavingSummary summary = save(dir.filePath(QStringLiteral("whole-%1").arg(QLatin1String(c.name))),
                                               c.zip, c.single);
            EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
            wentOn = mark.timing();
        }
        testutil::ExpectBoundCatchesARunGoingOn(wentOn, kReadsAfterStopBound);
        answers.reset();
        answers.abortAnswer = kAbortImmediately;
        // Not the folder of the full run, which has a "whole-" prefix, so files found here come
        // from the stopped pass.
        const QString dest = dir.filePath(QString::fromLatin1(c.name));
        testutil::StopTiming t;
        {
            // Now with slow reads and a real stop. The inner scope ends the object, and with it
            // its hold on the reads, before the results are checked.
            testutil::StopAtRead stop(stopHere, testutil::kSlowReadMs);
            save(dest, c.zip, c.single);
            t = stop.timing();
        }
        // Without this a run that never reached the read would pass the timing check for the wrong
        // reason.
        ASSERT_TRUE(t.reached) << "the stop's read never came";
        testutil::ExpectStopTookEffect(t, testutil::kReadAfterStopBound, kReadsAfterStopBound);
        // The question names the file (or its archive) being saved.
        ASSERT_EQ(answers.abortAsked.size(), 1);
        EXPECT_TRUE(answers.abortAsked[0].contains(QLatin1String("big.dat"))) << answers.abortAsked[0].toStdString();
        for (const QString& p : filesBelow(dest))
            EXPECT_FALSE(p.contains(QLatin1String("x.bin")) || p.contains(QLatin1String("later")))
                << "a file after the stop was saved: " << p.toStdString();
        EXPECT_EQ(markedCount(), 0);
    }
}

// A carved file of an HFS+ volume: one run of absolute sectors, copied in
// one-megabyte reads; an unreadable sector brings the read-error question.
TEST_F(FatSavingPass, AFileTakesItsNameOnlyWhenComplete)
{
    scan();
    FoundEntryHandle* big = entryNamed(QStringLiteral("big.dat"));
    ASSERT_NE(big, nullptr);
    // The stop comes with the file's first read (a run of its clusters).
    const std::uint64_t trigger = fat->ClusterToSector(static_cast<std::uint32_t>(big->record.startLocation)) * 512;
    // The stop is used only to halt the pass inside the file; with this answer it then finishes as
    // if nothing had happened.
    answers.abortAnswer = kContinueSaving;
    std::atomic<bool> fired{false};
    failingReads().onRead = [&](std::uint64_t offset) {
        if (offset == trigger && !fired.exchange(true))
            app().scan.StopRequested = 1;
    };
    const QString dest = dir.filePath(QStringLiteral("midway"));
    const QString folder = dest + QStringLiteral("/#Root/a");
    // Halfway through the file (a kill now would end the process here) the
    // folder holds only the hidden temporary file.
    QStringList midway;
    // Runs in askAbortSaving(), on the test's thread, while the saving thread waits for the reply,
    // so the listing is not taken during a write.
    answers.whileAskedToStop = [&] { midway = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    const SavingSummary summary = save(dest);
    failingReads() = {};
    // The final name must not be there yet. The subfolder b does not matter, as only files are
    // listed.
    EXPECT_EQ(midway, QStringList{QStringLiteral(".big.dat.part")});
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    EXPECT_EQ(testutil::readFile(folder + QStringLiteral("/big.dat")), files[1].data);
    for (const QString& p : filesBelow(dest))
        EXPECT_FALSE(p.endsWith(QLatin1String(".part"))) << p.toStdString();
}

// Files above `bytes` cannot be written by this process while it lives
// (RLIMIT_FSIZE; the write fails with EFBIG as on a full disk).
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered: by default SIGXFSZ ends the process,
    // while an ignored one lets the write return EFBIG, which is the failure the tests want.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the old values and lowers only the soft limit. The hard limit stays, so the
        // destructor can raise the soft one again without special rights.
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Reverse order: the old limit is back before the signal can end the process again.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(FatSavingPass, AWriteThatFailsLeavesNoFileUnderItsName)
{
    scan();
    // The limit of 30000 bytes used below lies between the outputs: big.dat has 70000 bytes, while
    // x.bin with 5000 and top.txt with 700 fit. A single archive holds them all in one file that
    // does not fit, so nothing is kept in that form.
    const struct {
        const char* label;
        bool zip;
        bool single;
        QString bigOutput;   // below the destination
        QStringList kept;    // outputs that fit below the limit
    } forms[] = {
        {"plain", false, false, QStringLiteral("#Root/a/big.dat"),
         {QStringLiteral("#Root/top.txt"), QStringLiteral("#Root/a/b/x.bin")}},
        {"zip per file", true, false, QStringLiteral("#Root/a/big.dat.zip"),
         {QStringLiteral("#Root/top.txt.zip"), QStringLiteral("#Root/a/b/x.bin.zip")}},
        {"single archive", true, true, QStringLiteral("Recovered Data.zip"), {}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.label);
        // A first pass leaves complete outputs; a second one told to
        // overwrite them fails on the big file.
        const QString dest = dir.filePath(QStringLiteral("full-") + QString::fromLatin1(form.label));
        answers.reset();
        EXPECT_TRUE(save(dest, form.zip, form.single).failed.isEmpty());
        const QByteArray before = testutil::readFile(dest + QLatin1Char('/') + form.bigOutput);
        ASSERT_FALSE(before.isEmpty());
        // The complete listing after the good pass; the failed one must leave exactly this behind.
        const QStringList firstPass = filesBelow(dest);

        answers.existsChoice = FileExistsChoice::OverwriteAll;
        SavingSummary failed;
        {
            // In force only around the pass, because the limit holds for the whole process and
            // would also hit files the test itself writes.
            const FileSizeLimit limit(30000);
            failed = save(dest, form.zip, form.single);
        }
        EXPECT_TRUE(failed.failed.join(u'\n').contains(form.single ? QStringLiteral("Recovered Data.zip")
                                                                   : QStringLiteral("big.dat")))
            << failed.failed.join(u'\n').toStdString();
        // The earlier output is untouched, nothing cut stands under a name,
        // no temporary file stays.
        EXPECT_EQ(testutil::readFile(dest + QLatin1Char('/') + form.bigOutput), before);
        EXPECT_EQ(filesBelow(dest), firstPass);
        for (const QString& k : form.kept)
            EXPECT_TRUE(firstPass.contains(k)) << k.toStdString();

        // Into an empty folder: the files that fit are there, the big one
        // is not, under any name.
        const QString fresh = dest + QStringLiteral("-fresh");
        answers.reset();
        {
            const FileSizeLimit limit(30000);
            save(fresh, form.zip, form.single);
        }
        // There is no earlier output here, so a cut file under the final name would show itself in
        // this list.
        const QStringList written = filesBelow(fresh);
        EXPECT_FALSE(written.contains(form.bigOutput)) << written.join(u' ').toStdString();
        for (const QString& k : form.kept)
            EXPECT_TRUE(written.contains(k)) << k.toStdString();
        for (const QString& p : written)
            EXPECT_FALSE(p.contains(QLatin1String(".part"))) << p.toStdString();
    }
}

// What a killed pass leaves in the destination: hidden temporary files
// (".<name>.part", ".part1" when that was taken). The next pass into the
// folder removes those of the names it writes, whatever the form, and its
// files are saved all the same.
TEST_F(FatSavingPass, LeftoversOfAKilledPassGiveWayToTheNextPass)
{
    scan();
    // Which temporary name is looked for depends on the form, since it is built from the output's
    // name: the file, its own archive, or the shared archive directly in the destination.
    const struct {
        const char* label;
        bool zip;
        bool single;
        QString folder;              // below the destination
        QStringList leftovers;       // planted there
        QString output;              // in the same folder
    } forms[] = {
        {"plain", false, false, QStringLiteral("#Root/a"),
         {QStringLiteral(".big.dat.part"), QStringLiteral(".big.dat.part1")}, QStringLiteral("big.dat")},
        {"zip per file", true, false, QStringLiteral("#Root/a"), {QStringLiteral(".big.dat.zip.part")},
         QStringLiteral("big.dat.zip")},
        {"single archive", true, true, QString(), {QStringLiteral(".Recovered Data.zip.part")},
         QStringLiteral("Recovered Data.zip")},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.label);
        const QString dest = dir.filePath(QStringLiteral("leftovers-") + QString::fromLatin1(form.label));
        const QString folder = dest + QLatin1Char('/') + form.folder;
        ASSERT_TRUE(QDir().mkpath(folder));
        // A beginning of the real data, as a pass cut off in the middle would leave it.
        for (const QString& l : form.leftovers)
            ASSERT_TRUE(testutil::writeFile(folder + QLatin1Char('/') + l, files[1].data.left(20000)));
        answers.reset();
        const SavingSummary summary = save(dest, form.zip, form.single);
        EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
        const QStringList written = filesBelow(dest);
        // The single archive has no folder of its own, and an empty one would put a stray slash
        // before the name that filesBelow() does not give.
        EXPECT_TRUE(written.contains(form.folder.isEmpty() ? form.output : form.folder + QLatin1Char('/') + form.output))
            << written.join(u' ').toStdString();
        for (const QString& p : written)
            EXPECT_FALSE(p.contains(QLatin1String(".part"))) << p.toStdString();
        if (!form.zip) {
            EXPECT_EQ(testutil::readFile(folder + QLatin1Char('/') + form.output), files[1].data);
        }
    }

    // A leftover beside a complete file whose name the next pass does not
    // take (renamed, skipped): it goes too, the complete file stays.
    const struct {
        int choice;
        QString kept;   // below #Root, besides top.txt
    } answersOfASecondPass[] = {
        {FileExistsChoice::RenameAll, QStringLiteral("Copy1_top.txt")},
        {FileExistsChoice::SkipAll, QString()},
    };
    for (const auto& c : answersOfASecondPass) {
        SCOPED_TRACE(c.choice);
        const QString dest = dir.filePath(QStringLiteral("leftover-beside%1").arg(c.choice));
        const QString root = dest + QStringLiteral("/#Root/");
        answers.reset();
        ASSERT_TRUE(save(dest).failed.isEmpty());
        // Planted after the first pass, beside its complete top.txt. In the second pass RenameAll
        // writes Copy1_top.txt and SkipAll writes nothing for this file, yet the leftover has to
        // go in both cases.
        ASSERT_TRUE(testutil::writeFile(root + QStringLiteral(".top.txt.part"), "cut"));
        answers.existsChoice = c.choice;
        EXPECT_TRUE(save(dest).failed.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral(".top.txt.part")));
        EXPECT_EQ(testutil::readFile(root + QStringLiteral("top.txt")), files[0].data);
        // For SkipAll there is no new file to compare.
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(testutil::readFile(root + c.kept), files[0].data);
        }
    }
}

// A temporary file another pass is writing (its writer holds the lock) and
// a link that has a temporary file's name are not leftovers: both stay,
// nothing is followed, and the file is saved beside them.
TEST_F(FatSavingPass, ATemporaryInUseAndALinkOfThatNameStay)
{
    scan();
    const QString dest = dir.filePath(QStringLiteral("in-use"));
    const QString root = dest + QStringLiteral("/#Root/");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("a")));
    const QString inUse = root + QStringLiteral("a/.big.dat.part");
    ASSERT_TRUE(testutil::writeFile(inUse, "being written"));
    // Plays the other pass within this process. A flock lock belongs to the open file description
    // and not to the process, so the saving thread's own open of the same file meets the lock as a
    // stranger's would.
    const int writer = ::open(QFile::encodeName(inUse).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    ASSERT_TRUE(testutil::writeFile(victim, "keep me"));
    // Following this link to write, or to empty the file, would change victim.txt.
    ASSERT_TRUE(QFile::link(victim, root + QStringLiteral(".top.txt.part")));

    // The lock is held for the whole pass; closing the descriptor earlier would turn the file into
    // a leftover that may be removed.
    const SavingSummary summary = save(dest);
    ::close(writer);
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    EXPECT_EQ(testutil::readFile(root + QStringLiteral("a/big.dat")), files[1].data);
    EXPECT_EQ(testutil::readFile(root + QStringLiteral("top.txt")), files[0].data);
    EXPECT_EQ(testutil::readFile(inUse), QByteArray("being written"));
    // isSymLink() looks at the entry itself, so this also shows that the link was not replaced by
    // a plain file.
    EXPECT_TRUE(QFileInfo(root + QStringLiteral(".top.txt.part")).isSymLink());
    EXPECT_EQ(testutil::readFile(victim), QByteArray("keep me"));
    // The pass's own temporary files (under the next free names) are gone.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("a/.big.dat.part1")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral(".top.txt.part1")));
}

// Run by AKilledPassLeavesNothingInTheWayOfTheNextOne in a child process:
// saves the image the parent names into its folder and stops reading (until
// it is killed) once the first megabyte of huge.bin is written.
TEST_F(FatSavingPass, DISABLED_SavesUntilKilled)
{
    // SetUp has already built an image of its own in this process; it is replaced here by the
    // parent's, which is the one that holds huge.bin.
    image = qEnvironmentVariable("QDR_KILLED_PASS_IMAGE");
    const QString dest = qEnvironmentVariable("QDR_KILLED_PASS_DEST");
    ASSERT_FALSE(image.isEmpty() || dest.isEmpty());
    // This process ends killed: its own folders go now, it reads and
    // writes only the parent's.
    dir.remove();
    // A killed process runs no destructors, so the folders would stay on disk if they were left to
    // QTemporaryDir.
    imageDir.remove();
    scan();
    FoundEntryHandle* huge = entryNamed(QStringLiteral("huge.bin"));
    ASSERT_NE(huge, nullptr);
    const std::uint64_t start = fat->ClusterToSector(static_cast<std::uint32_t>(huge->record.startLocation)) * 512;
    // Reads of huge.bin up to its first megabyte run freely; each one after that sleeps for a
    // minute inside the reading thread. That gives the parent a wide window in which the temporary
    // file is partly written.
    failingReads().onRead = [&](std::uint64_t offset) {
        if (offset >= start + (1u << 20) && offset < start + huge->record.size)
            QThread::sleep(60);
    };
    // Not expected to return: the parent kills the process during this call.
    save(dest);
}

TEST_F(FatSavingPass, AKilledPassLeavesNothingInTheWayOfTheNextOne)
{
    // 8 MiB, far more than the one megabyte the child lets through, so the cut copy can be told
    // from a whole one by its size.
    const QByteArray huge = fattest::Bytes(8 << 20, 7);
    const QString hugeFile = dir.filePath(QStringLiteral("huge.bin"));
    ASSERT_TRUE(testutil::writeFile(hugeFile, huge));
    ASSERT_TRUE(fattest::Mtools(QStringLiteral("mcopy"), image, {hugeFile, QStringLiteral("::/")}));
    const QString dest = dir.filePath(QStringLiteral("killed"));
    const QString temporary = dest + QStringLiteral("/#Root/.huge.bin.part");

    QProcess child;
    // Both output streams go into one, so the message of the ASSERT below shows whatever the child
    // had to say.
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QDR_KILLED_PASS_IMAGE"), image);
    env.insert(QStringLiteral("QDR_KILLED_PASS_DEST"), dest);
    child.setProcessEnvironment(env);
    // Runs this same test program again, limited to the one disabled test; the images and folders
    // to use travel in the environment.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=FatSavingPass.DISABLED_SavesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    // Ends at one megabyte on disk or when the child has ended early, so a child that fails at
    // once does not cost the full two minutes. A new QFileInfo is made for each look because an
    // existing one keeps the size it read first.
    const bool cut = testutil::spinUntil(
        [&] { return QFileInfo(temporary).size() >= (1 << 20) || child.state() == QProcess::NotRunning; }, 120000);
    child.kill();
    child.waitForFinished();
    // The size is looked at again, since the wait also ends when the child stops by itself. Only a
    // large enough temporary file shows that the kill came inside huge.bin.
    ASSERT_TRUE(cut && QFileInfo(temporary).size() >= (1 << 20)) << child.readAll().constData();
    // Ended by a signal and not by running to its end.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    // Killed inside huge.bin: no file under its name, its cut copy hidden.
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/#Root/huge.bin")));
    EXPECT_LT(QFileInfo(temporary).size(), huge.size());

    // The next pass into the same folder, overwriting what the killed one
    // completed.
    scan();
    // The killed pass may have completed some files already, and those would otherwise be saved
    // again as copies beside themselves.
    answers.existsChoice = FileExistsChoice::OverwriteAll;
    const SavingSummary summary = save(dest);
    EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
    EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/#Root/huge.bin")), huge);
    for (const SourceFile& f : files)
        EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/#Root/") + f.path), f.data) << f.path.toStdString();
    for (const QString& p : filesBelow(dest))
        EXPECT_FALSE(p.contains(QLatin1String(".part"))) << p.toStdString();
}

TEST_F(FatSavingPass, AFolderBesideTheSourceImageTakesTheFilesButItsMountDoesNot)
{
    // The image file as the source, then a loop device over it.
    std::unique_ptr<testutil::LoopDevice> loop;
    // The list holds the image alone or, where a loop device could be attached, the image and that
    // device.
    const QStringList sources = savetest::imageAndLoopDevice(image, loop);
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        // An empty source makes scan() read the image file itself.
        scan(source == image ? QString() : source);
        // On the same file system as the image, with a folder of its own for each source.
        const QString dest = imageDir.filePath(QStringLiteral("beside-") + QFileInfo(source).fileName());
        const SavingSummary summary = save(dest);
        EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
        for (const SourceFile& f : files)
            EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/#Root/") + f.path), f.data) << f.path.toStdString();
    }
    // Has to come before the mount below, which uses loop->path(): with one source there is no
    // loop device.
    if (sources.size() < 2)
        GTEST_SKIP() << "skipped: the loop-device half needs loop devices and mounts";

    // A folder inside a mount of the image is on the source, whichever
    // of the two is read.
    testutil::Mount mount(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("vfat"), loop->path()},
                          dir.filePath(QStringLiteral("mnt")));
    if (!mount.ok())
        GTEST_SKIP() << "skipped: vfat cannot be mounted here: " << mount.output().constData();
    // Taken before the passes; an equal listing afterwards shows that no "out" folder was made in
    // the mount.
    const QStringList before = QDir(mount.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        scan(source == image ? QString() : source);
        const SavingSummary summary = save(mount.path() + QStringLiteral("/out"));
        // The refusal covers the pass as a whole: nothing is saved and the summary has one line
        // that names the source, not one for each file.
        EXPECT_EQ(summary.saved, 0u);
        ASSERT_EQ(summary.failed.size(), 1);
        EXPECT_TRUE(summary.failed[0].contains(QStringLiteral("Source: ") + source)) << summary.failed[0].toStdString();
        EXPECT_EQ(QDir(mount.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
}

// Saves an entry that is one run of absolute sectors, without a directory or cluster chain behind
// it, first from good data and then with one bad sector. It does not use the fixture above, so it
// prepares the image, the store and the thread itself.
TEST(SectorRunSaving, CopiesTheRunAndReportsAnUnreadableSector)
{
    installFailingSource();
    QTemporaryDir dir;
    QTemporaryDir imageDir{QStringLiteral("/dev/shm/qdr-saving-XXXXXX")};
    ASSERT_TRUE(imageDir.isValid());
    const QString image = imageDir.filePath(QStringLiteral("hfs.img"));
    const QByteArray content = fattest::Bytes(4 << 20, 9);
    ASSERT_TRUE(testutil::writeFile(image, content));
    GlobalApp& app = GlobalAppInstance();
    // 4 MiB is 8192 sectors of 512 bytes.
    DriveListNode& node = SelectImageFileVolume(image, content.size() / 512);
    node.volume->fsFamily = 7;   // an HFS+ volume
    node.volume->fsCode = 0xFF;
    app.scan.StopRequested = 0;

    // Dropped first, so that the store fetched next does not hold the entries of an earlier test.
    app.store.FoundEntries.reset();
    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
    store->CreateResultRoot(kScannerHfs);
    FoundEntryRecord carved;
    carved.id = 100;
    carved.parentId = ReservedFolderId::kRootHfs;
    carved.attributes = kAttrFile;
    carved.flags = kEntryCarved;
    carved.fsCode = kEntryHfs;
    // The run covers bytes 5120 to 2505119 of the image, well inside its 4194304. At one megabyte
    // a read it takes three reads, the last one partly filled.
    carved.size = 2500000;
    carved.startLocation = 10;
    store->AddFoundEntry(carved, QStringLiteral("carved.jpg"), kScannerHfs);
    store->flushPending();
    store->takeTreeBatches();
    app.ui.ResultViewMode = 1;

    ScriptedAnswers answers;
    const struct {
        bool bad;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        // Set again for each round, because a pass clears the marks when it ends.
        store->forEachListEntry([](const FoundEntryRecord&, FoundEntryHandle* h) { h->record.treeMark = kMarked; });
        failingReads() = {};
        // Sector 2063, byte 1056256 of the image. Counted from the start of the run that is byte
        // 1051136, just past the first 1048576, so the error falls into the second read and the
        // first has already been copied.
        const std::uint64_t badByte = (10 + 2048 + 5) * 512;   // in the second megabyte
        if (c.bad) {
            failingReads().ranges = {{badByte, badByte + 512}};
        }
        const QString dest = dir.filePath(c.bad ? QStringLiteral("bad") : QStringLiteral("good"));
        SaveRequest request;
        request.Destination = dest;
        request.FirstEntry = store->handle(store->resultRootNode());
        QSavingFilesThread thread(app);
        thread.setQuestions(&answers);
        thread.SetRequest(request);
        EXPECT_TRUE(testutil::spinUntil([&] { return thread.isFinished(); }, 120000));
        thread.wait();
        failingReads() = {};
        const SavingSummary summary = thread.summary();
        // Sector 10 is byte 5120, where the record says the file starts.
        QByteArray expected = content.mid(10 * 512, 2500000);
        if (c.bad)
            std::memset(expected.data() + (badByte - 10 * 512), 0, 512);
        // The scripted answer is to continue, so the file exists in both rounds; in the bad one
        // exactly one sector of it is zero.
        EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/#Root/carved.jpg")), expected);
        EXPECT_EQ(summary.saved, c.bad ? 0u : 1u);
        EXPECT_EQ(summary.failed.size(), c.bad ? 1 : 0);
        // The log is not reset between the rounds. This holds because the good round comes first
        // and asks nothing.
        ASSERT_EQ(answers.readMessages.size(), c.bad ? 1 : 0);
        if (c.bad) {
            EXPECT_TRUE(answers.readMessages[0].contains(QStringLiteral("Error reading sector: %1").arg(badByte / 512)));
        }
    }
    // There is no TearDown here, and the app object is shared: the image mode and this test's
    // store are taken out by hand so that later tests do not meet them.
    app.drives.ImageSourceActive = 0;
    app.store.FoundEntries.reset();
}

} // namespace
