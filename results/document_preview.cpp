// The preview of a document row: text and HTML in the document view, PDFs
// in the page view, Word, Excel and PowerPoint files converted to PDF by
// LibreOffice first; and the page view's page rendering and navigation.
#include "core/global_app.h"
#include "core/limits.h"
#include "preview/document_text.h"
#include "preview/office_conversion.h"
#include "results/document_browser.h"
#include "widgets/result_tree_widgets.h"
#include "results/preview_pane.h"
#include "results/selected_preview.h"
#include "results/window_frame.h"
#include "found/found_entry_store.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QTextBrowser>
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

namespace results {

void SelectedPreview::previewDocument(std::uint32_t id, const QString& name, std::uint8_t fsCode)
{
    PreviewPane& pane = m_parts.pane;
    pane.hideViews();
    if (QLabel* label = pane.label()) {
        label->clear();
        label->hide();
    }
    if (QTextBrowser* browser = pane.documentBrowser())
        browser->clear();

    using Document = DocumentPreviewWorker::Document;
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
    PreviewExtraction& extraction = *m_extraction;
    DocumentPreviewWorker::Reader read;
    if (const std::optional<FoundEntrySnapshot> entry = selectedEntry(id, fsCode)) {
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
    DocumentPreviewWorker& worker = extraction.documents();
    PreviewExtraction::DocumentJob& job = extraction.documentJob;
    if (!job.connected) {
        job.connected = true;
        connect(&worker, &DocumentPreviewWorker::finished, this,
                [this](quint64, const DocumentPreviewResult& result) {
                    using Shown = DocumentPreviewResult::Shown;
                    // A picture or a media file's copy: shown by its own preview.
                    if (result.shown == Shown::Copied || result.shown == Shown::Picture)
                        return;
                    if (m_parts.frame.busyMovie())
                        m_parts.frame.busyMovie()->stop();
                    switch (result.shown) {
                    case Shown::Copied:
                    case Shown::Picture:
                        break;
                    case Shown::NoPreview:
                        m_parts.pane.showNoPreview();
                        break;
                    case Shown::Pdf:
                    case Shown::ConvertedPdf:
                        showPdfDocument(result.pdfPath, result.shown == Shown::ConvertedPdf);
                        break;
                    case Shown::Text:
                    case Shown::Html:
                        m_parts.pane.showDocumentText(result.text, result.shown == Shown::Html);
                        break;
                    }
                });
    }
    pane.showBusy(m_parts.frame.busyMovie());
    worker.start(kind, std::move(read), pane.officeConversionLimitMs());
}

void SelectedPreview::showPdfDocument(const QString& path, bool converted)
{
    // The next preview deletes the file.
    if (!path.isEmpty())
        m_extraction->tempFiles().add(path);
    m_parts.pane.showPdf(path, converted);
}

} // namespace results
