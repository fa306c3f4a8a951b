#include "pages/imaging_frame.h"

#include "core/global_app.h"

#include <QCoreApplication>
#include <QLabel>

namespace pages {

namespace {

// The pages a close of the Creating Image window or the Recovery from Image
// page keeps alive while the program ends (GlobalApp::KeepPage values).
constexpr int kKeepCreatingImage = 6;
constexpr int kKeepImageRecovery = 7;

// Strip widths: Back, Home, Advanced Settings, About and Help with four
// separators; 30 more with the laboratory-services button.
constexpr int kStripWidth = 256;
constexpr int kStripWidthLab = 286;

const PageSpec kCreateImageSpec{
    "CreateImageDlg",
    true,    // Back and Home
    false,   // no Resume Recovery
    false,
    false,   // the common animation step
    kStripWidth,
    kStripWidthLab,
    GlobalApp::KeepCreateImage,
    "topic-20",
    false,   // the laboratory-services button is never disabled here
    false,   // Close ends the program
};

const PageSpec kCreatingImageSpec{
    "CreatingImageWindow",
    true,
    false,
    false,
    false,
    kStripWidth,
    kStripWidthLab,
    kKeepCreatingImage,
    "topic-20",
    true,    // the tool bar is disabled while an image is being written
    true,    // the window's close handling decides whether the program ends
};

const PageSpec kRecoveryFromImageSpec{
    "RecoveryFromImageWindow",
    true,
    false,
    false,
    false,
    kStripWidth,
    kStripWidthLab,
    kKeepImageRecovery,
    "topic-21",
    false,
    false,
};

// Listed for the translation sources: the window title and the product
// title in each page's context.
[[maybe_unused]] const char* const kPageTitles[] = {
    QT_TRANSLATE_NOOP("CreateImage", "Quorvex Data Recovery"),
    QT_TRANSLATE_NOOP("CreateImage", "Quorvex Marlune for Data Recovery"),
    QT_TRANSLATE_NOOP("CreatingImageWindow", "Quorvex Data Recovery"),
    QT_TRANSLATE_NOOP("CreatingImageWindow", "Quorvex Marlune for Data Recovery"),
    QT_TRANSLATE_NOOP("RecoveryFromImage", "Quorvex Data Recovery"),
    QT_TRANSLATE_NOOP("RecoveryFromImage", "Quorvex Marlune for Data Recovery"),
};

} // namespace

const PageSpec& imagingPageSpec(ImagingPage page)
{
    switch (page) {
    case ImagingPage::CreatingImage: return kCreatingImageSpec;
    case ImagingPage::RecoveryFromImage: return kRecoveryFromImageSpec;
    case ImagingPage::CreateImage: break;
    }
    return kCreateImageSpec;
}

const char* imagingPageContext(ImagingPage page)
{
    switch (page) {
    case ImagingPage::CreatingImage: return "CreatingImageWindow";
    case ImagingPage::RecoveryFromImage: return "RecoveryFromImage";
    case ImagingPage::CreateImage: break;
    }
    return "CreateImage";
}

ImagingPageFrame::ImagingPageFrame(ImagingPage page, QWidget* parent)
    : PageFrame(imagingPageSpec(page), parent), m_page(page)
{
}

void ImagingPageFrame::buildImagingFrame()
{
    buildFrame();
    // The product title is set once; it does not change with the language.
    TitleTextLabel->setText(QCoreApplication::translate(imagingPageContext(m_page), "Quorvex Marlune for Data Recovery"));
}

QString ImagingPageFrame::pageWindowTitle() const
{
    return QCoreApplication::translate(imagingPageContext(m_page), "Quorvex Data Recovery");
}

void ImagingPageFrame::ShowFlatMenu()
{
    ResetFlatMenu();
}

} // namespace pages
