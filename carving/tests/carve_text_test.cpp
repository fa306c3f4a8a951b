// Text-based formats, PostScript and EPS: files written here and PostScript
// made by ghostscript, placed at cluster offsets of an image with noise
// between them and carved through the shipped catalogue; the routines' own
// rules as a table of small disks; and the same files found by scanprobe's
// deep scan of a FAT volume.
#include "carve_test_support.h"

#include "carving/carve_dispatch.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace carvetest;

namespace {

constexpr qsizetype kCluster = 4096;
constexpr std::uint64_t kMiB = 1024 * 1024;

QByteArray be32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    bytes::putBe32(reinterpret_cast<std::uint8_t*>(b.data()), v);
    return b;
}
QByteArray le32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(b.data()), v);
    return b;
}

// --- files of each format -------------------------------------------------

QByteArray html(const QByteArray& doctype, const QByteArray& title)
{
    return doctype + "\r\n<html><head><title>" + title + "</title></head>\r\n<body><p>" + QByteArray(700, 'w') +
           "</p></body></html>\r\n";
}

// An emlx message: its length line, the message, and (when `plist`) the
// property list with the subject.
QByteArray emlx(const QByteArray& subject, bool plist, const QByteArray& firstHeader = "Return-Path")
{
    const QByteArray message = firstHeader + ": <someone@example.org>\nSubject: " + subject +
                               "\nMime-Version: 1.0\n\n" + QByteArray(1500, 'm') + "\n";
    QByteArray out = QByteArray::number(message.size()) + "\n" + message;
    if (plist)
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
               "\t<key>date-sent</key>\n\t<integer>1700000000</integer>\n"
               "\t<key>subject</key>\n\t<string>" +
               subject + "</string>\n\t<key>flags</key>\n\t<integer>8590195717</integer>\n</dict>\n</plist>\n";
    return out;
}

QByteArray iCalendar()
{
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Calendar//EN\r\n";
    for (int i = 0; i < 3; ++i)
        out += "BEGIN:VEVENT\r\nUID:event-" + QByteArray::number(i) +
               "@example.org\r\nDTSTART:20240101T100000Z\r\nSUMMARY:Meeting " + QByteArray::number(i) +
               "\r\nEND:VEVENT\r\n";
    return out + "END:VCALENDAR\r\n";
}

// An iTunes library whose "iTunes" text stands at `marker` (>= 300).
QByteArray iTunesLibrary(int marker)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<!-- ";
    out += QByteArray(marker - out.size(), 'p');
    out += "iTunes -->\n<key>Tracks</key>\n<dict>\n";
    for (int i = 0; i < 40; ++i)
        out += "\t<key>" + QByteArray::number(i) + "</key><dict><key>Name</key><string>Song " + QByteArray::number(i) +
               "</string></dict>\n";
    return out + "</dict>\n</dict>\n</plist>\n";
}

QByteArray mathematicaNotebook()
{
    QByteArray out = "(* Content-type: application/vnd.wolfram.mathematica *)\n";
    out += QByteArray(25168 - out.size(), ' ');
    out += "mgV65 ";
    out += QByteArray(25327 - out.size(), ' ');
    for (int i = 0; i < 20; ++i)
        out += "Cell[BoxData[RowBox[{\"x\", \"+\", \"" + QByteArray::number(i) + "\"}]], \"Input\"]\n";
    out += QByteArray(60, ' ') + "\n(* NotebookSignature ";
    out += QByteArray(47 - 18, 'S');
    return out;
}

QByteArray appleScript()
{
    return "FasdUAS 1.101.10\x0e" + QByteArray(3000, 'a') + QByteArray("\xFA\xDE\xDE\xAD", 4);
}

QByteArray mailDatabase(std::uint32_t size, char version = '\x03')
{
    QByteArray out(static_cast<qsizetype>(size), 'd');
    out.replace(0, 8, QByteArray("\0\0\0", 3) + version + QByteArray("\0\0\0\x01", 4));
    out.replace(44, 4, be32(size));
    out.replace(524, 4, QByteArray("\x01\x19\xC2\x00", 4));
    return out;
}

// A DOS EPS binary file: the header, then the PostScript and the TIFF
// preview in the order given.
QByteArray dosEps(const QByteArray& postScript, const QByteArray& tiff, bool tiffFirst = false)
{
    const std::uint32_t head = 30;
    const std::uint32_t psAt = tiffFirst ? head + static_cast<std::uint32_t>(tiff.size()) : head;
    const std::uint32_t tiffAt = tiffFirst ? head : head + static_cast<std::uint32_t>(postScript.size());
    QByteArray out = QByteArray("\xC5\xD0\xD3\xC6", 4) + le32(psAt) + le32(static_cast<std::uint32_t>(postScript.size())) +
                     le32(0) + le32(0) + le32(tiffAt) + le32(static_cast<std::uint32_t>(tiff.size())) +
                     QByteArray("\xFF\xFF", 2);
    return tiffFirst ? out + tiff + postScript : out + postScript + tiff;
}

// The first line of a PostScript file replaced.
QByteArray withFirstLine(QByteArray file, const QByteArray& line)
{
    const qsizetype eol = file.indexOf('\n');
    return file.replace(0, eol + 1, line);
}

// A line inserted after the first.
QByteArray withSecondLine(QByteArray file, const QByteArray& line)
{
    return file.insert(file.indexOf('\n') + 1, line);
}

// --- placing files on a disk --------------------------------------------------

struct Placed {
    QString what;
    QByteArray bytes;
    std::uint64_t size = 0;      // what the carve must report
    QString extension;
    QString hintStart;           // the hint without "-<sector>"; empty: none
    bool postScript = false;     // ghostscript must read the carved file
    std::uint64_t sector = 0;
};

// Lays the files out at cluster starts with 1..4 clusters of noise before
// each; a file's slack (at least 64 bytes) holds zeros, which PostScript
// reads as white space, so the few bytes some rules take past a file's end
// do not change what ghostscript reads.
QByteArray layOut(std::vector<Placed>& files, std::mt19937& rng)
{
    QByteArray image = noise(rng, kCluster * 2);
    for (Placed& p : files) {
        image += noise(rng, kCluster * static_cast<qsizetype>(1 + rng() % 4));
        p.sector = static_cast<std::uint64_t>(image.size()) / 512;
        image += p.bytes;
        image += QByteArray(64, '\0');
        image += QByteArray((kCluster - image.size() % kCluster) % kCluster, '\0');
    }
    return image + noise(rng, kCluster * 4);
}

class TextCarving : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        GlobalAppInstance().scan.StopRequested = 0;
    }
    void TearDown() override { GlobalAppInstance().scan.StopRequested = 0; }

    QString path(const QString& name) const { return dir.filePath(name); }

    // A small PostScript page rendered by ghostscript's writer `device`.
    QByteArray ghostscript(const QString& device, const QStringList& extra, const QString& out)
    {
        writeSource();
        QByteArray log;
        EXPECT_EQ(testutil::run(QStringLiteral("gs"),
                                QStringList{QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                            QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=") + device} +
                                    extra + QStringList{QStringLiteral("-sOutputFile=") + path(out), path(QStringLiteral("in.ps"))},
                                &log),
                  0)
            << log.constData();
        return testutil::readFile(path(out));
    }

    QByteArray tool(const QString& program, const QStringList& args, const QString& out)
    {
        writeSource();
        QByteArray log;
        EXPECT_EQ(testutil::run(program, args, &log), 0) << log.constData();
        return testutil::readFile(path(out));
    }

    void writeSource()
    {
        testutil::writeFile(path(QStringLiteral("in.ps")),
                            "%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (Carved page) show\n"
                            "0 0 1 setrgbcolor 72 72 200 100 rectfill showpage\n");
    }

    // Whether ghostscript reads `bytes` as a PostScript or EPS file without error.
    bool ghostscriptReads(const QByteArray& bytes, QByteArray* log)
    {
        const QString file = path(QStringLiteral("carved.ps"));
        testutil::writeFile(file, bytes);
        return testutil::run(QStringLiteral("gs"),
                             {QStringLiteral("-q"), QStringLiteral("-dNODISPLAY"), QStringLiteral("-dBATCH"),
                              QStringLiteral("-dNOPAUSE"), QStringLiteral("-dSAFER"), file},
                             log) == 0 &&
               !log->contains("Error");
    }

    QTemporaryDir dir;
};

// One file alone on a small disk (zeros after it), carved by the routine of
// `typeId` directly.
struct Direct {
    bool accepted = false;
    std::uint64_t size = 0;
    QString hint;
};

Direct carveAlone(const QString& image, const QByteArray& file, std::uint8_t typeId, std::uint64_t diskBytes = 0,
                  std::uint32_t unit = 512)
{
    QByteArray disk = file;
    disk += QByteArray(static_cast<qsizetype>(std::max<std::uint64_t>(diskBytes, file.size() + 8192) - file.size()),
                       '\0');
    disk.resize((disk.size() + 511) / 512 * 512);
    testutil::writeFile(image, disk);
    ImageDisk d(image);
    RawFileSys carver;
    carver.sectorUnit = unit;
    GlobalAppInstance().scan.NameHint.clear();
    CarveResult r;
    SkipCoveredClusters skip = 0;
    Direct out;
    out.accepted = CallCarveRoutine(carver, typeId, &r, kDrive, 0, &skip, 1024);
    out.size = r.size;
    out.hint = GlobalAppInstance().scan.NameHint;
    return out;
}

} // namespace

TEST_F(TextCarving, RealFilesAreCarvedWithTheirSizesAndHints)
{
    QDR_REQUIRE_TOOL("gs");
    QDR_REQUIRE_TOOL("ps2ps");
    QDR_REQUIRE_TOOL("ps2epsi");
    QDR_REQUIRE_TOOL("convert");

    const QByteArray level2 = ghostscript(QStringLiteral("ps2write"), {QStringLiteral("-dLanguageLevel=2")}, QStringLiteral("l2.ps"));
    const QByteArray level3 = ghostscript(QStringLiteral("ps2write"), {QStringLiteral("-dLanguageLevel=3")}, QStringLiteral("l3.ps"));
    const QByteArray eps = ghostscript(QStringLiteral("eps2write"), {}, QStringLiteral("e.eps"));
    const QByteArray rewritten = tool(QStringLiteral("ps2ps"), {path(QStringLiteral("in.ps")), path(QStringLiteral("p2.ps"))},
                                      QStringLiteral("p2.ps"));
    const QByteArray epsi = tool(QStringLiteral("ps2epsi"), {path(QStringLiteral("in.ps")), path(QStringLiteral("e.epsi"))},
                                 QStringLiteral("e.epsi"));
    ASSERT_TRUE(level2.startsWith("%!PS-Adobe-3.0\n"));
    ASSERT_TRUE(eps.startsWith("%!PS-Adobe-3.0 EPSF-3.0\n"));
    ASSERT_TRUE(epsi.startsWith("%!PS-Adobe-3.0 EPSF-3.0\n"));
    // ghostscript quotes "%%EOF" inside its prolog: only the last line ends the file.
    ASSERT_TRUE(level2.contains("(%%EOF)"));
    const QByteArray tiff = tool(QStringLiteral("convert"),
                                 {QStringLiteral("-size"), QStringLiteral("40x30"), QStringLiteral("gradient:red-blue"),
                                  path(QStringLiteral("preview.tif"))},
                                 QStringLiteral("preview.tif"));
    ASSERT_FALSE(tiff.isEmpty());

    const QByteArray titled = withSecondLine(eps, "%%Title: (Drawing)\n");
    const QByteArray ps20 = withFirstLine(level2, "%!PS-Adobe-2.0\n");
    const QByteArray ps31 = withFirstLine(level3, "%!PS-Adobe-3.1\r");
    const QByteArray eps20 = withSecondLine(withFirstLine(eps, "%!PS-Adobe-2.0 EPSF-2.0\n"), "%%Title: Poster.eps\n");
    const QByteArray dos = dosEps(withSecondLine(eps, "%%Title: Drawing.eps\n"), tiff);

    const QByteArray page = html("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", "Holiday plans");
    const QByteArray mail = emlx("Quarterly report", true);
    const QByteArray mailNoList = emlx("No list here", false, "Mime-Version");
    const QByteArray itunes = iTunesLibrary(1017);

    auto add = [](std::vector<Placed>& v, const char* what, const QByteArray& bytes, std::uint64_t size, const char* ext,
                  const QString& hint, bool ps = false) {
        Placed p;
        p.what = QString::fromLatin1(what);
        p.bytes = bytes;
        p.size = size;
        p.extension = QString::fromLatin1(ext);
        p.hintStart = hint;
        p.postScript = ps;
        v.push_back(p);
    };
    std::vector<Placed> files;
    add(files, "html", page, page.size(), "HTML", QStringLiteral("Holiday plans"));
    add(files, "emlx", mail, mail.size(), "EMLX", QStringLiteral("Quarterly report"));
    // Without a property list: the message's end plus 512 KiB.
    const std::uint64_t noListEnd = static_cast<std::uint64_t>(mailNoList.indexOf('\n')) + 1 +
                                    mailNoList.left(mailNoList.indexOf('\n')).toULongLong();
    add(files, "emlx without list", mailNoList, noListEnd + 512 * 1024, "EMLX", QString());
    add(files, "ics", iCalendar(), iCalendar().size(), "ICS", QString());
    // The end is that of "</plist>"; the line feed after it stays out.
    add(files, "itunes", itunes, itunes.size() - 1, "XML", QString());
    add(files, "notebook", mathematicaNotebook(), mathematicaNotebook().size(), "NB", QString());
    add(files, "applescript", appleScript(), appleScript().size(), "SCPT", QString());
    add(files, "mail database", mailDatabase(6000), 6000, "MAILDB", QString());
    add(files, "ps level 2", level2, level2.size(), "PS", QString(), true);
    add(files, "ps level 3", level3, level3.size(), "PS", QString(), true);
    add(files, "ps2ps", rewritten, rewritten.size(), "PS", QString(), true);
    // PS 2.0: the "%EOF" rule takes the line feed and two more bytes.
    add(files, "ps 2.0", ps20, ps20.size() + 2, "PS", QString(), true);
    // PS 3.1 with a CR after the version: the rule takes one more byte.
    add(files, "ps 3.1", ps31, ps31.size() + 1, "PS", QString(), true);
    add(files, "eps", titled, titled.size(), "EPS", QStringLiteral("Drawing)\n"), true);
    add(files, "epsi", epsi, epsi.size(), "EPS", QString(), true);
    add(files, "dos eps", dos, dos.size(), "EPS", QStringLiteral("Drawing"), true);
    // EPSF-2.0 files are taken as 20 MiB (cut at the end of this small image).
    add(files, "eps 2.0", eps20, 20 * kMiB, "EPS", QStringLiteral("Poster"), true);

    std::mt19937 rng(12);
    const QByteArray image = layOut(files, rng);
    const QString imagePath = path(QStringLiteral("disk.img"));
    testutil::writeFile(imagePath, image);
    const std::vector<Carved> carved = scanImage(imagePath, shippedCatalogue());

    for (const Placed& p : files) {
        SCOPED_TRACE(p.what.toStdString());
        const auto it = std::find_if(carved.begin(), carved.end(), [&](const Carved& c) { return c.sector == p.sector; });
        ASSERT_NE(it, carved.end());
        const VolumeCut expected = cutAtImageEnd(p.size, p.sector, static_cast<std::uint64_t>(image.size()));
        EXPECT_EQ(it->size, expected.size);
        EXPECT_EQ(it->cutAtVolumeEnd, expected.cut);
        EXPECT_EQ(it->extension, p.extension);
        const QString hint = p.hintStart.isEmpty() ? QString() : p.hintStart + QStringLiteral("-%1").arg(p.sector);
        if (p.what != QLatin1String("epsi")) {   // ps2epsi's creation date varies
            EXPECT_EQ(it->hint, hint);
        }
        if (p.size <= static_cast<std::uint64_t>(p.bytes.size())) {
            EXPECT_EQ(image.mid(static_cast<qsizetype>(p.sector * 512), static_cast<qsizetype>(p.size)),
                      p.bytes.left(static_cast<qsizetype>(p.size)));
        }
        // ghostscript reads the carves that end within the file's zero slack
        // (a fixed 20 MiB carve holds the noise that follows the file).
        if (p.postScript && p.size <= static_cast<std::uint64_t>(p.bytes.size()) + 64) {
            QByteArray bytes = image.mid(static_cast<qsizetype>(p.sector * 512), static_cast<qsizetype>(p.size));
            if (static_cast<std::uint64_t>(bytes.size()) < p.size)
                bytes += QByteArray(static_cast<qsizetype>(p.size) - bytes.size(), '\0');   // as the saver pads
            QByteArray log;
            EXPECT_TRUE(ghostscriptReads(bytes, &log)) << log.constData();
        }
    }
    // A doctype in mixed case is no HTML page to these rules.
    const QByteArray mixed = html("<!DOCTYPE html>", "Mixed");
    EXPECT_FALSE(carveAlone(path(QStringLiteral("mixed.img")), mixed, 103).accepted);
}

// The routines' own rules and edge cases, each file alone on a small disk.
TEST_F(TextCarving, RoutineRulesAndEdgeCases)
{
    const QString image = path(QStringLiteral("one.img"));
    struct Case {
        const char* what;
        QByteArray file;
        std::uint8_t typeId;
        bool accepted;
        std::uint64_t size;
        QString hint;        // with "-0" appended when not empty
        std::uint64_t disk = 0;   // the disk's size when the rule reads far past the file
    };
    const QByteArray body(3000, 'b');
    QByteArray noEndPage = "<html><title>Open</title>" + QByteArray(3 * kMiB, 'x');
    QByteArray lfTitle = html("<html>", "\nLine feed first");
    QByteArray dotTitle = html("<html>", ".hidden");
    QByteArray longTitle = html("<HTML>", QByteArray(100, 'T'));
    QByteArray twoTitles = "<html><title>First</title><title>Second</title></html>\r\n";
    QByteArray titleToEnd = "<html><title>" + QByteArray(3 * kMiB, 'u');
    QByteArray mail1234 = "1234\nReturn-Path: x\n" + QByteArray(1234 - 15, 'm');
    mail1234 += "<?xml version=\"1.0\"?><plist><dict><key>subject</key>\n\t<string>Hey</string>" +
                QByteArray(200, ' ') + "</plist>\n";
    QByteArray mailOpenList = emlx("Open list", true);
    mailOpenList.truncate(mailOpenList.indexOf("</plist>"));
    const std::uint64_t openListEnd = static_cast<std::uint64_t>(mailOpenList.indexOf("<?xml"));
    QByteArray calendarHidden = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nUID:abcdefgh\r\nBEGIN:VEVENT\r\nEND:VCALENDAR\r\n";
    calendarHidden += QByteArray(40, 'z') + "END:VCALENDAR\r\n";
    const std::uint64_t hiddenEnd = static_cast<std::uint64_t>(calendarHidden.lastIndexOf("END:VCALENDAR")) + 15;
    QByteArray notebookOpen = mathematicaNotebook();
    notebookOpen.truncate(notebookOpen.indexOf("NotebookSignature"));
    QByteArray ps20Pages = "%!PS-Adobe-2.0\n%%Pages: 1\n%%EOF\n";
    QByteArray ps20PagesEnd = "%!PS-Adobe-2.0\nshow\n%%Pages: 1 x\nzzzzzzzzzzzzzzzzzzzzzzzzzzz";
    QByteArray ps20Trailer = "%!PS-Adobe-2.0\nshowpage\n%%Trailer\n%%Pages: 1\n%%EOF\n";
    QByteArray ps30Quoted = "%!PS-Adobe-3.0\n/x (%%EOF) def\n%%EOF\n";
    QByteArray psOther = "%!PS-Adobe-1.0\n%%EOF\n";
    QByteArray psNoEnd = "%!PS-Adobe-3.0\nshowpage\n";
    QByteArray singlePage = "%!PostScript page\n%%Pages: 1\nshowpage\n";
    QByteArray eps31 = "%!PS-Adobe-3.0 EPSF-3.1\n%%EOF\n";
    QByteArray eps12 = "%!PS-Adobe-2.0 EPSF-1.2\n%%Title: Old one.eps\nnewpath\nshowpage\n";
    QByteArray eps30 = "%!PS-Adobe-3.0 EPSF-3.0\n%%Title: (Paren)\n%%BeginProlog\n/a 1 def\n%%EndProlog\n%%EOF\n";
    QByteArray epsDate =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%CreationDate: (1/2/2003)\n%%BeginProlog\n/a 1 def\n/b 2 def\n%%EndProlog\n%%EOF\n";
    // The data holds an "%%EOF" line of its own, passed over with the data.
    QByteArray epsData = "%!PS-Adobe-3.0 EPSF-3.0\n%%Title: (Data)\n%%BeginData: 40 Binary Bytes\n" +
                         QByteArray(40, '\0') + "\n%%EOF in data\n%%EOF\n";
    QByteArray illustrator = "%!PS-Adobe-3.0 \n%%Creator: Adobe Illustrator(R) 8.0\n%%Title: Logo.ai\n%%BeginProlog\n"
                             "/a 1 def\n/b 2 def\n%%EndProlog\n"
                             "%%BeginSetup\nBegin_NonPrinting\n_BeginGradient\n<\n" +
                             QByteArray(80, 'A') + "\n" + QByteArray(80, 'B') + "\n" + QByteArray(80, 'C') +
                             "\n>\n_EndGradient\nEnd_NonPrinting\n%%EOF inside setup\n%%EndSetup\nshowpage\n%%EOF\n";
    const QByteArray tiff(500, 't');
    const QByteArray dosTiffFirst = dosEps("%!PS-Adobe-3.0 EPSF-3.0\n%%Title: First.eps\n%%EOF\n", tiff, true);
    QByteArray dosSameOffsets = dosEps("%!PS\n", tiff);
    dosSameOffsets.replace(20, 4, dosSameOffsets.mid(4, 4));
    QByteArray dosBinary = dosEps("%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n", tiff);

    const QByteArray upperPage = html("<!DOCTYPE HTML PUBLIC>", "A");
    const std::vector<Case> cases = {
        {"html upper doctype", upperPage, 103, true, static_cast<std::uint64_t>(upperPage.size()), "A"},
        {"html mixed doctype", html("<!DOCTYPE html>", "A"), 103, false, 0, {}},
        {"html without end tag", noEndPage, 105, true, 2 * kMiB - 7, "Open"},
        {"html title after a line feed", lfTitle, 105, true, static_cast<std::uint64_t>(lfTitle.size()),
         "-Line feed first"},
        {"html title starting with a dot", dotTitle, 105, true, static_cast<std::uint64_t>(dotTitle.size()), "-hidden"},
        {"html title of 100 characters", longTitle, 106, true, static_cast<std::uint64_t>(longTitle.size()),
         QString(64, u'T')},
        {"html later title wins", twoTitles, 105, true, static_cast<std::uint64_t>(twoTitles.size()), "Second"},
        {"html title to the end of the read", titleToEnd, 105, true, 2 * kMiB - 7, {}},
        {"emlx 1234-byte message", mail1234, 130, true, static_cast<std::uint64_t>(mail1234.size()), {}},
        {"emlx three-letter subject", mail1234, 131, true, static_cast<std::uint64_t>(mail1234.size()), {}},
        // The list runs to the end of the 5 MiB read: its position there, and 2048.
        {"emlx list without end", mailOpenList, 130, true, openListEnd + 5 * kMiB - 127 + 2048, "Open list", 7 * kMiB},
        {"emlx header too late", "1234567890Return-Path: x\n" + body, 130, false, 0, {}},
        {"ics end inside a skipped event", calendarHidden, 86, true, hiddenEnd, {}},
        {"ics without end", "BEGIN:VCALENDAR\r\n" + body, 86, false, 0, {}},
        {"itunes marker at 1018", iTunesLibrary(1018), 161, false, 0, {}},
        {"itunes marker at 300", iTunesLibrary(300), 161, true, static_cast<std::uint64_t>(iTunesLibrary(300).size() - 1), {}},
        {"notebook without signature", notebookOpen, 100, true, 10 * kMiB - 17, {}, 11 * kMiB},
        {"notebook without marker", "(* Content-type: x *)\n" + body, 100, false, 0, {}},
        {"applescript without end", "FasdUAS " + body, 89, false, 0, {}},
        {"mail database version 4", mailDatabase(2048, '\x04'), 91, true, 2048, {}},
        {"mail database without marker", QByteArray(1024, '\0').replace(0, 8, QByteArray("\0\0\0\x03\0\0\0\x01", 8)), 90,
         false, 0, {}},
        {"ps 2.0 pages then eof", ps20Pages, 158, true, static_cast<std::uint64_t>(ps20Pages.indexOf("%EOF", 16)) + 7, {}},
        {"ps 2.0 pages alone", ps20PagesEnd, 158, true, static_cast<std::uint64_t>(ps20PagesEnd.indexOf("Pages")) + 11, {}},
        {"ps 2.0 trailer pages then eof", ps20Trailer, 158, true,
         static_cast<std::uint64_t>(ps20Trailer.lastIndexOf("%EOF")) + 7, {}},
        {"ps 3.0 quoted eof", ps30Quoted, 158, true, static_cast<std::uint64_t>(ps30Quoted.size()), {}},
        {"ps unknown version", psOther, 158, false, 0, {}},
        {"ps 3.0 without eof", psNoEnd, 158, true, 0, {}},
        {"ps eps is not plain ps", eps30, 158, false, 0, {}},
        {"ps single page", singlePage, 157, true, static_cast<std::uint64_t>(singlePage.indexOf("Pages: 1")) + 10, {}},
        {"ps single page without pages", "%!PostScript page\nshowpage\n", 157, false, 0, {}},
        {"eps 3.1 has no size", eps31, 78, true, 0, {}},
        {"eps 1.2 ends at showpage", eps12, 78, true, static_cast<std::uint64_t>(eps12.indexOf("showpage")) + 11,
         "Old one"},
        {"eps 3.0 title in parentheses", eps30, 78, true, static_cast<std::uint64_t>(eps30.size()), "Paren)\n"},
        {"eps 3.0 creation date", epsDate, 78, true, static_cast<std::uint64_t>(epsDate.size()), "(1/2/2003)\n"},
        {"eps 3.0 binary data skipped", epsData, 78, true, static_cast<std::uint64_t>(epsData.size()), "Data)\n"},
        {"eps without version", "%!PS-Adobe-3.0\n%%EOF\n", 78, false, 0, {}},
        {"dos eps preview first", dosTiffFirst, 79, true, static_cast<std::uint64_t>(dosTiffFirst.size()), "First"},
        {"dos eps equal offsets", dosSameOffsets, 79, true, 0, {}},
        {"dos eps binary", dosBinary, 168, true, static_cast<std::uint64_t>(dosBinary.size()), {}},
        {"illustrator gradient and setup", illustrator, 80, true, static_cast<std::uint64_t>(illustrator.size()), "Logo"},
        {"illustrator is not eps", eps30, 80, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Direct d = carveAlone(image, c.file, c.typeId, c.disk);
        EXPECT_EQ(d.accepted, c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(d.size, c.size);
        EXPECT_EQ(d.hint, c.hint.isEmpty() ? QString() : c.hint + QStringLiteral("-0"));
    }
}

// Optical units: the reads are in 2048-byte units but the file offsets, and
// so the sizes, stay the same.
TEST_F(TextCarving, OpticalUnitsGiveTheSameSizes)
{
    const QString image = path(QStringLiteral("cd.img"));
    const QByteArray mail = emlx("Disc message", true);
    EXPECT_EQ(carveAlone(image, mail, 130, 8 * kMiB, 2048).size, static_cast<std::uint64_t>(mail.size()));
    const QByteArray noList = emlx("x", false);
    const std::uint64_t end = static_cast<std::uint64_t>(noList.indexOf('\n')) + 1 +
                              noList.left(noList.indexOf('\n')).toULongLong();
    EXPECT_EQ(carveAlone(image, noList, 130, 8 * kMiB, 2048).size, end + 2048 * 1024);
    const QByteArray itunes = iTunesLibrary(700);
    EXPECT_EQ(carveAlone(image, itunes, 161, 8 * kMiB, 2048).size, static_cast<std::uint64_t>(itunes.size() - 1));
}

// Damaged and hostile files end at the rules' bounds, without a hang, also
// on a disk that ends right after them; a stop ends the long scans.
TEST_F(TextCarving, TruncatedAndHostileFilesEndWithinTheirBounds)
{
    const QString image = path(QStringLiteral("short.img"));
    // The disk ends inside the read: the scan ends where the disk does.
    QByteArray page = "<html><title>Cut";
    page += QByteArray(20480 - page.size(), 'c');
    testutil::writeFile(image, page);
    {
        ImageDisk d(image);
        RawFileSys carver;
        CarveResult r;
        SkipCoveredClusters skip = 0;
        ASSERT_TRUE(CallCarveRoutine(carver, 105, &r, kDrive, 0, &skip, 0));
        EXPECT_EQ(r.size, 20480u - 7);
    }
    // A data length of 10^14 bytes, and one that overflows 64 bits.
    for (const QByteArray& n : {QByteArray("100000000000000"), QByteArray("999999999999999")}) {
        const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BeginData: " + n + " Binary\n%%EOF\n";
        const Direct d = carveAlone(image, eps, 78);
        EXPECT_TRUE(d.accepted);
        EXPECT_LE(d.size, 20 * kMiB);
    }
    // Gradient data that never closes and hex lines that run on.
    QByteArray gradient = "%!PS-Adobe-3.0 \n%%Creator: x\n%%BeginProlog\n%%BeginSetup\nBegin_NonPrinting\n_BeginGradient\n";
    for (int i = 0; i < 2000; ++i)
        gradient += "<\n" + QByteArray(80, 'F') + "\n";
    const Direct g = carveAlone(image, gradient, 80, 21 * kMiB);
    EXPECT_TRUE(g.accepted);
    EXPECT_LE(g.size, 20 * kMiB + 512);
    // DOS EPS offsets and lengths of 4 GiB add up in 64 bits.
    QByteArray big = dosEps("%!PS\n", QByteArray(10, 't'));
    big.replace(20, 4, le32(0xFFFFFFF0u));
    big.replace(24, 4, le32(0xFFFFFFF0u));
    EXPECT_EQ(carveAlone(image, big, 168).size, 2ull * 0xFFFFFFF0u);

    // A stop asked for before the scans start: the routines that look reject,
    // the HTML scan ends where it is.
    GlobalAppInstance().scan.StopRequested = 1;
    EXPECT_FALSE(carveAlone(image, emlx("s", true), 130).accepted);
    EXPECT_FALSE(carveAlone(image, iCalendar(), 86).accepted);
    EXPECT_FALSE(carveAlone(image, appleScript(), 89).accepted);
    const Direct stopped = carveAlone(image, html("<html>", "T"), 105);
    EXPECT_TRUE(stopped.accepted);
    EXPECT_EQ(stopped.size, 0u);
    EXPECT_TRUE(carveAlone(image, mailDatabase(4096), 90).accepted);
    GlobalAppInstance().scan.StopRequested = 0;
}

// The deep scan of a FAT volume whose files were deleted and whose root
// folder was wiped finds them under "Raw Data"; a title with control
// characters is kept in the hint and made safe when the file is saved.
TEST_F(TextCarving, DeepScanOfAFatVolumeFindsTheFiles)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    QDR_REQUIRE_TOOL("gs");
    const QString volume = path(QStringLiteral("fat.img"));
    const QByteArray eps = ghostscript(QStringLiteral("eps2write"), {}, QStringLiteral("e.eps"));
    const std::vector<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("PAGE.HTM"), html("<!doctype html >", "Ctl\x01\x1f/Title")},
        {QStringLiteral("CAL.ICS"), iCalendar()},
        {QStringLiteral("ART.EPS"), withSecondLine(eps, "%%Title: (Art)\n")},
        {QStringLiteral("SCRIPT.SCP"), appleScript()},
    };
    const QString failed = makeWipedFatVolume(volume, path(QStringLiteral("files")), files);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    QByteArray log;
    // Recovered files may not go onto the storage that holds the image.
    QTemporaryDir outDir(QStringLiteral("/dev/shm/qdr-text-XXXXXX"));
    ASSERT_TRUE(outDir.isValid());
    const QString out = outDir.filePath(QStringLiteral("out"));
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                             QStringLiteral("--recover"), out, volume},
                            &log),
              0)
        << log.constData();
    const QString text = QString::fromUtf8(log);
    for (const char* folder : {"Raw Data/HTML/", "Raw Data/ICS/", "Raw Data/EPS/", "Raw Data/SCPT/"})
        EXPECT_TRUE(text.contains(QLatin1String(folder))) << folder << "\n" << log.constData();
    // The saved page's name holds no control character and no "/" from its title.
    bool pageSaved = false;
    for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString name = QFileInfo(it.next()).fileName();
        if (!name.startsWith(QLatin1String("Ctl")))
            continue;
        pageSaved = true;
        EXPECT_FALSE(name.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f/]")))) << name.toStdString();
        EXPECT_EQ(testutil::readFile(it.filePath()), files[0].second);
    }
    EXPECT_TRUE(pageSaved) << log.constData();
}
