// Documents and archives: real files made by LibreOffice, zip, ghostscript
// and qpdf, and small files of the layouts no tool here writes, carved
// through the shipped signature catalogue as a deep scan does.
#include "carve_test_support.h"
#include "documents_builder.h"

#include "carving/carve_dispatch.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace carvetest;
using namespace doctest;

namespace {

// What a carved document must be.
struct Expected {
    QString name;
    // The carved data must begin with exactly these bytes, also when the expected size differs
    // from their count.
    QByteArray bytes;
    QString extension;
    std::uint64_t size = 0;      // 0: the file's own length
    QString hintStart;           // the hint without "-<sector>"
    enum Check { None, Unzip, Qpdf } check = None;
    // file() leaves this at 0. carveAndCheck passes the list by reference to layOutInNoise and
    // afterwards uses the sector to find each result and to build its hint.
    std::uint64_t sector = 0;
};

// Because 0 stands for the file's own length, an expected size of zero cannot be stated.
std::uint64_t expectedSize(const Expected& e)
{
    return e.size ? e.size : static_cast<std::uint64_t>(e.bytes.size());
}

// Each test gets a new fixture and with it an empty folder of its own. Sources, converted
// documents, disk images and carved copies all go there, so fixed names such as disk.img do not
// collide between tests.
class Documents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works with an unusable
        // folder.
        ASSERT_TRUE(dir.isValid());
        GlobalAppInstance().scan.StopRequested = 0;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // A shell is needed for the cd, && and pipes in the scripts. The callers put names between
    // single quotes, so a name must not contain one.
    int sh(const QString& script, QByteArray* log = nullptr)
    {
        return testutil::run(QStringLiteral("sh"), {QStringLiteral("-c"), script}, log);
    }

    // LibreOffice headless with a private profile: converts `input` to
    // `format` in the test folder and returns the result.
    QByteArray office(const QString& input, const QString& format)
    {
        // This changes the environment of the whole test process, and the programs started later
        // inherit it.
        qputenv("HOME", dir.path().toLocal8Bit());
        QByteArray log;
        const int rc = testutil::run(QStringLiteral("soffice"),
                                     {QStringLiteral("-env:UserInstallation=file://") + path(QStringLiteral("profile")),
                                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                                      QStringLiteral("--outdir"), dir.path(), input},
                                     &log);
        EXPECT_EQ(rc, 0) << log.constData();
        // Only the last suffix is replaced, so letter.txt converted to doc is read from
        // letter.doc. Converting one input twice to the same format overwrites the first result.
        const QString out = path(QFileInfo(input).completeBaseName() + QLatin1Char('.') + format);
        return testutil::readFile(out);
    }

    // A package whose members carry data descriptors is unpacked and zipped
    // again by zip, which writes the sizes into the local headers.
    QByteArray withoutDescriptors(const QString& name, const QByteArray& package)
    {
        testutil::writeFile(path(name), package);
        QByteArray info;
        testutil::run(QStringLiteral("zipinfo"), {QStringLiteral("-v"), path(name)}, &info);
        // The comparison needs zipinfo's exact wording and spacing. One member with a descriptor
        // is enough to have the whole package zipped again; with none, the bytes go back
        // untouched.
        if (!info.contains("extended local header:                          yes"))
            return package;
        const QString unpacked = path(name + QStringLiteral(".d"));
        // zip adds to an archive that already exists, so the repacked package needs a name other
        // than that of its source.
        const QString again = path(QStringLiteral("again-") + name);
        QByteArray log;
        // zip runs inside the unpacked folder, which makes the stored member names relative to the
        // package root. The output path is absolute because of that change of folder.
        EXPECT_EQ(sh(QStringLiteral("unzip -q -o '%1' -d '%2' && cd '%2' && zip -q -X -r '%3' .")
                         .arg(path(name), unpacked, again),
                     &log),
                  0)
            << log.constData();
        return testutil::readFile(again);
    }

    QByteArray zipOf(const QString& name, const QStringList& members, const QString& fileComments = QString(),
                     const QString& archiveComment = QString())
    {
        // The old archive is removed first, since zip would otherwise update it and keep its
        // former members.
        QString script = QStringLiteral("cd '%1' && rm -f '%2' && zip -q -X ").arg(dir.path(), name);
        // With -c zip asks for one comment per member on its standard input, so the text needs one
        // line for each member, in their order. It is printf's format string: \n becomes a line
        // break there, and a percent sign would be read as a directive.
        if (!fileComments.isEmpty())
            script = QStringLiteral("cd '%1' && rm -f '%2' && printf '%3' | zip -q -X -c ").arg(dir.path(), name, fileComments);
        script += QLatin1Char('\'') + name + QLatin1Char('\'');
        for (const QString& m : members)
            script += QStringLiteral(" '") + m + QLatin1Char('\'');
        // A second run of zip adds the archive comment to the finished archive, and the end of the
        // piped input ends the comment.
        if (!archiveComment.isEmpty())
            script += QStringLiteral(" && printf '%1\\n' | zip -q -z '%2'").arg(archiveComment, name);
        QByteArray log;
        EXPECT_EQ(sh(script, &log), 0) << log.constData();
        return testutil::readFile(path(name));
    }

    void writeText(const QString& name, const QByteArray& text) { testutil::writeFile(path(name), text); }

    // Carves the image and checks every expected file; carved archives are
    // tested by unzip, carved PDFs by qpdf.
    void carveAndCheck(std::vector<Expected>& files, std::uint32_t seed)
    {
        // A fixed seed makes the noise and the layout the same on every run, so a failing sector
        // number can be reproduced.
        std::mt19937 rng(seed);
        const QByteArray image = layOutInNoise(files, rng, 4);
        const QString imagePath = path(QStringLiteral("disk.img"));
        ASSERT_TRUE(testutil::writeFile(imagePath, image));
        // This has to come after the image is written and before it is scanned. The other tests
        // follow the same order, some of them with a path that is rewritten for every case.
        platform::blockDevices().invalidate();
        const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
        for (const Expected& e : files) {
            SCOPED_TRACE(qPrintable(e.name));
            // Results are matched by start sector alone. The type, size and name are then compared
            // one by one, so a wrong type shows as such and not as a missing file.
            const auto it = std::find_if(found.begin(), found.end(), [&](const Carved& c) { return c.sector == e.sector; });
            ASSERT_NE(it, found.end());
            EXPECT_EQ(it->extension, e.extension);
            EXPECT_EQ(it->size, expectedSize(e));
            EXPECT_FALSE(it->cutAtVolumeEnd);
            // The length is the one the carver reported, so the tools below test what a user would
            // get. mid() stops at the end of the image if that length is too large.
            const QByteArray carved = image.mid(static_cast<qsizetype>(e.sector * 512), static_cast<qsizetype>(it->size));
            // The carved bytes begin with the whole file.
            EXPECT_EQ(carved.left(e.bytes.size()), e.bytes);
            // The sector is appended only to a name that was found. A file without one must have
            // an entirely empty hint, not a lone "-" and number.
            const QString hint = e.hintStart.isEmpty() ? QString() : e.hintStart + QLatin1Char('-') + QString::number(e.sector);
            EXPECT_EQ(it->hint, hint);
            const QString out = path(QStringLiteral("carved-%1").arg(e.sector));
            // The outside tools need a real file. Its name holds the sector, so the copies of one
            // run do not overwrite each other.
            testutil::writeFile(out, carved);
            QByteArray log;
            if (e.check == Expected::Unzip) {
                // With -t unzip unpacks every member in memory and compares its checksum, which
                // also covers archives whose bytes ran on behind their end.
                EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-tq"), out}, &log), 0) << log.constData();
            }
            if (e.check == Expected::Qpdf) {
                EXPECT_EQ(testutil::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), out}, &log), 0)
                    << log.constData();
            }
        }
        // Nothing is found in the noise (a picture inside a document may be).
        for (const Carved& c : found) {
            // The first comparison protects the unsigned subtraction from wrapping. For a file of
            // 1000 bytes at sector 40, finds at 40 and 41 count as inside, while one at 42 lies
            // 1024 bytes in and does not.
            const bool inside = std::any_of(files.begin(), files.end(), [&](const Expected& e) {
                return c.sector >= e.sector && (c.sector - e.sector) * 512 < static_cast<std::uint64_t>(e.bytes.size());
            });
            EXPECT_TRUE(inside) << "found at sector " << c.sector;
        }
    }

    QTemporaryDir dir;
};

// Size, hint and sector keep their defaults; callers that expect something else set those fields
// on the returned value before adding it to their list.
Expected file(const QString& name, const QByteArray& bytes, const QString& ext, Expected::Check check = Expected::None)
{
    Expected e;
    e.name = name;
    e.bytes = bytes;
    e.extension = ext;
    e.check = check;
    return e;
}

// The title qpdf reads from the information dictionary of a PDF, decoded as
// a text string (an empty text when it names none).
QString qpdfTitle(const QString& pdf)
{
    // qpdf serves as a second reader, so the expected name does not come from the carver under
    // test.
    QByteArray json;
    EXPECT_EQ(testutil::run(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), pdf},
                            &json),
              0)
        << json.constData();
    // In this JSON form "qpdf" is an array whose second element maps object names to objects.
    const QJsonObject objects =
        QJsonDocument::fromJson(json).object().value(QLatin1String("qpdf")).toArray().at(1).toObject();
    // All objects are searched without following the trailer to the information dictionary. The
    // first one with a text "/Title" wins, so a file with titles in other objects could give one
    // of those.
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        // A missing key at any step yields an empty value and finally an empty string, so objects
        // without a title drop out without a check of their own.
        const QString title =
            it.value().toObject().value(QLatin1String("value")).toObject().value(QLatin1String("/Title")).toString();
        // qpdf marks a decoded text string with "u:", which is not part of the title.
        if (title.startsWith(QLatin1String("u:")))
            return title.mid(2);
    }
    return QString();
}

// Where a PDF ends: behind the line break of its last "%%EOF".
std::uint64_t pdfEnd(const QByteArray& pdf)
{
    // The PDF must contain the marker: lastIndexOf returns -1 otherwise, and the result would mean
    // nothing. The 5 is the marker's length.
    qsizetype end = pdf.lastIndexOf("%%EOF") + 5;
    // Two separate tests accept CR, LF and CR LF, but one line break at most. A marker at 1000
    // followed by CR LF ends at 1007; followed by two LFs it ends at 1006.
    if (end < pdf.size() && pdf[end] == '\r')
        ++end;
    if (end < pdf.size() && pdf[end] == '\n')
        ++end;
    return static_cast<std::uint64_t>(end);
}

} // namespace

// The three compound files share one signature, as do the four ZIP packages, so the extension has
// to come from what is inside. Each input is converted to both an old and a new format.
TEST_F(Documents, OfficeDocumentsFromOneRecordGetTheirOwnExtensions)
{
    QDR_REQUIRE_TOOL("soffice");
    QDR_REQUIRE_TOOL("zip");
    QDR_REQUIRE_TOOL("zipinfo");
    writeText(QStringLiteral("letter.txt"), QByteArray("A letter about carving.\nSecond line of the letter.\n").repeated(40));
    writeText(QStringLiteral("table.csv"), QByteArray("name,count,price\napples,3,1.25\npears,7,0.80\n").repeated(30));
    // A flat XML presentation with a single slide, written by hand because a text or table input
    // would not open as a presentation.
    writeText(QStringLiteral("slides.fodp"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
              "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\" "
              "office:mimetype=\"application/vnd.oasis.opendocument.presentation\"><office:body><office:presentation>"
              "<draw:page draw:name=\"p1\"><draw:frame svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"12cm\" svg:height=\"3cm\">"
              "<draw:text-box><text:p>Carved slides</text:p></draw:text-box></draw:frame></draw:page>"
              "</office:presentation></office:body></office:document>\n");
    const QString letter = path(QStringLiteral("letter.txt"));
    const QString table = path(QStringLiteral("table.csv"));
    const QString slides = path(QStringLiteral("slides.fodp"));

    std::vector<Expected> files;
    files.push_back(file(QStringLiteral("doc"), office(letter, QStringLiteral("doc")), QStringLiteral("DOC")));
    files.push_back(file(QStringLiteral("xls"), office(table, QStringLiteral("xls")), QStringLiteral("XLS")));
    files.push_back(file(QStringLiteral("ppt"), office(slides, QStringLiteral("ppt")), QStringLiteral("PPT")));
    // Kept in a variable because it is used twice, once zipped again with sizes in the local
    // headers and once exactly as converted.
    const QByteArray letterDocx = office(letter, QStringLiteral("docx"));
    files.push_back(file(QStringLiteral("docx"), withoutDescriptors(QStringLiteral("l.docx"), letterDocx),
                         QStringLiteral("DOCX"), Expected::Unzip));
    // As LibreOffice writes it, with the sizes behind each member's data.
    files.push_back(file(QStringLiteral("docx with data descriptors"), letterDocx, QStringLiteral("DOCX"), Expected::Unzip));
    files.push_back(file(QStringLiteral("xlsx"), withoutDescriptors(QStringLiteral("t.xlsx"), office(table, QStringLiteral("xlsx"))),
                         QStringLiteral("XLSX"), Expected::Unzip));
    files.push_back(file(QStringLiteral("pptx"), withoutDescriptors(QStringLiteral("s.pptx"), office(slides, QStringLiteral("pptx"))),
                         QStringLiteral("PPTX"), Expected::Unzip));
    // A failed conversion leaves few or no bytes, and an empty expectation would match the start
    // of any carved file. The test stops here instead.
    for (const Expected& e : files)
        ASSERT_GT(e.bytes.size(), 1000) << qPrintable(e.name);
    carveAndCheck(files, 71);
}

// Every file is built by an outside tool or checked by one. The hints of most PDFs are filled in
// near the end, and then all files go onto one disk of noise.
TEST_F(Documents, ArchivesWithCommentsAndPdfsAreCarvedWhole)
{
    QDR_REQUIRE_TOOL("zip");
    QDR_REQUIRE_TOOL("unzip");
    QDR_REQUIRE_TOOL("gs");
    QDR_REQUIRE_TOOL("qpdf");
    QDR_REQUIRE_TOOL("soffice");
    std::mt19937 rng(92);
    writeText(QStringLiteral("a.txt"), QByteArray("first member\n").repeated(200));
    // Random bytes hardly shrink, so this member stays near 30000 bytes and spreads the archive
    // over more than 50 sectors. The two text members compress to almost nothing.
    writeText(QStringLiteral("b.bin"), noise(rng, 30000));
    writeText(QStringLiteral("c.txt"), QByteArray("third member\n"));

    std::vector<Expected> files;
    // The file comments below are handed out in this order.
    const QStringList members{QStringLiteral("a.txt"), QStringLiteral("b.bin"), QStringLiteral("c.txt")};
    files.push_back(file(QStringLiteral("plain zip"), zipOf(QStringLiteral("plain.zip"), members), QStringLiteral("ZIP"),
                         Expected::Unzip));
    // The doubled backslash leaves \n for printf, which makes three lines for the three members.
    files.push_back(file(QStringLiteral("zip with file comments"),
                         zipOf(QStringLiteral("fc.zip"), members, QStringLiteral("about a\\nabout b\\nabout c\\n")),
                         QStringLiteral("ZIP"), Expected::Unzip));
    files.push_back(file(QStringLiteral("zip with an archive comment"),
                         zipOf(QStringLiteral("ac.zip"), members, QString(), QStringLiteral("the archive comment")),
                         QStringLiteral("ZIP"), Expected::Unzip));
    // Comments lengthen the end of the archive in two places, in the central directory entries and
    // behind the end record. This case needs both counted.
    files.push_back(file(QStringLiteral("zip with both comments"),
                         zipOf(QStringLiteral("both.zip"), members, QStringLiteral("one\\ntwo\\nthree\\n"),
                               QStringLiteral("closing words")),
                         QStringLiteral("ZIP"), Expected::Unzip));

    // PDFs by LibreOffice and ghostscript; a linearized one by qpdf; one
    // with an appended revision.
    writeText(QStringLiteral("paper.txt"), QByteArray("A paper to print.\n").repeated(300));
    const QByteArray libre = office(path(QStringLiteral("paper.txt")), QStringLiteral("pdf"));
    Expected lo = file(QStringLiteral("libreoffice pdf"), libre, QStringLiteral("PDF"), Expected::Qpdf);
    lo.size = pdfEnd(libre);
    files.push_back(lo);

    QByteArray log;
    // The title set through pdfmark is the one checked by name further down, and gs.pdf is also
    // the input of the linearized case.
    ASSERT_EQ(testutil::run(QStringLiteral("gs"),
                            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                             QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                             QStringLiteral("-sOutputFile=") + path(QStringLiteral("gs.pdf")), QStringLiteral("-c"),
                             QStringLiteral("/Helvetica findfont 24 scalefont setfont 72 700 moveto (Ghostscript page) show "
                                            "showpage [ /Title (Ghostscript Report) /DOCINFO pdfmark")},
                            &log),
              0)
        << log.constData();
    const QByteArray gs = testutil::readFile(path(QStringLiteral("gs.pdf")));
    Expected g = file(QStringLiteral("ghostscript pdf"), gs, QStringLiteral("PDF"), Expected::Qpdf);
    g.size = pdfEnd(gs);
    files.push_back(g);

    // Without a document information entry Ghostscript writes its catalogue,
    // with its XMP "/Metadata", within the first kilobyte.
    ASSERT_EQ(testutil::run(QStringLiteral("gs"),
                            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                             QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                             QStringLiteral("-sOutputFile=") + path(QStringLiteral("gs-plain.pdf")), QStringLiteral("-c"),
                             QStringLiteral("/Helvetica findfont 24 scalefont setfont 72 700 moveto (Plain page) show showpage")},
                            &log),
              0)
        << log.constData();
    const QByteArray gsPlain = testutil::readFile(path(QStringLiteral("gs-plain.pdf")));
    // Checks that the file really has the layout this case is about. Should Ghostscript place the
    // entry elsewhere, the test fails here and not with a confusing carve result.
    ASSERT_GE(gsPlain.left(1024).indexOf("/Metadata"), 0);
    files.push_back(file(QStringLiteral("ghostscript pdf with metadata near its start"), gsPlain, QStringLiteral("PDF"),
                         Expected::Qpdf));

    ASSERT_EQ(testutil::run(QStringLiteral("qpdf"),
                            {QStringLiteral("--linearize"), path(QStringLiteral("gs.pdf")), path(QStringLiteral("lin.pdf"))},
                            &log),
              0)
        << log.constData();
    const QByteArray lin = testutil::readFile(path(QStringLiteral("lin.pdf")));
    ASSERT_TRUE(lin.left(200).contains("/Linearized"));
    Expected l = file(QStringLiteral("linearized pdf"), lin, QStringLiteral("PDF"), Expected::Qpdf);
    // A linearized PDF has an "%%EOF" behind its first-page section as well as one at its end, so
    // a carver that stops at the first marker falls short of this size.
    l.size = static_cast<std::uint64_t>(lin.size());
    files.push_back(l);

    // Ghostscript writes a title of other than Latin-1 text as UTF-16 (its
    // byte-order mark and units in octal escapes); the name is that text as
    // qpdf reads it, its escaped parentheses and backslash included.
    ASSERT_EQ(testutil::run(QStringLiteral("gs"),
                            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                             QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                             QStringLiteral("-sOutputFile=") + path(QStringLiteral("gs-utf16.pdf")), QStringLiteral("-c"),
                             QStringLiteral("/Helvetica findfont 24 scalefont setfont 72 700 moveto (Report page) show "
                                            "showpage [ /Title <FEFF041E0442043A0020005C002803A90029002004E5002F5831544A> "
                                            "/DOCINFO pdfmark")},
                            &log),
              0)
        << log.constData();
    const QByteArray utf16 = testutil::readFile(path(QStringLiteral("gs-utf16.pdf")));
    // The octal escapes 376 and 377 are the bytes FE FF, the mark of UTF-16 text. Without them the
    // case would test an ordinary title.
    ASSERT_TRUE(utf16.contains("/Title(\\376\\377")) << "no UTF-16 title";
    Expected u = file(QStringLiteral("ghostscript pdf with a UTF-16 title"), utf16, QStringLiteral("PDF"), Expected::Qpdf);
    u.size = pdfEnd(utf16);
    u.hintStart = qpdfTitle(path(QStringLiteral("gs-utf16.pdf")));
    // Pins qpdf's reading to the text given in hexadecimal above, so an error in qpdfTitle cannot
    // become the expected name. The backslash and the slash stay in the hint at this stage.
    EXPECT_EQ(u.hintStart, QString::fromUtf8("\xD0\x9E\xD1\x82\xD0\xBA \\(\xCE\xA9) \xD3\xA5/\xE5\xA0\xB1\xE5\x91\x8A"));
    files.push_back(u);

    const QByteArray revised = appendPdfRevision(libre, "Revised Paper");
    ASSERT_FALSE(revised.isEmpty());
    testutil::writeFile(path(QStringLiteral("revised.pdf")), revised);
    // The revised file is checked before it is carved, so a failure of the later check points at
    // the carver and not at the builder.
    ASSERT_EQ(testutil::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path(QStringLiteral("revised.pdf"))}, &log), 0)
        << log.constData();
    Expected r = file(QStringLiteral("pdf with an appended revision"), revised, QStringLiteral("PDF"), Expected::Qpdf);
    r.size = pdfEnd(revised);
    r.hintStart = QStringLiteral("Revised Paper");
    files.push_back(r);

    // The hints of the tools' own files are whatever their information
    // dictionaries give: taken from a first carve of each alone.
    for (Expected& e : files) {
        // Archives have no hint, and the UTF-16 and revised PDFs already have fixed ones. Only the
        // other PDFs take theirs from a carve.
        if (!e.hintStart.isEmpty() || e.extension != QLatin1String("PDF"))
            continue;
        const QString one = path(QStringLiteral("one.img"));
        // The file starts at sector 0 with 16 sectors of zeros behind it.
        testutil::writeFile(one, e.bytes + QByteArray(8192, '\0'));
        platform::blockDevices().invalidate();
        const std::vector<Carved> alone = scanImage(one, shippedCatalogue());
        ASSERT_FALSE(alone.empty()) << qPrintable(e.name);
        // Removes only the last part, the sector, so a title with hyphens stays whole: "a-b-0"
        // gives "a-b". The expectation comes from the carver itself, so for these files the final
        // check proves only that the name does not depend on the position.
        e.hintStart = alone.front().hint.section(QLatin1Char('-'), 0, -2);
    }
    // Entry 5 is the first Ghostscript PDF, behind four archives and the LibreOffice PDF. A file
    // added before it shifts this index. The check ties one of the carved names to a known title.
    EXPECT_EQ(files[5].hintStart, QStringLiteral("Ghostscript Report"));
    carveAndCheck(files, 74);
}

// The rules of the routines, one row each, on small files at sector 8 of an
// image of zeros followed by noise.
TEST_F(Documents, EdgeCasesOfTheDocumentAndArchiveRoutines)
{
    QDR_REQUIRE_TOOL("zip");
    QDR_REQUIRE_TOOL("qpdf");
    struct Row {
        const char* name;
        QByteArray bytes;
        // When this is false, nothing may start at sector 8, and the remaining fields are not
        // looked at.
        bool found;
        // 0 stands for the end that pdfEnd finds, so the PDF rows need no size of their own.
        std::uint64_t size;     // expected size when found
        QString extension;
        QString hintStart;      // without the sector suffix
        // Cleared for the illustration row, whose name is expected without "-8".
        bool sectorSuffix = true;
    };
    std::vector<Row> rows;

    // Most compound files below are copies of this one with a few fields changed, so a change here
    // reaches them too.
    CompoundFile word;   // directory first, the FAT sector last
    word.sectors = 8;
    word.fatSectors = {7};
    // One header sector and eight numbered sectors make 4608 bytes; sector 0 starts behind the
    // header.
    rows.push_back({"compound file with its directory before the last FAT sector", buildCompoundFile(word), true,
                    512 + 8 * 512, QStringLiteral("DOC"), QString()});

    CompoundFile far = word;   // "WordDocument" 5120 bytes behind the root
    far.sectors = 20;
    far.fatSectors = {19};
    far.names = {QStringLiteral("Root Entry")};
    // Directory entries take 128 bytes. The root and 39 streams come first, which puts the name at
    // 40 x 128 = 5120. The 41 entries fill more than ten sectors, hence the larger file.
    for (int i = 1; i < 40; ++i)
        far.names << QStringLiteral("Stream%1").arg(i);
    far.names << QStringLiteral("WordDocument");
    rows.push_back({"stream name more than 4096 bytes behind the root entry", buildCompoundFile(far), false, 0, {}, {}});

    CompoundFile few = word;   // a FAT sector of regular entries
    std::vector<std::uint32_t> chain;
    // Entries 0 to 126 each point to the next sector and entry 127 ends the chain. Together they
    // are the 128 four-byte entries of a full sector, with none marked free.
    for (std::uint32_t i = 0; i < 127; ++i)
        chain.push_back(i + 1);
    chain.push_back(kOleEnd);
    // Replaces the content of sector 7, the allocation sector, with the chain. The expected size
    // becomes 512 + 128 x 512 = 66048 bytes although only 4608 were built.
    few.tables[7] = chain;
    // The table maps 128 sectors in use: the file is that long, whatever
    // the bytes behind the built sectors hold.
    rows.push_back({"allocation sector with fewer than 5 markers", buildCompoundFile(few), true, 512 + 128 * 512,
                    QStringLiteral("DOC"), QString()});

    CompoundFile onFat = word;   // the directory sector is the last FAT sector
    // Both roles fall on sector 3, and the file must be refused, not read with one structure taken
    // for the other.
    onFat.fatSectors = {3};
    onFat.dirSector = 3;
    rows.push_back({"directory on the last FAT sector", buildCompoundFile(onFat), false, 0, {}, {}});

    CompoundFile pictures = word;
    // Both names are present, and the expected type is PPT: a Workbook entry behind Pictures must
    // not turn the file into an XLS.
    pictures.names = {QStringLiteral("Root Entry"), QStringLiteral("Pictures"), QStringLiteral("Workbook")};
    rows.push_back({"Pictures before Workbook", buildCompoundFile(pictures), true, 512 + 8 * 512, QStringLiteral("PPT"), {}});

    CompoundFile workbook = word;   // directory behind the FAT sector
    // The reverse of the first layout: the allocation sector is the first one and the directory
    // follows it.
    workbook.fatSectors = {0};
    workbook.dirSector = 5;
    workbook.names = {QStringLiteral("Root Entry"), QStringLiteral("Workbook")};
    rows.push_back({"workbook with its directory behind the FAT", buildCompoundFile(workbook), true, 512 + 8 * 512,
                    QStringLiteral("XLS"), {}});

    // Starts from the builder's defaults, not from word. Sector 8 holds the list whose first entry
    // names sector 9 as the allocation sector, so the carver has to follow one more step to find
    // it.
    CompoundFile difat;   // the FAT sector listed by a DIFAT sector
    difat.sectors = 10;
    difat.fatSectors = {9};
    difat.difatFirst = 8;
    difat.difatCount = 1;
    difat.tables[8] = {9};
    rows.push_back({"compound file with a DIFAT sector", buildCompoundFile(difat), true, 512 + 10 * 512,
                    QStringLiteral("DOC"), {}});

    CompoundFile fla = word;
    // One allocation sector maps 128 sectors of 512 bytes, or 65536 bytes. Three of them and the
    // header give 3 x 65536 + 512 = 197120. That is more than this row's image holds, so the final
    // check expects a cut.
    fla.fatSectors = {5, 6, 7};
    fla.names = {QStringLiteral("Root Entry"), QStringLiteral("Contents")};
    rows.push_back({"Flash authoring file with 3 FAT sectors", buildCompoundFile(fla), true, 197'120, QStringLiteral("FLA"), {}});

    CompoundFile corel = word;
    // The deciding name is the third entry, behind one that says nothing. The size is the reach of
    // a single allocation sector plus the header, not the 4608 bytes built.
    corel.names = {QStringLiteral("Root Entry"), QStringLiteral("Other"), QStringLiteral("PerfectOffice_MAIN")};
    rows.push_back({"Corel presentation", buildCompoundFile(corel), true, 65536 + 512, QStringLiteral("SHW"), {}});

    CompoundFile pageMaker = word;
    pageMaker.names = {QStringLiteral("Root Entry"), QStringLiteral("PageMaker")};
    rows.push_back({"PageMaker publication", buildCompoundFile(pageMaker), true, 65536 + 512, QStringLiteral("PMD"), {}});

    // ZIP: real archives.
    writeText(QStringLiteral("wordlist-a.txt"), "apple\nbanana\ncherry\n");
    writeText(QStringLiteral("wordlist-b.txt"), "damson\nelder\nfig\n");
    writeText(QStringLiteral("[Content_Types].xml"), "<Types/>\n");
    // The folder has to exist before the member below it is written, and the member name keeps the
    // folder part.
    QDir().mkpath(path(QStringLiteral("word")));
    writeText(QStringLiteral("word/document.xml"), QByteArray("<w:document/>\n").repeated(50));
    // Both member names begin with "word", as the parts of a Word package do. The archive is
    // therefore expected as DOCX although it holds plain text files.
    const QByteArray wordList = zipOf(QStringLiteral("words.zip"), {QStringLiteral("wordlist-a.txt"), QStringLiteral("wordlist-b.txt")});
    rows.push_back({"word list taken for a Word package", wordList, true, static_cast<std::uint64_t>(wordList.size()),
                    QStringLiteral("DOCX"), {}});
    writeText(QStringLiteral("notes.txt"), QByteArray("some notes\n").repeated(20));
    const QByteArray commented =
        zipOf(QStringLiteral("comment.zip"), {QStringLiteral("notes.txt")}, QString(), QStringLiteral("kept"));
    rows.push_back({"archive comment kept", commented, true, static_cast<std::uint64_t>(commented.size()), QStringLiteral("ZIP"), {}});
    QByteArray log;
    QByteArray streamed;
    // Writing into a pipe, zip cannot go back to fill in the local header, so it puts the sizes
    // behind the data. Redirecting straight to a file could let it seek, which is why cat stands
    // between.
    ASSERT_EQ(sh(QStringLiteral("cd '%1' && zip -q - notes.txt | cat > streamed.zip").arg(dir.path()), &log), 0)
        << log.constData();
    streamed = testutil::readFile(path(QStringLiteral("streamed.zip")));
    // Byte 6 is the low byte of the member's flags, and 8 is the bit that announces a data
    // descriptor. The rows built on this archive are pointless without it.
    ASSERT_EQ(streamed[6], 8);
    rows.push_back({"first member with a data descriptor ends at its end record", streamed, true,
                    static_cast<std::uint64_t>(streamed.size()), QStringLiteral("ZIP"), {}});
    // The content types come first, followed by a member under word/. The quotes keep the shell
    // from reading the brackets as a pattern.
    ASSERT_EQ(sh(QStringLiteral("cd '%1' && zip -q - '[Content_Types].xml' word/document.xml | cat > streamed.docx").arg(dir.path()), &log), 0)
        << log.constData();
    const QByteArray streamedPackage = testutil::readFile(path(QStringLiteral("streamed.docx")));
    rows.push_back({"package written with data descriptors", streamedPackage, true,
                    static_cast<std::uint64_t>(streamedPackage.size()), QStringLiteral("DOCX"), {}});

    // PDF.
    rows.push_back({"pdf with a title and a creation date",
                    buildSmallPdf("/Title (Quarterly Report) /CreationDate (D:20120514102233+02'00')", false), true, 0,
                    QStringLiteral("PDF"), QStringLiteral("Quarterly Report")});
    // Without a title the creation date becomes the name, month first and with hyphens for the
    // colons. The clock time is used as written: the offset of two hours is not applied.
    rows.push_back({"pdf with only a creation date", buildSmallPdf("/CreationDate (D:20120514102233+02'00')", false), true,
                    0, QStringLiteral("PDF"), QStringLiteral("05-14-2012 10-22-33")});
    // A title of three characters is too short to be used, so the name falls back to the date.
    rows.push_back({"three-character title ignored", buildSmallPdf("/Title(abc) /CreationDate (D:20120514102233Z)", false),
                    true, 0, QStringLiteral("PDF"), QStringLiteral("05-14-2012 10-22-33")});
    rows.push_back({"metadata naming the illustration program chooses its type",
                    buildSmallPdf("/Title (Vector Artwork)", true, 1, "Adobe Illustrator 27.0"), true, 0,
                    QStringLiteral("AI"), QStringLiteral("Vector Artwork"), false});
    // The arguments differ from those of the row above only in the title and the name of the
    // writing program, so that program's name decides between AI and PDF.
    rows.push_back({"metadata of another writer near the start stays a pdf",
                    buildSmallPdf("/Title (Printed Memo)", true, 1, "GPL Ghostscript 10.0"), true, 0,
                    QStringLiteral("PDF"), QStringLiteral("Printed Memo")});
    // A content stream whose length stands in another object, with an
    // "%%EOF" line inside its data: the walk passes over the stream to its
    // "endstream".
    QByteArray indirect = buildSmallPdf("/Title (Indirect Lengths)", false);
    const qsizetype lengthKey = indirect.indexOf("<< /Length ");
    ASSERT_GT(lengthKey, 0);
    // The search starts at the key, so this is the end of the same dictionary. The replacement
    // below adds 2 to take the closing brackets along.
    const qsizetype dictEnd = indirect.indexOf(">>", lengthKey);
    indirect.replace(lengthKey, dictEnd + 2 - lengthKey, "<< /Length 9 0 R >>");
    // The 7 is the length of "stream" with its line feed, so the inserted lines become the first
    // bytes of the stream's data.
    const qsizetype data = indirect.indexOf("stream\n", lengthKey) + 7;
    indirect.insert(data, "% not the end:\n%%EOF\n");
    rows.push_back({"stream of an indirect length holding an end marker", indirect, true, 0, QStringLiteral("PDF"),
                    QStringLiteral("Indirect Lengths")});
    // The size must reach the end of the revision, while the name is still the first title. Both
    // are checked in one row because they come from opposite ends of the file.
    const QByteArray plain = buildSmallPdf("/Title (First Edition)", false);
    rows.push_back({"pdf with an appended revision carved to its last end", appendPdfRevision(plain, "Second Edition"), true,
                    0, QStringLiteral("PDF"), QStringLiteral("First Edition")});
    testutil::writeFile(path(QStringLiteral("small.pdf")), buildSmallPdf("/Title (Linear Notes)", false));
    QByteArray qpdfLog;
    ASSERT_EQ(testutil::run(QStringLiteral("qpdf"),
                            {QStringLiteral("--linearize"), path(QStringLiteral("small.pdf")), path(QStringLiteral("lin.pdf"))},
                            &qpdfLog),
              0)
        << qpdfLog.constData();
    const QByteArray lin = testutil::readFile(path(QStringLiteral("lin.pdf")));
    ASSERT_TRUE(lin.left(100).contains("/Linearized"));
    // The hint array "/H [ ... ]" reads as 0, so the title search starts at
    // the main cross-reference table, behind this small file's title.
    rows.push_back({"linearized pdf carved to the length L it records", lin, true, static_cast<std::uint64_t>(lin.size()),
                    QStringLiteral("PDF"), QString()});
    // The recorded length covers only the original part. A carver that trusts it alone would drop
    // the revision, so this row expects the last end marker.
    const QByteArray linRevised = appendPdfRevision(lin, "Linear Notes Revised");
    ASSERT_FALSE(linRevised.isEmpty());
    // The title search of this small file reaches the appended revision.
    rows.push_back({"linearized pdf with a revision appended behind L", linRevised, true, 0, QStringLiteral("PDF"),
                    QStringLiteral("Linear Notes Revised")});
    // A larger one: the search starts 20 units before that table.
    testutil::writeFile(path(QStringLiteral("long.pdf")), buildSmallPdf("/Title (Long Linear Notes)", false, 2000));
    // Uncompressed streams keep the file long. Compressed, the repeated page text would shrink,
    // and the main table would no longer lie far behind the start.
    ASSERT_EQ(testutil::run(QStringLiteral("qpdf"),
                            {QStringLiteral("--linearize"), QStringLiteral("--compress-streams=n"),
                             path(QStringLiteral("long.pdf")), path(QStringLiteral("long-lin.pdf"))},
                            &qpdfLog),
              0)
        << qpdfLog.constData();
    const QByteArray longLin = testutil::readFile(path(QStringLiteral("long-lin.pdf")));
    // More than 40960 bytes are needed, so that a search starting shortly before the main table
    // does not simply cover the whole file.
    ASSERT_GT(longLin.size(), 80 * 512);
    rows.push_back({"linearized pdf with its title in front of the main table", longLin, true,
                    static_cast<std::uint64_t>(longLin.size()), QStringLiteral("PDF"), QStringLiteral("Long Linear Notes")});

    // RAR, StuffIt, BinHex.
    std::mt19937 rng(97);
    const QByteArray rar = buildRar4({{"one.txt", noise(rng, 3000)}, {"two.bin", noise(rng, 700)}});
    rows.push_back({"rar with file blocks and an end block", rar, true, static_cast<std::uint64_t>(rar.size()),
                    QStringLiteral("RAR"), {}});
    // Built without the end block, so the block appended below is what the walk meets after the
    // file data.
    QByteArray stalled = buildRar4({{"one.txt", noise(rng, 600)}}, false);
    const std::uint64_t stalledAt = static_cast<std::uint64_t>(stalled.size());
    // A seven-byte block header of type 0x74 whose size field is 0. Adding that size would never
    // move the walk forward, so the archive has to end where this header starts.
    stalled += QByteArray("\0\0\x74\0\0\0\0", 7) + QByteArray(9, '\0') + noise(rng, 100);
    rows.push_back({"rar block of size 0 ends the walk", stalled, true, stalledAt, QStringLiteral("RAR"), {}});
    // Only a few hundred bytes are built, and the remaining part of the 5000 is whatever follows
    // in the image. The size can therefore only come from the header.
    rows.push_back({"StuffIt 5 sized by its header", buildStuffIt5(5000, noise(rng, 300)), true, 5000, QStringLiteral("SIT"), {}});
    rows.push_back({"classic StuffIt sized by its header", buildStuffItClassic(7000, noise(rng, 300)), true, 7000,
                    QStringLiteral("SIT"), {}});
    QByteArray encoded;
    // The 64 characters are those of the BinHex alphabet. The count leaves a last line of 17
    // characters behind 250 full ones, so the end is not on a line boundary.
    for (int i = 0; i < 64 * 250 + 17; ++i)
        encoded += "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr"[rng() % 64];
    const QByteArray crlf = buildBinHex(encoded, "\r\n");
    rows.push_back({"BinHex with CR LF", crlf, true, static_cast<std::uint64_t>(crlf.size()), QStringLiteral("HQX"), {}});
    const QByteArray lf = buildBinHex(encoded.left(64 * 9 + 40), "\n");
    rows.push_back({"BinHex with LF", lf, true, static_cast<std::uint64_t>(lf.size()), QStringLiteral("HQX"), {}});
    QByteArray noBreak = buildBinHex(encoded.left(300), "\n");
    // The banner has 45 characters, so index 45 is the line feed behind it. With that gone the ':'
    // follows directly and the file must be refused.
    noBreak.remove(45, 1);
    rows.push_back({"BinHex banner followed by ':'", noBreak, false, 0, {}, {}});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Seeded anew for each row, so every row has the same noise and does not depend on those
        // before it.
        std::mt19937 noiseRng(5);
        QByteArray image = QByteArray(4096, '\0') + row.bytes;
        // The outer remainder avoids a whole extra block when the size is already a multiple of
        // 4096. A 4608-byte file ends at 8704, is filled up to 12288, and with the zeros and noise
        // the image has 86016 bytes.
        image += QByteArray((4096 - image.size() % 4096) % 4096 + 8192, '\0');
        image += noise(noiseRng, 65536);
        const QString imagePath = path(QStringLiteral("case.img"));
        ASSERT_TRUE(testutil::writeFile(imagePath, image));
        platform::blockDevices().invalidate();
        const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
        // Only sector 8 is judged. Other finds, in the noise or inside the file, do not matter
        // here.
        const auto it = std::find_if(found.begin(), found.end(), [](const Carved& f) { return f.sector == 8; });
        // A mismatch ends the whole test, so the rows after it are not tried.
        ASSERT_EQ(it != found.end(), row.found);
        if (it == found.end())
            continue;
        // A size that reaches past the image is reduced and flagged in the same way for the
        // expectation. The Flash row with 197120 bytes has only 86016 - 4096 = 81920 available.
        const VolumeCut expected =
            cutAtImageEnd(row.size ? row.size : pdfEnd(row.bytes), 8, static_cast<std::uint64_t>(image.size()));
        EXPECT_EQ(it->size, expected.size);
        EXPECT_EQ(it->cutAtVolumeEnd, expected.cut);
        EXPECT_EQ(it->extension, row.extension);
        QString hint = row.hintStart;
        if (!hint.isEmpty() && row.sectorSuffix)
            hint += QStringLiteral("-8");
        EXPECT_EQ(it->hint, hint);
    }

    // The two ZIP routines divide the archives between them.
    {
        const QString imagePath = path(QStringLiteral("words.img"));
        ASSERT_TRUE(testutil::writeFile(imagePath, QByteArray(4096, '\0') + wordList + QByteArray(8192, '\0')));
        platform::blockDevices().invalidate();
        ImageDisk disk(imagePath);
        RawFileSys carver;
        CarveResult result;
        // The word list has its sizes in the local headers, so routine 92 must leave it to routine
        // 72. The streamed archive below is the opposite case for 92.
        EXPECT_FALSE(CallCarveRoutine(carver, 92, &result, kDrive, 8, nullptr, 100));
        EXPECT_TRUE(CallCarveRoutine(carver, 72, &result, kDrive, 8, nullptr, 100));
        EXPECT_EQ(result.size, static_cast<std::uint64_t>(wordList.size()));
        const QString streamedPath = path(QStringLiteral("streamed.img"));
        ASSERT_TRUE(testutil::writeFile(streamedPath, QByteArray(4096, '\0') + streamed + QByteArray(8192, '\0')));
        platform::blockDevices().invalidate();
        // Made while the first disk is still in scope. The call below uses the same drive constant
        // and must see this image, which the streamed archive's size confirms.
        ImageDisk disk2(streamedPath);
        CarveResult dd;
        EXPECT_TRUE(CallCarveRoutine(carver, 92, &dd, kDrive, 8, nullptr, 100));
        EXPECT_EQ(dd.size, static_cast<std::uint64_t>(streamed.size()));
        // Without the end record nothing records where it ends: the
        // signature's maximum.
        const QString cutPath = path(QStringLiteral("cut.img"));
        // 22 bytes are an end record without a comment, so exactly that record is removed and the
        // members and central directory stay.
        ASSERT_TRUE(testutil::writeFile(cutPath, QByteArray(4096, '\0') + streamed.left(streamed.size() - 22) +
                                                     QByteArray(8192, '\0')));
        platform::blockDevices().invalidate();
        ImageDisk disk3(cutPath);
        CarveResult cut;
        EXPECT_TRUE(CallCarveRoutine(carver, 92, &cut, kDrive, 8, nullptr, 100));
        // The last argument of the call, 100, in units of 1024 bytes.
        EXPECT_EQ(cut.size, 102'400u);
    }
}

// A file whose recorded end lies past the end of its volume is cut at the
// volume's end and flagged; one that ends inside the volume is whole.
TEST_F(Documents, FilesRunningPastTheVolumeEndAreCutThereAndFlagged)
{
    const QByteArray small = buildSmallPdf("/Title (Short Note)", false);
    const QByteArray large = buildSmallPdf("/Title (Long Report)", false, 3000);
    // The second case cuts after 20 sectors, so the file must be clearly longer than that.
    ASSERT_GT(large.size(), 40 * 512);
    QByteArray image = QByteArray(4096, '\0') + small;
    image += QByteArray((4096 - image.size() % 4096) % 4096, '\0');
    // The padding above makes this a whole number of 4096-byte blocks, so the division is exact.
    const std::uint64_t largeSector = static_cast<std::uint64_t>(image.size()) / 512;
    image += large + QByteArray(8192, '\0');
    const QString imagePath = path(QStringLiteral("volume.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    platform::blockDevices().invalidate();
    struct Case {
        const char* name;
        std::uint64_t volumeEnd;   // sectors; 0: the image's end
        std::uint64_t largeSize;
        bool largeCut;
    };
    // The image does not have to be a multiple of 512 bytes, so this drops a partial last sector.
    const std::uint64_t imageSectors = static_cast<std::uint64_t>(image.size()) / 512;
    // Taking off the 16 sectors of zeros leaves the whole sectors of the second file. With 50000
    // bytes those are 97 sectors or 49664 bytes, and the last 336 bytes are lost. The case needs a
    // file whose length is not a multiple of 512.
    for (const Case& c : {Case{"volume to the image's end", 0, static_cast<std::uint64_t>(large.size()), false},
                          Case{"volume ending inside the second file", largeSector + 20, 20 * 512, true},
                          Case{"volume ending at the second file's last sector", imageSectors - 16,
                               (imageSectors - 16 - largeSector) * 512, true}}) {
        SCOPED_TRACE(c.name);
        const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue(), 512, c.volumeEnd);
        const auto at = [&](std::uint64_t sector) {
            return std::find_if(found.begin(), found.end(), [&](const Carved& f) { return f.sector == sector; });
        };
        ASSERT_NE(at(8), found.end());
        // The first file ends well before all three volume ends, so its result must be the same
        // each time.
        EXPECT_EQ(at(8)->size, static_cast<std::uint64_t>(small.size()));
        EXPECT_FALSE(at(8)->cutAtVolumeEnd);
        ASSERT_NE(at(largeSector), found.end());
        EXPECT_EQ(at(largeSector)->size, c.largeSize);
        EXPECT_EQ(at(largeSector)->cutAtVolumeEnd, c.largeCut);
    }
}

// A stop request rejects the archives before their walks begin.
TEST_F(Documents, StopRequestRejectsArchives)
{
    std::mt19937 rng(3);
    const std::vector<std::pair<std::uint8_t, QByteArray>> cases = {
        {97, buildRar4({{"one.txt", noise(rng, 3000)}})},
        {98, buildBinHex(QByteArray(64 * 40, 'A'), "\r\n")},
        {93, buildStuffIt5(5000, noise(rng, 100))},
    };
    for (const auto& [typeId, bytes] : cases) {
        SCOPED_TRACE(int(typeId));
        const QString imagePath = path(QStringLiteral("stop.img"));
        ASSERT_TRUE(testutil::writeFile(imagePath, QByteArray(4096, '\0') + bytes + QByteArray(8192, '\0')));
        platform::blockDevices().invalidate();
        ImageDisk disk(imagePath);
        RawFileSys carver;
        CarveResult result;
        // The same bytes are accepted first, so the refusal below can only come from the stop
        // flag.
        EXPECT_TRUE(CallCarveRoutine(carver, typeId, &result, kDrive, 8, nullptr, 100));
        GlobalAppInstance().scan.StopRequested = 1;
        CarveResult stopped;
        EXPECT_FALSE(CallCarveRoutine(carver, typeId, &stopped, kDrive, 8, nullptr, 100));
        // The flag is global. Left set, it would make the first call of the next case fail. The
        // checks above do not leave the loop on failure, so this line is always reached after
        // them.
        GlobalAppInstance().scan.StopRequested = 0;
    }
}

// The deep scan of an NTFS volume lists the documents left in its free
// clusters under "Raw Data", each in the folder of its own extension.
TEST_F(Documents, NtfsDeepScanListsDocumentsUnderRawData)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("blkls");
    QDR_REQUIRE_TOOL("soffice");
    QDR_REQUIRE_TOOL("zip");
    QDR_REQUIRE_TOOL("zipinfo");
    writeText(QStringLiteral("memo.txt"), QByteArray("A memo left on a volume.\n").repeated(60));
    writeText(QStringLiteral("sheet.csv"), QByteArray("item,amount\nrent,900\nfood,300\n").repeated(40));
    const QString memo = path(QStringLiteral("memo.txt"));
    const QString sheet = path(QStringLiteral("sheet.csv"));
    std::mt19937 rng(166);
    writeText(QStringLiteral("payload.bin"), noise(rng, 20000));

    // The size is kept apart from the bytes because some formats are carved to a length that
    // differs from what was written.
    struct Placed {
        QString extension;
        QByteArray bytes;
        std::uint64_t size;
    };
    std::vector<Placed> files;
    // A size of 0 means the byte count, as in Expected.
    const auto add = [&](const QString& ext, const QByteArray& bytes, std::uint64_t size = 0) {
        files.push_back({ext, bytes, size ? size : static_cast<std::uint64_t>(bytes.size())});
    };
    const QByteArray doc = office(memo, QStringLiteral("doc"));
    add(QStringLiteral("DOC"), doc);
    const QByteArray xls = office(sheet, QStringLiteral("xls"));
    add(QStringLiteral("XLS"), xls);
    add(QStringLiteral("DOCX"), withoutDescriptors(QStringLiteral("m.docx"), office(memo, QStringLiteral("docx"))));
    add(QStringLiteral("XLSX"), withoutDescriptors(QStringLiteral("s.xlsx"), office(sheet, QStringLiteral("xlsx"))));
    writeText(QStringLiteral("deck.fodp"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
              "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\" "
              "office:mimetype=\"application/vnd.oasis.opendocument.presentation\"><office:body><office:presentation>"
              "<draw:page draw:name=\"p1\"><draw:frame svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"12cm\" svg:height=\"3cm\">"
              "<draw:text-box><text:p>Volume slides</text:p></draw:text-box></draw:frame></draw:page>"
              "</office:presentation></office:body></office:document>\n");
    const QString deck = path(QStringLiteral("deck.fodp"));
    const QByteArray ppt = office(deck, QStringLiteral("ppt"));
    add(QStringLiteral("PPT"), ppt);
    add(QStringLiteral("PPTX"), withoutDescriptors(QStringLiteral("d.pptx"), office(deck, QStringLiteral("pptx"))));
    add(QStringLiteral("ZIP"), zipOf(QStringLiteral("p.zip"), {QStringLiteral("payload.bin"), QStringLiteral("memo.txt")}));
    const QByteArray pdf = buildSmallPdf("/Title (Volume Memo)", false);
    add(QStringLiteral("PDF"), pdf, pdfEnd(pdf));
    const QByteArray ai = buildSmallPdf("/Title (Volume Art)", true, 1, "Adobe Illustrator 27.0");
    add(QStringLiteral("AI"), ai, pdfEnd(ai));
    const QByteArray rar = buildRar4({{"payload.bin", noise(rng, 9000)}});
    add(QStringLiteral("RAR"), rar);
    // No size is passed on, so the built file has to be 6000 bytes long, header included, to agree
    // with the length it records.
    add(QStringLiteral("SIT"), buildStuffIt5(6000, noise(rng, 6000 - 100)));
    QByteArray encoded;
    for (int i = 0; i < 64 * 30 + 5; ++i)
        encoded += static_cast<char>('A' + rng() % 26);
    add(QStringLiteral("HQX"), buildBinHex(encoded, "\r\n"));
    CompoundFile fla;
    fla.fatSectors = {7};
    fla.names = {QStringLiteral("Root Entry"), QStringLiteral("Contents")};
    // 66048 bytes, the reach of one allocation sector and the header, is expected whatever the
    // built length. The file is last in the list, so no other placed file lies within that reach.
    add(QStringLiteral("FLA"), buildCompoundFile(fla), 65536 + 512);

    const QString image = path(QStringLiteral("ntfs.img"));
    {
        // The inner scope closes the file before mkntfs opens it. Resizing gives a volume of 64
        // MiB.
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64 << 20));
    }
    QByteArray log;
    // -F is needed because the target is a plain file and not a device. The cluster size of 4096
    // must agree with the arithmetic below.
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"),
                            {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), QStringLiteral("-c"),
                             QStringLiteral("4096"), image},
                            &log),
              0)
        << log.constData();
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral("blkls"), {QStringLiteral("-l"), image}, &listing), 0);
    // 16384 entries, all taken as in use until the listing says otherwise, so an unlisted cluster
    // is never written to.
    std::vector<bool> freeCluster((64 << 20) / 4096, false);
    for (const QByteArray& line : listing.split('\n'))
        if (line.endsWith("|f")) {
            const std::uint64_t c = line.left(line.indexOf('|')).toULongLong();
            // Guards the vector against a cluster number beyond the expected count.
            if (c < freeCluster.size())
                freeCluster[static_cast<std::size_t>(c)] = true;
        }
    // Each file at the next run of free clusters that holds it, from the
    // second quarter of the volume on.
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Cluster 4096, which is 16 MiB into the volume.
        std::size_t c = freeCluster.size() / 4;
        for (const Placed& p : files) {
            // Rounded up to whole clusters, with one more as a gap before the next file. 9000
            // bytes take three clusters and reserve four.
            const std::size_t need = static_cast<std::size_t>((p.bytes.size() + 4095) / 4096) + 1;
            // Moves on one cluster at a time until the whole run is free, so a file is never split
            // and no structure of the file system is overwritten.
            while (c + need < freeCluster.size() &&
                   !std::all_of(freeCluster.begin() + static_cast<std::ptrdiff_t>(c),
                                freeCluster.begin() + static_cast<std::ptrdiff_t>(c + need), [](bool b) { return b; }))
                ++c;
            // Stops the test if the volume ran out of room, before anything is written to a run
            // that was not found free.
            ASSERT_LT(c + need, freeCluster.size());
            ASSERT_TRUE(f.seek(static_cast<qint64>(c) * 4096));
            ASSERT_EQ(f.write(p.bytes), p.bytes.size());
            c += need;
        }
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE), image},
                            &out),
              0)
        << out.constData();
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    for (const Placed& p : files) {
        SCOPED_TRACE(qPrintable(p.extension));
        const QString prefix = QStringLiteral("Raw Data/%1/").arg(p.extension);
        // A file line has five fields separated by tabs, with the size in the third and the path
        // in the fourth. Folder and size must agree in the same line; the start position is not
        // compared.
        const auto hit = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
            const QStringList f = line.split(QLatin1Char('\t'));
            return f.size() == 5 && f[0] == QLatin1String("F") && f[3].startsWith(prefix) &&
                   f[2].toULongLong() == p.size;
        });
        EXPECT_NE(hit, lines.end()) << out.constData();
    }
}

// PDFs whose titles Ghostscript wrote as UTF-16 (non-Latin-1 text, with
// '/', ':' and a backslash in it) and in PDFDocEncoding (escaped
// parentheses and a byte of that encoding's own, \225 for Ł), deleted from
// a FAT volume: the deep scan lists each under its title as qpdf reads it
// ('\', '/' and ':' as '-'), its start sector and ".PDF", and saving writes
// it under that name, whole.
TEST_F(Documents, PdfsAreListedAndSavedUnderTheirTitlesWithTheirExtension)
{
    QDR_REQUIRE_TOOL("gs");
    QDR_REQUIRE_TOOL("qpdf");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    // One title for each of the two encodings. Both contain characters that are special in a path
    // or in a regular expression, which the pattern built below has to cope with.
    const struct {
        const char* file;
        const char* title;   // as pdfmark takes it
    } pdfs[] = {
        {"UTF16.PDF", "<FEFF0413043E0434043E0432043E0439002003C103B103C003BF03C103C4003A00202018005C002F002E2019>"},
        {"DOCENC.PDF", "(Caf\\351 \\(draft\\) \\225 list)"},
    };
    const QString image = path(QStringLiteral("fat.img"));
    QByteArray log;
    // -C creates the image itself, with a size of 20480 blocks of 1024 bytes, or 20 MiB.
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-C"), QStringLiteral("-F"), QStringLiteral("16"),
                                                         image, QStringLiteral("20480")},
                            &log),
              0)
        << log.constData();
    // Filled before the files are deleted, since the listing and the saved files are both judged
    // by it.
    std::map<QString, QByteArray> expected;   // the listed name's pattern -> the file
    for (const auto& p : pdfs) {
        const QString out = path(QLatin1String(p.file));
        ASSERT_EQ(testutil::run(QStringLiteral("gs"),
                                {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                 QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                                 QStringLiteral("-sOutputFile=") + out, QStringLiteral("-c"),
                                 QStringLiteral("/Helvetica findfont 24 scalefont setfont 72 700 moveto (A page) show "
                                                "showpage [ /Title %1 /DOCINFO pdfmark")
                                     .arg(QLatin1String(p.title))},
                                &log),
                  0)
            << log.constData();
        QString title = qpdfTitle(out);
        // A title of three characters or fewer would not be used as a name, and the pattern could
        // never match.
        ASSERT_GT(title.size(), 3) << p.file;
        // Pins the decoding of the second title: 351 is é and 225 is Ł in PDFDocEncoding.
        if (QLatin1String(p.file) == QLatin1String("DOCENC.PDF")) {
            EXPECT_EQ(title, QString::fromUtf8("Caf\xC3\xA9 (draft) \xC5\x81 list"));
        }
        // Done before the text is escaped for the pattern, so that the pattern describes the name
        // as listed. The end of the first title, a backslash and a slash in a row, becomes two
        // hyphens.
        title.replace(QLatin1Char('\\'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
        const QByteArray bytes = testutil::readFile(out);
        // Escaping is needed for the parentheses and dots in the titles. The start sector is not
        // known here, so any number is accepted. The bytes stop at the PDF's end, where the carved
        // file should stop too.
        expected[QRegularExpression::escape(title) + QStringLiteral("-\\d+\\.PDF")] = bytes.left(static_cast<qsizetype>(pdfEnd(bytes)));
        ASSERT_EQ(testutil::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), image, out, QStringLiteral("::/")}, &log), 0)
            << log.constData();
    }
    // Deleting starts only when both files are on the volume. Deleted in between, the first file's
    // clusters could be given to the second and its data lost.
    for (const auto& p : pdfs)
        ASSERT_EQ(testutil::run(QStringLiteral("mdel"), {QStringLiteral("-i"), image, QStringLiteral("::/") + QLatin1String(p.file)}, &log), 0)
            << log.constData();

    const QString saved = path(QStringLiteral("saved"));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--deep"), QStringLiteral("--engine"), QStringLiteral("FAT"),
                             QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE), QStringLiteral("--recover"),
                             saved, image},
                            &out),
              0)
        << out.constData();
    for (const auto& [pattern, bytes] : expected) {
        SCOPED_TRACE(qPrintable(pattern));
        // The anchors reject a name with anything before the title or behind the extension.
        const QRegularExpression name(QStringLiteral("^") + pattern + QStringLiteral("$"));
        int listed = 0;
        for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() == 5 && f[0] == QLatin1String("F") && f[3].startsWith(QLatin1String("Raw Data/PDF/")) &&
                name.match(f[3].mid(13)).hasMatch())
                ++listed;
        }
        // Exactly one: a second entry for the same title would be a duplicate find.
        EXPECT_EQ(listed, 1) << out.constData();
        int written = 0;
        // Subfolders are searched as well, so the test does not depend on where below the target
        // folder the files are saved.
        for (QDirIterator it(saved, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next();
            if (name.match(QFileInfo(file).fileName()).hasMatch()) {
                ++written;
                // Compares every byte, so a file that is too long fails just as a cut one does.
                EXPECT_EQ(testutil::readFile(file), bytes);
            }
        }
        EXPECT_EQ(written, 1);
    }
}
