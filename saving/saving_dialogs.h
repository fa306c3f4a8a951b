// The dialogs of a saving pass: the three questions the saving thread asks
// (a name that exists, a stop while a file is being written, data that could
// not be read), the progress window, and the answerer that shows the
// questions for the saving thread.
//
// The questions are modal and have no parent window; each writes its answer
// into memory that the (blocked) saving thread owns, and only a button
// writes an answer: a window closed otherwise leaves the answer as it was.
// All of them are frameless: title strip, dragging by the title, Escape
// ignored, tables in 96-DPI pixels per language.
#pragma once

#include "saving/saving_questions.h"
#include "widgets/frameless.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class ExtendedMessageDlg;

// Units of the answer buffer of the file-exists question (the name and its
// terminating NUL).
constexpr int kAnswerBufferUnits = 260;

// The length of a name held in a fixed UTF-16 buffer: the units before the
// first NUL, at most 255; units after the 255th are never read. 0 for null.
std::uint32_t GetWideNameLength(const QChar* name);

// "Stop requested while <name> was being written": continue, finish the
// file and stop, or stop now (AbortSavingChoice through `answer`).
class AbortSaving : public ui::FramelessDialog {
    Q_OBJECT
public:
    AbortSaving(QString fileName, int* answer, QWidget* parent = nullptr);

    QFrame* frame = nullptr;
    QFrame* CenterFrame = nullptr;
    QLabel* PixmapLabel = nullptr;
    QLabel* labelAbortMsg = nullptr;
    QPushButton* continueSaveBtn = nullptr;
    QPushButton* saveAbortBtn = nullptr;
    QPushButton* AbortNowBtn = nullptr;

private Q_SLOTS:
    void oncontinueSaveBtnClick();
    void onsaveAbortBtnClick();
    void onAbortNowBtnClick();

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    QString m_fileName;
    int* m_answer;
    QLabel* m_caption = nullptr;
};

// "A file of this name exists": skip, rename or overwrite, for this file or
// all. The proposal "Copy<n>_<name>" (first n from 1 whose name is not
// taken) goes into the answer buffer at once; Rename copies the edited name
// into it. Exactly one of the six choice flags is set by each button.
class FileExistDlg : public ui::FramelessDialog {
    Q_OBJECT
public:
    // `nameTaken` tells whether a proposal is taken (default: a file of that
    // name in the current directory). `choice` defaults to GlobalApp's
    // FileExistsChoice.
    FileExistDlg(QChar* answerBuffer, QChar* existingName, QWidget* parent = nullptr,
                 std::function<bool(const QString&)> nameTaken = {},
                 std::array<std::uint8_t, 6>* choice = nullptr);

    QFrame* frame = nullptr;
    QFrame* CenterFrame = nullptr;
    QLabel* FileNameLabel = nullptr;
    QLabel* FileNameValueLabel = nullptr;
    QLabel* RenameToLabel = nullptr;
    QLineEdit* RenameToValueLabel = nullptr;
    QLabel* PixmapLabel = nullptr;
    QPushButton* SkipBtn = nullptr;
    QPushButton* RenameBtn = nullptr;
    QPushButton* OverBtn = nullptr;
    QPushButton* SkipAllBtn = nullptr;
    QPushButton* OverAllBtn = nullptr;
    QPushButton* RenAllBtn = nullptr;

private Q_SLOTS:
    void onRenameBtnClick();
    void onRenAllBtnClick();
    void onSkipBtnClick();
    void onSkipAllBtnClick();
    void onOverBtnClick();
    void onOverAllBtnClick();

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    void choose(int flag);
    void writeAnswer(const QString& name);

    QChar* m_answer;
    QChar* m_existing;
    int m_copyCounter = 1;
    std::array<std::uint8_t, 6>* m_choice;
    QLabel* m_caption = nullptr;
};

// "Data of this file could not be read": continue (write what was read) or
// ignore (skip the file), optionally for all files.
class QInfoDlg : public ui::FramelessDialog {
    Q_OBJECT
public:
    QInfoDlg(int* answer, int* forAll, QString message, QWidget* parent = nullptr);

    QFrame* frame = nullptr;
    QFrame* CenterFrame = nullptr;
    QLabel* PixmapLabel = nullptr;
    QLabel* label_Msg = nullptr;
    QPushButton* ContinueBtn = nullptr;
    QPushButton* IgnoreBtn = nullptr;
    QCheckBox* CheckForAll = nullptr;

private Q_SLOTS:
    void onContinueBtnClick();
    void onIgnoreBtnClick();

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    QString m_message;
    int* m_answer;
    int* m_forAll;
    QLabel* m_caption = nullptr;
};

// The modeless "Saving Data" window of a pass: three lines, the bar of the
// pass's files, the bar of the current file, and Stop, which asks for
// confirmation and then sets GlobalApp's StopRequested.
class QSavingProgress : public ui::FramelessDialog {
    Q_OBJECT
public:
    explicit QSavingProgress(QWidget* parent);

    QFrame* frame = nullptr;
    QFrame* CenterFrame = nullptr;
    QTextEdit* prgMsg1 = nullptr;
    QLabel* PixmapLabel = nullptr;
    QPushButton* stopBtn = nullptr;
    QTextEdit* prgMsg2 = nullptr;
    QProgressBar* prgBarMain = nullptr;
    QProgressBar* prgBarTemp = nullptr;
    QTextEdit* prgMsg3 = nullptr;

    // Writes `text` into one of the lines, elided in the middle to the line's
    // width so that its start and end both show.
    static void setElidedLine(QTextEdit* line, const QString& text);

public Q_SLOTS:
    void OnStopSaving();

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    QLabel* m_caption = nullptr;
    // The stop question while it is open.
    QPointer<ExtendedMessageDlg> m_stopQuestion;
};

// The answerer of the results window: each question opens its dialog
// modally on the GUI thread and replies from its result slot while the
// saving thread waits.
class DialogSavingAnswers : public SavingQuestions {
    Q_OBJECT
public:
    using SavingQuestions::SavingQuestions;
    void requestFileExists(const QString& existing, const QString& proposal, FileExistsReply reply) override;
    void requestAbortSaving(const QString& name, std::function<void(int answer)> reply) override;
    void requestReadError(const QString& message, std::function<void(int answer, int forAll)> reply) override;
};
