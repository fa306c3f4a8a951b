// A frameless dialog that shows a help document in PDF form page by page,
// with a page view of its own (the results window's rendering and
// Previous/Next rules). Nothing opens it in normal use: the Help actions
// open the HTML help, and no help PDF is set.
//
// A caller creates it without a parent, sets helpPdfPath, calls
// OpenHelpPdf(), makes it modal and delete-on-close, and shows it.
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

    // The help PDF (empty: none, and nothing is shown).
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
