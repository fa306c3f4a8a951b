// The results window's frame: the title bar, the tool bar whose strip slides
// open and shut under the toggle button, the list-fill indicator, the two
// animations, help, preferences, maximise and restore, dragging by the title
// area, the reaction to a language change and the central frame of five
// rows.
#include "results/scan_results.h"

#include "core/global_app.h"
#include "results/help_pdf_dialog.h"
#include "results/preferences_link.h"
#include "found/found_entry_store.h"
#include "widgets/about_dialog.h"
#include "widgets/dialog_parts.h"
#include "widgets/frameless.h"
#include "widgets/help.h"
#include "widgets/lab_dialogs.h"
#include "widgets/message_dialogs.h"
#include "widgets/product_texts.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/tool_strip.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

namespace {

// Help topics of the results window: scanning a volume while a scan runs,
// previewing the scan result afterwards.
constexpr const char* kScanningHelpTopic = "topic-2";
constexpr const char* kResultHelpTopic = "topic-11";

} // namespace

void ScanResults::UpdateSaveScanButtonIcon()
{
    m_windowFrame.updateSaveScanIcons();
}

void ScanResults::BuildScanHeadingAndFrame()
{
    QGridLayout* headingGrid = m_progressPanel.buildHeading(this);

    auto* outer = ui::zeroGrid();
    outer->addLayout(m_windowFrame.titleBarLayout(), 0, 0);
    outer->addLayout(m_windowFrame.toolBarRowLayout(), 1, 0);
    outer->addLayout(headingGrid, 2, 0);
    outer->addWidget(m_panes.mainSplitter(), 3, 0);
    outer->setRowStretch(3, 1);
    outer->addLayout(m_bottomBar.layout(), 4, 0);

    auto* border = new QFrame(this);
    border->setObjectName(QStringLiteral("resultFrame"));
    border->setFrameShape(QFrame::Box);
    border->setFrameShadow(QFrame::Plain);
    ui::setBorderPalette(border);
    border->setLayout(outer);
    // The form's central widget is replaced (and discarded) here.
    setCentralWidget(border);
}

// ---------------------------------------------------------------------------
// Slide animation

void ScanResults::OnFlatMenuClicked()
{
    m_windowFrame.startSlide(*this, GlobalAppInstance().ui.ToolBarAnimIntervalMs);
}

void ScanResults::OnThisPage()
{
    if (!m_windowFrame.toolBarToggleButton())
        return;
    m_windowFrame.toolBarToggleButton()->setChecked(true);
    OnFlatMenuClicked();
}

void ScanResults::OnToolBarTimerSlot()
{
    m_windowFrame.slideStep(GlobalAppInstance().ui.ToolBarAnimStep);
}

// ---------------------------------------------------------------------------
// Help, preferences, About, laboratory services

QUrl ScanResults::helpUrl() const
{
    const bool scanning = GlobalAppInstance().scan.ScanInProgress != 0;
    return ui::helpUrl(QLatin1String(scanning ? kScanningHelpTopic : kResultHelpTopic));
}

void ScanResults::OpenHelp()
{
    if (results::openHelpInPdfMode())
        return;
    const bool scanning = GlobalAppInstance().scan.ScanInProgress != 0;
    // A missing help page or a browser that fails to start is not reported.
    ui::openHelpTopic(QLatin1String(scanning ? kScanningHelpTopic : kResultHelpTopic));
}

void ScanResults::OnPreferences()
{
    // Opened with its language choice disabled: this window's texts are not
    // re-translated while results are shown.
    results::openPreferences(results::PreferencesEntry::SettingsFromResults);
}

void ScanResults::OnResumeScanWindow()
{
    results::openPreferences(results::PreferencesEntry::ResumeRecovery);
}

void ScanResults::OnSaveScanWindow()
{
    // An optical result cannot be saved, and a saved or loaded one is not
    // saved again.
    const GlobalApp& app = GlobalAppInstance();
    if (app.drives.OpticalSource || app.scan.ScanFromScanInfo || !m_store || m_store->size() == 0)
        return;
    m_leaving.startSaveScanInfo(3);
}

void ScanResults::OnAbout()
{
    // Opened without waiting: a scan or a save goes on behind it.
    openModal(new AboutDlg(this));
}

void ScanResults::OnLabServices()
{
    openModal(new LabServiceDlg(this));
}

// ---------------------------------------------------------------------------
// Title-bar buttons and dragging

void ScanResults::OnMaximized()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    SetMaximized(width() != available.width() || height() != available.height());
    show();
}

void ScanResults::SetMaximized(bool maximised)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    GlobalApp& app = GlobalAppInstance();
    // The next results window of the run opens the same way.
    app.ui.ResultWindowMaximized = maximised;
    const QRect target = maximised ? screen->availableGeometry() : app.ui.ResultWindowGeometry;
    setFixedSize(target.size());
    setGeometry(target);
    m_windowFrame.showTitle();
}

void ScanResults::OnMinimized()
{
    showMinimized();
}

void ScanResults::OnClose()
{
    close();
}

void ScanResults::mousePressEvent(QMouseEvent* event)
{
    ui::dragPress(this, m_windowFrame.dragPosition(), event);
    QMainWindow::mousePressEvent(event);
}

void ScanResults::mouseMoveEvent(QMouseEvent* event)
{
    QMainWindow::mouseMoveEvent(event);
    ui::dragMove(this, m_windowFrame.dragPosition(), event);
}

void ScanResults::mouseReleaseEvent(QMouseEvent* event)
{
    QMainWindow::mouseReleaseEvent(event);
    ui::dragRelease();
}

void ScanResults::changeEvent(QEvent* event)
{
    // Only the form's own text follows a language change; the texts the
    // builders set stay until the next scan builds a new window.
    if (event->type() == QEvent::LanguageChange && m_panes.deepScanButton())
        m_panes.deepScanButton()->setText(QCoreApplication::translate("ScanResultWin", "Click here"));
    QMainWindow::changeEvent(event);
}
