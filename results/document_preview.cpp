// The preview of a document row: text and HTML in the document view, PDFs
// in the page view, Word, Excel and PowerPoint files converted to PDF by
// LibreOffice first; and the page view's page rendering and navigation.
#include "core/global_app.h"
#include "core/limits.h"
#include "preview/document_text.h"
#include "preview/office_conversion.h"
#include "preview/pdf_pages.h"
#include "results/document_browser.h"
#include "widgets/result_tree_widgets.h"
#include "results/preview_extraction.h"
#include "results/scan_results.h"
#include "results/store/found_entry_store.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

namespace results {

DocumentBrowser::DocumentBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant DocumentBrowser::loadResource(int, const QUrl&)
{
    // An empty value rather than none: with none the document would read
    // a local file itself.
    return QVariant(QByteArray());
}

} // namespace results

namespace {

// Whether the upper-cased name contains one of the strings.
bool nameContains(const QString& upper, std::initializer_list<const char*> parts)
{
    for (const char* part : parts)
        if (upper.contains(QLatin1String(part)))
            return true;
    return false;
}

} // namespace

void ScanResults::ConvertDocumentPreview(std::uint32_t id, const QString& name, std::uint8_t fsCode)
{
    HidePreviewViews();
    if (previewLabel) {
        previewLabel->clear();
        previewLabel->hide();
    }
    if (documentBrowser)
        documentBrowser->clear();

    using Document = results::DocumentPreviewWorker::Document;
    const QString upper = name.toUpper();
    const bool office = nameContains(upper, {".DOC", ".DOT", ".DOTX", ".DOCX", ".XLS", ".XLSX", ".PPT", ".PPTX"});
    const bool pdf = !office && upper.contains(QLatin1String(".PDF"));
    const bool html = !office && !pdf && nameContains(upper, {".HTML", ".HTM"});
    const Document kind = office ? Document::Office : pdf ? Document::Pdf : html ? Document::Html : Document::Text;

    // The copy: text and HTML at most their cap, office files and PDFs
    // whole up to theirs (a larger one is not copied). Only the copy's own
    // suffix decides whether it is converted (a "notes.doc.txt" or a
    // template is not). The copy is made on the worker too, before the
    // conversion; nothing else reads through the engines meanwhile (see
    // PreviewExtraction).
    results::PreviewExtraction& extraction = previewExtraction();
    results::DocumentPreviewWorker::Reader read;
    if (const std::optional<FoundEntrySnapshot> entry = SelectedPreviewEntry(id, fsCode)) {
        const std::uint64_t size = entry->record.size;
        if (office || pdf) {
            if (size <= limits::kMaxPreviewDocumentBytes)
                read = extraction.readerFor(*entry, size, name);
        } else {
            read = extraction.readerFor(*entry, std::min(size, limits::kMaxPreviewDocumentTextBytes), name);
        }
    }

    // The conversion and the decoding run on the document worker; the pane
    // shows the busy animation meanwhile and the window answers. A newer
    // preview (or leaving the window) cancels this one.
    results::DocumentPreviewWorker& worker = extraction.documents();
    results::PreviewExtraction::DocumentJob& job = extraction.documentJob;
    if (!job.connected) {
        job.connected = true;
        connect(&worker, &results::DocumentPreviewWorker::finished, this,
                [this](quint64, const results::DocumentPreviewResult& result) {
                    using Shown = results::DocumentPreviewResult::Shown;
                    // A picture or a media file's copy: shown by its own preview.
                    if (result.shown == Shown::Copied || result.shown == Shown::Picture)
                        return;
                    if (m_windowFrame.busyMovie())
                        m_windowFrame.busyMovie()->stop();
                    switch (result.shown) {
                    case Shown::Copied:
                    case Shown::Picture:
                        break;
                    case Shown::NoPreview:
                        ShowNoPreview();
                        break;
                    case Shown::Pdf:
                    case Shown::ConvertedPdf:
                        ShowPdfDocument(result.pdfPath, result.shown == Shown::ConvertedPdf);
                        break;
                    case Shown::Text:
                    case Shown::Html:
                        ShowDocumentText(result.text, result.shown == Shown::Html);
                        break;
                    }
                });
    }
    if (previewLabel) {
        previewLabel->clear();
        previewLabel->show();
        if (m_windowFrame.busyMovie()) {
            previewLabel->setMovie(m_windowFrame.busyMovie());
            m_windowFrame.busyMovie()->start();
        }
    }
    worker.start(kind, std::move(read), officeConversionLimitMs);
}

void ScanResults::ShowDocumentText(const QString& text, bool html)
{
    if (!documentBrowser)
        return;
    documentBrowser->clear();
    if (html)
        documentBrowser->setHtml(text);
    else
        documentBrowser->setPlainText(text);
    HidePreviewViews();
    if (previewLabel) {
        previewLabel->clear();
        previewLabel->hide();
    }
    documentBrowser->show();
}

void ScanResults::ShowPdfDocument(const QString& path, bool converted)
{
    if (previewLabel) {
        previewLabel->clear();
        previewLabel->hide();
    }
    HidePreviewViews();
    for (QWidget* w : {static_cast<QWidget*>(pdfFrame), static_cast<QWidget*>(pdfPreviousButton),
                       static_cast<QWidget*>(pdfNextButton), static_cast<QWidget*>(pdfPageLabel),
                       static_cast<QWidget*>(pdfImageLabel)})
        if (w)
            w->show();
    if (!path.isEmpty())
        previewExtraction().tempFiles().add(path);
    if (!m_pdfPages)
        m_pdfPages = std::make_unique<preview::PdfPages>();
    pdfCurrentPath = path;
    pdfCurrentPage = 1;
    if (!m_pdfPages->load(path)) {
        // A file that is no PDF, is damaged beyond repair or asks for a
        // password: nothing of an earlier document stays in view.
        m_pdfPages.reset();
        pdfPageCount = 0;
        ShowNoPreview();
        return;
    }
    RenderPdfPage(path);
    SetPdfButtons(preview::PdfButtonsAfterFirstPage(pdfCurrentPage, pdfPageCount, converted));
}

void ScanResults::RenderPdfPage(const QString& path)
{
    if (!m_pdfPages)
        m_pdfPages = std::make_unique<preview::PdfPages>();
    // The document stays loaded while its pages are turned.
    if (!m_pdfPages->loaded() && !m_pdfPages->load(path))
        return;
    pdfPageCount = m_pdfPages->pageCount();
    const QImage image = m_pdfPages->render(pdfCurrentPage);
    if (image.isNull() || pdfPageCount == 0) {
        ShowNoPreview();
    } else if (pdfImageLabel) {
        // Shown first, so that the scroll area learns the new page's size.
        if (pdfScrollArea)
            pdfScrollArea->show();
        pdfImageLabel->show();
        pdfImageLabel->setAlignment(Qt::AlignCenter);
        pdfImageLabel->setPixmap(QPixmap::fromImage(image));
    }
    if (pdfPageLabel)
        pdfPageLabel->setText(QString::number(pdfCurrentPage) + tr(" of ") + QString::number(pdfPageCount));
}

void ScanResults::SetPdfButtons(const std::optional<preview::PdfButtons>& states)
{
    if (!states)
        return;
    if (pdfPreviousButton)
        pdfPreviousButton->setEnabled(states->previous);
    if (pdfNextButton)
        pdfNextButton->setEnabled(states->next);
}

void ScanResults::ShowPDFPreviousPage()
{
    if (pdfCurrentPage <= 1)
        return;
    --pdfCurrentPage;
    RenderPdfPage(pdfCurrentPath);
    SetPdfButtons(preview::PdfButtonsAfterPrevious(pdfCurrentPage, pdfPageCount));
}

void ScanResults::ShowPDFNextPage()
{
    if (pdfCurrentPage >= pdfPageCount)
        return;
    ++pdfCurrentPage;
    RenderPdfPage(pdfCurrentPath);
    SetPdfButtons(preview::PdfButtonsAfterNext(pdfCurrentPage, pdfPageCount));
}
