/*
 * Opens a PDF through Poppler, renders single pages of it into memory, and decides how the two
 * paging buttons change. load() has to succeed first: pageCount() and render() work on the
 * document it stores and give 0 or a null image without one. The button functions share none of
 * that state and judge by their arguments alone.
 */
#include "preview/pdf_pages.h"

#include "core/limits.h"

#include <poppler-qt6.h>

#include <cmath>

namespace preview {

// The header only declares this struct, which keeps Poppler out of it. The constructor and
// destructor are therefore defined below, where the type is complete.
struct PdfPages::Document {
    std::unique_ptr<Poppler::Document> doc;
};

PdfPages::PdfPages() = default;
PdfPages::~PdfPages() = default;

bool PdfPages::load(const QString& path)
{
    // The old document goes first, so a failed load leaves nothing loaded rather than the previous
    // file.
    m_doc.reset();
    if (path.isEmpty())
        return false;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc || doc->isLocked())
        return false;
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    m_doc = std::make_unique<Document>();
    m_doc->doc = std::move(doc);
    return true;
}

bool PdfPages::loaded() const
{
    return m_doc != nullptr;
}

std::uint32_t PdfPages::pageCount() const
{
    if (!m_doc)
        return 0;
    const int count = m_doc->doc->numPages();
    return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

QImage PdfPages::render(std::uint32_t page) const
{
    if (!m_doc || page == 0 || page > pageCount())
        return {};
    // Poppler counts pages from 0.
    std::unique_ptr<Poppler::Page> p = m_doc->doc->page(static_cast<int>(page - 1));
    if (!p)
        return {};
    // The page's size in points decides the image's size; a page whose
    // image would be larger than the cap is not rendered.
    const QSizeF points = p->pageSizeF();
    // A page of 595 x 842 points gives 662 x 936 pixels at 80 dpi.
    const double width = std::ceil(points.width() * kPdfPageDpi / 72.0);
    const double height = std::ceil(points.height() * kPdfPageDpi / 72.0);
    // The negated test also turns away a NaN size, which a plain "less than 1" would let through.
    if (!(width >= 1.0 && height >= 1.0) || width * height > static_cast<double>(limits::kMaxPdfPagePixels))
        return {};
    return p->renderToImage(kPdfPageDpi, kPdfPageDpi);
}

std::optional<PdfButtons> PdfButtonsAfterFirstPage(std::uint32_t page, std::uint32_t count, bool converted)
{
    if (page < count)
        return PdfButtons{false, true};
    if (page == count || (converted && count == 0))
        return PdfButtons{false, false};
    return std::nullopt;
}

std::optional<PdfButtons> PdfButtonsAfterPrevious(std::uint32_t page, std::uint32_t count)
{
    if (page == 1 && count != 1)
        return PdfButtons{false, true};
    if (page < count)
        return PdfButtons{true, true};
    return std::nullopt;
}

std::optional<PdfButtons> PdfButtonsAfterNext(std::uint32_t page, std::uint32_t count)
{
    if (page == count && count != 1)
        return PdfButtons{true, false};
    if (page < count)
        return PdfButtons{true, true};
    return std::nullopt;
}

} // namespace preview
