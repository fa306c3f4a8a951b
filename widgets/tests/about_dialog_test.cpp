// The About dialog: tables per language and scale, the operating system
// from os-release, the support link from the settings, the licence.
#include "widgets/about_dialog.h"
#include "widgets/help.h"
#include "settings_fixture.h"
#include "url_capture.h"
#include "widget_fixture.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTextDocument>

namespace {

// Sets one language flag (DE FR IT ES JA CN = 0..5) without a translation.
void setLanguageFlag(int index)
{
    auto& flags = GlobalAppInstance().ui.UiLanguage;
    // Clearing all flags first leaves exactly one set, whatever an earlier step chose.
    flags = {};
    flags[index] = 1;
}

// Gives each test its own os-release file and a fixed installation directory, so the expected
// system texts and licence paths do not depend on the machine. Both are process-wide settings and
// have to be in place before a dialog is created.
class AboutTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        m_osRelease = m_dir.filePath(QStringLiteral("os-release"));
        writeOsRelease("NAME=\"Debian GNU/Linux\"\n"
                       "# a comment\n"
                       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                       "VERSION_ID=\"12\"\n"
                       "ID=debian\n");
        ui::setOsReleaseFile(m_osRelease);
        GlobalAppInstance().product.AppDirPath = QStringLiteral("/opt/quorvex");
    }
    void TearDown() override
    {
        // The temporary directory goes away with the fixture, so the global path must not go on
        // naming a file in it.
        ui::setOsReleaseFile(QString());
        GlobalAppInstance().product.AppDirPath.clear();
        WidgetTest::TearDown();
    }
    // Replaces the whole file, and f closes on return, so the text is written out before the next
    // read. A failed ASSERT_TRUE leaves only this helper; the calling test runs on.
    void writeOsRelease(const QByteArray& text)
    {
        QFile f(m_osRelease);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QTemporaryDir m_dir;
    QString m_osRelease;
};

// Reduces a label's markup to the text a user sees, so the checks do not hang on tags or fonts.
QString plain(const QString& richText)
{
    QTextDocument doc;
    doc.setHtml(richText);
    return doc.toPlainText();
}

TEST_F(AboutTest, ProductAndSystemTexts)
{
    ScopedSettings settings("[EN]\nSupportName=Quorvex Support\nSupportLink=https://support.example.com/en\n");
    AboutDlg d;
    EXPECT_EQ(int(d.windowFlags()), 0x801);
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("About"));
    EXPECT_EQ(plain(d.label_18->text()), QStringLiteral("Quorvex Data Recovery"));
    EXPECT_EQ(d.label_17->text(), ui::productVersion());
    EXPECT_EQ(ui::productVersion(), QStringLiteral("1.0.0"));
    EXPECT_EQ(d.OSLabel->text(), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(d.VersionLabel->text(), QStringLiteral("12"));
    EXPECT_EQ(d.OSLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(plain(d.label_22->text()), QStringLiteral("O. S. : "));
    EXPECT_EQ(d.LicenseButton->text(), QStringLiteral("View User License"));
    EXPECT_EQ(d.SupportBtn->text(),
              QStringLiteral("<a href=\"https://support.example.com/en\">Quorvex Support</a>"));
    EXPECT_FALSE(d.LabelPixmap->pixmap().isNull());
    EXPECT_FALSE(d.line1->pixmap().isNull());
    EXPECT_EQ(d.label_20->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(d.label_20->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(120, 120, 120));

    UrlCapture capture;
    // Emitting the label's signal has the effect of a click on the link, and capture records the
    // address that would be opened.
    Q_EMIT d.SupportBtn->linkActivated(QStringLiteral("https://support.example.com/en"));
    EXPECT_EQ(capture.opened, QList<QUrl>({QUrl(QStringLiteral("https://support.example.com/en"))}));

    // Close is the only way out.
    d.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &esc);
    EXPECT_TRUE(d.isVisible());
    d.CloseButton->click();
    EXPECT_FALSE(d.isVisible());
}

TEST_F(AboutTest, OsReleaseVariants)
{
    struct Case {
        const char* file;
        const char* name;
        const char* version;   // null: the kernel's
    };
    // In order: single quotes and no quotes are both read; NAME serves when PRETTY_NAME is
    // missing, and the kernel version when VERSION_ID is; an escaped quote becomes a plain one
    // while tags stay as they are; with no usable key the name is Linux.
    const Case cases[] = {
        {"PRETTY_NAME='Fedora Linux 40 (Workstation Edition)'\nVERSION_ID=40\n",
         "Fedora Linux 40 (Workstation Edition)", "40"},
        {"NAME=Arch\nID=arch\n", "Arch", nullptr},
        {"PRETTY_NAME=\"Say \\\"hi\\\" <b>OS</b>\"\nVERSION_ID=\"1.2\"\n", "Say \"hi\" <b>OS</b>", "1.2"},
        {"garbage line\n=value\n", "Linux", nullptr},
    };
    for (const Case& c : cases) {
        writeOsRelease(c.file);
        const ui::OsRelease os = ui::readOsRelease(m_osRelease);
        EXPECT_EQ(os.name, QString::fromUtf8(c.name)) << c.file;
        EXPECT_EQ(os.version, c.version ? QString::fromUtf8(c.version) : QSysInfo::kernelVersion()) << c.file;
    }
    // Markup in the file is shown as text.
    ScopedSettings settings("");
    // Relies on the loop's last case still being in the file, which is why the name is Linux;
    // another order of the cases would change this check.
    AboutDlg d;
    EXPECT_EQ(d.OSLabel->text(), QStringLiteral("Linux"));
    writeOsRelease("PRETTY_NAME=\"<b>Bold</b>\"\n");
    AboutDlg bold;
    EXPECT_EQ(bold.OSLabel->text(), QStringLiteral("<b>Bold</b>"));
    EXPECT_EQ(bold.OSLabel->textFormat(), Qt::PlainText);
    // Without a readable file the description comes from Qt.
    EXPECT_EQ(ui::readOsRelease(m_dir.filePath(QStringLiteral("missing"))).name, QSysInfo::prettyProductName());
}

TEST_F(AboutTest, SupportLinkIsCheckedAndEscaped)
{
    struct Case {
        const char* ini;
        const char* text;
    };
    // A link needs both a name and an address with an accepted scheme: https passes, javascript
    // and file leave the bare name, and an address without a name shows nothing. The name is
    // escaped before it goes into the anchor, so a tag in it turns into visible text.
    const Case cases[] = {
        {"[EN]\nSupportName=<img src=x>Help\nSupportLink=https://s.example.com\n",
         "<a href=\"https://s.example.com\">&lt;img src=x&gt;Help</a>"},
        {"[EN]\nSupportName=Help\nSupportLink=javascript:alert(1)\n", "Help"},
        {"[EN]\nSupportName=Help\nSupportLink=file:///etc/passwd\n", "Help"},
        {"[EN]\nSupportLink=https://s.example.com\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        ScopedSettings settings(c.ini);
        AboutDlg d;
        EXPECT_EQ(d.SupportBtn->text(), QString::fromUtf8(c.text)) << c.ini;
        // QLabel must not open links itself, or a click would bypass the handler behind
        // linkActivated.
        EXPECT_FALSE(d.SupportBtn->openExternalLinks());
    }
    // A link that the label would hand on is checked once more.
    ScopedSettings settings("");
    AboutDlg d;
    UrlCapture capture;
    // The label never held this address; sending it straight to the handler tests the handler's
    // own check apart from the one made when the text is built.
    Q_EMIT d.SupportBtn->linkActivated(QStringLiteral("file:///etc/passwd"));
    EXPECT_TRUE(capture.opened.isEmpty());
}

TEST_F(AboutTest, TablesLanguagesAndLicence)
{
    ScopedSettings settings("[DE]\nSupportName=Hilfe\nSupportLink=https://s.example.com/de\n"
                            "[CN]\nSupportName=CN Help\nSupportLink=https://s.example.com/cn\n");
    UrlCapture capture;
    {
        // Each dialog has its own block, so it is gone before the next scale is set.
        AboutDlg d;
        EXPECT_EQ(d.size(), QSize(582, 368));
        EXPECT_EQ(d.frame->geometry(), QRect(216, 30, 365, 335));
        EXPECT_EQ(d.LicenseButton->geometry(), QRect(24, 277, 160, 26));
        EXPECT_EQ(d.OSLabel->geometry(), QRect(115, 188, 266, 16));
        EXPECT_EQ(d.SupportBtn->text(), QString()) << "no EN values";
        d.LicenseButton->click();
        d.LicenseButton->click();
        EXPECT_EQ(capture.opened, QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/opt/quorvex/Eula_EN.pdf")),
                                               QUrl::fromLocalFile(QStringLiteral("/opt/quorvex/Eula_EN.pdf"))}));

        // The language change: texts, table and support link of German; the
        // system texts stay.
        d.show();
        // This dialog was built in English, so the checks below show an open dialog changing in
        // place; the licence button widens from 160 to 170.
        setLanguage(ui::Language::German);
        EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Info"));
        EXPECT_EQ(d.LicenseButton->text(), QStringLiteral("Lizenz anzeigen"));
        EXPECT_EQ(d.LicenseButton->geometry(), QRect(24, 277, 170, 26));
        EXPECT_EQ(d.CloseButton->geometry(), QRect(210, 277, 83, 26));
        EXPECT_EQ(d.OSLabel->text(), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
        EXPECT_EQ(d.label_17->text(), ui::productVersion());
        EXPECT_EQ(d.SupportBtn->text(), QStringLiteral("<a href=\"https://s.example.com/de\">Hilfe</a>"));
        capture.opened.clear();
        d.LicenseButton->click();
        EXPECT_EQ(capture.opened, QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/opt/quorvex/Eula_DE.pdf"))}));
    }
    setScale(1.25f);
    {
        AboutDlg d;
        // German is still set, so these are the German numbers times 1.25 with the fraction
        // dropped: 277 gives 346.25 and then 346, 170 gives 212.5 and then 212.
        EXPECT_EQ(d.LicenseButton->geometry(), QRect(30, 346, 212, 32));
    }
    setScale(1.0f);
    setLanguage(ui::Language::English);
    // Only the flag says Chinese; the language was just set back to English. The support entry and
    // the licence file below therefore follow the flag.
    setLanguageFlag(5);   // Chinese
    {
        AboutDlg d;
        EXPECT_EQ(d.SupportBtn->geometry(), QRect(24, 238, 160, 31));
        EXPECT_EQ(d.label_18->size(), QSize(311, 25));
        EXPECT_EQ(d.SupportBtn->text(), QStringLiteral("<a href=\"https://s.example.com/cn\">CN Help</a>"));
        capture.opened.clear();
        d.OpenLicense();
        EXPECT_EQ(capture.opened, QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/opt/quorvex/Eula_CN.pdf"))}));
    }
    setScale(1.125f);
    {
        AboutDlg d;
        // At 1.125 the pictures and the button's style sheet are empty, yet the size still scales:
        // 582 x 1.125 = 654.75, expected as 654, and 368 x 1.125 = 414.
        EXPECT_TRUE(d.LabelPixmap->pixmap().isNull());
        EXPECT_TRUE(d.line2->pixmap().isNull());
        EXPECT_TRUE(d.LicenseButton->styleSheet().isEmpty());
        EXPECT_EQ(d.size(), QSize(654, 414));
    }
}

} // namespace

namespace {

// No program for the document: the licence and a help page each give a
// message that says where the file is (or the address, for online help);
// a program that takes it gives none.
TEST_F(AboutTest, WithoutAProgramForTheDocumentAMessageSaysWhereItIs)
{
    // The desktop hand-over and the message are put back however the test ends.
    struct Restore {
        // The copies are taken when restore is constructed, before the replacements go in. The
        // replacements refer to locals of this test, so leaving them installed after a failed
        // ASSERT would let later tests reach dead variables.
        std::function<bool(const QUrl&)> opener = ui::documentOpener();
        std::function<void(const QString&, const QString&)> notice = ui::documentNotice();
        ~Restore()
        {
            ui::documentOpener() = opener;
            ui::documentNotice() = notice;
        }
    } restore;
    QList<QUrl> offered;
    QStringList notices;
    bool taken = false;
    // Records each offered address and answers with taken, so one flag plays both the desktop that
    // refuses and the one that accepts.
    ui::documentOpener() = [&](const QUrl& url) {
        offered << url;
        return taken;
    };
    ui::documentNotice() = [&](const QString& heading, const QString& text) { notices << heading + u'|' + text; };
    setLanguageFlag(0);
    {
        AboutDlg d;
        d.OpenLicense();
    }
    // ASSERT rather than EXPECT, because the next line indexes the list and needs an entry.
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0], QUrl::fromLocalFile(QStringLiteral("/opt/quorvex/Eula_DE.pdf")));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("The document could not be opened.|")))
        << notices[0].toStdString();
    EXPECT_TRUE(notices[0].endsWith(QStringLiteral("\n/opt/quorvex/Eula_DE.pdf"))) << notices[0].toStdString();

    // Help: the installed page's path.
    GlobalAppInstance().ui.UseOnlineHelp = 0;
    notices.clear();
    // The result is true although the opener still refuses, so it does not tell whether the page
    // opened. openDocument does pass on the opener's answer: false in the next check, true in the
    // last one.
    EXPECT_TRUE(ui::openHelpTopic(QStringLiteral("topic4")));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("/opt/quorvex/help/"))) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].endsWith(QStringLiteral("/topic4.html"))) << notices[0].toStdString();
    // An address is named as it stands.
    notices.clear();
    EXPECT_FALSE(ui::openDocument(QUrl(QStringLiteral("https://help.example.com/a.html#b"))));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].endsWith(QStringLiteral("\nhttps://help.example.com/a.html#b"))) << notices[0].toStdString();

    // Taken by a program: no message.
    taken = true;
    notices.clear();
    EXPECT_TRUE(ui::openDocument(QUrl::fromLocalFile(QStringLiteral("/opt/quorvex/Eula_EN.pdf"))));
    EXPECT_TRUE(notices.isEmpty());
}

} // namespace
