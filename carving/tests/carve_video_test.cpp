// Video files made by ffmpeg placed at cluster offsets of an image with
// noise, carved through the shipped signature catalogue as a deep scan does;
// then the brand families, the camera movie's EXIF block, MOI files, 64-bit
// lengths and damaged headers on files built by the test.
#include "carve_test_support.h"
#include "video_builder.h"

#include "carving/carve_date.h"
#include "carving/carve_dispatch.h"
#include "carving/carve_media.h"
#include "carving/carve_movies.h"
#include "core/limits.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

// The case tables leave their trailing fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace carvetest;
using namespace videotest;

namespace {

// One generated file and what carving it must give. layOut() fills in sector once the file has its
// place in the image, so hints that end in a sector number can be built only after that call.
struct Movie {
    QString name;
    QByteArray bytes;
    QString extension;
    QString hintStart;   // the hint without "-<sector>"; empty: no hint
    QString suffix;      // file suffix for ffprobe
    std::uint64_t sector = 0;
};

// Lays the files out at 4096-byte clusters with 1..5 clusters of noise
// before each and noise in the slack of each file's last cluster.
QByteArray layOut(std::vector<Movie>& movies, std::mt19937& rng)
{
    constexpr qsizetype kCluster = 4096;
    // The image grows by whole clusters throughout, so its size is a multiple of 4096 at the top
    // of each loop pass. The first file has 4 to 8 clusters before it and so starts between sector
    // 32 and sector 64.
    QByteArray image = noise(rng, kCluster * 3);
    for (Movie& m : movies) {
        image += noise(rng, kCluster * static_cast<qsizetype>(1 + rng() % 5));
        // Taken after the leading noise and before the file's bytes are appended, which makes it
        // the start of the file in 512-byte sectors. Cluster alignment makes it a multiple of 8.
        m.sector = static_cast<std::uint64_t>(image.size()) / 512;
        image += m.bytes;
        // With 904 bytes in the last cluster this adds 3192. The outer modulo covers a file that
        // ends exactly on a cluster boundary: it gets no slack, where the inner expression alone
        // would add a whole cluster.
        image += noise(rng, (kCluster - image.size() % kCluster) % kCluster);
    }
    // Keeps the end of the last file away from the end of the image, so a carver that runs on
    // would meet noise and report a wrong length.
    image += noise(rng, kCluster * 8);
    return image;
}

// Gives each test its own temporary folder and resets the scan state held in the global app
// instance, which would otherwise carry over from one test to the next.
class VideoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        GlobalAppInstance().scan.StopRequested = 0;
    }
    // Runs after a failed ASSERT as well, so a test that left early cannot hand the optical
    // setting on to the next one.
    void TearDown() override { GlobalAppInstance().drives.OpticalImageSource = 0; }

    QString path(const QString& name) const { return dir.filePath(name); }

    // The caller's arguments go between the fixed options and the output path, because ffmpeg
    // applies options to the next file named. The exit code is checked with EXPECT since ASSERT
    // needs a function returning void; after a failure the function still returns what readFile
    // gives.
    QByteArray ffmpeg(const QStringList& args, const QString& out)
    {
        QByteArray log;
        EXPECT_EQ(testutil::run(QStringLiteral("ffmpeg"),
                                QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                            QStringLiteral("error"), QStringLiteral("-y")} +
                                    args + QStringList{path(out)},
                                &log),
                  0)
            << log.constData();
        return testutil::readFile(path(out));
    }

    // Exit code 0 alone is not enough here, as the log must also be free of error messages. The
    // text "rror" matches both "Error" and "error".
    bool readable(const QByteArray& bytes, const QString& suffix)
    {
        const QString file = path(QStringLiteral("probe.") + suffix);
        testutil::writeFile(file, bytes);
        QByteArray log;
        return testutil::run(QStringLiteral("ffprobe"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"), file},
                             &log) == 0 &&
               !log.contains("rror");
    }

    // The real files: two seconds of testsrc video and sine audio.
    std::vector<Movie> makeMovies()
    {
        const QStringList video = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("testsrc=d=2:s=160x120:r=10")};
        const QStringList audio = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=d=2")};
        const QStringList mpeg4 = {QStringLiteral("-c:v"), QStringLiteral("mpeg4")};
        const QStringList aac = {QStringLiteral("-c:a"), QStringLiteral("aac")};
        std::vector<Movie> out;
        // The arguments are a label for failure traces, the bytes, the expected extension, the
        // hint without its sector, and the suffix under which ffprobe gets the carved copy.
        const auto add = [&](const char* name, const QByteArray& bytes, const char* ext, const QString& hint,
                             const char* suffix) {
            out.push_back({QString::fromLatin1(name), bytes, QString::fromLatin1(ext), hint, QString::fromLatin1(suffix)});
        };
        // Both inputs come before the codec options, so the codecs apply to the output file and
        // not to the generated sources.
        add("mp4", ffmpeg(video + audio + mpeg4 + aac, QStringLiteral("a.mp4")), "MP4", QString(), "mp4");
        add("m4a", ffmpeg(audio + aac + QStringList{QStringLiteral("-f"), QStringLiteral("ipod")}, QStringLiteral("a.m4a")),
            "M4A", QString(), "m4a");
        // Brands are four characters long, so the trailing space in "M4V " belongs to the value.
        add("m4v", ffmpeg(video + mpeg4 + QStringList{QStringLiteral("-brand"), QStringLiteral("M4V ")}, QStringLiteral("a.m4v")),
            "M4V", QString(), "m4v");
        // H.263 allows a fixed set of picture sizes. The 160x120 source is not among them, hence
        // the scaling to 176x144.
        add("3gp", ffmpeg(video + audio + QStringList{QStringLiteral("-c:v"), QStringLiteral("h263"), QStringLiteral("-s"),
                                                      QStringLiteral("176x144"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                                      QStringLiteral("-ar"), QStringLiteral("8000"), QStringLiteral("-ac"),
                                                      QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("3gp")},
                          QStringLiteral("a.3gp")),
            "3GP", QString(), "3gp");
        // The title comes first in the hint, then the whole seconds of the movie's length. The MP4
        // made from the same sources expects no hint at all.
        add("mov with a title", ffmpeg(video + audio + mpeg4 + aac + QStringList{QStringLiteral("-metadata"), QStringLiteral("title=Clip")},
                                       QStringLiteral("a.mov")),
            "MOV", QStringLiteral("Clip-2 sec"), "mov");
        // The hint puts height before width, so the 160x120 source gives "120x160". The codec tag
        // alone separates this file from the next one, which must be carved as DIVX and without a
        // hint.
        add("avi xvid", ffmpeg(video + mpeg4 + QStringList{QStringLiteral("-vtag"), QStringLiteral("XVID")}, QStringLiteral("x.avi")),
            "AVI", QStringLiteral("120x160"), "avi");
        add("avi divx", ffmpeg(video + mpeg4 + QStringList{QStringLiteral("-vtag"), QStringLiteral("DIVX")}, QStringLiteral("d.avi")),
            "DIVX", QString(), "avi");
        add("wma", ffmpeg(audio + QStringList{QStringLiteral("-c:a"), QStringLiteral("wmav2")}, QStringLiteral("a.wma")), "WMA",
            QString(), "wma");
        add("wmv", ffmpeg(video + audio + QStringList{QStringLiteral("-c:v"), QStringLiteral("wmv2"), QStringLiteral("-c:a"),
                                                      QStringLiteral("wmav2")},
                          QStringLiteral("a.wmv")),
            "WMV", QString(), "wmv");
        add("wmv with a title", ffmpeg(video + audio + QStringList{QStringLiteral("-c:v"), QStringLiteral("wmv2"), QStringLiteral("-c:a"),
                                                                   QStringLiteral("wmav2"), QStringLiteral("-metadata"),
                                                                   QStringLiteral("title=Holiday")},
                                       QStringLiteral("t.wmv")),
            "WMV", QStringLiteral("Holiday"), "wmv");
        return out;
    }

    QTemporaryDir dir;
};

// A hint start of "Clip-2 sec" at sector 40 becomes "Clip-2 sec-40". Without a hint start the
// result is empty and carries no sector either.
QString expectedHint(const Movie& m)
{
    return m.hintStart.isEmpty() ? QString() : m.hintStart + QLatin1Char('-') + QString::number(m.sector);
}

} // namespace

// Checks three things on one image: a full scan returns each file whole and under its own type,
// nothing turns up outside the files, and each routine called directly on a file's start accepts
// it only if the type is its own.
TEST_F(VideoFixture, RealFilesAreCarvedByteIdenticalByTheirOwnType)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    QDR_REQUIRE_TOOL("ffprobe");
    std::vector<Movie> movies = makeMovies();
    // A fixed seed repeats the same noise and gaps in each run, so a failure can be reproduced as
    // long as ffmpeg writes the same files.
    std::mt19937 rng(20261214);
    const QByteArray image = layOut(movies, rng);
    const QString imagePath = path(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));

    const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
    for (const Movie& m : movies) {
        SCOPED_TRACE(qPrintable(m.name));
        // Files are matched by start sector alone. The ASSERT after it guards the iterator, which
        // is dereferenced on the following lines.
        const auto it = std::find_if(found.begin(), found.end(), [&](const Carved& c) { return c.sector == m.sector; });
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->size, static_cast<std::uint64_t>(m.bytes.size()));
        // Cut with the size the scan reported, not the known one, so that a wrong length also
        // shows up as differing bytes and in the ffprobe check.
        const QByteArray bytes = image.mid(static_cast<qsizetype>(m.sector * 512), static_cast<qsizetype>(it->size));
        EXPECT_EQ(bytes, m.bytes);
        EXPECT_EQ(it->extension, m.extension);
        EXPECT_EQ(it->hint, expectedHint(m));
        EXPECT_TRUE(readable(bytes, m.suffix));
    }
    // Nothing is found in the noise.
    for (const Carved& c : found) {
        // A find inside a movie's range is tolerated, for instance at a structure embedded in it.
        // The range is half open: a find at the first sector boundary at or after the movie's end,
        // in the slack, counts as unexpected.
        const bool inside = std::any_of(movies.begin(), movies.end(), [&](const Movie& m) {
            return c.sector >= m.sector && c.sector * 512 < m.sector * 512 + static_cast<std::uint64_t>(m.bytes.size());
        });
        EXPECT_TRUE(inside) << "unexpected " << qPrintable(c.extension) << " at sector " << c.sector;
    }

    // Each file is accepted by the TypeIds of its own type only.
    const std::map<QString, std::vector<int>> typesOf = {
        {QStringLiteral("MP4"), {49}}, {QStringLiteral("M4A"), {33}}, {QStringLiteral("M4V"), {59}},
        {QStringLiteral("3GP"), {60}}, {QStringLiteral("MOV"), {50, 51, 52, 53, 54, 55, 56, 57, 58, 126}},
        {QStringLiteral("AVI"), {47}}, {QStringLiteral("DIVX"), {64}}, {QStringLiteral("WMA"), {36}},
        {QStringLiteral("WMV"), {48}}};
    ImageDisk disk(imagePath);
    RawFileSys carver;
    for (const Movie& m : movies) {
        // TypeId 66 belongs to none of these movies, so it must refuse them all. Of the TypeIds
        // listed for MOV, 50 and 126 are tried here.
        for (int typeId : {33, 36, 47, 48, 49, 50, 59, 60, 64, 66, 126}) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 by TypeId %2").arg(m.name).arg(typeId)));
            CarveResult result;
            SkipCoveredClusters skip = 1;
            // The hint lives in global state and is cleared so that one routine's text cannot
            // reach the next call.
            GlobalAppInstance().scan.NameHint.clear();
            const bool ok = CallCarveRoutine(carver, static_cast<std::uint8_t>(typeId), &result, kDrive, m.sector, &skip, 1024);
            const std::vector<int>& own = typesOf.at(m.extension);
            // A routine counts as accepting when it returns true and also sets a size; true with
            // size 0 is a refusal. The check works both ways, so a wrong acceptance fails like a
            // missed one.
            EXPECT_EQ(ok && result.size != 0, std::find(own.begin(), own.end(), typeId) != own.end());
        }
    }
}

// The same image scanned in 512-byte units and, as an optical source is, in
// 2048-byte units: every file is carved alike.
TEST_F(VideoFixture, FilesAreCarvedAlikeAtBothUnitSizes)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    std::vector<Movie> movies = makeMovies();
    std::mt19937 rng(7);
    const QByteArray image = layOut(movies, rng);
    const QString imagePath = path(QStringLiteral("units.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    // The optical flag is set to match the unit size during the scan and put back to 0 before the
    // results are compared.
    const auto scan = [&](std::uint32_t unit) {
        GlobalAppInstance().drives.OpticalImageSource = unit == 2048 ? 1 : 0;
        std::vector<Carved> found = scanImage(imagePath, shippedCatalogue(), unit);
        GlobalAppInstance().drives.OpticalImageSource = 0;
        return found;
    };
    const std::vector<Carved> small = scan(512);
    const std::vector<Carved> large = scan(2048);
    for (const Movie& m : movies) {
        SCOPED_TRACE(qPrintable(m.name));
        const auto at = [&](const std::vector<Carved>& v) {
            // The same sector number is looked up in both results, so finds are expected in
            // 512-byte sectors whatever the scan unit. The files start on 4096-byte boundaries,
            // which lie on the 2048-byte grid too.
            return std::find_if(v.begin(), v.end(), [&](const Carved& c) { return c.sector == m.sector; });
        };
        const auto a = at(small);
        const auto b = at(large);
        ASSERT_NE(a, small.end());
        ASSERT_NE(b, large.end());
        EXPECT_EQ(a->size, static_cast<std::uint64_t>(m.bytes.size()));
        EXPECT_EQ(b->size, a->size);
        EXPECT_EQ(b->extension, a->extension);
        EXPECT_EQ(b->hint, a->hint);
    }
}

#ifdef QDR_SCANPROBE
// The files in the free clusters of a fresh FAT volume are found by the FAT
// deep scan through scanprobe and listed under "Raw Data" by type; the
// camera movie carries its camera code in the stored entry.
TEST_F(VideoFixture, FatDeepScanListsTheFilesUnderRawData)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    QDR_REQUIRE_TOOL("mkfs.fat");
    std::vector<Movie> movies = makeMovies();
    // A time scale of 600 and a duration of 6000 make a 10 second movie. The model text is the
    // seventh in the camera table, which is where the "camera=7" looked for below comes from.
    const QByteArray cameraMoov = Box("moov", Mvhd(600, 6000) + CndaAtom("Canon EOS 70D", "2013:05:07 14:03:07"));
    movies.push_back({QStringLiteral("camera mov"),
                      Ftyp("qt  ", {"qt  "}) + cameraMoov + Box("mdat", QByteArray(20000, '\x5C')), QStringLiteral("MOV"),
                      QString(), QStringLiteral("mov")});
    movies.push_back({QStringLiteral("moi"), Moi(700, 2013, 5, 7, 14, 3, 7250), QStringLiteral("MOI"), QString(),
                      QStringLiteral("moi")});
    const QString image = path(QStringLiteral("fat.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Sets the length without writing data; the unwritten part reads back as zeros.
        ASSERT_TRUE(f.resize(64ll * 1024 * 1024));
    }
    QByteArray log;
    // Eight sectors of 512 bytes per cluster give the 4096-byte clusters that kCluster below
    // relies on. The two must be changed together.
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                                                          QStringLiteral("8"), image},
                            &log),
              0)
        << log.constData();
    const QByteArray boot = testutil::readFile(image).left(512);
    // Reads a little-endian 16-bit field. Each byte is cast to unsigned first, because a plain
    // char of 0x80 or more may be negative and would spoil the upper bits.
    const auto u16 = [&](int at) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(boot[at]) | (static_cast<std::uint8_t>(boot[at + 1]) << 8)); };
    // Adds the reserved sectors, the FAT copies and the fixed root folder of 32-byte entries. With
    // 8 reserved sectors, 2 FATs of 64 sectors and 512 root entries that is 136 * 512 + 16384 =
    // 86016.
    const std::uint64_t dataStart =
        (u16(14) + static_cast<std::uint8_t>(boot[16]) * u16(22)) * 512ull + u16(17) * 32ull;
    constexpr std::uint64_t kCluster = 4096;
    std::uint64_t at = dataStart + 64 * kCluster;   // well past the root folder's clusters
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The bytes go straight into the data area, with no folder entry or FAT chain written for
        // them. Their clusters stay free, and the files can be found by their content alone.
        for (const Movie& m : movies) {
            ASSERT_TRUE(f.seek(static_cast<qint64>(at)));
            ASSERT_EQ(f.write(m.bytes), m.bytes.size());
            // Rounds the length up to whole clusters and leaves one more empty: a file of 5000
            // bytes moves the position on by 8192 + 4096 = 12288.
            at += (static_cast<std::uint64_t>(m.bytes.size()) + kCluster - 1) / kCluster * kCluster + kCluster;
        }
        // Writing past the end would lengthen the image file beyond the volume that was formatted,
        // so the layout has to stay below 64 MiB.
        ASSERT_LT(at, 64ull * 1024 * 1024);
    }
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--deep"), QStringLiteral("--camera-codes"), QStringLiteral("--signatures"),
                             QStringLiteral(QDR_SIGNATURE_FILE), image},
                            &log),
              0)
        << log.constData();
    const QStringList lines = QString::fromUtf8(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const Movie& m : movies) {
        SCOPED_TRACE(qPrintable(m.name));
        // The pattern ties a line to a movie by its exact byte size and its type folder. Exactly
        // one match is required, so two movies of equal size and type could not be told apart.
        const QStringList listed = lines.filter(QRegularExpression(
            QStringLiteral("^F\t0\t%1\tRaw Data/%2/").arg(m.bytes.size()).arg(m.extension)));
        ASSERT_EQ(listed.size(), 1) << qPrintable(log);
        // Compares two truth values: the camera movie's line must end in the code, and the line of
        // each other file must not.
        EXPECT_EQ(listed.front().endsWith(QLatin1String("\tcamera=7")), m.name == QLatin1String("camera mov"))
            << qPrintable(listed.front());
    }
}
#endif

namespace {

// One input and the result expected from one routine. The fields after accepted matter for
// accepted files only, and their defaults demand no hint, no date and no camera code. The name is
// a borrowed pointer, so its text must outlive the run.
struct Edge {
    const char* name;
    std::uint8_t typeId;
    QByteArray bytes;
    bool accepted;
    std::uint64_t size = 0;   // when accepted
    QString hint;             // "%s" stands for the start sector
    std::uint64_t date = 0;
    int cameraCode = 0;
};

// Runs the routine of `typeId` on the file at sector 8 of an image with
// zeros before it and 64 KiB of zeros after it.
void runEdge(const Edge& e, const QString& imagePath)
{
    SCOPED_TRACE(e.name);
    // The 4096 leading zero bytes are 8 sectors of 512, which is why the routine is called with
    // start sector 8 and "%s" is replaced by "8" below.
    const QByteArray image = QByteArray(4096, '\0') + e.bytes + QByteArray(65536, '\0');
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    // Cases share one image path and rewrite the file each time, so the block devices are
    // invalidated before the disk is opened on the new content.
    platform::blockDevices().invalidate();
    ImageDisk disk(imagePath);
    RawFileSys carver;
    GlobalAppInstance().scan.NameHint.clear();
    CarveResult result;
    // Starts at 1 so that the check below can tell a routine that cleared the flag from one that
    // left it alone.
    SkipCoveredClusters skip = 1;
    const bool ok = CallCarveRoutine(carver, e.typeId, &result, kDrive, 8, &skip, 1024);
    EXPECT_EQ(ok && result.size != 0, e.accepted);
    // Stands before the return for refused files, so the flag must be cleared on refusal as well.
    // TypeId 126 lies outside this range and is not checked.
    if (e.typeId >= 50 && e.typeId <= 58) {
        EXPECT_EQ(skip, 0);   // the camera-movie routine always clears it
    }
    if (!e.accepted)
        return;
    EXPECT_EQ(result.size, e.size);
    EXPECT_EQ(GlobalAppInstance().scan.NameHint, QString(e.hint).replace(QStringLiteral("%s"), QStringLiteral("8")));
    EXPECT_EQ(result.date, e.date);
    EXPECT_EQ(result.cameraCode, e.cameraCode);
    // The bit and the value must agree: the bit is set exactly when a camera code is expected.
    EXPECT_EQ((result.kindBits & CarveResult::kCameraCodeSet) != 0, e.cameraCode != 0);
}

std::uint64_t sizeOf(const QByteArray& b) { return static_cast<std::uint64_t>(b.size()); }

} // namespace

// Which TypeId accepts which brand family (M = major brand, C1.. = the
// compatible brands).
TEST(VideoEdgeCases, BrandFamiliesChooseTheTypeId)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GlobalAppInstance().scan.StopRequested = 0;
    struct Row {
        const char* major;
        std::initializer_list<const char*> compatible;
        int typeId;   // the one that accepts, 0: none
    };
    // Placeholders such as "abcd" and "XXXX" show which position decides. A known compatible brand
    // is enough for MP4, 3GP and MOV, even in second place or later. The set matters too: major
    // "isom" goes to 49 with {isom, avc1} but to 59 with {mp41, avc1}.
    const Row rows[] = {
        {"mp42", {"mp42", "isom"}, 49},
        {"mp41", {"isom"}, 49},
        {"isom", {"isom", "avc1"}, 49},
        {"XXXX", {"MSNV"}, 49},
        {"XXXX", {"avc1"}, 49},
        {"mp42", {"abcd", "efgh", "isom"}, 49},
        {"M4A ", {"M4A ", "mp42"}, 33},
        {"M4A ", {"isom"}, 33},
        {"M4V ", {"M4VH", "mp42"}, 59},
        {"M4VP", {"M4V "}, 59},
        {"isom", {"mp41", "avc1"}, 59},   // an MP4 of this pairing is in the M4V family
        {"3gp6", {"abcd"}, 60},
        {"abcd", {"3gp5"}, 60},
        {"abcd", {"efgh", "3gp9"}, 60},
        {"3g2a", {"3g2a"}, 0},
        {"abcd", {"efgh", "3g2b"}, 0},
        {"M4B ", {"M4B "}, 0},
        {"M4B ", {"isom"}, 0},
        {"qt  ", {"qt  "}, 50},
        {"abcd", {"qt  "}, 126},
        {"abcd", {"efgh"}, 0},
    };
    const QByteArray moov = Box("moov", Mvhd(600, 1200));
    for (const Row& r : rows) {
        // Holds both an mdat and a moov, so the MOV routines have the parts they need and a
        // refusal comes down to the brands.
        const QByteArray file = Ftyp(r.major, r.compatible) + Box("mdat", QByteArray(3000, '\x42')) + moov;
        for (int typeId : {33, 49, 59, 60, 50, 126}) {
            // MOV rows share one routine: both accept a QuickTime brand.
            const bool accepted = typeId == r.typeId || (r.typeId == 50 && typeId == 126) ||
                                  (r.typeId == 126 && typeId == 50);
            // The movie header's 1200 units at 600 per second give "2 sec". The hint is filled in
            // for refusing rows as well, where runEdge() does not look at it.
            const QString hint = (typeId == 50 || typeId == 126) ? QStringLiteral("2 sec-%s") : QString();
            // Edge keeps only the pointer, so the text needs a named variable that lives until
            // runEdge() returns.
            const QByteArray name = QByteArray(r.major) + "/" + *r.compatible.begin() + " by " + QByteArray::number(typeId);
            runEdge({name.constData(), static_cast<std::uint8_t>(typeId), file, accepted, sizeOf(file), hint},
                    dir.filePath(QStringLiteral("brand.img")));
        }
    }
}

// Builds files box by box and checks where the walk stops, since the carved size is the sum of the
// boxes accepted up to that point. Cases with TypeId 49 expect no hint although their moov has a
// title; the MOV routines put title and seconds into it.
TEST(VideoEdgeCases, IsoAndQuickTimeWalks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GlobalAppInstance().scan.StopRequested = 0;
    std::vector<Edge> edges;
    const QByteArray isoFtyp = Ftyp("isom", {"isom", "iso2"});
    const QByteArray mdat = Box("mdat", QByteArray(5000, '\x33'));
    // 61500 units at 1000 per second are 61.5 seconds, which the hints below show as 61: the
    // fraction is dropped, not rounded.
    const QByteArray moov = Box("moov", Mvhd(1000, 61500) + TitleAtom("Beach"));
    // The 8 stands for the empty free box, which is just a header. The zzzz box is not counted.
    edges.push_back({"mp4: boxes to the first unknown type", 49, isoFtyp + Box("free", {}) + mdat + moov + Box("zzzz", QByteArray(40, 'z')),
                     true, sizeOf(isoFtyp) + 8 + sizeOf(mdat) + sizeOf(moov)});
    edges.push_back({"mp4: a size of 0 ends the walk", 49, isoFtyp + mdat + Be32(0) + QByteArray("moov") + QByteArray(64, 'm'), true,
                     sizeOf(isoFtyp) + sizeOf(mdat)});
    // A 64-bit mdat length is taken whole.
    const QByteArray large = LargeBoxHeader("mdat", 16 + 6000) + QByteArray(6000, '\x44');
    // The 64-bit form has a 16-byte header that is included in its length, so this box takes 6016
    // bytes. The moov behind it is reached only if that length is read correctly.
    edges.push_back({"mp4: a 64-bit mdat length", 49, isoFtyp + large + moov, true, sizeOf(isoFtyp) + sizeOf(large) + sizeOf(moov)});
    // The major brand wins here: a compatible "isom" does not make up for it.
    edges.push_back({"mp4: a qt major brand is not ISO media", 49, Ftyp("qt  ", {"isom"}) + mdat, false});

    const QByteArray qtFtyp = Ftyp("qt  ", {"qt  "});
    edges.push_back({"mov: title and seconds from the movie header", 50, qtFtyp + Box("wide", {}) + mdat + moov, true,
                     sizeOf(qtFtyp) + 8 + sizeOf(mdat) + sizeOf(moov), QStringLiteral("Beach-61 sec-%s")});
    edges.push_back({"mov without ftyp", 51, moov + mdat, true, sizeOf(moov) + sizeOf(mdat), QStringLiteral("Beach-61 sec-%s")});
    // Compare the camera case further down, where a recognised camera block lets a moov through
    // without any mdat.
    edges.push_back({"mov: a moov without mdat is refused", 50, qtFtyp + moov, false});
    // The free box takes 100 bytes plus its 8-byte header. With no moov there is no title or
    // duration, so no hint is expected.
    edges.push_back({"mov: free before mdat stands for the moov", 50, qtFtyp + Box("free", QByteArray(100, '\0')) + mdat, true,
                     sizeOf(qtFtyp) + 108 + sizeOf(mdat)});
    const QByteArray largeMov = LargeBoxHeader("mdat", 16 + 7000) + QByteArray(7000, '\x45');
    edges.push_back({"mov: a 64-bit mdat length", 50, qtFtyp + largeMov + moov, true,
                     sizeOf(qtFtyp) + sizeOf(largeMov) + sizeOf(moov), QStringLiteral("Beach-61 sec-%s")});
    // The Canon camera block: model code, date, and acceptance on its own.
    const QByteArray camera = Box("moov", Mvhd(600, 6000) + CndaAtom("Canon EOS 70D", "2013:05:07 14:03:07"));
    // 6000 units at 600 per second give the 10 seconds. The date comes from the text in the camera
    // block, the code 7 from its model name.
    edges.push_back({"mov: a Canon EOS 70D", 50, qtFtyp + camera + mdat, true, sizeOf(qtFtyp) + sizeOf(camera) + sizeOf(mdat),
                     QStringLiteral("10 sec-%s"), fileTimeOf(2013, 5, 7, 14, 3, 7), 7});
    edges.push_back({"mov: a camera model alone accepts", 50, qtFtyp + camera, true, sizeOf(qtFtyp) + sizeOf(camera),
                     QStringLiteral("10 sec-%s"), fileTimeOf(2013, 5, 7, 14, 3, 7), 7});
    // The name is a beginning of "Canon EOS 70D", so it also shows that a partial match earns no
    // code. The date is still taken.
    const QByteArray otherCamera = Box("moov", Mvhd(600, 6000) + CndaAtom("Canon EOS 7", "2013:05:07 14:03:07"));
    edges.push_back({"mov: a model outside the table gives no code", 50, qtFtyp + otherCamera + mdat, true,
                     sizeOf(qtFtyp) + sizeOf(otherCamera) + sizeOf(mdat), QStringLiteral("10 sec-%s"), fileTimeOf(2013, 5, 7, 14, 3, 7)});
    const QByteArray bigEndian = Box("moov", Mvhd(600, 6000) + CndaAtom("Canon EOS 70D", "2013:05:07 14:03:07", true));
    // The refusal shows the block is not counted as a camera at all, since a recognised one would
    // carry the file without an mdat. With an mdat, in the next case, the file passes but has
    // neither date nor code.
    edges.push_back({"mov: a big-endian EXIF block yields nothing", 50, qtFtyp + bigEndian, false});
    edges.push_back({"mov: a big-endian EXIF block with mdat", 50, qtFtyp + bigEndian + mdat, true,
                     sizeOf(qtFtyp) + sizeOf(bigEndian) + sizeOf(mdat), QStringLiteral("10 sec-%s")});
    // Damage: a moov claiming 1 GiB is refused without reading it; looping
    // or overlong atoms end the walk.
    edges.push_back({"mov: a moov of 1 GiB is refused", 50, qtFtyp + Be32(0x40000000) + QByteArray("moov") + Mvhd(600, 6000) + mdat,
                     false});
    // One byte above the cap, given as a 64-bit length, so this form must be held to the same
    // limit. The file starts with the moov itself, hence TypeId 51.
    edges.push_back({"mov: a 64-bit moov length beyond the cap", 51,
                     LargeBoxHeader("moov", limits::kMaxCarveMovieHeaderBytes + 1) + Mvhd(600, 6000) + mdat, false});
    // The claimed length is added in full although the image ends far earlier, so the reported
    // size can exceed what the source holds.
    edges.push_back({"mov: an overlong mdat ends the walk at the source's end", 50, qtFtyp + moov + Be32(0xFFFFFFF0) + QByteArray("mdat"),
                     true, sizeOf(qtFtyp) + sizeOf(moov) + 0xFFFFFFF0ull, QStringLiteral("Beach-61 sec-%s")});
    QByteArray tiny;
    // Each atom is a bare 8-byte header, 16000 bytes in all. The moov and mdat behind them must
    // still be reached, so the walk may not give up after a small number of steps.
    for (int i = 0; i < 2000; ++i)
        tiny += Box("skip", {});
    edges.push_back({"mov: thousands of empty atoms", 50, qtFtyp + tiny + moov + mdat, true,
                     sizeOf(qtFtyp) + sizeOf(tiny) + sizeOf(moov) + sizeOf(mdat), QStringLiteral("Beach-61 sec-%s")});
    // A length of 0 would never move the walk forward. It stops there, and the moov behind it is
    // left out of the size.
    edges.push_back({"mp4: a 64-bit length of 0 ends the walk", 49, isoFtyp + mdat + LargeBoxHeader("free", 0) + moov, true,
                     sizeOf(isoFtyp) + sizeOf(mdat)});

    for (const Edge& e : edges)
        runEdge(e, dir.filePath(QStringLiteral("edge.img")));
}

// MOI files get their size from a length field and their hint and date from the recording time.
// The last argument of Moi() is in milliseconds: 7250 gives second 07, and 5999 gives 05, so the
// fraction is cut off.
TEST(VideoEdgeCases, MoiFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Edge edges[] = {
        {"a MOI file is its length field + 2", 66, Moi(640, 2013, 5, 7, 14, 3, 7250), true, 640,
         QStringLiteral("2013-05-0714-03-07-%s"), fileTimeOf(2013, 5, 7, 14, 3, 7)},
        {"single digits get a leading zero", 66, Moi(300, 2009, 1, 2, 3, 4, 5999), true, 300,
         QStringLiteral("2009-01-0203-04-05-%s"), fileTimeOf(2009, 1, 2, 3, 4, 5)},
        {"different checks at 218 and 230 refuse", 66, Moi(640, 2013, 5, 7, 14, 3, 7250, true), false},
        {"a length field of 0xFFFFFFFF stays 64-bit", 66,
         [] {
             QByteArray m = Moi(640, 2013, 5, 7, 14, 3, 7250);
             // Overwrites the four length bytes at offset 2. Adding 2 gives 0x100000001, while
             // 32-bit arithmetic would wrap round to 1.
             m.replace(2, 4, Be32(0xFFFFFFFFu));
             return m;
         }(),
         true, 0x100000001ull, QStringLiteral("2013-05-0714-03-07-%s"), fileTimeOf(2013, 5, 7, 14, 3, 7)},
    };
    for (const Edge& e : edges)
        runEdge(e, dir.filePath(QStringLiteral("moi.img")));
}

// The AVI cases check which codec goes to which TypeId and which chunk ends the size. The ASF
// cases separate audio from video by the number of codecs and check where the hint text comes
// from.
TEST(VideoEdgeCases, AviDivxAndAsf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GlobalAppInstance().scan.StopRequested = 0;
    std::vector<Edge> edges;
    const QByteArray movi = Chunk("LIST", QByteArray("movi") + Chunk("00dc", QByteArray(3001, '\x10')));
    const QByteArray idx1 = Chunk("idx1", QByteArray(64, '\x01'));
    const QByteArray avi = Avi(640, 480, "mp4v", movi + idx1);
    edges.push_back({"avi: height x width in the hint", 47, avi, true, sizeOf(avi), QStringLiteral("480x640-%s")});
    edges.push_back({"avi: another chunk id ends the size", 47, avi + Chunk("RIFF", QByteArray(100, 'r')), true, sizeOf(avi),
                     QStringLiteral("480x640-%s")});
    // Width 10000 removes the whole hint, the sector number included, while the file itself is
    // still accepted at full size.
    edges.push_back({"avi: a size of 10000 is left out of the hint", 47, Avi(10000, 480, "mp4v", movi), true,
                     sizeOf(Avi(10000, 480, "mp4v", movi)), QString()});
    edges.push_back({"avi: another codec is not DivX", 64, avi, false});
    const QByteArray divx = Avi(640, 480, "DIVX", movi + idx1 + Chunk("MTDA", QByteArray(80, 'm')));
    // The 88 bytes taken off are the MTDA chunk, 80 bytes of data and an 8-byte header.
    edges.push_back({"divx: ends at idx1 even with MTDA after it", 64, divx, true, sizeOf(divx) - 88});
    edges.push_back({"divx: left to the DivX type", 47, divx, false});
    // Lower-case "xvid" is accepted by TypeId 64, whereas the ffmpeg file tagged "XVID" is
    // expected under TypeId 47 alone. Keep the difference in case when changing either side.
    const QByteArray xvid = Avi(640, 480, "xvid", movi + Chunk("JUNK", QByteArray(20, '\0')));
    edges.push_back({"xvid without idx1: the chunks walked", 64, xvid + Chunk("zzzz", {}), true, sizeOf(xvid)});
    QByteArray potEncoder = Avi(320, 240, "mp4v", movi);
    const QByteArray pot = Chunk("JUNK", QByteArray(12, '\0') + QByteArray("PotEncoder") + QByteArray(30, '\0'));
    // The size stops before the JUNK chunk that holds the encoder's name, so the idx1 behind it is
    // not counted, although idx1 is part of the size in the plain AVI case.
    edges.push_back({"avi: an encoder's list ends the walk", 47, potEncoder + pot + idx1, true, sizeOf(potEncoder),
                     QStringLiteral("240x320-%s")});

    const QByteArray wma = Asf(1, {}, {}, 4000);
    const QByteArray wmv = Asf(2, {}, {}, 4000);
    edges.push_back({"wma: one codec is audio", 36, wma, true, sizeOf(wma)});
    // The same file must be refused by the other routine, so the codec count decides both ways and
    // no file is claimed twice.
    edges.push_back({"wma: not video", 48, wma, false});
    edges.push_back({"wmv: two codecs are video", 48, wmv, true, sizeOf(wmv)});
    edges.push_back({"wmv: not audio", 36, wmv, false});
    const QByteArray titled = Asf(2, "Holiday", "Someone", 4000);
    edges.push_back({"wmv with a title before its codec list", 48, titled, true, sizeOf(titled), QStringLiteral("Holiday-%s")});
    edges.push_back({"a titled wmv is still not audio", 36, titled, false});
    // An author alone can name the file. In the case before, both were present and the title won.
    const QByteArray authored = Asf(1, {}, "Someone", 4000);
    edges.push_back({"an empty title takes the author", 36, authored, true, sizeOf(authored), QStringLiteral("Someone-%s")});
    // The file size field is larger than header and data: it is the size.
    QByteArray bigger = Asf(1, {}, {}, 4000);
    const qsizetype fp = bigger.indexOf(AsfGuid("8CABDCA1-A947-11CF-8EE4-00C00C205365"));
    // indexOf() gives -1 when the object is not found, and the replacement below would then hit
    // the wrong bytes.
    ASSERT_GT(fp, 0);
    // The file size field lies 40 bytes into the object, after its 16-byte GUID, 8-byte object
    // size and 16-byte file id. It is 8 bytes long and little-endian.
    bigger.replace(fp + 40, 8, Le64(sizeOf(bigger) + 1000));
    edges.push_back({"the file size field when larger", 36, bigger, true, sizeOf(bigger) + 1000});

    for (const Edge& e : edges)
        runEdge(e, dir.filePath(QStringLiteral("riff.img")));
}

// A movie of more than 4 GiB in a sparse image keeps its whole length.
TEST(VideoEdgeCases, MoviesOfMoreThanFourGibibytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GlobalAppInstance().scan.StopRequested = 0;
    // Just over 5 GiB, so the length does not fit in 32 bits. Cut to 32 bits it would read as 1
    // GiB + 12345, and the size check would fail.
    const std::uint64_t mdatLength = 5ull * 1024 * 1024 * 1024 + 12345;
    const QByteArray moov = Box("moov", Mvhd(1000, 300000));
    struct Case {
        std::uint8_t typeId;
        QByteArray head;
    };
    for (const Case& c : {Case{50, Ftyp("qt  ", {"qt  "}) + moov + LargeBoxHeader("mdat", mdatLength)},
                          Case{49, Ftyp("isom", {"isom"}) + moov + LargeBoxHeader("mdat", mdatLength)}}) {
        SCOPED_TRACE(c.typeId);
        const QString imagePath = dir.filePath(QStringLiteral("large.img"));
        QFile f(imagePath);
        // Both cases use the same path. Truncating drops the first movie's data, so its trailing
        // box cannot remain in the second image.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.seek(4096));
        ASSERT_EQ(f.write(c.head), c.head.size());
        // The mdat length already includes its own 16-byte header, which is also the tail of head,
        // so it is taken off once.
        const std::uint64_t fileEnd = static_cast<std::uint64_t>(c.head.size()) - 16 + mdatLength;
        // A trailing box after the mdat, then the end of the image.
        ASSERT_TRUE(f.seek(static_cast<qint64>(4096 + fileEnd)));
        ASSERT_EQ(f.write(Box("free", QByteArray(24, '\0'))), 32);
        // Rounds the end up to a whole 512-byte sector and adds one more. The space between the
        // pieces written is never filled, so it reads as zeros and need not take up disk space.
        ASSERT_TRUE(f.resize(static_cast<qint64>((4096 + fileEnd + 32 + 511) / 512 * 512 + 512)));
        f.close();
        platform::blockDevices().invalidate();
        ImageDisk disk(imagePath);
        RawFileSys carver;
        CarveResult result;
        SkipCoveredClusters skip = 0;
        GlobalAppInstance().scan.NameHint.clear();
        ASSERT_TRUE(CallCarveRoutine(carver, c.typeId, &result, kDrive, 8, &skip, 1024));
        // The free box behind the mdat counts too: 8 bytes of header and 24 of data. It can be
        // found only by jumping the full 64-bit length.
        EXPECT_EQ(result.size, fileEnd + 32);
        if (c.typeId == 50) {
            EXPECT_EQ(GlobalAppInstance().scan.NameHint, QStringLiteral("300 sec-8"));
        }
    }
}

// Pins the camera codes to their models in both directions. The code is what a carved file
// carries, so a changed order in the table would give files the wrong model.
TEST(VideoEdgeCases, CameraTable)
{
    const char* const models[] = {"Canon EOS 60D",        "Canon EOS REBEL T3i", "Canon EOS 1100D", "Canon PowerShot A2200",
                                  "Canon PowerShot A810", "Canon EOS 650D",      "Canon EOS 70D"};
    for (int code = 1; code <= 7; ++code) {
        EXPECT_STREQ(media::CameraModelText(code), models[code - 1]);
        // The zero is appended explicitly so that size() counts it; a QByteArray's own terminator
        // is not part of its size.
        const QByteArray text = QByteArray(models[code - 1]) + '\0';
        EXPECT_EQ(media::CameraCodeOfModel(reinterpret_cast<const std::uint8_t*>(text.constData()),
                                           static_cast<std::uint64_t>(text.size())),
                  code);
    }
    // The eighth entry is a model outside the first seven.
    ASSERT_NE(media::CameraModelText(8), nullptr);
    for (const char* m : models)
        EXPECT_STRNE(media::CameraModelText(8), m);
    EXPECT_EQ(media::CameraModelText(0), nullptr);
    EXPECT_EQ(media::CameraModelText(9), nullptr);
    // Compared with its terminating zero: a longer name is another model.
    const QByteArray longer("Canon EOS 70D Mark II", 22);
    // The 22 bytes are 21 characters and the terminating zero. The text begins with a known model,
    // yet the result must be 0, the value for no match.
    EXPECT_EQ(media::CameraCodeOfModel(reinterpret_cast<const std::uint8_t*>(longer.constData()), 22), 0);
}
