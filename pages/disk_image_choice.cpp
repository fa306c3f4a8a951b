/*
 * Shows a two-way question over a location page and passes the answer on. openDiskImageChoice
 * finds or makes the overlay and the popup as children of the page, shows the overlay, resets the
 * popup and opens it modally. The answer travels only in the checked states of the popup's
 * buttons, which choose() sets and the closing handler reads. The handler hides both dialogs first
 * and then calls the function held in one shared slot, so setDiskImageHandOver has to fill that
 * slot before Next can lead anywhere.
 */
#include "pages/disk_image_choice.h"

#include "pages/page_frame.h"
#include "widgets/frameless.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <utility>

namespace {

const QString kArea = QStringLiteral("CreateImage");

// The popup's layout by UI language, in 96-DPI pixels.
struct PopupGeometry {
    // The tables below fill these fields by position. The rectangles share one type, so a changed
    // order here would swap widgets on screen without a compile error.
    int width, height;
    ui::Rect96 close, next, createImage, recoverFromImage, label;
};

// Hands out a reference to a table that lives as long as the program, so callers may keep it. The
// rows differ mainly in the room for the two choices: in German the second one starts at 135 and
// is 314 wide, ending at 449 of the 450 pixels.
const PopupGeometry& popupGeometry(ui::Language lang)
{
    static const PopupGeometry german{450, 214, {270, 140, 117, 32}, {120, 140, 117, 32}, {5, 80, 121, 28},
                                      {135, 80, 314, 28}, {10, 40, 181, 21}};
    static const PopupGeometry french{500, 214, {280, 140, 117, 32}, {130, 140, 117, 32}, {4, 80, 130, 28},
                                      {148, 80, 348, 28}, {20, 40, 181, 21}};
    static const PopupGeometry spanish{450, 214, {270, 140, 117, 32}, {120, 140, 117, 32}, {40, 80, 121, 28},
                                       {180, 80, 252, 28}, {40, 40, 181, 21}};
    static const PopupGeometry chinese{500, 214, {270, 140, 117, 32}, {120, 140, 117, 32}, {40, 80, 121, 28},
                                       {180, 80, 221, 28}, {10, 40, 181, 21}};
    static const PopupGeometry japanese{500, 214, {270, 140, 117, 32}, {120, 140, 117, 32}, {40, 80, 121, 28},
                                        {180, 80, 221, 28}, {40, 40, 181, 21}};
    static const PopupGeometry english{450, 214, {270, 140, 117, 32}, {120, 140, 117, 32}, {40, 80, 121, 28},
                                       {180, 80, 221, 28}, {40, 40, 181, 21}};
    switch (lang) {
    case ui::Language::German: return german;
    case ui::Language::French: return french;
    case ui::Language::Spanish: return spanish;
    case ui::Language::Chinese: return chinese;
    case ui::Language::Japanese: return japanese;
    // Italian has no table of its own and shares the English one, as would a language added to the
    // enum but not listed here.
    case ui::Language::Italian:
    case ui::Language::English: break;
    }
    return english;
}

// Next and Close: one picture for every state, white or grey text.
QString popupButtonStyleSheet(const QString& picture, const char* textColour)
{
    const QString path = ui::imagePath(kArea, picture);
    // Without a picture the button gets an empty style sheet and keeps its normal look, instead of
    // a rule with an empty url.
    if (path.isEmpty())
        return {};
    // Both markers are filled in one call, so a percent sign in the path is not mistaken for the
    // second marker.
    const QString rule = QStringLiteral("{ border-image: url(%1);color:%2}").arg(path, QLatin1String(textColour));
    return QStringLiteral("QPushButton") + rule + QStringLiteral("QPushButton:hover ") + rule +
           QStringLiteral("QPushButton:pressed ") + rule + QStringLiteral("QPushButton:disabled ") + rule;
}

// The form's common start: object name (when it has none), application
// modality, size and one colour behind everything.
void setUpForm(QDialog* dialog, const char* name, int width, int height, const QColor& colour)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QLatin1String(name));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->resize(width, height);
    QPalette pal = dialog->palette();
    // All three groups need the colour: a window that loses activation paints from the Inactive
    // group and would otherwise change its background.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, colour);
        pal.setColor(g, QPalette::Window, colour);
    }
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(true);
}

// Being checkable is what lets the popup report its answer: a click flips the checked state before
// clicked() is emitted, so the state is already right when a slot closes the dialog.
QPushButton* checkableButton(QDialog* dialog, const char* name, bool flat)
{
    auto* b = new QPushButton(dialog);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(true);
    b->setFlat(flat);
    return b;
}

} // namespace

namespace Ui {

void CreateImagePopupWdget::setupUi(QDialog* dialog)
{
    setUpForm(dialog, "CreateImagePopupWdget", 450, 214, QColor(255, 255, 255));
    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    CreateImageButton = checkableButton(dialog, "CreateImageButton", true);
    CreateImageButton->setChecked(true);
    RecoverFromImageButton = checkableButton(dialog, "RecoverFromImageButton", true);
    NextButton = checkableButton(dialog, "NextButton", false);
    CloseButton = checkableButton(dialog, "CloseButton", false);
    retranslateUi(dialog);
}

void CreateImagePopupWdget::retranslateUi(QDialog*)
{
    label->setText(QCoreApplication::translate("CreateImagePopupWdget", "Select Option"));
    CreateImageButton->setText(QCoreApplication::translate("CreateImagePopupWdget", "Create Image"));
    RecoverFromImageButton->setText(QCoreApplication::translate("CreateImagePopupWdget", "Recover from Existing Image"));
    // These two captions stay empty here and are written by the dialog's retranslateTexts(), so
    // that function has to run after this one each time.
    NextButton->setText(QString());
    CloseButton->setText(QString());
}

void CreateImageSplashWdgt::setupUi(QDialog* dialog)
{
    setUpForm(dialog, "CreateImageSplashWdgt", 491, 283, QColor(0, 0, 0));
    dialog->setWindowTitle(QString());
}

} // namespace Ui

CreateImagePopUpWidget::CreateImagePopUpWidget(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    label->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    const QSize icon(ui::scaled(16), ui::scaled(16));
    for (QPushButton* choice : {CreateImageButton, RecoverFromImageButton}) {
        choice->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 9));
        choice->setIconSize(icon);
        choice->setFocusPolicy(Qt::NoFocus);
        choice->setStyleSheet(QStringLiteral("QPushButton:pressed{border:none;}QPushButton:checked{border:none;}"));
    }
    for (QPushButton* b : {NextButton, CloseButton}) {
        b->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 12));
        // Both buttons accept the dialog, so the result code alone cannot tell them apart; their
        // checked states do.
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
    }
    NextButton->setStyleSheet(popupButtonStyleSheet(QStringLiteral("img_Next.png"), "#ffffff"));
    CloseButton->setStyleSheet(popupButtonStyleSheet(QStringLiteral("img_Close.png"), "#747474"));

    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(tr("Quorvex Data Recovery"));
    retranslateTexts();
    applyLanguageGeometry();

    connect(CreateImageButton, &QPushButton::clicked, this, &CreateImagePopUpWidget::OnCreateImageButtonSelect);
    connect(RecoverFromImageButton, &QPushButton::clicked, this, &CreateImagePopUpWidget::OnRecoverFromImageButtonSelect);
    // Runs last because it needs the finished widgets: it brings checked states, text colours and
    // radio pictures into agreement for the first showing.
    OnCreateImageButtonSelect();
}

void CreateImagePopUpWidget::applyLanguageGeometry()
{
    // The table is looked up afresh on each call, so a language switch moves the widgets too. Its
    // values are passed on unscaled.
    const PopupGeometry& g = popupGeometry(ui::tableLanguage());
    ui::applyGeometryTable(this, g.width, g.height,
                           {{CloseButton, g.close},
                            {NextButton, g.next},
                            {CreateImageButton, g.createImage},
                            {RecoverFromImageButton, g.recoverFromImage},
                            {label, g.label}});
}

void CreateImagePopUpWidget::retranslateTexts()
{
    NextButton->setText(tr("Next"));
    CloseButton->setText(tr("Close"));
}

void CreateImagePopUpWidget::choose(QPushButton* chosen, QPushButton* other)
{
    // Next and Close must be unchecked before they are used. The popup is kept between showings,
    // and a Next still checked from the last time would be flipped to unchecked by the new click
    // and read as not pressed.
    NextButton->setChecked(false);
    CloseButton->setChecked(false);
    // A click on the choice that is already selected has just unchecked it; setting it again here
    // keeps exactly one of the two checked.
    chosen->setChecked(true);
    other->setChecked(false);
    const auto palette = [](QPushButton* b, const QColor& buttonText) {
        QPalette pal = b->palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(g, QPalette::WindowText, QColor(0, 0, 0));
            pal.setColor(g, QPalette::ButtonText, buttonText);
        }
        pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
        pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
        b->setPalette(pal);
    };
    palette(chosen, QColor(3, 129, 255));
    palette(other, QColor(0, 0, 0));
    chosen->setIcon(QIcon(ui::imagePath(kArea, QStringLiteral("img_RadioActive.png"))));
    other->setIcon(QIcon(ui::imagePath(kArea, QStringLiteral("img_RadioDisable.png"))));
}

void CreateImagePopUpWidget::OnCreateImageButtonSelect()
{
    choose(CreateImageButton, RecoverFromImageButton);
}

void CreateImagePopUpWidget::OnRecoverFromImageButtonSelect()
{
    choose(RecoverFromImageButton, CreateImageButton);
}

// The children stand where applyLanguageGeometry() put them, not in a layout, so a resize has
// nothing to rearrange.
void CreateImagePopUpWidget::resizeEvent(QResizeEvent*)
{
}

void CreateImagePopUpWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        // The order matters: retranslateUi() blanks the Next and Close captions and
        // retranslateTexts() fills them again.
        retranslateUi(this);
        retranslateTexts();
        applyLanguageGeometry();
    }
    QDialog::changeEvent(e);
}

CreateImageSplashWidget::CreateImageSplashWidget(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(tr("Quorvex Data Recovery"));
    // The opacity applies to the whole window, so the black background from setupUi() becomes a
    // veil through which the page still shows.
    setWindowOpacity(0.65);
}

namespace pages {

namespace {

DiskImageHandOver& handOverSlot()
{
    // Built on first use, so a hand-over can be installed at any point of start-up. It is empty
    // until then.
    static DiskImageHandOver handOver;
    return handOver;
}

// Gives the page's own T, making it on the first call. The page is its parent and deletes it, and
// the search covers direct children only, so a dialog belonging to a nested widget is not picked
// up.
template <typename T> T* childOf(PageFrame* page)
{
    if (auto* existing = page->findChild<T*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new T(page);
}

} // namespace

DiskImageHandOver setDiskImageHandOver(DiskImageHandOver handOver)
{
    // The old function is moved out to the caller, who can install it again later.
    return std::exchange(handOverSlot(), std::move(handOver));
}

void openDiskImageChoice(PageFrame* locationPage)
{
    if (!locationPage)
        return;
    auto* splash = childOf<CreateImageSplashWidget>(locationPage);
    auto* popup = childOf<CreateImagePopUpWidget>(locationPage);
    // The question is already open; going on would reset the choice the user is making.
    if (popup->isVisible())
        return;

    // Size and place are taken at each showing, since the page may have moved since the last one.
    // The overlay is a window of its own, so move() expects screen coordinates, which pos() gives
    // when the page is a top-level window.
    splash->setFixedSize(locationPage->size());
    splash->move(locationPage->pos());
    // The overlay has to come before the popup: both are application-modal, and the one shown
    // later blocks the earlier one.
    splash->show();
    popup->OnCreateImageButtonSelect();
    // Kept for the next showing; the choice is taken when it closes.
    openModal(
        popup,
        [locationPage, popup, splash](int result) {
            // The overlay goes with the popup however it closed, Escape
            // included: left up, it would keep the location page dimmed and
            // blocked.
            popup->hide();
            splash->hide();
            // Escape gives Rejected, and Close gives Accepted with Next unchecked; both end here
            // with no hand-over.
            if (result != QDialog::Accepted || !popup->NextButton->isChecked())
                return;
            // Hiding the popup left its states alone. With "Recover from Existing Image" selected,
            // CreateImageButton is unchecked and the choice becomes RecoverFromImage.
            const DiskImageChoice choice = popup->CreateImageButton->isChecked() ? DiskImageChoice::CreateImage
                                                                                 : DiskImageChoice::RecoverFromImage;
            // A copy: the hand-over may install another.
            if (const DiskImageHandOver handOver = handOverSlot())
                handOver(locationPage, choice);
        },
        AfterClose::Keep);
}

} // namespace pages
