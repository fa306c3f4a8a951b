// The document preview in the results window, offscreen, on scans of FAT
// and NTFS images holding documents made at test time: LibreOffice's own
// DOCX, DOC, XLSX and PPTX files are converted by LibreOffice headless and
// shown page by page, ghostscript's PDFs directly; text and HTML go to the
// document view, which loads nothing the document names; a converter that
// hangs is ended with its child after the limit, and nothing is left behind.
// A conversion runs off the GUI thread, which goes on answering, and a row
// chosen meanwhile ends it.
#include "results/tests/results_window_fixture.h"
#include "results/tests/gui_ticks.h"

#include "platform/process_launcher.h"
#include "platform/tests/process_state.h"
#include "preview/tests/pdf_fixture.h"
#include "platform/settings_store.h"
#include "preview/office_conversion.h"
#include "results/preview_extraction.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QMovie>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <signal.h>

namespace {

QTemporaryDir* g_documents = nullptr;

QString documentPath(const QString& name)
{
    return g_documents->filePath(name);
}

void writeText(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// LibreOffice converts `source` into the documents folder as `format`.
void officeConvert(const QString& source, const QString& format)
{
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("soffice"),
                            {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                             QStringLiteral("-env:UserInstallation=") +
                                 QUrl::fromLocalFile(documentPath(QStringLiteral("profile"))).toString(),
                             QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), g_documents->path(),
                             source},
                            &out),
              0)
        << out.constData();
}

void ghostscriptPdf(const QString& name, int pages, int width, int height)
{
    makeGhostscriptPdf(documentPath(name), pages, width, height);
}

const char kThreePages[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="Break" style:family="paragraph">
<style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>
<office:body><office:text><text:p>Page one</text:p><text:p text:style-name="Break">Page two</text:p>
<text:p text:style-name="Break">Page three</text:p></office:text></office:body></office:document>
)";

const char kTwoSlides[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:body><office:presentation>
<draw:page draw:name="one"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="12cm" svg:height="3cm">
<draw:text-box><text:p>Slide one</text:p></draw:text-box></draw:frame></draw:page>
<draw:page draw:name="two"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="12cm" svg:height="3cm">
<draw:text-box><text:p>Slide two</text:p></draw:text-box></draw:frame></draw:page>
</office:presentation></office:body></office:document>
)";

// The files a scan holds, by name.
std::map<QString, QByteArray> documentFiles(const QStringList& names)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : names)
        files[name] = testutil::readFile(documentPath(name));
    return files;
}

QImage panePicture(const char* file)
{
    return QPixmap(QStringLiteral(":/images/WithText/96-DPI/EN/%1").arg(QLatin1String(file)))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

QImage shown(const QLabel* label)
{
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

QStringList g_filesBefore;

// Files of the run's private folder that were not there when the test
// began (an earlier test's window leaves its last shown PDF to the run's
// clean-up), its office work folder aside.
QStringList filesLeft()
{
    QStringList files = QDir(platform::runTempDir()).entryList(QDir::Files | QDir::Hidden);
    files.removeIf([](const QString& f) { return g_filesBefore.contains(f); });
    return files;
}

} // namespace

class DocumentPreviewTest : public ResultsWindowTest {
protected:
    // The documents are made once, by LibreOffice and ghostscript; the
    // conversions also warm LibreOffice up so that a cold start does not
    // meet the preview's time limit.
    static void SetUpTestSuite()
    {
        if (!testutil::haveTool(QStringLiteral("soffice")) || !testutil::haveTool(QStringLiteral("gs")) ||
            !testutil::haveTool(QStringLiteral("qpdf")))
            return;
        g_documents = new QTemporaryDir;
        writeText(documentPath(QStringLiteral("three.fodt")), kThreePages);
        writeText(documentPath(QStringLiteral("slides.fodp")), kTwoSlides);
        writeText(documentPath(QStringLiteral("sheet.csv")), "Item,Count\nApples,3\nPears,5\n");
        officeConvert(documentPath(QStringLiteral("three.fodt")), QStringLiteral("docx"));
        officeConvert(documentPath(QStringLiteral("three.fodt")), QStringLiteral("doc"));
        officeConvert(documentPath(QStringLiteral("sheet.csv")), QStringLiteral("xlsx"));
        officeConvert(documentPath(QStringLiteral("slides.fodp")), QStringLiteral("pptx"));
        ghostscriptPdf(QStringLiteral("one.pdf"), 1, 595, 842);
        ghostscriptPdf(QStringLiteral("small.pdf"), 1, 90, 90);
        ghostscriptPdf(QStringLiteral("three.pdf"), 3, 300, 200);
        QByteArray out;
        testutil::run(QStringLiteral("qpdf"),
                      {QStringLiteral("--encrypt"), QStringLiteral("reader"), QStringLiteral("owner"),
                       QStringLiteral("256"), QStringLiteral("--"), documentPath(QStringLiteral("one.pdf")),
                       documentPath(QStringLiteral("locked.pdf"))},
                      &out);
        writeText(documentPath(QStringLiteral("damaged.pdf")),
                  testutil::readFile(documentPath(QStringLiteral("three.pdf"))).left(300));
        // The run's own profile, made once.
        const QString warm = platform::runTempDir() + QStringLiteral("/warm.docx");
        QFile::copy(documentPath(QStringLiteral("three.docx")), warm);
        QFile::remove(preview::ConvertOfficeDocumentToPdf(warm, 120000));
        QFile::remove(warm);
    }
    static void TearDownTestSuite()
    {
        delete g_documents;
        g_documents = nullptr;
    }

    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
        g_filesBefore.clear();
        g_filesBefore = filesLeft();
    }
    void TearDown() override
    {
        preview::SetOfficeConverterProgram({});
        ResultsWindowTest::TearDown();
    }

    bool documentsReady()
    {
        return g_documents && QFileInfo::exists(documentPath(QStringLiteral("three.docx"))) &&
               QFileInfo::exists(documentPath(QStringLiteral("locked.pdf")));
    }

    ScanResults* scan(const QString& image)
    {
        EXPECT_NE(chooseImage(image), nullptr);
        ScanResults* w = newWindow();
        scanToEnd(w);
        EXPECT_TRUE(waitForListFill(w));
        // LibreOffice beside a full parallel run under the sanitizers can
        // take longer than the window's 30 s; the limit itself is tested
        // with a converter that hangs.
        w->previewPane().setOfficeConversionLimitMs(120000);
        w->resize(900, 700);
        w->show();
        return w;
    }

    // The converter is a stand-in that starts a child sleeping `seconds`,
    // writes the child's and its own process id into the two files and
    // waits for the child.
    void useStandInConverter(const QString& name, int seconds, const QString& childFile, const QString& selfFile)
    {
        const QString standIn = path(name);
        writeText(standIn, "#!/bin/sh\nsleep " + QByteArray::number(seconds) + " &\necho $! > '" +
                               childFile.toUtf8() + "'\necho $$ > '" + selfFile.toUtf8() + "'\nwait\n");
        QFile::setPermissions(standIn, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        preview::SetOfficeConverterProgram(standIn);
    }

    void select(ScanResults* w, const QString& name)
    {
        w->panes().fileList()->setCurrentItem(listedRow(w, name), 0, QItemSelectionModel::ClearAndSelect);
        // The document worker delivers; then the page view's layout settles.
        EXPECT_TRUE(testutil::spinUntil([w] { return !w->selectedPreview().extraction().documents().busy(); }, 300000));
        testutil::spinFor(30);
    }

    // The page view shows `label` with the buttons so enabled.
    void expectPage(ScanResults* w, const char* label, bool previous, bool next)
    {
        EXPECT_EQ(w->previewPane().pdfPageLabel()->text(), QLatin1String(label));
        EXPECT_EQ(w->previewPane().pdfPreviousButton()->isEnabled(), previous) << label;
        EXPECT_EQ(w->previewPane().pdfNextButton()->isEnabled(), next) << label;
        EXPECT_TRUE(w->previewPane().pdfFrame()->isVisible());
        EXPECT_TRUE(w->previewPane().pdfScrollArea()->isVisible());
        EXPECT_FALSE(w->previewPane().pdfImageLabel()->pixmap().isNull());
        EXPECT_TRUE(w->previewPane().label()->isHidden());
        EXPECT_TRUE(w->previewPane().documentBrowser()->isHidden());
    }

    void expectNoPreview(ScanResults* w)
    {
        EXPECT_TRUE(shown(w->previewPane().label()) == panePicture("NoPreview.png"));
        EXPECT_TRUE(w->previewPane().label()->isVisible());
        EXPECT_TRUE(w->previewPane().pdfFrame()->isHidden());
        EXPECT_TRUE(w->previewPane().documentBrowser()->isHidden());
    }

    // A three-page document: Next, Next, Previous, Previous as the rules say.
    void expectThreePageWalk(ScanResults* w)
    {
        expectPage(w, "1 of 3", false, true);
        const QImage first = w->previewPane().pdfImageLabel()->pixmap().toImage();
        w->previewPane().pdfNextButton()->click();
        expectPage(w, "2 of 3", true, true);
        EXPECT_FALSE(w->previewPane().pdfImageLabel()->pixmap().toImage() == first) << "another page";
        w->previewPane().pdfNextButton()->click();
        expectPage(w, "3 of 3", true, false);
        w->previewPane().pdfPreviousButton()->click();
        expectPage(w, "2 of 3", true, true);
        w->previewPane().pdfPreviousButton()->click();
        expectPage(w, "1 of 3", false, true);
        EXPECT_TRUE(w->previewPane().pdfImageLabel()->pixmap().toImage() == first);
    }
};

TEST_F(DocumentPreviewTest, OfficeFilesAndPdfsOfAFatScanArePaged)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("soffice");
    QDR_REQUIRE_TOOL("gs");
    QDR_REQUIRE_TOOL("qpdf");
    ASSERT_TRUE(documentsReady());
    // HOME and TMPDIR of this process point at empty folders: the converter
    // writes to neither.
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(outside.filePath(QStringLiteral("home"))));
    ASSERT_TRUE(QDir().mkpath(outside.filePath(QStringLiteral("tmp"))));
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("HOME", QFile::encodeName(outside.filePath(QStringLiteral("home"))));
    qputenv("TMPDIR", QFile::encodeName(outside.filePath(QStringLiteral("tmp"))));

    std::map<QString, QByteArray> files =
        documentFiles({QStringLiteral("three.docx"), QStringLiteral("three.doc"), QStringLiteral("sheet.xlsx"),
                       QStringLiteral("slides.pptx"), QStringLiteral("one.pdf"), QStringLiteral("three.pdf"),
                       QStringLiteral("small.pdf"), QStringLiteral("locked.pdf"), QStringLiteral("damaged.pdf")});
    files[QStringLiteral("template.dotx")] = files[QStringLiteral("three.docx")];
    files[QStringLiteral("notes.doc.txt")] = QByteArray("plain notes\n");
    ScanResults* w = scan(makeFat(QStringLiteral("documents.img"), {}, files));

    for (const char* name : {"three.docx", "three.doc", "three.pdf"}) {
        SCOPED_TRACE(name);
        select(w, QLatin1String(name));
        expectThreePageWalk(w);
    }
    // A conversion leaves only its PDF, listed for the next preview.
    select(w, QStringLiteral("three.docx"));
    ASSERT_EQ(filesLeft().filter(QStringLiteral("Scanned")).size(), 1) << filesLeft().join(u' ').toStdString();
    EXPECT_TRUE(filesLeft().filter(QStringLiteral("Scanned"))[0].endsWith(QLatin1String("Scanned.pdf")));

    const struct {
        const char* name;
        const char* label;
    } converted[] = {{"sheet.xlsx", "1 of 1"}, {"slides.pptx", "1 of 2"}, {"one.pdf", "1 of 1"}};
    for (const auto& c : converted) {
        SCOPED_TRACE(c.name);
        select(w, QLatin1String(c.name));
        expectPage(w, c.label, false, QByteArray(c.label) != "1 of 1");
    }

    // One A4 page at 80 dpi is larger than the pane and scrolls; a small
    // page stands in the middle.
    select(w, QStringLiteral("one.pdf"));
    EXPECT_NEAR(w->previewPane().pdfImageLabel()->pixmap().width(), 661, 1);
    EXPECT_GT(w->previewPane().pdfScrollArea()->verticalScrollBar()->maximum(), 0);
    select(w, QStringLiteral("small.pdf"));
    EXPECT_EQ(w->previewPane().pdfImageLabel()->pixmap().size(), QSize(100, 100));
    EXPECT_EQ(w->previewPane().pdfImageLabel()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(w->previewPane().pdfScrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(w->previewPane().pdfImageLabel()->width(), 100);
    EXPECT_GT(w->previewPane().pdfImageLabel()->height(), 100);

    // Nothing to show: a protected or damaged PDF, a template and a text
    // file whose name holds ".doc".
    for (const char* name : {"locked.pdf", "damaged.pdf", "template.dotx", "notes.doc.txt"}) {
        SCOPED_TRACE(name);
        select(w, QStringLiteral("three.pdf"));
        select(w, QLatin1String(name));
        expectNoPreview(w);
    }

    // No copy, converted document or page image stays after the next
    // preview, and nothing was written outside the private folder.
    select(w, QStringLiteral("notes.doc.txt"));
    EXPECT_TRUE(filesLeft().filter(QStringLiteral("Scanned")).isEmpty()) << filesLeft().join(u' ').toStdString();
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() == 2);
    for (const char* folder : {"home", "tmp"})
        EXPECT_TRUE(QDir(outside.filePath(QLatin1String(folder)))
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                        .isEmpty())
            << folder;
    qputenv("HOME", oldHome);
    qputenv("TMPDIR", oldTmp);

    // The release removes the private folder with the converter's profile.
    const QString runDir = platform::runTempDir();
    EXPECT_TRUE(QFileInfo::exists(runDir + QStringLiteral("/office/profile")));
    platform::removeRunTempDir();
    EXPECT_FALSE(QFileInfo::exists(runDir));
}

TEST_F(DocumentPreviewTest, OfficeFilesAndPdfsOfAnNtfsScanArePaged)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("soffice");
    QDR_REQUIRE_TOOL("gs");
    QDR_REQUIRE_TOOL("qpdf");
    ASSERT_TRUE(documentsReady());
    std::map<QString, QByteArray> files;
    for (const auto& [name, bytes] : documentFiles({QStringLiteral("three.docx"), QStringLiteral("sheet.xlsx"),
                                                    QStringLiteral("one.pdf"), QStringLiteral("three.pdf")}))
        files[QStringLiteral("/") + name] = bytes;
    ScanResults* w = scan(makeNtfs(QStringLiteral("documents.img"), files));
    select(w, QStringLiteral("three.docx"));
    expectThreePageWalk(w);
    select(w, QStringLiteral("three.pdf"));
    expectThreePageWalk(w);
    select(w, QStringLiteral("sheet.xlsx"));
    expectPage(w, "1 of 1", false, false);
    select(w, QStringLiteral("one.pdf"));
    expectPage(w, "1 of 1", false, false);
}

TEST_F(DocumentPreviewTest, TextAndHtmlGoToTheDocumentViewWhichLoadsNothing)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    // A red picture on the local disk that a page names.
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = path(QStringLiteral("local.png"));
    ASSERT_TRUE(red.save(picture));
    const QByteArray latin1Word("caf\xe9 cr\xe8me");
    std::map<QString, QByteArray> files;
    files[QStringLiteral("declared.html")] = "<html><meta charset=utf-8><p>" + latin1Word + "</p></html>";
    files[QStringLiteral("quoted.htm")] = "<html><meta charset=\"utf-8\"><p>" + latin1Word + "</p></html>";
    files[QStringLiteral("hostile.html")] = "<html><body><p>Look</p><img src=\"" + QUrl::fromLocalFile(picture).toEncoded() +
                                            "\"><img src=\"http://127.0.0.1:9/remote.png\"><img src=\"qrc:/images/"
                                            "img_AboutLogo.png\"><a href=\"file:///etc/\">link</a></body></html>";
    files[QStringLiteral("readme.txt")] = "<b>not bold</b>\nline two\n";
    files[QStringLiteral("main.cpp")] = "int main() { return 0; }\n";
    QByteArray line(99, 'x');
    line += '\n';
    files[QStringLiteral("big.txt")] = line.repeated(3 * 1024 * 1024 / 100);
    ScanResults* w = scan(makeFat(QStringLiteral("texts.img"), {}, files));
    QTextBrowser* view = w->previewPane().documentBrowser();

    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"declared.html", QStringLiteral("caf\ufffd cr\ufffdme")},
        {"quoted.htm", QStringLiteral("caf\u00e9 cr\u00e8me")},
        {"readme.txt", QStringLiteral("<b>not bold</b>\nline two\n")},
        {"main.cpp", QStringLiteral("int main() { return 0; }\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select(w, QLatin1String(c.name));
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(w->previewPane().label()->isHidden());
        EXPECT_TRUE(w->previewPane().pdfFrame()->isHidden());
        EXPECT_TRUE(view->toPlainText().contains(c.text.trimmed())) << view->toPlainText().toStdString();
    }
    select(w, QStringLiteral("big.txt"));
    EXPECT_EQ(view->toPlainText().size(), 2 * 1024 * 1024);

    // The hostile page shows its text and none of the pictures it names.
    select(w, QStringLiteral("hostile.html"));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("Look")));
    view->document()->documentLayout()->documentSize();
    for (const QUrl& url : {QUrl::fromLocalFile(picture), QUrl(QStringLiteral("http://127.0.0.1:9/remote.png")),
                            QUrl(QStringLiteral("qrc:/images/img_AboutLogo.png"))})
        EXPECT_TRUE(view->document()->resource(QTextDocument::ImageResource, url).toByteArray().isEmpty())
            << url.toString().toStdString();
    const QImage grabbed = view->grab().toImage();
    bool redShown = false;
    for (int y = 0; y < grabbed.height() && !redShown; ++y)
        for (int x = 0; x < grabbed.width() && !redShown; ++x)
            redShown = grabbed.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_FALSE(redShown);
    EXPECT_FALSE(view->openLinks());
    EXPECT_FALSE(view->openExternalLinks());
    EXPECT_TRUE(filesLeft().filter(QStringLiteral("Scanned")).isEmpty());
}

TEST_F(DocumentPreviewTest, AHangingConverterIsEndedWithItsChildAndNothingElse)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    // A stand-in that starts a child of its own and does not end.
    const QString childFile = path(QStringLiteral("child.pid"));
    const QString selfFile = path(QStringLiteral("self.pid"));
    useStandInConverter(QStringLiteral("hanging-converter"), 600, childFile, selfFile);
    QProcess bystander;
    bystander.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(bystander.waitForStarted());

    ScanResults* w = scan(makeFat(QStringLiteral("hang.img"), {}, {{QStringLiteral("report.docx"), QByteArray(5000, 'd')}}));
    w->previewPane().setOfficeConversionLimitMs(2000);
    QElapsedTimer waited;
    waited.start();
    select(w, QStringLiteral("report.docx"));
    EXPECT_GE(waited.elapsed(), 2000) << "the converter had its time";
    expectNoPreview(w);
    const qint64 child = testutil::readFile(childFile).trimmed().toLongLong();
    const qint64 self = testutil::readFile(selfFile).trimmed().toLongLong();
    ASSERT_GT(child, 1);
    ASSERT_GT(self, 1);
    EXPECT_TRUE(testutil::spinUntil([&] { return !processRunning(child) && !processRunning(self); }, 10000));
    EXPECT_EQ(bystander.state(), QProcess::Running);
    EXPECT_TRUE(processRunning(bystander.processId()));
    EXPECT_TRUE(filesLeft().filter(QStringLiteral("Scanned")).isEmpty()) << filesLeft().join(u' ').toStdString();
    bystander.kill();
    bystander.waitForFinished();
}

// While a converter works (a stand-in that takes 10 s) the GUI thread
// answers a 100 ms timer and the pane shows the busy animation; choosing
// another row ends the converter with its child and shows that row.
TEST_F(DocumentPreviewTest, AConversionLeavesTheWindowAnsweringAndANewerRowCancelsIt)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString childFile = path(QStringLiteral("child.pid"));
    const QString selfFile = path(QStringLiteral("self.pid"));
    useStandInConverter(QStringLiteral("slow-converter"), 10, childFile, selfFile);

    ScanResults* w = scan(makeFat(QStringLiteral("slow.img"), {},
                                  {{QStringLiteral("report.docx"), QByteArray(5000, 'd')},
                                   {QStringLiteral("notes.txt"), QByteArray("written while it converted\n")}}));
    results::DocumentPreviewWorker& worker = w->selectedPreview().extraction().documents();
    const std::uint32_t cancelledBefore = worker.cancelledJobs();

    // The longest time between two ticks of a 100 ms timer of the GUI
    // thread, from the row's choice on.
    GuiTicks gui;
    gui.start();
    w->panes().fileList()->setCurrentItem(listedRow(w, QStringLiteral("report.docx")), 0, QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(testutil::spinUntil([&] { return QFileInfo::exists(selfFile) && QFileInfo::exists(childFile); }, 60000));
    testutil::spinFor(1500);
    gui.stop();
    const qint64 self = testutil::readFile(selfFile).trimmed().toLongLong();
    const qint64 child = testutil::readFile(childFile).trimmed().toLongLong();
    ASSERT_GT(self, 1);
    ASSERT_GT(child, 1);
    EXPECT_TRUE(processRunning(self)) << "still converting";
    EXPECT_TRUE(worker.busy());
    EXPECT_TRUE(gui.enough()) << gui.ticks << " ticks in " << gui.clock.elapsed() << " ms";
    EXPECT_LT(gui.longestGap, 500) << "the GUI thread held for " << gui.longestGap << " ms";
    EXPECT_TRUE(w->previewPane().label()->isVisible());
    EXPECT_EQ(w->previewPane().label()->movie(), w->windowFrame().busyMovie());
    EXPECT_EQ(w->windowFrame().busyMovie()->state(), QMovie::Running);

    // Another row: the converter goes at once, long before its 10 s.
    QElapsedTimer sinceChoice;
    sinceChoice.start();
    select(w, QStringLiteral("notes.txt"));
    EXPECT_TRUE(testutil::spinUntil([&] { return !processRunning(self) && !processRunning(child); }, 5000));
    EXPECT_LT(sinceChoice.elapsed(), 8000);
    EXPECT_TRUE(testutil::spinUntil([&] { return worker.cancelledJobs() > cancelledBefore; }, 5000));
    EXPECT_TRUE(w->previewPane().documentBrowser()->isVisible());
    EXPECT_TRUE(w->previewPane().documentBrowser()->toPlainText().contains(QStringLiteral("written while it converted")));
    EXPECT_TRUE(w->previewPane().pdfFrame()->isHidden());
    EXPECT_TRUE(filesLeft().filter(QStringLiteral("Scanned")).isEmpty()) << filesLeft().join(u' ').toStdString();
}
