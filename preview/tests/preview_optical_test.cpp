// The CD/DVD preview reader on discs presented by the emulated optical
// drive: files of a genisoimage disc whole and cut at the preview's byte
// count, an audio track as a WAV file whose header names the whole track,
// and a sector the drive cannot read.
#include "preview/preview_readers.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "engines/optical/cd_filesys.h"
#include "engines/optical/tests/hfs_disc_fixture.h"
#include "engines/optical/tests/optical_recorder.h"
#include "platform/emulated_mmc_device.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

namespace {

// Runs the optical engine on an emulated drive and compares the preview reader's files with known
// bytes. scanDisc installs a drive source made from a disc factory, enumerates it, selects the
// drive and scans, with the entries landing in the recorder. Sink, drive info and scanner stay
// together here because extraction reads through the same scanner after the scan. The scanner is
// null when no drive was enumerated, so tests check it before use. Data discs come from
// genisoimage, the audio disc straight from PCM bytes.
struct Disc {
    opticaltest::OpticalRecorder sink;
    std::unique_ptr<CCDInfo> info;
    std::unique_ptr<CDFilesys> scanner;

    // The first file listed under `name`.
    std::optional<preview::EntryCopy> file(const QString& name) const
    {
        // Matches the bare name, so Pictures/photo.jpg is found as "photo.jpg"; a folder of the
        // same name is passed over.
        for (const auto& item : sink.items)
            if (item.name == name && !item.record.isFolder())
                return preview::EntryCopy{item.record, item.name};
        return std::nullopt;
    }
};

// Scans the disc `open` presents; `audio` for a disc of audio tracks.
std::unique_ptr<Disc> scanDisc(const std::function<platform::EmulatedDisc()>& make, bool audio)
{
    auto disc = std::make_unique<Disc>();
    OpticalDriveSource source;
    // One drive under a made-up path; no real device is touched, because `open` below builds the
    // emulated one whatever the path.
    source.list = [] {
        OpticalDriveSource::Drive d;
        d.devicePath = QStringLiteral("/dev/sr-preview");
        return std::vector<OpticalDriveSource::Drive>{d};
    };
    // The factory is captured by value: this function object moves into the global source and
    // outlives the call to scanDisc.
    source.open = [make](const QString& path) -> std::unique_ptr<platform::MmcDevice> {
        return std::make_unique<platform::EmulatedMmcDevice>(make(), path);
    };
    // Has to be in place before EnumerateOpticalDrives, which is to find the emulated drive and
    // not the machine's own.
    opticalDriveSource() = std::move(source);
    disc->info = std::make_unique<CCDInfo>();
    disc->info->EnumerateOpticalDrives();
    if (disc->info->drives.empty())
        return disc;
    // CurrentNode and the global OpticalDriveInfo are borrowed pointers into this Disc, good only
    // for as long as it lives.
    disc->info->CurrentNode = disc->info->drives.front().get();
    GlobalApp& app = GlobalAppInstance();
    app.drives.OpticalDriveInfo = disc->info.get();
    app.scan.StopRequested = 0;
    disc->scanner = std::make_unique<CDFilesys>();
    disc->scanner->setSink(&disc->sink);
    disc->scanner->Init();
    disc->scanner->SelectCurrentDrive(0);
    if (audio)
        disc->scanner->ScanDisc();
    else
        disc->scanner->SearchCriticalInformation();
    return disc;
}

class OpticalPreview : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The test's Disc is gone by now, so the global pointer to its drive info must not stay
    // behind.
    void TearDown() override { GlobalAppInstance().drives.OpticalDriveInfo = nullptr; }

    // A genisoimage disc (Rock Ridge names) of `files`; `failed` sectors
    // cannot be read.
    std::unique_ptr<Disc> dataDisc(const std::map<QString, QByteArray>& files, std::set<std::uint32_t> failed = {})
    {
        // The folder is reused by later calls in the same test and not emptied, so a second call
        // with the same files gives genisoimage the same tree.
        const QString src = dir.filePath(QStringLiteral("src"));
        for (const auto& [name, data] : files) {
            QDir().mkpath(QFileInfo(src + u'/' + name).path());
            EXPECT_TRUE(testutil::writeFile(src + u'/' + name, data));
        }
        const QString image = dir.filePath(QStringLiteral("disc.iso"));
        QFile::remove(image);
        QByteArray log;
        EXPECT_EQ(testutil::run(QStringLiteral("genisoimage"),
                                {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-o"), image, src}, &log),
                  0)
            << log.constData();
        // The image is held in memory and copied into the factory, so the disc no longer depends
        // on the file.
        const QByteArray bytes = testutil::readFile(image);
        return scanDisc(
            [bytes, failed] {
                platform::EmulatedDisc d;
                d.imageData = bytes;
                // One data track from sector 0 over the whole image, at 2048 bytes a sector.
                d.tracks = {platform::emulatedTrack(1, 0, std::uint32_t(bytes.size() / 2048),
                                                    platform::EmulatedFrame::Cooked, 1)};
                d.failedSectors = failed;
                return d;
            },
            false);
    }

    preview::Extraction extract(Disc& disc, const preview::EntryCopy& entry, std::uint64_t count)
    {
        preview::ReaderHooks hooks;
        hooks.folder = dir.path();
        return preview::ExtractFoundFile(*disc.scanner, entry, count, counter, hooks);
    }

    QTemporaryDir dir;
    std::atomic<std::uint32_t> counter{0};
};

TEST_F(OpticalPreview, FilesAreCopiedWholeOrCutAtTheByteCount)
{
    QDR_REQUIRE_TOOL("genisoimage");
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("letter.txt"), hfsfixture::pattern(5000, 1)},
        {QStringLiteral("Pictures/photo.jpg"), hfsfixture::pattern(300003, 2)},
        {QStringLiteral("tiny.txt"), "x"},
        {QStringLiteral("empty.txt"), QByteArray()},
    };
    auto disc = dataDisc(files);
    ASSERT_TRUE(disc->scanner);
    // `name` is the bare name the scan lists, `file` the path that keys the source bytes.
    struct Case {
        const char* name;
        const char* file;
        std::uint64_t count;
    };
    // Lengths on and off the 2048-byte sector edge: 2049 is one sector and a byte, 65536 exactly
    // 32 sectors, 300003 is 146 sectors and 995 bytes, and 0 still has to create a file.
    const Case cases[] = {
        {"letter.txt", "letter.txt", 5000},         {"letter.txt", "letter.txt", 2049},
        {"photo.jpg", "Pictures/photo.jpg", 300003}, {"photo.jpg", "Pictures/photo.jpg", 65536},
        {"tiny.txt", "tiny.txt", 1},                {"empty.txt", "empty.txt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.count));
        const auto entry = disc->file(QLatin1String(c.name));
        ASSERT_TRUE(entry);
        const preview::Extraction out = extract(*disc, *entry, c.count);
        ASSERT_TRUE(out.created);
        // Complete refers to the bytes asked for, so a file cut at `count` counts as complete too.
        EXPECT_TRUE(out.complete);
        EXPECT_EQ(out.unreadableSectors, 0u);
        EXPECT_EQ(out.written, c.count);
        EXPECT_TRUE(out.path.endsWith(QFileInfo(QLatin1String(c.name)).suffix()));
        EXPECT_EQ(testutil::readFile(out.path), files.at(QLatin1String(c.file)).left(qsizetype(c.count)));
    }
}

TEST_F(OpticalPreview, AnUnreadableSectorIsZerosAndCounted)
{
    QDR_REQUIRE_TOOL("genisoimage");
    const QByteArray data = hfsfixture::pattern(10000, 3);
    // This first disc has no failed sectors and serves only to learn where the file starts.
    auto disc = dataDisc({{QStringLiteral("five sectors.bin"), data}});
    ASSERT_TRUE(disc->scanner);
    const auto entry = disc->file(QStringLiteral("five sectors.bin"));
    ASSERT_TRUE(entry);
    // 10000 bytes fill four sectors and 1808 bytes of a fifth; start + 2 is the third, with
    // readable sectors on both sides.
    const std::uint32_t bad = static_cast<std::uint32_t>(entry->record.startLocation) + 2;
    // The new disc is scanned before the assignment destroys the old one, so the global drive info
    // already points to the new Disc by then. The same files give the same layout, which keeps
    // `bad` inside the file.
    disc = dataDisc({{QStringLiteral("five sectors.bin"), data}}, {bad});
    const auto again = disc->file(QStringLiteral("five sectors.bin"));
    ASSERT_TRUE(again);
    const preview::Extraction out = extract(*disc, *again, data.size());
    EXPECT_FALSE(out.complete);
    EXPECT_EQ(out.unreadableSectors, 1u);
    QByteArray expected = data;
    // Bytes 4096 to 6143 become zeros; the length stays 10000, so the data behind the bad sector
    // keeps its offset.
    expected.replace(2 * 2048, 2048, QByteArray(2048, 0));
    EXPECT_EQ(testutil::readFile(out.path), expected) << "the sectors around it are read on their own";
}

TEST_F(OpticalPreview, AnAudioTrackIsAWavFileWhoseHeaderNamesTheWholeTrack)
{
    // Ten frames of PCM.
    const QByteArray pcm = hfsfixture::pattern(10 * 2352, 4);
    auto disc = scanDisc(
        [pcm] {
            platform::EmulatedDisc d;
            d.imageData = pcm;
            d.profile = 0x08;
            // Ten audio frames of 2352 bytes each, which gives the 23520 bytes expected as the
            // record's size below.
            d.tracks = {platform::emulatedTrack(1, 0, 10, platform::EmulatedFrame::Audio, 0)};
            return d;
        },
        true);
    ASSERT_TRUE(disc->scanner);
    std::optional<preview::EntryCopy> track;
    // The entry is picked by its attribute bit, not its name; with no match `track` stays empty
    // and the ASSERT ends the test.
    for (const auto& item : disc->sink.items)
        if (item.record.attributes & 0x40)
            track = preview::EntryCopy{item.record, QStringLiteral("Track 1")};
    ASSERT_TRUE(track);
    ASSERT_EQ(track->record.size, 23520u);
    for (const std::uint64_t count : {std::uint64_t{23520}, std::uint64_t{5000}}) {
        SCOPED_TRACE(count);
        const preview::Extraction out = extract(*disc, *track, count);
        EXPECT_TRUE(out.complete);
        EXPECT_TRUE(out.path.endsWith(QStringLiteral(".wav")));
        const QByteArray wav = testutil::readFile(out.path);
        // The 44 header bytes come on top of the byte count, so asking for 5000 gives a file of
        // 5044.
        ASSERT_EQ(wav.size(), qsizetype(44 + count));
        EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out its own first 8 bytes: 23520 + 44 - 8 = 23556. It is expected
        // in the 5000-byte run as well.
        EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), 23556u);
        // The format fields at 22, 24 and 34 are channels, sample rate and bits per sample: CD
        // audio is stereo, 44100 Hz, 16 bits.
        EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 2u);
        EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 44100u);
        EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16u);
        // The data length also stays that of the whole track when only 5000 bytes of samples
        // follow.
        EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), 23520u);
        EXPECT_TRUE(wav.mid(44) == pcm.left(qsizetype(count)));
    }
}

} // namespace
