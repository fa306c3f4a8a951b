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

// The results window's dialog while it builds and filters the deleted list.
class FileMask : public ui::FramelessDialog, public Ui::MaskDlg {
    Q_OBJECT
public:
    explicit FileMask(QWidget* parent = nullptr);
    ~FileMask() override;

    QLabel* TitleTextLabel = nullptr;

    void StartAnimation();
    void StopAnimation();
    QMovie* movie() const { return m_movie; }

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    QMovie* m_movie = nullptr;
    QGridLayout* m_titleLayout = nullptr;
};

// The general wait dialog; the owner writes the title and the text.
class ProgressDlg : public ui::FramelessDialog, public Ui::CleanInfoDlg {
    Q_OBJECT
public:
    explicit ProgressDlg(QWidget* parent = nullptr);
    ~ProgressDlg() override;

    QLabel* TitleTextLabel = nullptr;

    void StartAnimation();
    void StopAnimation();
    QMovie* movie() const { return m_movie; }

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    QMovie* m_movie = nullptr;
    QGridLayout* m_titleLayout = nullptr;
};
