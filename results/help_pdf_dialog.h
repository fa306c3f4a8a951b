// A frameless dialog that shows a help document in PDF form page by page,
// with a page view of its own (the results window's rendering and
// Previous/Next rules). The Help actions open it only in the help-PDF mode
// (openHelpInPdfMode below), which start-up leaves off, and no help PDF is
// set: in normal use they open the HTML help.
//
// A caller creates it without a parent (helpPdfPath starts as GlobalApp's
// HelpPdfPath), calls OpenHelpPdf(), makes it modal and delete-on-close, and
// shows it.
#pragma once

#include "preview/pdf_pages.h"
#include "widgets/frameless.h"

#include <QString>
#include <cstdint>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

class HelpPdfDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    explicit HelpPdfDialog(QWidget* parent = nullptr);
    ~HelpPdfDialog() override;

    // Shows the first page of helpPdfPath.
    void OpenHelpPdf();

    // The help PDF (empty: none, and nothing is shown); GlobalApp's
    // HelpPdfPath when the dialog is made.
    QString helpPdfPath;

    // The form's widgets, by the object names they carry.
    QFrame* frame = nullptr;
    QFrame* CentralFrame = nullptr;
    QPushButton* CloseButton = nullptr;
    QFrame* m_pPDfViewFrame = nullptr;
    QPushButton* m_pPreviousButton = nullptr;
    QLabel* m_pPdfPagecountLabel = nullptr;
    QPushButton* m_pNextButton = nullptr;
    QScrollArea* pageScroll = nullptr;
    QLabel* pageImage = nullptr;

    QString currentPath;
    std::uint32_t currentPage = 0;
    std::uint32_t pageCount = 0;

public Q_SLOTS:
    void ShowPdfPagePreview(const QString& path);
    void ShowPDFNextPage();
    void ShowPDFPreviousPage();

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    void setButtons(const std::optional<preview::PdfButtons>& states);

    ui::TitleStrip m_title;
    std::unique_ptr<preview::PdfPages> m_pages;
};

namespace results {

// What every Help action does first (the pages', the results window's and
// the preferences window's). In the help-PDF mode (GlobalApp's
// UseHelpPdfDialog) it opens a further help-PDF dialog at its first page,
// modal and deleted once closed, and returns at once without waiting for it;
// while a scan or another long operation runs (GlobalApp's ScanInProgress)
// it opens nothing. Returns whether the help-PDF mode is on: when it is not,
// the action opens its HTML help.
bool openHelpInPdfMode();

} // namespace results
