// Saving carved camera clips: a clip made by ffmpeg laid out in a FAT image
// the way video cameras leave them on memory cards (the header at the
// entry's first cluster, the media atom a distance before it that the
// header's camera field gives), rebuilt by a real saving pass in all three
// output forms; fixed volumes save the carved run as it lies.
#include "core/global_app.h"
#include "core/source_drive.h"
#include "engines/common/camera_clip.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/image_volume.h"
#include "engines/fat/tests/fat_fixture.h"
#include "platform/block_device.h"
#include "found/found_entry_store.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using test_support::failingReads;
using test_support::installFailingSource;

QByteArray be32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray atom(const char* type, const QByteArray& body)
{
    return be32(static_cast<std::uint32_t>(body.size() + 8)) + QByteArray(type, 4) + body;
}

// "ftyp" of 24 bytes, as the cameras write it.
QByteArray ftyp24()
{
    return atom("ftyp", QByteArray("qt  ") + be32(0x200) + QByteArray("qt  qt  "));
}

class NoQuestions : public DefaultSavingAnswers {
public:
    void askFileExists(const QString&, QString&, std::array<std::uint8_t, 6>& choice) override
    {
        choice.fill(0);
        choice[FileExistsChoice::Rename] = 1;
    }
    int askAbortSaving(const QString&) override { return kAbortImmediately; }
    void askReadError(const QString&, int& answer, int& forAll) override
    {
        ++readQuestions;
        answer = kReadErrorContinue;
        forAll = 0;
    }
    int readQuestions = 0;
};

enum class Form { Plain, ZipPerFile, SingleArchive };

class CameraClipSaving : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QTemporaryDir imageDir{QStringLiteral("/dev/shm/qdr-clip-XXXXXX")};
    QString image;
    std::unique_ptr<CDosPartition> fat;
    std::shared_ptr<FoundEntryStore> store;
    NoQuestions answers;
    FoundEntryRecord entry;
    std::uint64_t q = 0;   // the header's sector
    QByteArray laid;       // the clip as laid out: header (with its camera field) and media
    std::uint64_t mediaSector = 0;
    int markedAtSummary = -1;
    int run = 0;
    std::vector<ulong> progress;   // the last pass's per-file percentages
    bool collecting = false;       // until the pass's summary (the unmarking counts apart)
    int overallSteps = 0;          // steps of the overall bar in the last pass

    GlobalApp& app() { return GlobalAppInstance(); }

    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        installFailingSource();
        failingReads() = {};
        ASSERT_TRUE(imageDir.isValid());
        image = imageDir.filePath(QStringLiteral("card.img"));
        QFile img(image);
        ASSERT_TRUE(img.open(QIODevice::WriteOnly) && img.resize(qint64{32} << 20));
        img.close();
        ASSERT_TRUE(fattest::Tool(QStringLiteral("mkfs.fat"),
                                  {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"), QStringLiteral("8"), image}));
        entry.id = 500;
        entry.parentId = ReservedFolderId::kRootFat;
        entry.attributes = kAttrFile;
        entry.fsCode = kEntryFat;
        entry.flags = kEntryCarved;
        entry.kindBits = 0x40;
        entry.startLocation = 2000;   // a cluster well inside the data area
    }

    void TearDown() override
    {
        failingReads() = {};
        app().pages.FatScanner.reset();
        app().scan.StopRequested = 0;
        app().store.FoundEntries.reset();
    }

    // Scans the image and adds the carved clip to the found entries.
    void scan(bool removable)
    {
        app().store.FoundEntries.reset();
        store = FoundEntryStore::of(app());
        fattest::SelectImageVolume(image);
        // The engine reads the image through the sector entry point.
        SelectSourceDrive(app());
        app().drives.CurrentDrive->volume->driveTypeText =
            removable ? QStringLiteral("REMOVABLE") : QStringLiteral("FIXED");
        fat = std::make_unique<CDosPartition>();
        fat->setSink(store.get());
        fat->setSwitchNoticeDelay(0);
        fat->AttachSource(true);
        fat->QuickScan();
        // The empty card's scan lists nothing: the clip goes below a root of its own.
        int listed = 0;
        store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle*) { ++listed; });
        if (listed == 0)
            store->CreateResultRoot(kScannerFat);
        store->AddFoundEntry(entry, QStringLiteral("MVI_0042.MOV"), kScannerFat);
        store->flushPending();
        store->takeTreeBatches();
        app().pages.FatScanner.set(fat.get());
        app().ui.ResultViewMode = 1;
        const std::optional<std::uint64_t> sector = camera_clip::CarvedStartSector(*fat, entry);
        ASSERT_TRUE(sector.has_value());
        q = *sector;
    }

    void writeAt(std::uint64_t sector, const QByteArray& bytes)
    {
        QFile img(image);
        ASSERT_TRUE(img.open(QIODevice::ReadWrite));
        ASSERT_TRUE(img.seek(static_cast<qint64>(sector * 512)));
        ASSERT_EQ(img.write(bytes), bytes.size());
        img.close();
    }

    // Lays out `header` at Q and `media` before it, `extraBack` sectors
    // further back than the header's camera field says.
    void layOut(QByteArray header, const QByteArray& media, std::uint8_t code, std::uint64_t extraBack = 0)
    {
        const std::uint32_t h = qFromBigEndian<std::uint32_t>(header.constData() + 24);
        const std::uint64_t chunks = (static_cast<std::uint64_t>(media.size()) + 512 + 4095) / 4096;
        const std::uint32_t z = static_cast<std::uint32_t>((h / 4096 + chunks) * 4096);
        const camera_clip::SizeField field = camera_clip::SizeFieldOf(code);
        ASSERT_GT(header.size(), static_cast<qsizetype>(field.offset + 4));
        qToLittleEndian(z, header.data() + field.offset);
        entry.cameraCode = code;
        mediaSector = q - 8 * chunks - extraBack;
        writeAt(q - 512, QByteArray(512 * 512, '\0'));
        writeAt(q, header);
        writeAt(mediaSector, media);
        laid = header + media;
    }

    void mark()
    {
        store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
            // The card holds no other file: the folders and the clip.
            h->record.treeMark = kMarked;
        });
        app().scan.MarkedFileCount = 1;
    }

    int markedClips() const
    {
        int n = 0;
        store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
            n += h->record.id == entry.id && h->record.treeMark == kMarked ? 1 : 0;
        });
        return n;
    }

    // A pass over the marked clip; `out` is the destination folder.
    SavingSummary save(Form form, QString* out)
    {
        // The entry as the store keeps it (the camera code of this layout).
        store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
            if (h->record.id == entry.id) {
                h->record.cameraCode = entry.cameraCode;
                h->record.size = entry.size;
            }
        });
        mark();
        *out = dir.filePath(QStringLiteral("out%1").arg(++run));
        SaveRequest request;
        request.Destination = *out;
        request.ZipOutput = form != Form::Plain;
        request.ZipSingleArchive = form == Form::SingleArchive;
        request.FirstEntry = store->handle(store->resultRootNode());
        request.ItemCount = 1;
        QSavingFilesThread thread(app());
        thread.setQuestions(&answers);
        progress.clear();
        overallSteps = 0;
        collecting = true;
        QObject::connect(
            &thread, &QSavingFilesThread::StepPrgValue, &thread, [this] { ++overallSteps; }, Qt::DirectConnection);
        QObject::connect(
            &thread, &QSavingFilesThread::SavingProgress, &thread,
            [this](ulong percent) {
                if (collecting)
                    progress.push_back(percent);
            },
            Qt::DirectConnection);
        QObject::connect(&thread, &QSavingFilesThread::SavingFinished, &thread,
                         [this](const SavingSummary&) {
                             collecting = false;
                             markedAtSummary = markedClips();
                         }, Qt::DirectConnection);
        thread.SetRequest(request);
        EXPECT_TRUE(testutil::spinUntil([&] { return thread.isFinished(); }, 120000));
        thread.wait();
        return thread.summary();
    }

    static QStringList filesBelow(const QString& root)
    {
        QStringList out;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }

    // The saved clip's bytes, out of whichever form it was saved in.
    QByteArray savedClip(const QString& root, Form form)
    {
        const QStringList files = filesBelow(root);
        EXPECT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        if (files.size() != 1)
            return {};
        if (form == Form::Plain) {
            EXPECT_TRUE(files[0].endsWith(QLatin1String("/MVI_0042.MOV")));
            return testutil::readFile(files[0]);
        }
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-tq"), files[0]}), 0);
        QByteArray listing;
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), files[0]}, &listing), 0);
        QString inner;
        for (const QString& line : QString::fromUtf8(listing).split(QLatin1Char('\n')))
            if (line.endsWith(QLatin1String("MVI_0042.MOV")))
                inner = line;
        EXPECT_FALSE(inner.isEmpty()) << listing.toStdString();
        const QString extracted = dir.filePath(QStringLiteral("x%1").arg(run));
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-qo"), files[0], inner, QStringLiteral("-d"), extracted}), 0);
        return testutil::readFile(extracted + QLatin1Char('/') + inner);
    }
};

TEST_F(CameraClipSaving, ClipMadeByFfmpegIsRebuiltForEveryCameraInEveryForm)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    QDR_REQUIRE_TOOL("ffprobe");
    QDR_REQUIRE_TOOL("unzip");
    const QString made = dir.filePath(QStringLiteral("made.mov"));
    // Long enough that the header holds every camera's size field.
    ASSERT_EQ(testutil::run(QStringLiteral("ffmpeg"),
                            {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                             QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=d=60:s=32x24:r=30"),
                             QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("31"),
                             QStringLiteral("-movflags"), QStringLiteral("+faststart"), QStringLiteral("-f"),
                             QStringLiteral("mov"), made}),
              0);
    const QByteArray file = testutil::readFile(made);
    QByteArray moov, mdat;
    for (qsizetype at = 0; at + 8 <= file.size();) {
        const auto size = static_cast<qsizetype>(qFromBigEndian<std::uint32_t>(file.constData() + at));
        ASSERT_GE(size, 8);
        const QByteArray type = file.mid(at + 4, 4);
        if (type == "moov")
            moov = file.mid(at, size);
        else if (type == "mdat")
            mdat = file.mid(at, size);
        at += size;
    }
    ASSERT_GT(moov.size(), 4600);
    ASSERT_FALSE(mdat.isEmpty());
    entry.size = 1;   // the carved size plays no part in a rebuild
    scan(true);
    const struct {
        Form form;
        const char* name;
    } forms[] = {{Form::Plain, "plain"}, {Form::ZipPerFile, "zip per file"}, {Form::SingleArchive, "single archive"}};
    for (std::uint8_t code = 1; code <= 8; ++code) {
        layOut(ftyp24() + moov, mdat, code);
        for (const auto& f : forms) {
            SCOPED_TRACE(std::to_string(code) + " " + f.name);
            QString out;
            const SavingSummary summary = save(f.form, &out);
            EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(QLatin1Char('\n')).toStdString();
            const QByteArray clip = savedClip(out, f.form);
            EXPECT_TRUE(clip == laid) << clip.size() << " vs " << laid.size();
            const QString rebuilt = dir.filePath(QStringLiteral("rebuilt.mov"));
            const QString original = dir.filePath(QStringLiteral("original.mov"));
            ASSERT_TRUE(testutil::writeFile(rebuilt, clip));
            ASSERT_TRUE(testutil::writeFile(original, laid));
            EXPECT_EQ(testutil::run(QStringLiteral("cmp"), {rebuilt, original}), 0);
            if (f.form == Form::Plain) {
                EXPECT_EQ(testutil::run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), rebuilt}), 0);
            }
        }
    }
}

TEST_F(CameraClipSaving, LayoutsOfTheMediaAtom)
{
    const QByteArray header = ftyp24() + atom("moov", fattest::Bytes(3000, 1));
    const struct {
        const char* what;
        QByteArray media;        // what lies at the media sector
        std::uint64_t extraBack; // sectors beyond the computed distance
        std::uint64_t size;      // the carved size
        bool plain;              // saved as the carved run from the header on
        qsizetype expectedMedia; // bytes of `media` in the rebuilt clip
    } cases[] = {
        {"skip atom appended", atom("mdat", fattest::Bytes(9000, 2)) + atom("skip", fattest::Bytes(300, 3)), 0, 1, false,
         9008 + 308},
        {"atom ends on a 4,096-byte boundary", atom("mdat", fattest::Bytes(8192 - 8, 2)) + atom("skip", fattest::Bytes(100, 3)),
         0, 1, false, 8192},
        {"found by the fifth probe", atom("mdat", fattest::Bytes(5000, 4)), 32, 1, false, 5008},
        {"beyond the fifth probe", atom("mdat", fattest::Bytes(5000, 4)), 40, 20000, true, 0},
        {"beyond the fifth probe, size 0", atom("mdat", fattest::Bytes(5000, 4)), 40, 0, true, 0},
    };
    entry.cameraCode = 6;
    scan(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        entry.size = c.size;
        layOut(header, c.media, 6, c.extraBack);
        QString out;
        const SavingSummary summary = save(Form::Plain, &out);
        EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(summary.saved, 1u);
        // Percent of what this clip plans to write: rising, within 0..100,
        // ending at 100 once anything was written.
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_TRUE(progress.empty() || progress.back() == 100);
        EXPECT_EQ(progress.empty(), c.size == 0 && c.plain);
        const QByteArray clip = savedClip(out, Form::Plain);
        if (c.plain) {
            const QByteArray volume = testutil::readFile(image);
            EXPECT_TRUE(clip == volume.mid(static_cast<qsizetype>(q * 512), static_cast<qsizetype>(c.size)));
        } else {
            EXPECT_TRUE(clip == laid.left(header.size()) + c.media.left(c.expectedMedia));
        }
    }
}

TEST_F(CameraClipSaving, FixedVolumesSaveTheCarvedRunAsItLies)
{
    const QByteArray header = ftyp24() + atom("moov", fattest::Bytes(3000, 1));
    entry.size = 12000;
    entry.cameraCode = 1;
    scan(false);
    layOut(header, atom("mdat", fattest::Bytes(9000, 2)), 1);
    QString out;
    const SavingSummary summary = save(Form::Plain, &out);
    // The engine's reader of carved runs: the carved size from the header's
    // cluster on, not the rebuilt clip.
    EXPECT_EQ(summary.saved, 1u) << summary.failed.join(QLatin1Char('\n')).toStdString();
    const QByteArray volume = testutil::readFile(image);
    const QByteArray saved = savedClip(out, Form::Plain);
    EXPECT_TRUE(saved == volume.mid(static_cast<qsizetype>(q * 512), 12000));
    EXPECT_FALSE(saved == laid.left(12000));
}

TEST_F(CameraClipSaving, FailedReadsLeaveTheClipUnsavedAndNamed)
{
    const QByteArray header = ftyp24() + atom("moov", fattest::Bytes(3000, 1));
    entry.size = 12000;
    entry.cameraCode = 2;
    scan(true);
    layOut(header, atom("mdat", fattest::Bytes(9000, 2)), 2);
    const struct {
        const char* what;
        std::uint64_t failingSector;
    } cases[] = {
        {"the first probe", mediaSector},
        {"the header", q},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        failingReads().failSectors(c.failingSector);
        QString out;
        const SavingSummary summary = save(Form::Plain, &out);
        failingReads() = {};
        EXPECT_EQ(summary.saved, 0u);
        ASSERT_EQ(summary.failed.size(), 1);
        EXPECT_TRUE(summary.failed[0].contains(QLatin1String("MVI_0042.MOV")));
        EXPECT_EQ(markedAtSummary, 1);
        EXPECT_EQ(answers.readQuestions, 0);
    }
}

// Pictures embedded in a carved camera raw: written beside the file, the
// first byte an ERF camera alters put right.
class EmbeddedPictureSaving : public CameraClipSaving {
protected:
    void SetUp() override
    {
        CameraClipSaving::SetUp();
        entry.kindBits = 0;
        entry.cameraCode = 0;
        entry.size = 120000;
        entry.extraKind = kExtraPreviewRegion;
        // 2021-03-04 05:06:08 UTC as a FILETIME: a carved file's date.
        entry.createTime = (1614834368ull + 11644473600ull) * 10000000ull;
    }

    // Scans with the region attached and lays out the picture with a first
    // byte of 0xEE; returns the picture as it must be saved.
    QByteArray layOutPicture(const PreviewRegion& region, const QString& name = QStringLiteral("IMG_0001.ERF"),
                             const QByteArray& start = QByteArray(1, char(0xEE)))
    {
        entry.previewRegion = std::make_shared<const PreviewRegion>(region);
        app().store.FoundEntries.reset();
        store = FoundEntryStore::of(app());
        fattest::SelectImageVolume(image);
        // The engine reads the image through the sector entry point.
        SelectSourceDrive(app());
        fat = std::make_unique<CDosPartition>();
        fat->setSink(store.get());
        fat->setSwitchNoticeDelay(0);
        fat->AttachSource(true);
        fat->QuickScan();
        store->CreateResultRoot(kScannerFat);
        store->AddFoundEntry(entry, name, kScannerFat);
        store->flushPending();
        store->takeTreeBatches();
        app().pages.FatScanner.set(fat.get());
        app().ui.ResultViewMode = 1;
        const std::optional<std::uint64_t> sector = camera_clip::CarvedStartSector(*fat, entry);
        EXPECT_TRUE(sector.has_value());
        q = sector.value_or(0);
        QByteArray file = fattest::Bytes(static_cast<int>(entry.size), 6);
        file.replace(static_cast<qsizetype>(region.offset), start.size(), start);
        writeAt(q, file);
        QByteArray picture = file.mid(static_cast<qsizetype>(region.offset), 40592);
        if (name.endsWith(QLatin1String(".ERF")))
            picture[0] = char(0xFF);
        return picture;
    }

    // The saved file of that name below `root`, or nothing.
    static QString find(const QString& root, const QString& fileName)
    {
        for (const QString& f : filesBelow(root))
            if (f.endsWith(QLatin1Char('/') + fileName))
                return f;
        return {};
    }
};

TEST_F(EmbeddedPictureSaving, PictureOfARawIsWrittenBesideItInEveryForm)
{
    QDR_REQUIRE_TOOL("unzip");
    const QByteArray picture = layOutPicture({70000, 40000, 0, 0});
    QString out;
    // Plain: only the first picture (the second pair is zero).
    SavingSummary summary = save(Form::Plain, &out);
    const QString saved = find(out, QStringLiteral("T1-IMG_0001.jpg"));
    ASSERT_FALSE(saved.isEmpty()) << filesBelow(out).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(testutil::readFile(saved) == picture);
    EXPECT_TRUE(find(out, QStringLiteral("T2-IMG_0001.jpg")).isEmpty());
    const QDateTime entryTime = QDateTime::fromSecsSinceEpoch(1614834368);
    EXPECT_EQ(QFileInfo(saved).lastModified(), entryTime);

    // A second pass into the same folder: the name is taken.
    const QString first = out;
    store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) { h->record.treeMark = kMarked; });
    SaveRequest request;
    request.Destination = first;
    request.FirstEntry = store->handle(store->resultRootNode());
    request.ItemCount = 1;
    {
        QSavingFilesThread thread(app());
        thread.setQuestions(&answers);
        thread.SetRequest(request);
        ASSERT_TRUE(testutil::spinUntil([&] { return thread.isFinished(); }, 120000));
        thread.wait();
    }
    const QString taken = find(first, QStringLiteral("T1-%1-IMG_0001.jpg").arg(entry.startLocation));
    ASSERT_FALSE(taken.isEmpty()) << filesBelow(first).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(testutil::readFile(taken) == picture);

    // One archive per file.
    summary = save(Form::ZipPerFile, &out);
    const QString zip = find(out, QStringLiteral("T1-IMG_0001.jpg.zip"));
    ASSERT_FALSE(zip.isEmpty()) << filesBelow(out).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip}), 0);
    QByteArray listing;
    EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip}, &listing), 0);
    EXPECT_EQ(listing.trimmed(), QByteArray("T1-IMG_0001.jpg"));
    const QString x = dir.filePath(QStringLiteral("x-zip"));
    EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-qo"), zip, QStringLiteral("-d"), x}), 0);
    EXPECT_TRUE(testutil::readFile(x + QStringLiteral("/T1-IMG_0001.jpg")) == picture);
    EXPECT_EQ(QFileInfo(x + QStringLiteral("/T1-IMG_0001.jpg")).lastModified(), entryTime);

    // The single archive.
    summary = save(Form::SingleArchive, &out);
    const QStringList archives = filesBelow(out);
    ASSERT_EQ(archives.size(), 1);
    EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archives[0]}), 0);
    EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archives[0]}, &listing), 0);
    EXPECT_TRUE(listing.contains("T1-IMG_0001.jpg")) << listing.toStdString();
}

TEST_F(EmbeddedPictureSaving, FirstBytesArePutRightByTheFilesSuffix)
{
    const struct {
        const char* name;
        QByteArray start;     // the picture's first bytes on disk
        QByteArray expected;  // as saved
        const char* second;   // the second picture's name
    } cases[] = {
        {"PIC_0002.MRW", QByteArray::fromHex("12d8ff"), QByteArray::fromHex("ffd8ff"), "T2-PIC_0002.jpg"},
        {"PIC_0003.MRW", QByteArray::fromHex("12d8fe"), QByteArray::fromHex("12d8fe"), "T2-PIC_0003.jpg"},
        {"PIC_0004.CR2", QByteArray::fromHex("eed8ff"), QByteArray::fromHex("eed8ff"), "T2-PIC_0004.jpg"},
        {"noext", QByteArray::fromHex("eed8ff"), QByteArray::fromHex("eed8ff"), "T2-noext.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QByteArray picture = layOutPicture({70000, 40000, 1000, 600}, name, c.start);
        QString out;
        const SavingSummary summary = save(Form::Plain, &out);
        // The raw itself counts; its pictures neither count nor fail.
        EXPECT_EQ(summary.saved, 1u) << summary.failed.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(summary.failed.isEmpty());
        // The overall bar steps once for the raw, not once per picture.
        EXPECT_EQ(overallSteps, 1);
        const QString first = find(out, QStringLiteral("T1-") + QString::fromLatin1(c.second).mid(3));
        ASSERT_FALSE(first.isEmpty()) << filesBelow(out).join(QLatin1Char(' ')).toStdString();
        const QByteArray saved = testutil::readFile(first);
        EXPECT_EQ(saved.left(3).toHex(), c.expected.toHex());
        EXPECT_TRUE(saved.mid(3) == picture.mid(3));
        // The second picture: 512 + 1,024 bytes read from its sector, from
        // byte 1,000 mod 512 on.
        const QString second = find(out, QString::fromLatin1(c.second));
        ASSERT_FALSE(second.isEmpty());
        const QByteArray volume = testutil::readFile(image);
        EXPECT_TRUE(testutil::readFile(second) ==
                    volume.mid(static_cast<qsizetype>(q * 512 + 1000), 512 + 1024 - 1000 % 512));
    }
}

TEST_F(EmbeddedPictureSaving, PictureBeyondTheCapIsReportedNotRead)
{
    layOutPicture({70000, 3u << 30, 0, 0});
    QString out;
    const SavingSummary summary = save(Form::Plain, &out);
    EXPECT_TRUE(find(out, QStringLiteral("T1-IMG_0001.jpg")).isEmpty());
    bool named = false;
    for (const QString& line : summary.failed)
        named = named || (line.contains(QLatin1String("T1-IMG_0001.jpg")) && line.contains(QLatin1String("3221225472")));
    EXPECT_TRUE(named) << summary.failed.join(QLatin1Char('\n')).toStdString();
}

} // namespace
