// The results window's widgets, their arrangement in the two scan layouts,
// and the window's connections. The result panes (result_panes.h) and the
// progress panel (scan_progress_panel.h) make and place their own widgets
// when the steps here ask them to. Sizes are 96-DPI values scaled by the screen scale; the look
// of the widgets (pictures, style sheets, fonts, colours) is applied by
// results::applyWindowStyles (window_styles.h), the frame by
// scan_results_frame.cpp.
#include "results/scan_results.h"
#include "results/search_box.h"
#include "results/window_styles.h"
#include "results/document_browser.h"
#include "results/unreadable_ranges_dialog.h"

#include "core/global_app.h"
#include "widgets/frameless.h"
#include "widgets/language.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/round_graphs.h"
#include "widgets/scaling.h"
#include "widgets/slide_switch.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextBrowser>
#include <QVBoxLayout>


// The builder steps, in order; later steps place widgets the earlier ones
// made (the bottom bar takes the form's two buttons, the central frame the
// bottom bar and the splitter, the graphs their frames). Each panel has its
// own builder below or in the class that owns it; the order of the steps is
// the order in which the window's children are created.
void ScanResults::BuildInterface()
{
    BuildForm();
    m_windowFrame.buildTitleBar(*this);
    m_windowFrame.buildToolBar(*this);
    m_progressPanel.buildMovie(this);
    m_panes.buildViews(this);
    BuildBottomBar();
    BuildScanHeadingAndFrame();
    BuildRightPane();
    m_panes.buildLeftPane(this);
    BuildGraphs();
    m_progressPanel.buildProgressDialog(this);
    m_panes.buildDeletedListMask(this);
    m_progressPanel.buildStopQuestion(this);
    results::applyWindowStyles({m_panes, m_bottomBar, m_progressPanel, m_previewPane, m_windowFrame});
    SetStartTexts();
    TakeNoFocus();
    CentreOnDesktop();
}

// The form: the window and its two buttons.
void ScanResults::BuildForm()
{
    setObjectName(QStringLiteral("ScanResultWin"));
    setMouseTracking(true);
    ui::fillBackground(this, QColor(255, 255, 255));
    m_panes.buildFormButtons(this);
}

// Bottom bar: the status line over the bar with the status text, the
// deep-scan hint, Stop and Recover.
void ScanResults::BuildBottomBar()
{
    m_bottomBar.build(this, m_panes.statusLabel(), m_panes.deepScanButton(), m_panes.recoverButton());
}

// Right pane: the preview bar, the preview area, the pane line, the scan
// information, the progress panel and the file list, top to bottom.
void ScanResults::BuildRightPane()
{
    QGridLayout* rightPaneLayout = m_panes.buildRightPane(this);

    BuildPreviewBar();
    BuildPreviewArea();
    QGridLayout* lineRow = m_progressPanel.buildPanelLine();
    QGridLayout* scanInfoLayout = m_progressPanel.buildScanInfo();
    BuildProgressPanel();

    rightPaneLayout->addWidget(m_previewPane.bar(), 0, 0);
    rightPaneLayout->addWidget(m_previewPane.frame(), 2, 0);
    rightPaneLayout->addLayout(lineRow, 3, 0);
    rightPaneLayout->setRowStretch(4, 1);
    rightPaneLayout->addLayout(scanInfoLayout, 5, 0);
    rightPaneLayout->addWidget(m_progressPanel.frame(), 6, 0);
    rightPaneLayout->setRowStretch(7, 1);
    rightPaneLayout->addWidget(m_panes.fileList(), 8, 0);
}

// The preview switch with its caption, and the search box.
void ScanResults::BuildPreviewBar()
{
    m_panes.buildSearchBox(this);
    m_previewPane.buildBar(this, m_panes.searchBox());
}

// The preview area: the click-to-preview picture, the media area, the
// document browser and the PDF pages with their navigation; one of them is
// shown at a time.
void ScanResults::BuildPreviewArea()
{
    m_previewPane.buildArea(this);
    connect(m_previewPane.pdfPreviousButton(), &QPushButton::clicked, this, [this] { m_previewPane.showPreviousPdfPage(); });
    connect(m_previewPane.pdfNextButton(), &QPushButton::clicked, this, [this] { m_previewPane.showNextPdfPage(); });
}

// The progress panel, with the phase a scan starts in.
void ScanResults::BuildProgressPanel()
{
    m_progressPanel.build(this);
    GlobalAppInstance().scan.PhaseText = tr("Phase 1 of 1");
    m_scanControl->progress.phaseText = GlobalAppInstance().scan.PhaseText;
    m_progressPanel.phaseLabel()->setText(m_scanControl->progress.phaseText);
}

// Graphs: each covers its frame.
void ScanResults::BuildGraphs()
{
    m_progressPanel.buildGraphs();
    GlobalAppInstance().ui.GraphMode = 2;
}

// The scan information and status texts a scan starts with.
void ScanResults::SetStartTexts()
{
    SetScanInfoText(tr("Software is looking for your recoverable files."),
                    tr("This may take some time depending on the size and condition of your storage media."));
    results::ScanProgressView::setElidedText(m_progressPanel.scanningStatusValue(), tr("Scanning under progress, please wait..."));
    results::ScanProgressView::setElidedText(m_progressPanel.filesFoundValue(), tr("Scanning for files & folders..."));
    m_progressPanel.timeElapsedValue()->setText(tr("Calculating..."));
    m_progressPanel.timeLeftValue()->setText(tr("Calculating..."));
}

// No control takes the keyboard focus, but the search box's text field: a
// click into it must let the user type.
void ScanResults::TakeNoFocus()
{
    for (QWidget* w : findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
    if (CustomSearchWidget* box = searchWidget())
        box->lineEdit->setFocusPolicy(Qt::ClickFocus);
}

// Centred on the desktop, 25 pixels higher.
void ScanResults::CentreOnDesktop()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        move((desk.width() - width()) / 2, (desk.height() - height()) / 2 - 25);
    }
}

void ScanResults::ApplyScanLayout(bool preview)
{
    GlobalApp& app = GlobalAppInstance();
    for (QWidget* w : {static_cast<QWidget*>(m_panes.leftPane()), static_cast<QWidget*>(m_panes.leftTree()),
                       static_cast<QWidget*>(m_panes.treeViewButton()), static_cast<QWidget*>(m_panes.fileTypeButton()),
                       static_cast<QWidget*>(m_panes.deletedListButton()), static_cast<QWidget*>(m_previewPane.frame()),
                       static_cast<QWidget*>(m_progressPanel.panelLineLabel())})
        w->setVisible(preview);
    m_previewPane.bar()->show();
    const bool longTexts = app.ui.UiLanguage[0] || app.ui.UiLanguage[1] || app.ui.UiLanguage[2] || app.ui.UiLanguage[3];
    m_progressPanel.arrange(preview, longTexts);
    m_progressPanel.lookingForHeading()->setVisible(!preview);
    m_previewPane.arrangeBar(preview);
    m_previewPane.showSwitchSide(preview);
    m_previewPane.previewSwitch()->setValue(preview ? 100 : 0);
    app.ui.PreviewSwitchOn = preview ? 1 : 0;
}

void ScanResults::ConnectSignals()
{
    connect(m_panes.deepScanButton(), &QPushButton::clicked, this, &ScanResults::OnDeepScan);
    connect(m_bottomBar.stopButton(), &QPushButton::clicked, m_scanControl.get(), &results::ScanControl::askToStop);
    m_panes.recoverButton()->setEnabled(false);
    // The workers report to the scan control and its progress view.
    m_scanControl->view().setWidgets(ProgressWidgets());
    m_scanControl->connectWorkers();
    connect(this, &ScanResults::ShowSwitchToDeepScanMode, this, &ScanResults::OnSwitchToDeepScanMode);
    connect(this, &ScanResults::ShowSwitchToDeepScanModeClose, this, &ScanResults::OnSwitchToDeepScanModeClose);
    setRelayInterval(m_relayIntervalMs);
    ConnectResultViews();
    ConnectRecovery();
}
