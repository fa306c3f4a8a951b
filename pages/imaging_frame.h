// The frame of the three imaging pages: Create Image (the page that picks a
// source and starts imaging), Creating Image (the page that shows one
// imaging run) and Recovery from Image (the page that lists image files for
// scanning). They are PageFrame pages: title bar, the tool strip with Back,
// Home, Advanced Settings, laboratory services, About and Help sliding in
// and out on the 15 ms timer, dragging, help and closing.
//
// The three differ only in their form's object name, the translation
// context of their own texts, the help topic, the page that survives when
// they end the program, what Close does, and whether the laboratory-services
// button has a disabled picture. imagingPageSpec() holds these values.
//
// A page derives from ImagingPageFrame, calls buildImagingFrame() in its
// constructor, adds its body to outerLayout() from row 2 on and calls
// finishFrame(), as every PageFrame page does.
#pragma once

#include <cstdint>

#include "pages/page_frame.h"

#include <QColor>
#include <QFont>
#include <QIcon>

struct DriveListNode;
class QFrame;
class QTreeWidget;

namespace pages {

enum class ImagingPage { CreateImage, CreatingImage, RecoveryFromImage };

// The frame values of an imaging page.
const PageSpec& imagingPageSpec(ImagingPage page);

// The translation context of the page's own texts ("CreateImage",
// "CreatingImageWindow", "RecoveryFromImage").
const char* imagingPageContext(ImagingPage page);

class ImagingPageFrame : public PageFrame {
    Q_OBJECT
public:
    ImagingPage imagingPage() const { return m_page; }

    // Checks the flat-menu button and slides the tool strip open; the page
    // that shows this one calls it right after showing it.
    void ShowFlatMenu();

protected:
    ImagingPageFrame(ImagingPage page, QWidget* parent);

    // The form, the title bar with the product title and the tool strip.
    void buildImagingFrame();

    // tr("Quorvex Data Recovery") in the page's own context.
    QString pageWindowTitle() const override;

private:
    const ImagingPage m_page;
};

// Pieces the imaging pages' bodies share.
// A node's 8-bit size text, read up to its first zero byte.
QString nodeSizeTextOf(const DriveListNode& node);
// A font of the page texts.
QFont imagingFont(const char* family, int points);
// A grid without spacing, with the given margins.
QGridLayout* marginGrid(int left, int top, int right, int bottom);
// Window text `normal` in the active and inactive groups, `disabled` when disabled.
void setLabelColours(QLabel* label, const QColor& normal, const QColor& disabled);
// A picture of the current set as an icon (none at a scale without a set).
QIcon setIcon(const QString& area, const QString& file);
// White text on a picture of the current set, the same picture in every
// state (empty at a scale without a set).
QString pictureButtonSheet(const QString& area, const QString& file);
// The bottom bar: the one-pixel line over the row of `buttons` (60 high).
QGridLayout* makeImagingBottomBar(QGridLayout* buttons);
// The left pane of the Create Image page and the Creating Image window: the
// logo, the title and the description over their grid, and the vertical
// line beside them. The labels are made here; their texts are the page's.
struct ImagingLeftPane {
    QGridLayout* layout = nullptr;
    QLabel* title = nullptr;
    QLabel* description = nullptr;
};
ImagingLeftPane makeImagingLeftPane(int descriptionPoints, const QColor& text, const QColor& disabledText);
// The details box over an image list: the picture left of three caption
// and value rows (values 380 wide, empty at first).
struct ImagingDetailsBox {
    QFrame* frame = nullptr;
    QLabel* picture = nullptr;
    QLabel* captions[3] = {};
    QLabel* values[3] = {};
};
ImagingDetailsBox makeImagingDetailsBox();
// Sets a value label of the details box: the text whole when it fits the
// label's width in the label's font, else elided at its right end with the
// whole text as the hover hint (cleared when the text fits).
void setImagingValueText(QLabel* label, const QString& text);
// The translated type text of an image kind ("Physical Disk Image " ...;
// empty for other kinds).
QString imageTypeTextOf(std::uint8_t kind);
// The one-pixel horizontal line of the image set.
QLabel* makeImagingLine();
// An image list: six columns of which 1, 3, 4 and 5 are hidden, the name
// and size headers, single selection, the lists' style sheet.
QTreeWidget* makeImageTree();

} // namespace pages
