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

// What the three pages share: Back and Home, no Resume Recovery, the
// common animation step and the strip widths.
constexpr PageSpec imagingSpec(const char* objectName, int keep, const char* topic, bool labDisabledImage,
                               bool closeOnlyClosesWindow)
{
    return {objectName, true, false, false, false, kStripWidth, kStripWidthLab, keep, topic, labDisabledImage,
            closeOnlyClosesWindow};
}

const PageSpec kCreateImageSpec = imagingSpec("CreateImageDlg", GlobalApp::KeepCreateImage, "topic-20", false, false);
// The Creating Image window greys its tool bar while an image is being
// written, and its own close handling decides whether the program ends.
const PageSpec kCreatingImageSpec = imagingSpec("CreatingImageWindow", kKeepCreatingImage, "topic-20", true, true);
const PageSpec kRecoveryFromImageSpec =
    imagingSpec("RecoveryFromImageWindow", kKeepImageRecovery, "topic-21", false, false);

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
