// The frame every page carries, written once: the title bar with the
// product name and the minimise, maximise and close buttons; the tool bar
// row with the flat-menu button and the tool strip whose items slide in and
// out one by one on a timer; the Resume Recovery menu; the common slots
// (help, settings, About, laboratory services, closing); and the hand-over
// between pages.
//
// A page derives from PageFrame, passes its page-specific values in a
// PageSpec, calls buildFrame() from its constructor (after its own early
// steps), adds its body rows to outerLayout() from row 2 on, and finally
// calls finishFrame(). Pages are hidden and shown, never closed, while the
// program runs; exactly one is visible at a time.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <vector>

class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace pages {

// What differs between pages.
struct PageSpec {
    const char* objectName;   // the form's object name
    bool backAndHome;         // Back and Home tool buttons (every page but the home page)
    bool resumeRecovery;      // the Resume Recovery button with its menu
    bool saveScanEnabled;     // pages that hold scan results enable Save Scan
    bool homeStripStep;       // the home page's animation step instead of the common one
    int stripWidth96;         // tool strip width without laboratory services (96-DPI)
    int stripWidthLab96;      // ... and with them
    int releaseKeep;          // the page that GlobalApp::ReleaseOnClose keeps when this page closes
    const char* helpTopic;    // the page's help topic (online anchor and local page name)
    // The laboratory-services button shows its own picture when disabled
    // (pages that disable their tool bar while they work).
    bool labDisabledImage = false;
    // Close only closes the window, whose close handling decides the rest;
    // otherwise Close ends the program (after the consultation offer).
    bool closeOnlyClosesWindow = false;
};

class PageFrame : public QMainWindow {
    Q_OBJECT
public:
    ~PageFrame() override;

    QPoint FramelessDragOffset;

    // Frame members.
    QPushButton* AboutButton = nullptr;
    QPushButton* SettingsButton = nullptr;
    QPushButton* FlatMenuButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* BackButton = nullptr;      // pages with backAndHome only
    QPushButton* HomeButton = nullptr;      // pages with backAndHome only
    QLabel* Separator1 = nullptr;
    QLabel* Separator2 = nullptr;
    QLabel* Separator3 = nullptr;
    QLabel* Separator4 = nullptr;           // pages with backAndHome only
    QPushButton* ResumeRecoveryButton = nullptr;
    QAction* SaveScanAction = nullptr;
    QAction* ResumeScanAction = nullptr;
    QPushButton* LabServicesButton = nullptr;   // only when GlobalApp's LabServiceEnabled is set
    QPushButton* CompanyLogoButton = nullptr;   // only when GlobalApp's CompanyLogoEnabled is set
    QLabel* CompanyLogoHolder = nullptr;
    QLabel* SmallLogoLabel = nullptr;
    QLabel* TitleTextLabel = nullptr;
    QPushButton* MinimizeButton = nullptr;
    QPushButton* MaximizeButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QLabel* ToolStrip = nullptr;
    QTimer* AnimationTimer = nullptr;   // the running strip animation; null until the first one
    float AnimationProgress = 0.0f;

    // One strip item and the ticks of its timetable, counted in steps of
    // twice the page's animation step: the item shows when the opening
    // progress reaches openAt x 2 x step and hides when the closing progress
    // reaches closeAt x 2 x step.
    struct StripEntry {
        QWidget* item;
        int openAt;
        int closeAt;
    };
    // The strip items in strip order, left to right (those that exist on
    // this page), with their timetable.
    const std::vector<StripEntry>& stripTimetable() const { return m_timetable; }
    // The animation step of this page.
    float stripStep() const;

    // Checks the flat-menu button and starts the strip animation, so that
    // the strip slides open.
    void ResetFlatMenu();
    // Pictures of the Resume Recovery menu's actions from their enabled state.
    void UpdateScanFileButtons();

    // Forward hand-over: this page's strip slides shut while it hides, the
    // next page shows with its strip sliding open, and the next page's
    // OnGoBack() comes back to this page's OnThisPage().
    void handOverTo(PageFrame* next);

    // The address help opens for this page (online or the local page).
    QUrl helpUrl() const;
    // The values this page was built with.
    const PageSpec& pageSpec() const { return m_spec; }

Q_SIGNALS:
    // Emitted by Back and Home; the page before this one shows itself again.
    void OnGoBack();

public Q_SLOTS:
    void ConnectSignals();
    void OnFlatMenuClicked();
    void OnToolBarTimerSlot();
    void OnMinimized();
    void OnMaximized();
    void OnClose();
    void OpenHelp();
    void OnAbout();
    void OnPreferences();
    void OnLabServices();
    void OnResumeScanWindow();
    virtual void OnThisPage();
    void OnBack();
    void OnHome();

protected:
    PageFrame(const PageSpec& spec, QWidget* parent);

    // Form set-up, fixed size and the title bar and tool bar rows; the page
    // adds its body to outerLayout() from row 2 on.
    void buildFrame();
    QGridLayout* outerLayout() const { return m_outer; }
    // Border frame as the central widget, connections, flags, window title
    // and position. The page is not shown.
    void finishFrame();

    // tr("Quorvex Data Recovery") in the page class's context.
    virtual QString pageWindowTitle() const = 0;
    // Page-specific connections, run by ConnectSignals() after the frame's.
    virtual void connectPageSignals() {}
    // The page's own texts after a language change.
    virtual void retranslatePage() {}
    // Clean-up before the page hands back to the home page.
    virtual void cleanUpBeforeHome() {}
    // The timetable of the strip items (in strip order). The default opens
    // the items left to right one per tick pair from the first pair on and
    // closes them right to left from the third pair on.
    virtual std::vector<StripEntry> makeStripTimetable(const std::vector<QWidget*>& items) const;

    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

    const PageSpec m_spec;

private:
    void buildTitleBar();
    void buildToolBar();
    void retranslateFrame();
    void endProgram();

    QGridLayout* m_outer = nullptr;
    QGridLayout* m_titleLayout = nullptr;
    QGridLayout* m_toolBarLayout = nullptr;
    QMenu* m_resumeMenu = nullptr;
    std::vector<StripEntry> m_timetable;
    bool m_connected = false;
};

// Pieces of the page bodies.
// A grid without margins and spacing.
QGridLayout* zeroGrid(QWidget* parent = nullptr);
// Window text black, grey when disabled.
void setStandardLabelPalette(QLabel* label);
// The page heading: 56 high (scaled), centred rich text.
QLabel* makePageHeading();
// The heading's 18-point text with an empty 12-point paragraph below; the
// label grows where the text needs more room than 56 pixels.
void setPageHeadingText(QLabel* heading, const QString& text);
// The one-pixel line above a page's bottom row, in a grid of its own.
QGridLayout* makeLineRow();

} // namespace pages
