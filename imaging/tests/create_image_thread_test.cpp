// The imaging worker on real file systems made at test time: the copied
// bytes against dd of the same run, the trailer read back by the trailer
// readers, the progress values, unreadable sectors injected through the
// failing block source, stops, refused starts, files that cannot be created
// and writes that do not land.
#include "imaging/create_image_thread.h"

#include "core/global_app.h"
#include "core/image_trailer.h"
#include "imaging/image_output.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "tests/support/scan_stop.h"
#include "tests/support/test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <unistd.h>

using test_support::failingReads;

namespace {

constexpr std::uint64_t kExtSectors = 256ull * 1024 * 1024 / 512;   // 524288
constexpr int kExtDisk = 0;
constexpr int kMbrDisk = 1;
constexpr int kRandomDisk = 2;
constexpr int kSparseDisk = 3;
// The partitions of disk.img (see the fixture script).
constexpr std::uint64_t kFatStart = 2048;
constexpr std::uint64_t kNtfsStart = 67584;
constexpr std::uint64_t kPartSectors = 65536;

// What a run sent, in the order it reached the GUI thread.
struct RunRecord {
    QStringList events;                 // signal names in order
    std::vector<std::uint64_t> values;  // CreateImageProgressValue
    QStringList lines;                  // CreateImageSectorRead, both lines joined by '|'
    QString labelName;
    std::uint64_t labelStart = 0, labelEnd = 0, labelStep = 0;
    int badSectors = 0;
    int badProgress = 0;
    QString failure;

    QString result() const
    {
        for (const QString& e : events)
            if (e == QLatin1String("success") || e == QLatin1String("abort") || e == QLatin1String("failed"))
                return e;
        return {};
    }
};

// An image file device that stops taking bytes at a chosen offset: the write
// that crosses it lands short, the next one fails with "no space". With
// `once` only that one write fails and later ones (the trailer) land.
class ShortOutput final : public imaging::ImageOutput {
public:
    ShortOutput(int fd, std::uint64_t failAt, bool once) : ImageOutput(fd), m_failAt(failAt), m_once(once) {}

protected:
    ssize_t writeSome(const void* data, std::size_t bytes, off_t offset) override
    {
        const auto at = static_cast<std::uint64_t>(offset);
        if (!m_failed && at + bytes > m_failAt) {
            if (at < m_failAt)
                return ImageOutput::writeSome(data, static_cast<std::size_t>(m_failAt - at), offset);
            m_failed = m_once;
            errno = ENOSPC;
            return -1;
        }
        return ImageOutput::writeSome(data, bytes, offset);
    }

private:
    std::uint64_t m_failAt;
    bool m_once;
    bool m_failed = false;
};

// A device that takes every byte and keeps none (for runs of gigabytes whose
// progress alone is looked at).
class DiscardingOutput final : public imaging::ImageOutput {
public:
    using ImageOutput::ImageOutput;

protected:
    ssize_t writeSome(const void*, std::size_t bytes, off_t) override { return static_cast<ssize_t>(bytes); }
};

QByteArray sha1Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result();
}

// The share of a file's pages that are in the page cache (mincore), -1 when
// it cannot be told.
double residentShare(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const auto size = static_cast<std::size_t>(QFileInfo(path).size());
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return -1;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((size + page - 1) / page);
    const int rc = ::mincore(map, size, in.data());
    ::munmap(map, size);
    if (rc != 0 || in.empty())
        return -1;
    std::size_t resident = 0;
    for (unsigned char c : in)
        resident += c & 1;
    return static_cast<double>(resident) / static_cast<double>(in.size());
}

class CreateImageThreadTest : public ::testing::Test {
protected:
    static inline QString s_dir;
    static inline platform::ImageBlockDeviceProvider* s_images = nullptr;
    QTemporaryDir out;
    DriveListNode node;

    static void SetUpTestSuite()
    {
        s_dir = QStringLiteral(QDR_TEST_BINARY_DIR "/imaging-sources");
        QByteArray output;
        const int rc = testutil::run(QStringLiteral("bash"), {QStringLiteral(QDR_IMAGING_FIXTURE_SCRIPT), s_dir}, &output);
        if (rc != 0) {
            std::fprintf(stderr, "fixture script failed: %s\n", output.constData());
            s_dir.clear();
            return;
        }
        // A sparse disk of 695 steps of 8193 sectors (nothing of it is stored).
        QFile sparse(s_dir + QStringLiteral("/sparse.img"));
        if (sparse.open(QIODevice::WriteOnly))
            sparse.resize(695ll * 8193 * 512);
        auto images = std::make_unique<platform::ImageBlockDeviceProvider>();
        s_images = images.get();
        platform::installBlockDeviceProvider(std::move(images));
        test_support::installFailingSource();
        s_images->setPhysicalDisk(kExtDisk, s_dir + QStringLiteral("/ext4-256.img"));
        s_images->setPhysicalDisk(kMbrDisk, s_dir + QStringLiteral("/disk.img"));
        s_images->setPhysicalDisk(kRandomDisk, s_dir + QStringLiteral("/random-64.img"));
        s_images->setPhysicalDisk(kSparseDisk, s_dir + QStringLiteral("/sparse.img"));
    }

    void SetUp() override
    {
        for (const char* tool : {"mke2fs", "mkfs.fat", "mkntfs", "sfdisk", "mcopy", "dd", "cmp"}) {
            if (!testutil::haveTool(QString::fromLatin1(tool))) {
                if (testutil::toolMissingIsFailure())
                    FAIL() << "required tool not installed: " << tool;
                GTEST_SKIP() << "tool not installed: " << tool;
            }
        }
        ASSERT_FALSE(s_dir.isEmpty()) << "the fixture script failed";
        failingReads() = {};
        GlobalApp& app = GlobalAppInstance();
        app.scan.StopRequested = 0;
        app.scan.ImagingChunkReread = 0;
        app.scan.BadSectorCount = 0;
        useDisk(kExtDisk, QStringLiteral("ext4-256.img"));
    }

    void TearDown() override
    {
        failingReads() = {};
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
    }

    static QString source(int disk)
    {
        switch (disk) {
        case kExtDisk: return s_dir + QStringLiteral("/ext4-256.img");
        case kMbrDisk: return s_dir + QStringLiteral("/disk.img");
        case kRandomDisk: return s_dir + QStringLiteral("/random-64.img");
        default: return s_dir + QStringLiteral("/sparse.img");
        }
    }

    void useDisk(int disk, const QString& name, std::uint8_t kind = kFixedDisk)
    {
        node = DriveListNode{};
        node.kind = kind;
        node.name = name;
        DiskRecord d;
        d.driveNumber = static_cast<std::uint8_t>(0x80 + disk);
        d.totalSectors = QFileInfo(source(disk)).size() / 512;
        node.disk = d;
        GlobalAppInstance().drives.setCurrentDrive(nullptr, &node);
    }

    void useVolume(std::uint64_t start, std::uint64_t count, std::uint8_t fsFamily, std::uint8_t kind = kVolume)
    {
        node = DriveListNode{};
        node.kind = kind;
        VolumeRecord v;
        v.diskId = 0x80 + kMbrDisk;
        v.startSector = start;
        v.sectorCount = count;
        v.endSector = start + count;
        v.fsFamily = fsFamily;
        node.volume = v;
        GlobalAppInstance().drives.setCurrentDrive(nullptr, &node);
    }

    // Runs one imaging job and waits for it; every signal has reached the
    // test's thread when this returns.
    RunRecord runImaging(QCreateImageThread& thread, std::uint64_t start, std::uint64_t end, const QString& path,
                         bool replace = false)
    {
        RunRecord r;
        QObject context;
        QObject::connect(&thread, &QCreateImageThread::CreateImageProgressReset, &context, [&] { r.events << "reset"; });
        QObject::connect(&thread, &QCreateImageThread::MaximumCreateImageProgress, &context, [&] { r.events << "maximum"; });
        QObject::connect(&thread, &QCreateImageThread::CreateImageDisplayLable, &context,
                [&](QString name, ulong s, ulong e, uint step) {
                    r.events << "label";
                    r.labelName = name;
                    r.labelStart = s;
                    r.labelEnd = e;
                    r.labelStep = step;
                });
        QObject::connect(&thread, &QCreateImageThread::CreateImageProgressValue, &context, [&](ulong v) {
            r.events << "value";
            r.values.push_back(v);
        });
        QObject::connect(&thread, &QCreateImageThread::CreateImageSectorRead, &context, [&](QString a, QString b) {
            r.events << "read";
            r.lines << a + QLatin1Char('|') + b;
        });
        QObject::connect(&thread, &QCreateImageThread::BadSectorValue, &context, [&] {
            r.events << "bad";
            ++r.badSectors;
        });
        QObject::connect(&thread, &QCreateImageThread::CreateBadImageProgressValue, &context, [&] {
            r.events << "badprogress";
            ++r.badProgress;
        });
        QObject::connect(&thread, &QCreateImageThread::OnCreateImageSuccess, &context, [&] { r.events << "success"; });
        QObject::connect(&thread, &QCreateImageThread::OnCreateImageAbort, &context, [&] { r.events << "abort"; });
        QObject::connect(&thread, &QCreateImageThread::OnCreateImageFailed, &context, [&](QString reason) {
            r.events << "failed";
            r.failure = reason;
        });
        QObject::connect(&thread, &QCreateImageThread::DiskSpaceFullWarning, &context, [&] { r.events << "diskspace"; });
        bool finished = false;
        QObject::connect(&thread, &QThread::finished, &context, [&] { finished = true; });

        EXPECT_TRUE(thread.SetRange(QString::number(start), QString::number(end)));
        EXPECT_TRUE(thread.StartImaging(path, replace));
        EXPECT_TRUE(testutil::spinUntil([&] { return finished; }, 600000));
        QCoreApplication::processEvents();
        return r;
    }

    // cmp of the image's first `count` sectors with dd of the source run.
    void expectSameAsDd(const QString& image, int disk, std::uint64_t skip, std::uint64_t count)
    {
        const QString dd = out.filePath(QStringLiteral("dd.bin"));
        ASSERT_EQ(testutil::run(QStringLiteral("dd"),
                                {QStringLiteral("if=") + source(disk), QStringLiteral("of=") + dd,
                                 QStringLiteral("bs=512"), QStringLiteral("skip=%1").arg(skip),
                                 QStringLiteral("count=%1").arg(count), QStringLiteral("status=none")}),
                  0);
        ASSERT_EQ(QFileInfo(dd).size(), static_cast<qint64>(count * 512));
        QByteArray diff;
        EXPECT_EQ(testutil::run(QStringLiteral("cmp"), {QStringLiteral("-n"), QString::number(count * 512), image, dd},
                                &diff),
                  0)
            << diff.constData();
        QFile::remove(dd);
    }

    // The image's data against the source run, sector by sector, with the
    // sectors in `zero` expected to be zeros instead.
    void expectSourceWithZeros(const QString& image, int disk, std::uint64_t first, std::uint64_t count,
                               const std::set<std::uint64_t>& zero)
    {
        QFile img(image), src(source(disk));
        ASSERT_TRUE(img.open(QIODevice::ReadOnly));
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        ASSERT_TRUE(src.seek(static_cast<qint64>(first * 512)));
        const QByteArray zeros(512, '\0');
        std::uint64_t mismatches = 0;
        for (std::uint64_t s = 0; s < count; s += 8192) {
            const std::uint64_t n = std::min<std::uint64_t>(8192, count - s);
            const QByteArray a = img.read(static_cast<qint64>(n * 512));
            const QByteArray b = src.read(static_cast<qint64>(n * 512));
            ASSERT_EQ(a.size(), static_cast<qsizetype>(n * 512));
            for (std::uint64_t i = 0; i < n; ++i) {
                const QByteArrayView got(a.constData() + i * 512, 512);
                const bool bad = zero.count(first + s + i) != 0;
                if (got != (bad ? QByteArrayView(zeros) : QByteArrayView(b.constData() + i * 512, 512)))
                    ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0u);
    }

    static ImageTrailerRead trailerOf(const QString& image) { return ReadImageTrailerFile(image); }

    // A run whose reads wait at the first one until finish() lets them go.
    struct HeldRun {
        std::atomic<bool> reading{false};
        std::atomic<bool> release{false};
        QCreateImageThread thread;
        bool finished = false;
        QObject context;

        HeldRun()
        {
            failingReads().onRead = [this](std::uint64_t) {
                reading = true;
                while (!release)
                    QThread::msleep(1);
            };
            QObject::connect(&thread, &QThread::finished, &context, [this] { finished = true; });
        }
        ~HeldRun() { release = true; }
        // Starts sectors 0 to `end` into `image` and waits for the first read.
        bool start(const char* end, const QString& image)
        {
            return thread.SetRange(QStringLiteral("0"), QLatin1String(end)) && thread.StartImaging(image) &&
                   testutil::spinUntil([this] { return reading.load(); }, 60000);
        }
        bool finish()
        {
            release = true;
            return testutil::spinUntil([this] { return finished; }, 600000);
        }
    };
};

// Whole disks, one volume and a sector range: the data is dd's, the trailer
// says what was copied, and the source stays as it was.
TEST_F(CreateImageThreadTest, CopiesDisksVolumesAndRangesAsDdDoes)
{
    struct Case {
        const char* what;
        int disk;                 // -1: a volume of disk.img
        std::uint8_t kind;
        std::uint64_t start, end;
        std::uint8_t fsFamily;
        std::uint8_t imageKind;
    };
    const Case cases[] = {
        {"whole ext4 disk", kExtDisk, kFixedDisk, 0, kExtSectors, 0, kImageKindFixedDisk},
        {"ext4 disk from 2048", kExtDisk, kFixedDisk, 2048, kExtSectors, 0, kImageKindFixedDisk},
        {"FAT volume", -1, kVolume, kFatStart, kFatStart + kPartSectors, kFamilyFat, kImageKindVolume},
        {"NTFS volume", -1, kVolume, kNtfsStart, kNtfsStart + kPartSectors, kFamilyNtfs, kImageKindVolume},
        {"sector range of a removable disk", kMbrDisk, kRemovableDisk, 100, 70001, 0, kImageKindRemovableDisk},
        {"ext partition kind", -1, kExtPartition, kFatStart + 5, kFatStart + 9000, kFamilyExt, kImageKindVolume},
    };
    const QByteArray mbrBefore = sha1Of(source(kMbrDisk));
    const QByteArray extBefore = sha1Of(source(kExtDisk));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.disk >= 0)
            useDisk(c.disk, QStringLiteral("disk%1").arg(c.disk), c.kind);
        else
            useVolume(c.start, c.end - c.start, c.fsFamily, c.kind);
        const int disk = c.disk >= 0 ? c.disk : kMbrDisk;
        const QString image = out.filePath(QStringLiteral("copy.img"));
        QFile::remove(image);
        QCreateImageThread thread;
        const RunRecord r = runImaging(thread, c.start, c.end, image);
        EXPECT_EQ(r.result(), "success") << r.failure.toStdString();
        EXPECT_FALSE(r.events.contains("diskspace"));
        EXPECT_EQ(r.badSectors, 0);
        const std::uint64_t count = c.end - c.start;
        EXPECT_EQ(thread.recordedSectorCount(), count);
        expectSameAsDd(image, disk, c.start, count);

        const ImageTrailerRead t = trailerOf(image);
        ASSERT_EQ(t.status, ImageTrailerStatus::Accepted);
        EXPECT_EQ(t.trailer.kind, c.imageKind);
        EXPECT_EQ(t.trailer.sectorCount, count);
        EXPECT_EQ(t.storedCount, static_cast<std::uint32_t>(count));
        ASSERT_TRUE(t.trailer.hasExtent);
        EXPECT_EQ(t.trailer.rangeStart, c.start);
        EXPECT_EQ(t.trailer.rangeEnd, c.end);
        EXPECT_EQ(t.trailer.bytesPerSector, 512u);
        EXPECT_EQ(t.trailer.fsFamily, c.imageKind == kImageKindVolume ? c.fsFamily : 0);
        EXPECT_EQ(QFileInfo(image).size(),
                  static_cast<qint64>(count * 512 + imageDescriptorWritten(c.imageKind) + kImageBlockSize));
    }
    EXPECT_EQ(sha1Of(source(kMbrDisk)), mbrBefore);
    EXPECT_EQ(sha1Of(source(kExtDisk)), extBefore);
}

// The progress values of the three shapes of range, the label and the texts.
TEST_F(CreateImageThreadTest, ProgressValuesFollowTheStepTable)
{
    {
        SCOPED_TRACE("1000 sectors: the whole range is the last short chunk");
        QCreateImageThread thread;
        const RunRecord r = runImaging(thread, 0, 1000, out.filePath(QStringLiteral("small.img")));
        EXPECT_EQ(r.values, (std::vector<std::uint64_t>{0, 695, 695, 694}));
        EXPECT_EQ(r.events.mid(0, 4), (QStringList{"reset", "maximum", "value", "label"}));
        EXPECT_EQ(r.labelName, QStringLiteral("ext4-256.img"));
        EXPECT_EQ(r.labelStart, 0u);
        EXPECT_EQ(r.labelEnd, 1000u);
        EXPECT_EQ(r.labelStep, 0u);   // step size 2, divided by 2048
        ASSERT_EQ(r.lines.size(), 2);
        EXPECT_EQ(r.lines[0], QStringLiteral("Reading Sector  0 of  1000|Processed 0 MB of 0MB"));
        EXPECT_EQ(r.events.last(), "success");
    }
    {
        SCOPED_TRACE("an empty range: the trailer alone");
        const QString image = out.filePath(QStringLiteral("empty.img"));
        QCreateImageThread thread;
        const RunRecord r = runImaging(thread, 5, 5, image);
        EXPECT_EQ(r.values, (std::vector<std::uint64_t>{0, 694}));
        EXPECT_EQ(r.result(), "success");
        EXPECT_EQ(QFileInfo(image).size(),
                  static_cast<qint64>(imageDescriptorWritten(kImageKindFixedDisk) + kImageBlockSize));
        const ImageTrailerRead t = trailerOf(image);
        ASSERT_EQ(t.status, ImageTrailerStatus::Accepted);
        EXPECT_EQ(t.trailer.sectorCount, 0u);
    }
    {
        SCOPED_TRACE("695 steps of 8193 sectors");
        useDisk(kSparseDisk, QStringLiteral("sparse"));
        QCreateImageThread thread;
        thread.setOutputFactory([](int fd) { return std::make_unique<DiscardingOutput>(fd); });
        const std::uint64_t range = 695ull * 8193;
        const RunRecord r = runImaging(thread, 0, range, out.filePath(QStringLiteral("big.img")));
        std::vector<std::uint64_t> expected;
        for (std::uint64_t v = 0; v <= 695; ++v)
            expected.push_back(v);
        expected.push_back(694);
        EXPECT_EQ(r.values, expected);
        EXPECT_EQ(r.labelStep, 8193u / 2048);
        EXPECT_EQ(r.lines.size(), 695);
        EXPECT_EQ(r.lines.last(), QStringLiteral("Reading Sector  %1 of  %2|Processed %3 MB of %4MB")
                                      .arg(694ull * 8193 + 8192)
                                      .arg(range)
                                      .arg((694ull * 8193 + 8192) / 2048)
                                      .arg(range / 2048));
        EXPECT_EQ(r.result(), "success");
    }
}

// Unreadable sectors in full chunks and in the last short one: zeros in the
// image, counted and reported one by one, everything else the source's.
TEST_F(CreateImageThreadTest, UnreadableSectorsAreZeroCountedAndReported)
{
    // Steps are 755 sectors; from sector 516420 on the rest is one short chunk.
    const std::set<std::uint64_t> bad{9000, 9001, 20000, kExtSectors - 10};
    for (std::uint64_t s : bad)
        failingReads().failSectors(s);
    const QString image = out.filePath(QStringLiteral("bad.img"));
    QCreateImageThread thread;
    const RunRecord r = runImaging(thread, 0, kExtSectors, image);
    EXPECT_EQ(r.result(), "success");
    EXPECT_EQ(r.badSectors, 4);
    EXPECT_EQ(r.badProgress, 4);
    EXPECT_EQ(GlobalAppInstance().scan.BadSectorCount.load(), 4u);
    // Each BadSectorValue is followed by its CreateBadImageProgressValue.
    for (qsizetype i = 0; i < r.events.size(); ++i)
        if (r.events[i] == "bad") {
            EXPECT_EQ(r.events.value(i + 1), "badprogress");
        }
    expectSourceWithZeros(image, kExtDisk, 0, kExtSectors, bad);
    const ImageTrailerRead t = trailerOf(image);
    ASSERT_EQ(t.status, ImageTrailerStatus::Accepted);
    EXPECT_EQ(t.trailer.sectorCount, kExtSectors);

    // Steps 12 (sectors 8305..9059) and 27 (19630..20384) were re-read: they
    // advance the counter without a value; so does the short chunk's re-read.
    std::vector<std::uint64_t> expected{0};
    for (std::uint64_t v = 1; v <= 684; ++v)
        if (v != 12 && v != 27)
            expected.push_back(v);
    expected.push_back(695);
    expected.push_back(694);
    EXPECT_EQ(r.values, expected);
    // The re-read of the last step is remembered for the next run, whose
    // first value 0 is then not sent.
    EXPECT_EQ(GlobalAppInstance().scan.ImagingChunkReread.load(), 1);
}

// A range under one chunk with a bad sector is re-read too.
TEST_F(CreateImageThreadTest, ShortRangeWithBadSectorIsReReadSectorBySector)
{
    failingReads().failSectors(700);
    const QString image = out.filePath(QStringLiteral("short.img"));
    QCreateImageThread thread;
    const RunRecord r = runImaging(thread, 500, 1500, image);
    EXPECT_EQ(r.result(), "success");
    EXPECT_EQ(r.badSectors, 1);
    expectSourceWithZeros(image, kExtDisk, 500, 1000, {700});
    EXPECT_EQ(r.values, (std::vector<std::uint64_t>{0, 695, 694}));
}

// A stop after the third step: the abort result, the three steps in the file
// and a trailer that counts them; no final value.
TEST_F(CreateImageThreadTest, StopAfterThirdStepKeepsAConsistentImage)
{
    std::atomic<int> reads{0};
    failingReads().onRead = [&](std::uint64_t) {
        if (++reads == 3)
            GlobalAppInstance().scan.StopRequested = 1;
    };
    const QString image = out.filePath(QStringLiteral("stopped.img"));
    QCreateImageThread thread;
    const RunRecord r = runImaging(thread, 0, kExtSectors, image);
    EXPECT_EQ(r.result(), "abort");
    EXPECT_EQ(r.values, (std::vector<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(thread.recordedSectorCount(), 3u * 755);
    expectSameAsDd(image, kExtDisk, 0, 3 * 755);
    const ImageTrailerRead t = trailerOf(image);
    ASSERT_EQ(t.status, ImageTrailerStatus::Accepted);
    EXPECT_EQ(t.trailer.sectorCount, 3u * 755);
    EXPECT_EQ(t.trailer.rangeEnd, 3u * 755);
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);   // cleared by the run
}

// Stop over a slow source (every read takes 20 ms, as on a failing disk)
// ends an image run at once, in the copy of a chunk and in a sector-by-sector
// re-read of a failed one: the run reads no more than the read under way
// after the stop, where the same run left to go on reads hundreds of chunks.
TEST_F(CreateImageThreadTest, StopEndsTheRunOverASlowSourceWithoutReadingOn)
{
    // The read under way when the stop comes ends its chunk (or its sector).
    constexpr int kReadsAfterStopBound = 2;
    const struct {
        const char* where;
        std::uint64_t badSector;      // 0: none
        std::uint64_t stopAtOffset;   // the read that brings the user's Yes
    } cases[] = {{"chunk copy", 0, 2 * 755 * 512}, {"re-read", 1000, 1100 * 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        failingReads() = {};
        if (c.badSector)
            failingReads().failSectors(c.badSector);
        const auto stopHere = [&c](std::uint64_t offset, int) { return offset == c.stopAtOffset; };
        testutil::StopTiming wentOn;
        {
            testutil::StopAtRead mark(stopHere, 0, false);
            QCreateImageThread thread;
            const QString whole = out.filePath(QStringLiteral("whole-%1.img").arg(c.badSector));
            EXPECT_EQ(runImaging(thread, 0, kExtSectors, whole).result(), "success");
            wentOn = mark.timing();
            QFile::remove(whole);
        }
        testutil::ExpectBoundCatchesARunGoingOn(wentOn, kReadsAfterStopBound);
        const QString image = out.filePath(QStringLiteral("slow-%1.img").arg(c.badSector));
        QCreateImageThread thread;
        testutil::StopTiming t;
        RunRecord r;
        {
            testutil::StopAtRead stop(stopHere, testutil::kSlowReadMs);
            r = runImaging(thread, 0, kExtSectors, image);
            t = stop.timing();
        }
        failingReads() = {};
        ASSERT_TRUE(t.reached) << "the stop's read never came";
        EXPECT_EQ(r.result(), "abort");
        testutil::ExpectStopTookEffect(t, testutil::kReadAfterStopBound, kReadsAfterStopBound);
        // The image keeps what was read up to the stop, with a trailer that
        // counts it.
        const std::uint64_t kept = thread.recordedSectorCount();
        EXPECT_GT(kept, c.stopAtOffset / 512);
        EXPECT_LT(kept, kExtSectors);
        expectSourceWithZeros(image, kExtDisk, 0, kept, c.badSector ? std::set<std::uint64_t>{c.badSector}
                                                                    : std::set<std::uint64_t>{});
        const ImageTrailerRead trailer = trailerOf(image);
        ASSERT_EQ(trailer.status, ImageTrailerStatus::Accepted);
        EXPECT_EQ(trailer.trailer.sectorCount, kept);
        EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);   // cleared by the run
    }
}

// A stop inside a sector-by-sector re-read keeps the sectors read so far and
// never the unread rest of the chunk.
TEST_F(CreateImageThreadTest, StopInsideReReadKeepsOnlyWhatWasRead)
{
    failingReads().failSectors(1000);
    failingReads().onRead = [](std::uint64_t offset) {
        if (offset == 1200 * 512)
            GlobalAppInstance().scan.StopRequested = 1;
    };
    const QString image = out.filePath(QStringLiteral("cut.img"));
    QCreateImageThread thread;
    const RunRecord r = runImaging(thread, 0, kExtSectors, image);
    EXPECT_EQ(r.result(), "abort");
    EXPECT_EQ(r.badSectors, 1);
    EXPECT_EQ(thread.recordedSectorCount(), 1201u);
    expectSourceWithZeros(image, kExtDisk, 0, 1201, {1000});
    const ImageTrailerRead t = trailerOf(image);
    ASSERT_EQ(t.status, ImageTrailerStatus::Accepted);
    EXPECT_EQ(t.trailer.sectorCount, 1201u);
    EXPECT_EQ(QFileInfo(image).size(),
              static_cast<qint64>(1201 * 512 + imageDescriptorWritten(kImageKindFixedDisk) + kImageBlockSize));
}

// Writes that do not land end in a failure result with the disk-space
// message, never in success; the file keeps whole sectors only, and a
// trailer only when it could be written after them.
TEST_F(CreateImageThreadTest, FailedWritesAreReportedNeverSuccess)
{
    struct Case {
        const char* what;
        std::uint64_t failAt;
        bool once;
    };
    const Case cases[] = {
        {"no space from 10 MiB + 100 on", (10ull << 20) + 100, false},
        {"one short write at 10 MiB + 100", (10ull << 20) + 100, true},
        {"no space for the first chunk", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString image = out.filePath(QStringLiteral("short-%1.img").arg(c.once));
        QFile::remove(image);
        QCreateImageThread thread;
        thread.setOutputFactory(
            [&](int fd) { return std::make_unique<ShortOutput>(fd, c.failAt, c.once); });
        const RunRecord r = runImaging(thread, 0, kExtSectors, image);
        EXPECT_EQ(r.result(), "failed");
        EXPECT_FALSE(r.events.contains("success"));
        EXPECT_TRUE(r.failure.contains(QLatin1String("free space"))) << r.failure.toStdString();
        EXPECT_EQ(r.events.indexOf("diskspace"), r.events.indexOf("failed") + 1);
        EXPECT_FALSE(r.values.empty() ? false : r.values.back() == 694);
        const std::uint64_t whole = c.failAt / 512;
        EXPECT_EQ(thread.recordedSectorCount(), whole);
        const ImageTrailerRead t = trailerOf(image);
        if (c.once) {
            ASSERT_EQ(t.status, ImageTrailerStatus::Accepted);
            EXPECT_EQ(t.trailer.sectorCount, whole);
            EXPECT_EQ(t.trailer.rangeEnd, whole);
        } else {
            EXPECT_NE(t.status, ImageTrailerStatus::Accepted);
            EXPECT_EQ(QFileInfo(image).size(), static_cast<qint64>(whole * 512));
        }
        if (whole)
            expectSameAsDd(image, kExtDisk, 0, whole);
    }
}

// A real full destination: a 64 MiB source onto a 16 MiB tmpfs.
TEST_F(CreateImageThreadTest, FullDestinationIsAFailure)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a 16 MiB tmpfs needs root";
    const QString mountPoint = out.filePath(QStringLiteral("small-fs"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QByteArray target = QFile::encodeName(mountPoint);
    ASSERT_EQ(::mount("tmpfs", target.constData(), "tmpfs", 0, "size=16m"), 0) << std::strerror(errno);
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{target};
    useDisk(kRandomDisk, QStringLiteral("random"));
    {
        QCreateImageThread thread;
        const RunRecord r = runImaging(thread, 0, 131072, mountPoint + QStringLiteral("/full.img"));
        EXPECT_EQ(r.result(), "failed");
        EXPECT_FALSE(r.events.contains("success"));
        EXPECT_TRUE(r.events.contains("diskspace"));
        EXPECT_TRUE(r.failure.contains(QLatin1String("free space"))) << r.failure.toStdString();
        EXPECT_LT(thread.recordedSectorCount(), 131072u);
        const ImageTrailerRead t = trailerOf(mountPoint + QStringLiteral("/full.img"));
        if (t.status == ImageTrailerStatus::Accepted) {
            EXPECT_EQ(t.trailer.sectorCount, thread.recordedSectorCount());
        }
    }
}

// An image file that cannot be created ends in a failure with its reason;
// an existing file is replaced only when the user agreed.
TEST_F(CreateImageThreadTest, ImageFileThatCannotBeCreatedIsAFailure)
{
    const QString existing = out.filePath(QStringLiteral("existing.img"));
    ASSERT_TRUE(testutil::writeFile(existing, "keep me"));
    const QString link = out.filePath(QStringLiteral("link.img"));
    ASSERT_TRUE(QFile::link(existing, link));
    struct Case {
        const char* what;
        QString path;
        bool replace;
        const char* result;
    };
    const Case cases[] = {
        {"no path", QString(), false, "failed"},
        {"a folder that cannot be made", out.filePath(QStringLiteral("a/b/c.img")), false, "failed"},
        {"an existing file", existing, false, "failed"},
        {"a link to an existing file", link, false, "failed"},
        {"an existing file the user agreed to replace", existing, true, "success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QCreateImageThread thread;
        const RunRecord r = runImaging(thread, 0, 100, c.path, c.replace);
        EXPECT_EQ(r.result(), c.result);
        EXPECT_FALSE(r.events.contains("diskspace"));
        if (QLatin1String(c.result) == QLatin1String("failed")) {
            EXPECT_FALSE(r.failure.isEmpty());
            EXPECT_TRUE(r.values.empty() || r.values == std::vector<std::uint64_t>{0});
            EXPECT_EQ(testutil::readFile(existing), QByteArray("keep me"));
        }
    }
    const ImageTrailerRead t = trailerOf(existing);
    ASSERT_EQ(t.status, ImageTrailerStatus::Accepted);
    EXPECT_EQ(t.trailer.sectorCount, 100u);

    SCOPED_TRACE("a source that cannot be imaged");
    node = DriveListNode{};
    node.kind = kRaidVolume;
    QCreateImageThread thread;
    const QString image = out.filePath(QStringLiteral("raid.img"));
    const RunRecord r = runImaging(thread, 0, 100, image);
    EXPECT_EQ(r.result(), "failed");
    EXPECT_FALSE(QFileInfo::exists(image));
}

// A start during a run is refused at once instead of waiting for the run.
TEST_F(CreateImageThreadTest, StartDuringARunIsRefused)
{
    HeldRun run;
    ASSERT_TRUE(run.start("20000", out.filePath(QStringLiteral("first.img"))));
    EXPECT_TRUE(run.thread.busy());
    EXPECT_FALSE(run.thread.SetRange(QStringLiteral("0"), QStringLiteral("10")));
    EXPECT_FALSE(run.thread.StartImaging(out.filePath(QStringLiteral("second.img"))));
    ASSERT_TRUE(run.finish());
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("second.img"))));
    EXPECT_EQ(trailerOf(out.filePath(QStringLiteral("first.img"))).trailer.sectorCount, 20000u);
}

// The pages may install a new drive list while a run is under way (a
// language switch rebuilds the Create Image page's list): the run keeps the
// list that owns its source and ends the image with that source's name.
TEST_F(CreateImageThreadTest, ANewDriveListDuringARunKeepsTheSource)
{
    auto list = std::make_shared<DriveList>();
    DriveListNode& listed = list->append(node.kind, 1);
    listed = node;
    listed.next = nullptr;
    GlobalAppInstance().drives.setCurrentDrive(list, &listed);
    list.reset();
    HeldRun run;
    ASSERT_TRUE(run.start("2000", out.filePath(QStringLiteral("relisted.img"))));
    GlobalAppInstance().drives.setCurrentDrive(std::make_shared<DriveList>(), nullptr);
    ASSERT_TRUE(run.finish());
    const ImageTrailerRead t = trailerOf(out.filePath(QStringLiteral("relisted.img")));
    EXPECT_EQ(t.trailer.sectorCount, 2000u);
    // The name field holds the source's name in UTF-16.
    ASSERT_GE(t.trailer.sourceName.size(), 2 * node.name.size());
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(t.trailer.sourceName.constData()), node.name.size()),
              node.name);
}

// Imaging does not leave the source or the image in the page cache.
TEST_F(CreateImageThreadTest, ReadAndWrittenPagesLeaveThePageCache)
{
    // Written back first, so that every page of the source is clean and can go.
    {
        const int fd = ::open(QFile::encodeName(source(kExtDisk)).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ::fsync(fd);
        ::close(fd);
    }
    {
        QFile warm(source(kExtDisk));
        ASSERT_TRUE(warm.open(QIODevice::ReadOnly));
        while (!warm.read(4 << 20).isEmpty()) {
        }
    }
    ASSERT_GT(residentShare(source(kExtDisk)), 0.5);
    const QString image = out.filePath(QStringLiteral("cache.img"));
    QCreateImageThread thread;
    const RunRecord r = runImaging(thread, 0, kExtSectors, image);
    ASSERT_EQ(r.result(), "success");
    EXPECT_LT(residentShare(source(kExtDisk)), 0.05);
    EXPECT_LT(residentShare(image), 0.05);
}

// Real unreadable sectors: a device-mapper "error" target in the middle of
// the ext4 disk gives the same image and the same count as the same sectors
// failed by the failing source. Needs root, loop devices and device-mapper.
TEST_F(CreateImageThreadTest, DeviceMapperErrorTargetMatchesInjectedFailures)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "device-mapper needs root";
    QDR_REQUIRE_TOOL("dmsetup");
    QDR_REQUIRE_TOOL("losetup");
    if (testutil::run(QStringLiteral("dmsetup"), {QStringLiteral("version")}) != 0)
        GTEST_SKIP() << "the kernel has no device-mapper driver";
    QByteArray loopOut;
    ASSERT_EQ(testutil::run(QStringLiteral("losetup"),
                            {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("--read-only"),
                             source(kExtDisk)},
                            &loopOut),
              0)
        << loopOut.constData();
    const QString loop = QString::fromLocal8Bit(loopOut).trimmed();
    struct Detach {
        QString loop;
        ~Detach() { testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}); }
    } detach{loop};
    // Whole 4 KiB pages fail, as the block layer reads a device's pages whole.
    const std::uint64_t firstBad[] = {9000, 20000};
    const std::uint64_t badLength = 8;
    QString table;
    std::uint64_t at = 0;
    for (std::uint64_t bad : firstBad) {
        table += QStringLiteral("%1 %2 linear %3 %1\n").arg(at).arg(bad - at).arg(loop);
        table += QStringLiteral("%1 %2 error\n").arg(bad).arg(badLength);
        at = bad + badLength;
    }
    table += QStringLiteral("%1 %2 linear %3 %1\n").arg(at).arg(kExtSectors - at).arg(loop);
    const QString name = QStringLiteral("qdr-imaging-%1").arg(::getpid());
    const QString tableFile = out.filePath(QStringLiteral("dm.table"));
    ASSERT_TRUE(testutil::writeFile(tableFile, table.toLatin1()));
    QByteArray dmOut;
    ASSERT_EQ(testutil::run(QStringLiteral("dmsetup"),
                            {QStringLiteral("create"), name, QStringLiteral("--readonly"), tableFile}, &dmOut),
              0)
        << dmOut.constData();
    struct Remove {
        QString name;
        ~Remove() { testutil::run(QStringLiteral("dmsetup"), {QStringLiteral("remove"), QStringLiteral("--retry"), name}); }
    } remove{name};
    testutil::run(QStringLiteral("udevadm"), {QStringLiteral("settle")});
    const QString device = QStringLiteral("/dev/mapper/") + name;
    ASSERT_TRUE(QFileInfo::exists(device));

    constexpr int kDmDisk = 4;
    s_images->setPhysicalDisk(kDmDisk, device);
    std::set<std::uint64_t> bad;
    for (std::uint64_t first : firstBad)
        for (std::uint64_t s = first; s < first + badLength; ++s)
            bad.insert(s);

    node.disk->driveNumber = 0x80 + kDmDisk;
    const QString real = out.filePath(QStringLiteral("dm.img"));
    QCreateImageThread thread;
    const RunRecord dm = runImaging(thread, 0, kExtSectors, real);
    s_images->removePhysicalDisk(kDmDisk);
    platform::blockDevices().invalidate();   // the cached descriptor would keep the device busy
    EXPECT_EQ(dm.result(), "success");
    EXPECT_EQ(dm.badSectors, static_cast<int>(bad.size()));
    expectSourceWithZeros(real, kExtDisk, 0, kExtSectors, bad);

    node.disk->driveNumber = 0x80 + kExtDisk;
    for (std::uint64_t first : firstBad)
        failingReads().failSectors(first, badLength);
    const QString injected = out.filePath(QStringLiteral("injected.img"));
    const RunRecord inj = runImaging(thread, 0, kExtSectors, injected);
    EXPECT_EQ(inj.badSectors, dm.badSectors);
    QByteArray diff;
    EXPECT_EQ(testutil::run(QStringLiteral("cmp"), {QStringLiteral("-n"), QString::number(kExtSectors * 512), real, injected},
                            &diff),
              0)
        << diff.constData();
}

} // namespace
