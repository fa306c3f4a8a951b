// Documents for the preview without a display: PDF pages made by
// ghostscript rendered into memory at 80 dpi (damaged, protected and
// oversized files give nothing), the Previous/Next rules, and text and HTML
// decoding by the declared character set.
#include "preview/document_text.h"
#include "preview/office_conversion.h"
#include "preview/pdf_pages.h"

#include "core/limits.h"
#include "preview/tests/pdf_fixture.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A PDF by ghostscript in `dir`.
QString makePdf(const QTemporaryDir& dir, const QString& name, int pages, int width, int height)
{
    const QString out = dir.filePath(name);
    // The fixture reports a failed ghostscript run with EXPECT, which doesn't stop the caller. The
    // path comes back either way, so a test has to assert that the file loads before it relies on
    // it.
    makeGhostscriptPdf(out, pages, width, height);
    return out;
}

// Looks for one pixel with a gray value below 64 and stops at the first. A null image has no rows
// and gives false. The conversion to RGB32 gives pixel() one known format, whatever the renderer
// returned.
bool hasDarkPixel(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (qGray(rgb.pixel(x, y)) < 64)
                return true;
    return false;
}

} // namespace

TEST(PdfPagesTest, PagesRenderIntoMemoryAtEightyDpi)
{
    QDR_REQUIRE_TOOL("gs");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString three = makePdf(dir, QStringLiteral("three.pdf"), 3, 595, 842);
    preview::PdfPages pages;
    ASSERT_TRUE(pages.load(three));
    EXPECT_EQ(pages.pageCount(), 3u);
    for (std::uint32_t page : {1u, 2u, 3u}) {
        SCOPED_TRACE(page);
        const QImage image = pages.render(page);
        ASSERT_FALSE(image.isNull());
        // A point is 1/72 inch, so 595 points at 80 dpi are 661.1 pixels and 842 points are 935.6.
        // The integer division gives 661 and 935, and the tolerance of 1 accepts rounding either
        // way.
        EXPECT_NEAR(image.width(), 595 * 80 / 72, 1);
        EXPECT_NEAR(image.height(), 842 * 80 / 72, 1);
        EXPECT_TRUE(hasDarkPixel(image)) << "the page's number is drawn";
    }
    // Pages count from 1. Numbers just outside 1 to 3 must give a null image, not the nearest
    // page.
    EXPECT_TRUE(pages.render(0).isNull());
    EXPECT_TRUE(pages.render(4).isNull());
    // The source PDF must still be the only file in the folder after all the rendering.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).size() == 1) << "no page image file";
}

TEST(PdfPagesTest, DamagedProtectedAndOversizedFilesGiveNoPage)
{
    QDR_REQUIRE_TOOL("gs");
    QDR_REQUIRE_TOOL("qpdf");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString one = makePdf(dir, QStringLiteral("one.pdf"), 1, 200, 100);
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    QByteArray log;
    // The user password is what keeps the file from being opened without it; an owner password
    // alone would only restrict its use.
    ASSERT_EQ(testutil::run(QStringLiteral("qpdf"),
                            {QStringLiteral("--encrypt"), QStringLiteral("user-secret"), QStringLiteral("owner-secret"),
                             QStringLiteral("256"), QStringLiteral("--"), one, locked},
                            &log),
              0)
        << log.constData();
    const QByteArray whole = testutil::readFile(one);
    const QString cut = dir.filePath(QStringLiteral("cut.pdf"));
    const QString text = dir.filePath(QStringLiteral("text.pdf"));
    // One file keeps just the first 40 bytes of a real PDF, the other never was one. Each QFile
    // closes at the end of its pass, so the bytes are on disk before load() reads them.
    for (const auto& [path, bytes] : {std::pair{cut, whole.left(40)}, std::pair{text, QByteArray("plain words\n")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // One object takes all the loads in turn, so the test also covers what a failed load leaves
    // behind: no pages, and nothing to render.
    preview::PdfPages pages;
    for (const QString& path : {locked, cut, text, dir.filePath(QStringLiteral("missing.pdf")), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(pages.load(path));
        EXPECT_EQ(pages.pageCount(), 0u);
        EXPECT_TRUE(pages.render(1).isNull());
    }
    // A good file must still load after five failures in a row. Its 200 x 100 points become 222.2
    // x 111.1 pixels, cut to 222 x 111.
    ASSERT_TRUE(pages.load(one));
    EXPECT_EQ(pages.render(1).size(), QSize(222, 111));

    // A page of 200 x 200 inches would be 16000 pixels square.
    const QString huge = makePdf(dir, QStringLiteral("huge.pdf"), 1, 14400, 14400);
    // The size limit acts in render(), not in load(): the document opens and its page is counted,
    // but no image is made.
    ASSERT_TRUE(pages.load(huge));
    EXPECT_EQ(pages.pageCount(), 1u);
    EXPECT_TRUE(pages.render(1).isNull());
}

TEST(PdfPagesTest, ButtonRules)
{
    using preview::PdfButtons;
    // `page` is the page reached by the step, not the one left: "next" with 3 of 3 has just
    // arrived at the last page, so only Previous stays on. An empty `want` means the buttons are
    // left as they are.
    struct Case {
        const char* step;
        std::uint32_t page, count;
        std::optional<PdfButtons> want;
    };
    auto on = [](bool p, bool n) { return std::optional<PdfButtons>(PdfButtons{p, n}); };
    const Case cases[] = {
        {"first", 1, 3, on(false, true)},  {"first", 1, 1, on(false, false)}, {"next", 2, 3, on(true, true)},
        {"next", 3, 3, on(true, false)},   {"next", 1, 1, std::nullopt},      {"previous", 2, 3, on(true, true)},
        {"previous", 1, 3, on(false, true)}, {"previous", 1, 1, std::nullopt}, {"next", 5, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.page) + "/" + std::to_string(c.count));
        const std::string step = c.step;
        // Any step other than "first" and "next" is taken as "previous", so a misspelt name in the
        // table would test the wrong function without an error.
        const std::optional<PdfButtons> got = step == "first"  ? preview::PdfButtonsAfterFirstPage(c.page, c.count, false)
                                              : step == "next" ? preview::PdfButtonsAfterNext(c.page, c.count)
                                                               : preview::PdfButtonsAfterPrevious(c.page, c.count);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->previous, c.want->previous);
            EXPECT_EQ(got->next, c.want->next);
        }
    }
    // A page count of 0: both off after a conversion, unchanged otherwise.
    ASSERT_TRUE(preview::PdfButtonsAfterFirstPage(1, 0, true).has_value());
    EXPECT_FALSE(preview::PdfButtonsAfterFirstPage(1, 0, true)->next);
    EXPECT_FALSE(preview::PdfButtonsAfterFirstPage(1, 0, false).has_value());
}

TEST(DocumentTextTest, DeclaredCharsetAndDefaults)
{
    // The single byte E9 at the end is an unfinished UTF-8 sequence, so this word can't pass as
    // UTF-8. The next one holds the same letter as the two bytes C3 A9.
    const QByteArray latin1Word("caf\xe9");
    const QByteArray utf8Word("caf\xc3\xa9");
    const QString cafe = QStringLiteral("caf\u00e9");
    // `charset` is the name exactly as DeclaredCharset returns it: quotes stay in it, and without
    // a closing ">" it is empty. A known name wins even over bytes that don't fit it, which then
    // become U+FFFD. The plain text row declares utf-8 too, but DecodeDocumentText doesn't follow
    // it.
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray charset;
        bool html;
        QString contains;
    } cases[] = {
        {"UTF-8 by default", "<p>" + utf8Word, "", true, cafe},
        {"Latin-1 when not UTF-8", "<p>" + latin1Word, "", true, cafe},
        {"declared latin1", "<meta charset=latin1><p>" + latin1Word, "latin1", true, cafe},
        {"declared utf-8 on Latin-1 bytes", "<meta charset=utf-8><p>" + latin1Word, "utf-8", true, QStringLiteral("caf\ufffd")},
        {"quoted name keeps the default", "<meta charset=\"utf-8\"><p>" + latin1Word, "\"utf-8\"", true, cafe},
        {"unknown name keeps the default", "<meta charset=no-such-set><p>" + utf8Word, "no-such-set", true, cafe},
        {"no end", "charset=utf-8 " + utf8Word, "", true, cafe},
        {"plain text", "x charset=utf-8>" + latin1Word, "utf-8", false, cafe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(preview::DeclaredCharset(c.bytes), c.charset);
        const QString text = c.html ? preview::DecodeHtmlDocument(c.bytes) : preview::DecodeDocumentText(c.bytes);
        // Only the end is compared, so the markup before the word doesn't matter, but nothing may
        // follow it.
        EXPECT_TRUE(text.endsWith(c.contains)) << text.toStdString();
    }
}

TEST(DocumentTextTest, OnlyTheHeadIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(static_cast<qsizetype>(limits::kMaxPreviewDocumentTextBytes) + 4096, 'a'));
    // Closing writes out what QFile still buffers; otherwise the reader could find a shorter file.
    f.close();
    EXPECT_EQ(static_cast<std::uint64_t>(preview::ReadDocumentHead(path).size()), limits::kMaxPreviewDocumentTextBytes);
    EXPECT_TRUE(preview::ReadDocumentHead(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(OfficeConversionTest, NamesOfTheConversion)
{
    // Only the last suffix counts, in either case, so "notes.doc.txt" is not converted. The PDF
    // path is worked out from the name alone, also for files that are not converted: the last
    // suffix is replaced, or ".pdf" added when there is none.
    const struct {
        const char* path;
        bool converted;
        const char* pdf;
    } cases[] = {
        {"/t/5Scanned.docx", true, "/t/5Scanned.pdf"}, {"/t/a.DOC", true, "/t/a.pdf"},
        {"/t/a.xls", true, "/t/a.pdf"},                {"/t/a.XLSX", true, "/t/a.pdf"},
        {"/t/a.ppt", true, "/t/a.pdf"},                {"/t/a.pptx", true, "/t/a.pdf"},
        {"/t/a.dot", false, "/t/a.pdf"},               {"/t/a.dotx", false, "/t/a.pdf"},
        {"/t/notes.doc.txt", false, "/t/notes.doc.pdf"}, {"/t/noext", false, "/t/noext.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(preview::IsConvertedOfficeSuffix(QLatin1String(c.path)), c.converted);
        EXPECT_EQ(preview::ExpectedPdfPath(QLatin1String(c.path)), QLatin1String(c.pdf));
    }
    // The stand-in must be given by absolute path.
    preview::SetOfficeConverterProgram(QStringLiteral("soffice"));
    EXPECT_TRUE(preview::OfficeConverterProgram().isEmpty());
    preview::SetOfficeConverterProgram(QStringLiteral("/bin/true"));
    EXPECT_EQ(preview::OfficeConverterProgram(), QStringLiteral("/bin/true"));
    // The setting outlives this test, so it is cleared for the tests that run after it in the same
    // process.
    preview::SetOfficeConverterProgram({});
}
