// The About dialog: product name and version, the operating system's name
// and version, a copyright line, the support link of the user's language
// from the product settings, and a button that opens the licence agreement
// of the user's language.
#pragma once

#include "widgets/frameless.h"

class QFrame;
class QLabel;
class QPushButton;

namespace Ui {

class AboutDialog {
public:
    QLabel* LabelPixmap = nullptr;
    QFrame* frame = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* label_6 = nullptr;
    QLabel* label_12 = nullptr;
    QLabel* label_15 = nullptr;
    QLabel* label_16 = nullptr;
    QLabel* label_17 = nullptr;
    QLabel* label_18 = nullptr;
    QLabel* label_20 = nullptr;
    QLabel* OSLabel = nullptr;
    QLabel* label_22 = nullptr;
    QPushButton* LicenseButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QLabel* SupportBtn = nullptr;
    QLabel* line1 = nullptr;
    QLabel* line2 = nullptr;
    QFrame* MainFrame = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

} // namespace Ui

namespace ui {

// The operating system as os-release describes it.
struct OsRelease {
    QString name;      // PRETTY_NAME, else NAME
    QString version;   // VERSION_ID, else the kernel's version
};
// Reads an os-release file; with no path, /etc/os-release and then
// /usr/lib/os-release. A missing file gives Qt's own description.
OsRelease readOsRelease(const QString& path = {});
// The file the About dialog reads (empty: the system's).
void setOsReleaseFile(const QString& path);

// The product version the About dialog shows.
QString productVersion();

} // namespace ui

class AboutDlg : public ui::FramelessDialog, public Ui::AboutDialog {
    Q_OBJECT
public:
    explicit AboutDlg(QWidget* parent = nullptr);
    QLabel* titleTextLabel() const { return m_title.textLabel; }

public Q_SLOTS:
    // Opens "<AppDirPath>/Eula_<LL>.pdf" with the desktop's PDF viewer.
    void OpenLicense();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    void showSystemTexts();
    // Labels as large as their texts need; the dotted rules start after
    // their headings.
    void fitToTexts();
    ui::TitleStrip m_title;
    ui::OsRelease m_os;
};
