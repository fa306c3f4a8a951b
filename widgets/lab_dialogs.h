// The maker's laboratory services:
//  - LabServiceDlg offers the in-lab recovery service (from every page's tool
//    bar); its title, service text and web address come per language from
//    the product settings.
//  - LabConsultDlg (a page closes) and LabConsultDlgForData (the results
//    window closes) offer a free consultation, with "Learn More", "Close"
//    and "Do not show this message again". The closing window opens them
//    through openLabConsultation, which keeps the user's answer.
//
// Web addresses from the settings are opened only when they are http or
// https addresses; texts from the settings are shown as plain text.
#pragma once

#include "widgets/frameless.h"

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

namespace Ui {

class LabServiceDlg {
public:
    QFrame* frame = nullptr;
    QFrame* CenterFrame = nullptr;
    QLabel* PixmapLabel = nullptr;
    QLabel* label_Msg = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* GoToLabButton = nullptr;
    QLabel* ServiceCountryLabel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class LabConsultMsg {
public:
    QLabel* PixmapLabel = nullptr;
    QTextEdit* textEdit = nullptr;
    QFrame* BottomFrame = nullptr;
    QPushButton* LearnMoreButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QCheckBox* checkBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

} // namespace Ui

class LabServiceDlg : public ui::FramelessDialog, public Ui::LabServiceDlg {
    Q_OBJECT
public:
    explicit LabServiceDlg(QWidget* parent = nullptr);
    QLabel* titleTextLabel() const { return m_title.textLabel; }

public Q_SLOTS:
    // Opens "<LL>/LabServiceLink" when it is a web address; the dialog stays.
    void GoToLabServices();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    void readServiceText();
    // The table, then taller text labels (and a taller dialog) where the
    // texts need more room than the table gives them.
    void fitToTexts();
    ui::TitleStrip m_title;
};

namespace ui {

// The consultation dialog of either caller: one implementation, two
// classes with their own tables and translation contexts.
class LabConsultBase : public FramelessDialog, public Ui::LabConsultMsg {
    Q_OBJECT
public:
    QLabel* titleTextLabel() const { return m_title.textLabel; }

public Q_SLOTS:
    // Opens "<LL>/LabConsultationLink" when it is a web address; the dialog
    // stays.
    void OnLearnMore();

protected:
    // `tables` gives the table letter ('A'..'G') per language, in the order
    // German, French, Italian, Spanish, Japanese, Chinese, English.
    LabConsultBase(QWidget* parent, const char* tables);
    // Call from the derived constructor: title and window title in the
    // class's own context.
    void finishConsultDialog();

    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void retranslateForm() override;
    void applyLanguageTable() override;

    TitleStrip m_title;

private:
    // A taller text area (and dialog) when the caller's text needs it.
    void growTextToFit();

    const char* m_tables;
    QFrame* m_border = nullptr;
};

} // namespace ui

class LabConsultDlg : public ui::LabConsultBase {
    Q_OBJECT
public:
    explicit LabConsultDlg(QWidget* parent = nullptr);

protected:
    void retranslateTitle() override;
};

class LabConsultDlgForData : public ui::LabConsultBase {
    Q_OBJECT
public:
    explicit LabConsultDlgForData(QWidget* parent = nullptr);

protected:
    void retranslateTitle() override;
};

namespace ui {

// Who closes: a page ("LabConsultation") or the results window
// ("LabConsultationForData").
enum class LabConsultCaller { Page, Results };

// Whether the consultation is to be shown when the caller closes: the
// installation must have set the caller's product value to true, and the
// user must not have answered "Do not show this message again".
bool labConsultationWanted(LabConsultCaller caller);

// Keeps the user's answer in the user's own settings (the product values
// are the installation's and stay read-only).
void rememberLabConsultationAnswer(LabConsultCaller caller, bool doNotShowAgain);

// The caller's text: the offer, "For Free Consultation" and the
// "Call Us: " line with the numbers of the current language.
void writeLabConsultationText(QTextEdit* view, LabConsultCaller caller);

// The closing protocol: without the consultation the caller goes on closing
// (`goOn(true)` at once, before this returns). Otherwise the dialog is opened
// without waiting (application-modal, `closingWindow` its parent, deleted
// once closed) and `goOn` gets the decision from the event loop once it has
// closed: when it ended with Close the answer is kept and the caller goes on
// closing (true); when it ended another way nothing is written and the
// caller stays open (false).
void openLabConsultation(QWidget* closingWindow, LabConsultCaller caller, std::function<void(bool goOn)> goOn);

} // namespace ui
