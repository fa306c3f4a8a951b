// The location page's disk-image choice: "Recover from Disk Image" and Scan
// dim the location page with a black overlay (CreateImageSplashWidget) and
// ask in a small frameless dialog (CreateImagePopUpWidget) whether to create
// a new disk image or to recover from an existing one. Next hands over to
// the Create Image page or the Recovery from Image page through the
// installed hand-over; Close and Escape leave the location page as it was.
//
// Both dialogs are children of the location page, made when it first asks
// and kept as long as it lives.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace Ui {

class CreateImagePopupWdget {
public:
    QLabel* label = nullptr;
    QPushButton* CreateImageButton = nullptr;
    QPushButton* RecoverFromImageButton = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* CloseButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class CreateImageSplashWdgt {
public:
    void setupUi(QDialog* dialog);
};

} // namespace Ui

// The "Select Option" dialog. Its answer is the checked state of its
// buttons once it has closed: exactly one of the two choices is checked,
// and Next or Close is checked when it closed the dialog (both accept it).
// Escape rejects it.
class CreateImagePopUpWidget : public QDialog, public Ui::CreateImagePopupWdget {
    Q_OBJECT
public:
    explicit CreateImagePopUpWidget(QWidget* parent = nullptr);

    // The dialog and its widgets placed by the current language's table.
    void applyLanguageGeometry();

public Q_SLOTS:
    // Chooses "Create Image" (the opener calls it before every showing) or
    // "Recover from Existing Image".
    void OnCreateImageButtonSelect();
    void OnRecoverFromImageButtonSelect();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void choose(QPushButton* chosen, QPushButton* other);
    void retranslateTexts();
};

// The black overlay at opacity 0.65 over the location page.
class CreateImageSplashWidget : public QDialog, public Ui::CreateImageSplashWdgt {
    Q_OBJECT
public:
    explicit CreateImageSplashWidget(QWidget* parent = nullptr);
};

namespace pages {

class PageFrame;

enum class DiskImageChoice { CreateImage, RecoverFromImage };

// What Next does: hands over from the location page to the chosen page
// (the location page's strip slides shut and it hides; the chosen page
// shows, fills its list, slides its strip open and leads back to the
// location page). The imaging pages install it when they exist; without
// one the location page stays.
using DiskImageHandOver = std::function<void(PageFrame* locationPage, DiskImageChoice choice)>;
// Installs the hand-over (an empty one removes it); returns the previous one.
DiskImageHandOver setDiskImageHandOver(DiskImageHandOver handOver);

// Dims `locationPage`, asks, and acts on the answer. Returns when the
// dialog has closed.
void openDiskImageChoice(PageFrame* locationPage);

} // namespace pages
