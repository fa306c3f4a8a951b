// PDF pages for the page views: a document loaded from a file, its page
// count, and one page rendered into memory (no page image file is written).
// Also the enabling rules of the Previous and Next buttons.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace preview {

// The resolution pages are rendered at.
constexpr double kPdfPageDpi = 80.0;

class PdfPages {
public:
    PdfPages();
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    // Loads the file; false when it is no PDF, damaged beyond repair or
    // protected by a password (no password is ever tried).
    bool load(const QString& path);
    bool loaded() const;
    // Pages of the loaded document (0 when none is loaded).
    std::uint32_t pageCount() const;
    // Page `page` (counted from 1) at kPdfPageDpi; a null image when the
    // page does not exist, fails to render or would exceed the pixel cap.
    QImage render(std::uint32_t page) const;

private:
    struct Document;
    std::unique_ptr<Document> m_doc;
};

// Enabled states of Previous and Next.
struct PdfButtons {
    bool previous = false;
    bool next = false;
};

// After the first page: below the count, Previous off and Next on; equal
// (a count of 0 included after a conversion): both off. Otherwise the
// buttons keep their states (no value).
std::optional<PdfButtons> PdfButtonsAfterFirstPage(std::uint32_t page, std::uint32_t count, bool converted);
// After stepping back to `page`: page 1 of more than one, Previous off and
// Next on; below the count, both on; otherwise unchanged.
std::optional<PdfButtons> PdfButtonsAfterPrevious(std::uint32_t page, std::uint32_t count);
// After stepping on to `page`: the last of more than one, Previous on and
// Next off; below the count, both on; otherwise unchanged.
std::optional<PdfButtons> PdfButtonsAfterNext(std::uint32_t page, std::uint32_t count);

} // namespace preview
