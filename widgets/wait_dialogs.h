// Wait dialogs: an animation, a line of text and a green progress bar, no
// button. The owner keeps one hidden, and for each job resets the bar, writes
// the text (and on ProgressDlg the title), calls StartAnimation and shows it,
// advances the bar, then calls StopAnimation and hides it. The dialog never
// closes itself (Escape is ignored).
#pragma once

#include "widgets/frameless.h"

class QFrame;
class QLabel;
class QMovie;
class QProgressBar;

namespace Ui {

class MaskDlg {
public:
    QFrame* frame = nullptr;
    QFrame* CentralFrame = nullptr;
    QLabel* MovieLabel = nullptr;
    QLabel* SearchLabel = nullptr;
    QProgressBar* progressBar = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class CleanInfoDlg {
public:
    QFrame* frame = nullptr;
    QFrame* CentralFrame = nullptr;
    QLabel* MovieLabel = nullptr;
    QLabel* InfoLabel = nullptr;
    QProgressBar* progressBar = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

} // namespace Ui

namespace ui {

// What both wait dialogs share: the owner's title text, the animation of the
// image set's "img_Scan.gif" (the dialog keeps only its latest movie), the
// bar's style and the layout on the form's frame.
class WaitDialog : public FramelessDialog {
    Q_OBJECT
public:
    ~WaitDialog() override;

    QLabel* TitleTextLabel = nullptr;

    void StartAnimation();
    // Stops the movie (which stays the dialog's) and clears the text and the
    // animation label.
    void StopAnimation();
    QMovie* movie() const { return m_movie; }

protected:
    explicit WaitDialog(QWidget* parent);
    // After the form and its table: title strip, window flags, bar style and
    // layouts.
    void finishWaitDialog(QFrame* frame, QFrame* central, QLabel* movieLabel, QLabel* textLabel, QProgressBar* bar);

private:
    QMovie* m_movie = nullptr;
    QLabel* m_movieLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QGridLayout* m_titleLayout = nullptr;
};

} // namespace ui

// The results window's dialog while it builds and filters the deleted list.
class FileMask : public ui::WaitDialog, public Ui::MaskDlg {
    Q_OBJECT
public:
    explicit FileMask(QWidget* parent = nullptr);

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;
};

// The general wait dialog; the owner writes the title and the text.
class ProgressDlg : public ui::WaitDialog, public Ui::CleanInfoDlg {
    Q_OBJECT
public:
    explicit ProgressDlg(QWidget* parent = nullptr);
    // Shows the dialog for a job of `steps` steps (the first already done),
    // with `text` as its information line and `title` as its title.
    void ShowSteps(const QString& text, const QString& title, int steps);

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;
};
