// The results window's widgets, their arrangement in the two scan layouts,
// and the window's connections: every layout decision of the window is made
// in this file.
#include "results/scan_results.h"

#include "core/global_app.h"
#include "widgets/message_dialogs.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/round_graphs.h"
#include "widgets/scaling.h"
#include "widgets/slide_switch.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

namespace {

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Captions and names from scanned media are shown as they are, never
    // read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame* frame(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

QPushButton* button(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    return b;
}

} // namespace

void ScanResults::BuildInterface()
{
    centralwidget = new QWidget(this);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(centralwidget);
    auto* outer = new QGridLayout(centralwidget);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Tool bar row (the frame's tool bar builds on these buttons).
    auto* toolRow = new QGridLayout;
    backButton = button(centralwidget, QStringLiteral("backButton"));
    homeButton = button(centralwidget, QStringLiteral("homeButton"));
    aboutButton = button(centralwidget, QStringLiteral("aboutButton"));
    preferencesButton = button(centralwidget, QStringLiteral("preferencesButton"));
    resumeRecoveryButton = button(centralwidget, QStringLiteral("resumeRecoveryButton"));
    labServicesButton = button(centralwidget, QStringLiteral("labServicesButton"));
    int column = 0;
    for (QPushButton* b : {backButton, homeButton, aboutButton, preferencesButton, resumeRecoveryButton, labServicesButton})
        toolRow->addWidget(b, 0, column++);
    toolRow->setColumnStretch(column, 1);
    outer->addLayout(toolRow, 0, 0);

    // Left column: view buttons over the folder tree.
    leftPane = frame(centralwidget);
    auto* leftLayout = new QGridLayout(leftPane);
    viewButtonFrame = frame(leftPane);
    auto* viewButtons = new QGridLayout(viewButtonFrame);
    treeViewButton = button(viewButtonFrame, QStringLiteral("treeViewButton"));
    fileTypeButton = button(viewButtonFrame, QStringLiteral("fileTypeButton"));
    deletedListButton = button(viewButtonFrame, QStringLiteral("deletedListButton"));
    for (QPushButton* b : {treeViewButton, fileTypeButton, deletedListButton})
        b->setCheckable(true);
    viewButtons->addWidget(treeViewButton, 0, 0);
    viewButtons->addWidget(fileTypeButton, 0, 1);
    viewButtons->addWidget(deletedListButton, 0, 2);
    leftTree = new MyLeftTreeWidget(leftPane);
    leftTree->setColumnCount(9);
    leftTree->setHeaderHidden(true);
    leftLayout->addWidget(viewButtonFrame, 0, 0);
    leftLayout->addWidget(leftTree, 1, 0);

    // The three stored views are never shown.
    storedTreeView = new QTreeWidget(centralwidget);
    storedTypeView = new QTreeWidget(centralwidget);
    storedDeletedView = new QTreeWidget(centralwidget);
    for (QTreeWidget* t : {storedTreeView, storedTypeView, storedDeletedView})
        t->hide();

    // Right column: heading, preview bar, progress panel, preview, file list.
    rightPane = frame(centralwidget);
    rightPaneLayout = new QGridLayout(rightPane);
    lookingForHeading = new QLabel(rightPane);
    lookingForHeading->setFixedHeight(ui::scaled(40));
    lookingForHeading->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    lookingForHeading->setFont(QFont(QStringLiteral("Segoe UI"), 18));
    lookingForHeading->setText(tr("Looking for Files & Folders"));

    previewBar = frame(rightPane);
    previewBarLayout = new QGridLayout(previewBar);
    previewSwitchImage = new QLabel(previewBar);
    previewSwitch = new PreviewSwitch(previewSwitchImage);
    previewSwitch->setRange(0, 100);
    previewSwitch->setValue(0);
    previewSwitchLabel = new QLabel(previewBar);
    searchBox = new QWidget(previewBar);
    previewBarLayout->addWidget(previewSwitchImage, 0, 1);
    previewBarLayout->addWidget(previewSwitchLabel, 0, 2);
    previewBarLayout->addWidget(searchBox, 0, 5);

    progressPanel = frame(rightPane);
    auto* panel = new QGridLayout(progressPanel);
    scanGraphFrame = frame(progressPanel);
    scanGraphFrame->setFixedSize(ui::scaled(210), ui::scaled(210));
    scanningGraph = new QScanningGraph(scanGraphFrame);
    (new QGridLayout(scanGraphFrame))->addWidget(scanningGraph, 0, 0);
    smallGraphFrame = frame(progressPanel);
    smallGraphFrame->setFixedSize(ui::scaled(150), ui::scaled(150));
    scanningSmallGraph = new QScanningSmallGraph(smallGraphFrame);
    (new QGridLayout(smallGraphFrame))->addWidget(scanningSmallGraph, 0, 0);
    scanStageLabel = new QLabel(progressPanel);
    scanAnimationLabel = new QLabel(progressPanel);
    scanMovie = new QMovie(this);
    scanMovie->setFileName(ui::imagePath(QStringLiteral("Resources"), QStringLiteral("img_PreScan.gif")));
    phaseLabel = new QLabel(progressPanel);
    panelLineLabel = new QLabel(progressPanel);
    scanStatusFrame = frame(progressPanel);
    auto* status = new QGridLayout(scanStatusFrame);
    const struct {
        QLabel** caption;
        QLabel** value;
        const char* text;
    } rows[] = {
        {&lookingInLabel, &lookingInValue, QT_TR_NOOP("Looking In:")},
        {&scanningStatusLabel, &scanningStatusValue, QT_TR_NOOP("Scanning Status:")},
        {&filesFoundLabel, &filesFoundValue, QT_TR_NOOP("Files Found:")},
        {&timeElapsedLabel, &timeElapsedValue, QT_TR_NOOP("Time Elapsed:")},
        {&timeLeftLabel, &timeLeftValue, QT_TR_NOOP("Time Left:")},
    };
    int row = 0;
    for (const auto& r : rows) {
        *r.caption = new QLabel(tr(r.text), scanStatusFrame);
        *r.value = plainLabel(scanStatusFrame);
        status->addWidget(*r.caption, row, 0);
        status->addWidget(*r.value, row, 1);
        ++row;
    }
    panel->addWidget(scanGraphFrame, 0, 0, 3, 1, Qt::AlignCenter);
    panel->addWidget(smallGraphFrame, 0, 0, 3, 1, Qt::AlignCenter);
    panel->addWidget(scanAnimationLabel, 0, 1);
    panel->addWidget(phaseLabel, 1, 1);
    panel->addWidget(scanStageLabel, 2, 1);
    panel->addWidget(panelLineLabel, 3, 0, 1, 2);
    panel->addWidget(scanStatusFrame, 4, 0, 1, 2);

    scanInfoLabel = new QLabel(rightPane);
    scanInfoLabel->setTextFormat(Qt::RichText);
    previewFrame = frame(rightPane);
    previewLabel = plainLabel(previewFrame);
    (new QGridLayout(previewFrame))->addWidget(previewLabel, 0, 0);
    fileList = new MyRightTreeWidget(rightPane);
    fileList->setColumnCount(16);

    rightPaneLayout->addWidget(lookingForHeading, 0, 0);
    rightPaneLayout->addWidget(previewBar, 1, 0);
    rightPaneLayout->addWidget(progressPanel, 2, 0);
    rightPaneLayout->addWidget(scanInfoLabel, 3, 0);
    rightPaneLayout->addWidget(previewFrame, 5, 0);
    rightPaneLayout->addWidget(fileList, 6, 0);

    auto* body = new QGridLayout;
    body->addWidget(leftPane, 0, 0);
    body->addWidget(rightPane, 0, 1);
    body->setColumnStretch(1, 1);
    outer->addLayout(body, 1, 0);

    // Bottom bar.
    auto* bottom = new QGridLayout;
    statusLabel = plainLabel(centralwidget);
    deepScanHintImage = new QLabel(centralwidget);
    deepScanHintLabel = new QLabel(tr("Deep Scan"), centralwidget);
    stopButton = button(centralwidget, QStringLiteral("stopButton"));
    stopButton->setText(tr("Stop"));
    stopButton->setFixedSize(ui::scaled(117), ui::scaled(32));
    DeepScanButton = button(centralwidget, QStringLiteral("DeepScanButton"));
    RecoverButton = button(centralwidget, QStringLiteral("RecoverButton"));
    bottom->addWidget(statusLabel, 0, 0);
    bottom->setColumnStretch(0, 1);
    bottom->addWidget(deepScanHintImage, 0, 1);
    bottom->addWidget(deepScanHintLabel, 0, 2);
    bottom->addWidget(DeepScanButton, 0, 3);
    bottom->addWidget(stopButton, 0, 4);
    bottom->addWidget(RecoverButton, 0, 5);
    outer->addLayout(bottom, 2, 0);

    CreateStopDialogs();
    for (QWidget* w : centralwidget->findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
    if (const QScreen* screen = this->screen()) {
        const QRect desk = screen->geometry();
        move((desk.width() - width()) / 2, (desk.height() - height()) / 2 - 25);
    }
}

void ScanResults::CreateStopDialogs()
{
    resumeNotPossibleDialog = new ExtendedMessageDlg(this);
    writeMessage(resumeNotPossibleDialog->textEdit, tr("Scan cannot be resumed from the current stage."),
                 tr("Do you wish to abort the scan?"), 1);
    resumeNotPossibleDialog->hide();
    applicationRunningDialog = new ExtendedMediumMessageDlg(this);
    writeMessage(applicationRunningDialog->textEdit, tr("Application Running."),
                 tr("Please halt the current process to Exit."), 1);
    applicationRunningDialog->hide();
}

void ScanResults::ApplyScanLayout(bool preview)
{
    GlobalApp& app = GlobalAppInstance();
    for (QWidget* w : {static_cast<QWidget*>(leftPane), static_cast<QWidget*>(leftTree),
                       static_cast<QWidget*>(treeViewButton), static_cast<QWidget*>(fileTypeButton),
                       static_cast<QWidget*>(deletedListButton), static_cast<QWidget*>(previewFrame),
                       static_cast<QWidget*>(panelLineLabel), static_cast<QWidget*>(smallGraphFrame)})
        w->setVisible(preview);
    for (QWidget* w : {static_cast<QWidget*>(previewBar), static_cast<QWidget*>(progressPanel),
                       static_cast<QWidget*>(scanStageLabel), static_cast<QWidget*>(scanStatusFrame)})
        w->show();
    scanGraphFrame->setVisible(!preview);
    if (preview) {
        scanAnimationLabel->show();
        phaseLabel->show();
    }
    lookingForHeading->setVisible(!preview);
    previewBarLayout->setColumnStretch(0, preview ? 0 : 1);
    previewBarLayout->setColumnStretch(4, preview ? 1 : 0);
    previewBar->setFixedHeight(ui::scaled(preview ? 50 : 20));
    scanStageLabel->setFont(QFont(QStringLiteral("Segoe UI"), preview ? 10 : 13));
    phaseLabel->setFont(QFont(QStringLiteral("Segoe UI"), preview ? 9 : 12));
    previewSwitchLabel->setText(preview ? tr("Turn Off Preview") : tr("Turn On Preview"));
    ui::setSetPixmap(previewSwitchImage, QStringLiteral("RecoverPage"),
                     preview ? QStringLiteral("img_TurnoffPreview.png") : QStringLiteral("img_TurnonPreview.png"));
    previewSwitch->setValue(preview ? 100 : 0);
    app.ui.PreviewSwitchOn = preview ? 1 : 0;
    QFont caption(QStringLiteral("Segoe UI"), preview ? 9 : 11);
    caption.setBold(true);
    const QFont value(QStringLiteral("Segoe UI"), preview ? 9 : 11);
    const bool longTexts = app.ui.UiLanguage[0] || app.ui.UiLanguage[1] || app.ui.UiLanguage[2] || app.ui.UiLanguage[3];
    const QSize valueMax = preview ? QSize(longTexts ? 260 : 300, 20) : QSize(350, 30);
    for (QLabel* l : {lookingInLabel, scanningStatusLabel, filesFoundLabel, timeElapsedLabel, timeLeftLabel})
        l->setFont(caption);
    for (QLabel* l : {lookingInValue, scanningStatusValue, filesFoundValue, timeElapsedValue, timeLeftValue}) {
        l->setFont(value);
        l->setMaximumSize(ui::scaled(valueMax));
    }
    lookingInLabel->setFixedHeight(ui::scaled(preview ? 20 : 30));
}

void ScanResults::ConnectWorker(ScanWorkerThread& worker)
{
    connect(&worker, &ScanWorkerThread::SetProgressValueForSearching, this, &ScanResults::SetSearchFoldersProgress_NTFS);
    connect(&worker, &ScanWorkerThread::SetProgressMaxValueForFile, this, &ScanResults::SetMaxProgress_NTFS);
    connect(&worker, &ScanWorkerThread::ShowProcessInfo, this, &ScanResults::ProcessInfo);
    connect(&worker, &ScanWorkerThread::OnSetStatusMsg, this, &ScanResults::SetStatusMsg_NTFS);
    connect(&worker, &ScanWorkerThread::OnStopProcess, this, &ScanResults::StopProcessNTFS);
    connect(&worker, &ScanWorkerThread::OnResetProgress, this, &ScanResults::ResetProgress);
    connect(&worker, &ScanWorkerThread::PhaseMsgStart, this, &ScanResults::OnPhaseMsgStart);
    connect(&worker, &ScanWorkerThread::PhaseMsgEnd, this, &ScanResults::OnPhaseMsgEnd);
    connect(&worker, &ScanWorkerThread::HideMacFileSysWidget, this, &ScanResults::OnHideMacFileSysWidget);
    connect(&worker, &ScanWorkerThread::SetExpandedTree, this, &ScanResults::OnExpandedTree);
    connect(&worker, &ScanWorkerThread::ShowRootChildItems, this, &ScanResults::ShowRootChild);
    connect(&worker, &ScanWorkerThread::ShowSwitchToDeepScanMode, this, &ScanResults::OnSwitchToDeepScanMode);
    connect(&worker, &ScanWorkerThread::ShowSwitchToDeepScanModeClose, this,
            &ScanResults::OnSwitchToDeepScanModeClose);
}

void ScanResults::ConnectSignals()
{
    connect(DeepScanButton, &QPushButton::clicked, this, &ScanResults::OnDeepScan);
    connect(stopButton, &QPushButton::clicked, this, &ScanResults::OnStop);
    RecoverButton->setEnabled(false);
    ConnectWorker(ntfsScanThread);
    connect(this, &ScanResults::ShowSwitchToDeepScanMode, this, &ScanResults::OnSwitchToDeepScanMode);
    connect(this, &ScanResults::ShowSwitchToDeepScanModeClose, this, &ScanResults::OnSwitchToDeepScanModeClose);
    ConnectWorker(fatScanThread);
    ConnectWorker(exFatScanThread);
    setRelayInterval(m_relayIntervalMs);
    ConnectResultViews();
}
