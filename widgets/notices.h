// The scan notices of the results window and its partial-preview notice:
//  - SwitchToDeepScanDialog: non-modal, shown while the engines switch from
//    a quick scan that found nothing to a deep scan;
//  - MsgInfoDlg: "Scanning Completed Successfully!" with the caller's
//    summary and deep-scan hint, closed by Close;
//  - QMessageDialog: "Partial Preview" with OK and "Don't show this message
//    again", which turns the notice off for the rest of the run (in memory
//    only, GlobalApp's ShowPartialPreviewNotice).
#pragma once

#include "widgets/frameless.h"

#include <QtGlobal>

class QCheckBox;
class QFrame;
class QLabel;
class QMovie;
class QPushButton;

namespace Ui {

class SwitchToDeepScanDlg {
public:
    QFrame* frame = nullptr;
    QFrame* CentralFrame = nullptr;
    QLabel* PixmapLabel = nullptr;
    QLabel* DetailsLabel = nullptr;
    QLabel* ProgressLabel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class MsgDlg {
public:
    QFrame* frame = nullptr;
    QLabel* ImageLabel = nullptr;
    QPushButton* CloseButton = nullptr;
    QLabel* ScanCompleteLabel = nullptr;
    QLabel* LineLabel = nullptr;
    QLabel* DeepScanInfoLabel = nullptr;
    QLabel* DataFoundLabel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class PartialDialog {
public:
    QFrame* frame = nullptr;
    QFrame* CentralFrame = nullptr;
    QPushButton* OKButton = nullptr;
    QLabel* MainLabel = nullptr;
    QLabel* ImageLabel = nullptr;
    QCheckBox* MessageCheck = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

} // namespace Ui

class SwitchToDeepScanDialog : public ui::FramelessDialog, public Ui::SwitchToDeepScanDlg {
    Q_OBJECT
public:
    explicit SwitchToDeepScanDialog(QWidget* parent = nullptr);
    ~SwitchToDeepScanDialog() override;

    // Runs the image set's "img_InitProgress.gif" on ProgressLabel; a new
    // start replaces (and deletes) the movie of the previous one.
    void StartAnimation();
    // Stops the movie, when there is one, and clears ProgressLabel.
    void StopAnimation();
    QMovie* movie() const { return m_movie; }
    QLabel* titleTextLabel() const { return m_title.textLabel; }

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    QMovie* m_movie = nullptr;
    ui::TitleStrip m_title;
};

class MsgInfoDlg : public ui::FramelessDialog, public Ui::MsgDlg {
    Q_OBJECT
public:
    explicit MsgInfoDlg(QWidget* parent = nullptr);

    // Fills the hint for a deep or a quick scan, in its font and alignment.
    void SetDeepScanHint(bool deepScan);
    // "<files> files found in <items> folders. <size> of Data Recoverable.",
    // cut at the right to the label's width (with the whole text as hover
    // tip) when it does not fit. A non-empty `note` follows after a space.
    void SetSummary(quint64 files, quint64 items, const QString& sizeText, const QString& note = {});
    // Shows `text` on the summary label, elided as above.
    void ShowSummaryText(const QString& text);
    QLabel* titleTextLabel() const { return m_title.textLabel; }

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    ui::TitleStrip m_title;
};

class QMessageDialog : public ui::FramelessDialog, public Ui::PartialDialog {
    Q_OBJECT
public:
    explicit QMessageDialog(QWidget* parent = nullptr);
    QLabel* titleTextLabel() const { return m_title.textLabel; }

public Q_SLOTS:
    // The check box's new state: unchecked keeps the notice on, anything
    // else turns it off for the rest of the run.
    void SetMessageStatus(int state);

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    ui::TitleStrip m_title;
};
