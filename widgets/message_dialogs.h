// The three modal message dialogs: the four-button question (Proceed, Yes,
// No, Cancel) and the two one-button notices (OK), and the two notice
// helpers that fill and run a notice.
//
// Answer convention: every button is checkable and accepts the dialog, so
// its result is Accepted whichever button was clicked; the caller tells which
// by the button that isChecked(). The result is Rejected only when the dialog
// closed without a button. Callers show only the buttons a question needs.
#pragma once

#include "widgets/frameless.h"

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

namespace Ui {

// Forms; texts are translated in the form's context.
class ExtendedMsg {
public:
    QLabel* PixmapLabel = nullptr;
    QTextEdit* textEdit = nullptr;
    QFrame* BottomFrame = nullptr;
    QPushButton* ProceedButton = nullptr;
    QPushButton* YesButton = nullptr;
    QPushButton* NoButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// The widgets of the two one-button forms.
class NoticeMsgWidgets {
public:
    QLabel* PixmapLabel = nullptr;
    QTextEdit* textEdit = nullptr;
    QFrame* BottomFrame = nullptr;
    QPushButton* OkButton = nullptr;
};

class ExtendedMediumMsg : public NoticeMsgWidgets {
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ExtendedSmallMsg : public NoticeMsgWidgets {
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

} // namespace Ui

// Which of the three dialogs.
enum class MessageDialogKind { Question, Medium, Small };

class ExtendedMessageDlg : public ui::FramelessDialog, public Ui::ExtendedMsg {
    Q_OBJECT
public:
    explicit ExtendedMessageDlg(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    ui::TitleStrip m_title;
    QFrame* m_border = nullptr;
};

class ExtendedMediumMessageDlg : public ui::FramelessDialog, public Ui::ExtendedMediumMsg {
    Q_OBJECT
public:
    explicit ExtendedMediumMessageDlg(QWidget* parent = nullptr);

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    ui::TitleStrip m_title;
    QFrame* m_border = nullptr;
};

class ExtendedSmallMessageDlg : public ui::FramelessDialog, public Ui::ExtendedSmallMsg {
    Q_OBJECT
public:
    explicit ExtendedSmallMessageDlg(QWidget* parent = nullptr);

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    ui::TitleStrip m_title;
    QFrame* m_border = nullptr;
};

// Writes a message into a dialog's text view: `emptyParagraphs` empty
// paragraphs, then the heading in "Segoe UI" 11 point bold and two paragraph
// breaks (when there is a heading), then the body in "Segoe UI" 10 point, all
// aligned left.
void writeMessage(QTextEdit* view, const QString& heading, const QString& body, int emptyParagraphs);

// Opens `dialog` without waiting for it: application-modal unless the caller
// made it window-modal, and `done` (when given) called once with its result
// code as it closes. The GUI thread keeps running while the dialog is up, so
// workers' queued signals and timers still arrive. A dialog the caller keeps
// for later showings (`Keep`) stays; any other is deleted once closed.
enum class AfterClose { Delete, Keep };
void openModal(QDialog* dialog, std::function<void(int result)> done = {}, AfterClose after = AfterClose::Delete);

// A small notice with OK (no parent), modal: one empty paragraph before the
// text, two when `paragraphCount` is below 2. Opened with openModal: returns
// at once; `closed` (when given) runs when OK is pressed.
void ShowSmallMessage(const QString& text, int paragraphCount, std::function<void()> closed = {});

// A medium notice with OK (no parent), modal: a heading and a body. Opened
// like ShowSmallMessage.
void ShowMediumMessage(const QString& heading, const QString& body, std::function<void()> closed = {});

// Asks a Yes/No question: only Yes and No shown, neither checked. `runner`
// (tests answer without a user) answers at once; without one the question is
// opened with openModal. `answered` gets true when Yes was chosen, once the
// question has closed. The question is deleted after its answer.
using QuestionRunner = std::function<bool(ExtendedMessageDlg*)>;
void askYesNo(ExtendedMessageDlg* dlg, const QuestionRunner& runner, std::function<void(bool yes)> answered);

// Asks a question the caller has set up and hands `closed` whether it was
// accepted, with the question still there to read its buttons. `runner`
// (tests answer without a user) answers in the call; without one the
// question is opened with openModal and `closed` runs as it closes. A
// question not kept (`after`) is deleted after `closed`.
void askQuestion(ExtendedMessageDlg* dlg, const QuestionRunner& runner, std::function<void(bool accepted)> closed,
                 AfterClose after = AfterClose::Delete);
