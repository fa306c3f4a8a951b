/*
 * Runs the splash from fade-in to home page, and the device load beside it. The constructor scales
 * the layout and starts the fade-in; its eleventh tick starts both the fade-out timer and the load
 * thread, which then run independently. The end of the fade-out hides the splash and opens the
 * main window, while the end of the load installs the drive list on the GUI thread, in either
 * order. Later the same object serves refreshes and passes device changes on to the visible pages
 * as signals.
 */
#include "startup/wait_class.h"

#include "core/drive_reload.h"
#include "core/global_app.h"
#include "core/optical_drives.h"
#include "startup/device_routing.h"
#include "startup/main_window_factory.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPalette>
#include <QRegion>
#include <QScreen>
#include <QTimer>

// The splash built last, or null once that one is destroyed.
QWaitClass* WaitClassInstance = nullptr;
// Shared by all splashes of the process, so the home page opens once even if the fade-out ends
// again or another splash is built.
bool QWaitClass::MainWindowCreated = false;

namespace {

// Unscaled size at 96 DPI; the constructor multiplies it by the screen scale.
constexpr int kWidth96 = 500;
constexpr int kHeight96 = 300;

void setAllGroups(QPalette& pal, QPalette::ColorRole role, const QColor& colour)
{
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, role, colour);
}

// Gives null for a null object as well as for one that is not a widget.
QWidget* pageWidget(QObject* object)
{
    return qobject_cast<QWidget*>(object);
}

// A probe that is set decides alone: if it returns null the page counts as hidden, and the
// fallback is not asked.
bool isVisiblePage(const std::function<QWidget*()>& probe, QObject* fallback)
{
    QWidget* w = probe ? probe() : pageWidget(fallback);
    return w && w->isVisible();
}

} // namespace

// Lays everything out at 96 DPI. The constructor repeats the geometry with scaled values, so a
// changed number has to be changed in both places.
void Ui::WaitDlg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("WaitDlg"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->resize(kWidth96, kHeight96);
    dialog->setMinimumSize(kWidth96, kHeight96);
    dialog->setMaximumSize(kWidth96, kHeight96);
    QPalette pal = dialog->palette();
    setAllGroups(pal, QPalette::Base, QColor(230, 230, 230));
    setAllGroups(pal, QPalette::Window, QColor(230, 230, 230));
    dialog->setPalette(pal);

    // Created first, so it lies beneath the progress and text labels: Qt stacks later siblings on
    // top.
    SplashLabel = new QLabel(dialog);
    SplashLabel->setObjectName(QStringLiteral("SplashLabel"));
    SplashLabel->setGeometry(0, 0, kWidth96, kHeight96);
    SplashLabel->setMinimumSize(kWidth96, kHeight96);
    SplashLabel->setMaximumSize(kWidth96, kHeight96);
    SplashLabel->setAutoFillBackground(false);
    SplashLabel->setTextFormat(Qt::PlainText);
    SplashLabel->setScaledContents(true);
    SplashLabel->setAlignment(Qt::AlignCenter);

    ProgressLabel = new QLabel(dialog);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setGeometry(110, 228, 284, 16);
    ProgressLabel->setFrameShape(QFrame::NoFrame);

    InitTextLabel = new QLabel(dialog);
    InitTextLabel->setObjectName(QStringLiteral("InitTextLabel"));
    InitTextLabel->setGeometry(111, 246, 281, 20);
    InitTextLabel->setFrameShape(QFrame::NoFrame);
    InitTextLabel->setAlignment(Qt::AlignCenter);

    retranslateUi(dialog);
}

// Empties the text label too, so the constructor sets its text after setupUi; a later call would
// blank it.
void Ui::WaitDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("WaitDlg", "Quorvex Data Recovery"));
    SplashLabel->setText(QString());
    ProgressLabel->setText(QString());
    InitTextLabel->setText(QString());
}

// Built on the first call and shared by all splashes. The constructor reads the scale, load delay
// and tick once; the tick is read again when the fade-out starts.
QWaitClass::Options& QWaitClass::options()
{
    static Options opts;
    return opts;
}

QWaitClass::QWaitClass(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    WaitClassInstance = this;
    const Options& opts = options();
    DevicesLoadThread.setLoadDelayMs(opts.loadDelayMs);

    GlobalApp& app = GlobalAppInstance();
    // Has to come before the ui::scaled calls below, which take the scale from here and not as an
    // argument.
    app.ui.DpiScale = opts.screenScale ? opts.screenScale() : ui::screenScale(QGuiApplication::primaryScreen());
    SplashMovie = nullptr;

    const int w = ui::scaled(kWidth96);
    const int h = ui::scaled(kHeight96);
    setFixedSize(w, h);
    SplashLabel->setFixedSize(w, h);
    ProgressLabel->setFixedSize(ui::scaled(284), ui::scaled(16));
    ProgressLabel->move(ui::scaled(110), ui::scaled(228));
    InitTextLabel->setFixedSize(ui::scaled(281), ui::scaled(20));
    InitTextLabel->move(ui::scaled(111), ui::scaled(246));

    QPalette pal = InitTextLabel->palette();
    setAllGroups(pal, QPalette::WindowText, QColor(0, 0, 0));
    InitTextLabel->setPalette(pal);
    InitTextLabel->setText(tr("Initializing..."));
    InitTextLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));

    ui::setSetPixmap(SplashLabel, QStringLiteral("WithText"), QStringLiteral("img_PNG-Splash.png"));

    // Null marks that the fade-out has not begun; the last fade-in tick creates the timer.
    FadeOutTimer = nullptr;
    FadeInTimer = new QTimer(this);
    setWindowFlags(Qt::SplashScreen);
    FadeInLevel = 0.0f;
    setWindowOpacity(0.0);
    // Starting before the connect loses no tick, as timeouts are delivered by the event loop and
    // not from within the constructor.
    FadeInTimer->start(opts.tickMs);
    connect(FadeInTimer, &QTimer::timeout, this, &QWaitClass::OnTimerLoadSlot);
    // Queued, so OnInitialize runs on the GUI thread, where the list is swapped and widgets may be
    // touched.
    connect(&DevicesLoadThread, &QThreadDevicesLoad::OnLoadingDevices, this, &QWaitClass::OnInitialize,
            Qt::QueuedConnection);
}

// Clears the global pointer only if it still means this splash; a newer one keeps its entry.
QWaitClass::~QWaitClass()
{
    // DevicesLoadThread's destructor wakes its waiter and waits for the load
    // (bounded: every device request of a listing is, see drive_reload.h).
    if (WaitClassInstance == this)
        WaitClassInstance = nullptr;
}

void QWaitClass::trace(const QString& text) const
{
    if (options().trace)
        options().trace(text);
}

// Shows the level first and raises it after, so tick n shows (n - 1) * 0.1. Tick 10 shows 0.9 and
// leaves about 1.0, which is under 1.05; tick 11 shows 1.0 and leaves 1.1, which ends the fade-in.
// The limit lies midway between two steps, so float rounding cannot shift the tick.
void QWaitClass::OnTimerLoadSlot()
{
    setWindowOpacity(FadeInLevel);
    FadeInLevel = static_cast<float>(static_cast<double>(FadeInLevel) + 0.1);
    // Full opacity on the 11th tick (the float sum after 10 steps is just
    // below 1): the fade-out starts at once. The home page never waits for
    // the devices: they are listed meanwhile and the pages show them when
    // the list is in.
    if (FadeInLevel < 1.05f)
        return;
    const QString movie = ui::imagePath(QStringLiteral("Resources"), QStringLiteral("img_Splash.gif"));
    // Without an animation for this scale the progress label stays empty and the start goes on.
    if (!movie.isEmpty() && !SplashMovie) {
        SplashMovie = new QMovie(movie, QByteArray(), this);
        ProgressLabel->setMovie(SplashMovie);
        SplashMovie->start();
    }
    FadeOutLevel = 1.0f;
    if (!FadeOutTimer)
        FadeOutTimer = new QTimer(this);
    FadeInTimer->stop();
    // The timer is kept once created, so a repeated run of this slot must not connect it twice and
    // fade at double speed.
    connect(FadeOutTimer, &QTimer::timeout, this, &QWaitClass::OnTimerSlot, Qt::UniqueConnection);
    FadeOutTimer->start(options().tickMs);
    Q_EMIT WidgetDisable();
    DevicesLoadThread.start();
}

// Without a built list the old one stays installed, but the load still counts as ended and
// DevicesLoaded is sent, so no listener is left waiting.
void QWaitClass::OnInitialize()
{
    // The new list goes in on the GUI thread; nothing read the old one meanwhile.
    DriveListBuild build = DevicesLoadThread.takeBuiltList();
    if (build.list) {
        InstallReloadedDriveList(GlobalAppInstance(), std::move(build));
        GlobalAppInstance().drives.DriveListChanged = 1;
        trace(QStringLiteral("drive list installed: %1 nodes").arg(GlobalAppInstance().drives.list->size()));
        if (const CCDInfo* optical = GlobalAppInstance().drives.OpticalDriveInfo)
            for (const auto& node : optical->drives)
                trace(QStringLiteral("optical drive: %1 [%2] %3 bytes")
                          .arg(node->ProductName, node->VolumeLabel)
                          .arg(node->DiscBytes));
    }
    // The load or the fade-out may end first, and each stops the animation; stopping it again does
    // no harm.
    if (SplashMovie)
        SplashMovie->stop();
    // Set before the signal, so a slot that asks devicesLoaded() already gets true.
    m_devicesLoaded = true;
    Q_EMIT DevicesLoaded();
}

// The mirror of the fade-in: tick 1 shows 1.0 and leaves 0.9, and tick 10 shows about 0.1 and
// leaves about zero. If rounding leaves a trace above zero, one more tick follows.
void QWaitClass::OnTimerSlot()
{
    setWindowOpacity(FadeOutLevel);
    FadeOutLevel = static_cast<float>(static_cast<double>(FadeOutLevel) - 0.1);
    if (FadeOutLevel > 0.0f)
        return;
    hide();
    if (SplashMovie)
        SplashMovie->stop();
    if (!MainWindowCreated) {
        const MainWindowHooks& hooks = mainWindowHooks();
        m_mainWindow = hooks.create ? hooks.create() : createEmptyMainWindow();
        // Set even when no window came back, so creation is not tried again.
        MainWindowCreated = true;
        if (m_mainWindow) {
            m_mainWindow->raise();
            m_mainWindow->activateWindow();
            m_mainWindow->show();
            trace(QStringLiteral("main window created"));
            if (hooks.afterShow)
                hooks.afterShow(m_mainWindow);
        }
    }
    // The level may have ended below zero, for example at -0.1; it is left at exactly 0.
    FadeOutLevel = 0.0f;
    FadeOutTimer->stop();
}

// Takes the same path as the first load and ends in OnInitialize, but touches neither timer, so
// the splash does not come back.
void QWaitClass::GetDriveRefresh()
{
    Q_EMIT WidgetDisable();
    DevicesLoadThread.start();
}

// Gathers the state of the pages and scans, lets routeDeviceChange choose the pages, and sends one
// signal for each chosen page. Whatever is not an arrival is reported as a removal.
void QWaitClass::OnDeviceChange(platform::DeviceChange change)
{
    const Options& opts = options();
    GlobalApp& app = GlobalAppInstance();
    DeviceRoutingInput in;
    in.driveListPageVisible = isVisiblePage(opts.driveListPage, app.pages.DriveListPage.object());
    in.lostPartitionPageVisible = isVisiblePage(opts.lostPartitionPage, app.pages.LostPartitionPage.object());
    in.createImagePageVisible = isVisiblePage(opts.createImagePage, app.pages.CreateImagePage.object());
    in.scanInProgress = app.scan.ScanInProgress.load(std::memory_order_acquire) != 0;
    // Counted only while its page is visible and a list is installed; otherwise the input keeps
    // its default count.
    if (in.lostPartitionPageVisible && app.drives.list)
        in.lostVolumeCount = countLostVolumes(*app.drives.list);
    in.lostPartitionScanSaved = app.scan.LostPartitionScanSaved != 0;
    in.lostPartitionResultsLoaded = app.scan.LostPartitionResultsLoaded != 0;
    const DeviceRouting route = routeDeviceChange(in);

    if (change == platform::DeviceChange::Arrival) {
        if (route.driveListPage)
            Q_EMIT DriveArrived_DriveListWindow_Page();
        if (route.lostPartitionPage)
            Q_EMIT DriveArrived_SearchPartition_page();
        if (route.createImagePage)
            Q_EMIT DriveArrived_CreateImage_page();
    } else {
        if (route.driveListPage)
            Q_EMIT DriveRemoved_DriveListWindow_Page();
        if (route.lostPartitionPage)
            Q_EMIT DriveRemoved_SearchPartition_page();
        if (route.createImagePage)
            Q_EMIT DriveRemoved_CreateImage_page();
    }
}

void QWaitClass::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // The distance from the window's corner to the pointer; keeping it constant during the
        // drag stops the window from jumping to the pointer.
        DragOffset = e->globalPosition().toPoint() - pos();
        e->accept();
    }
}

void QWaitClass::mouseMoveEvent(QMouseEvent* e)
{
    // Checks the held buttons, because button() is always NoButton in a move event.
    if (e->buttons() & Qt::LeftButton) {
        move(e->globalPosition().toPoint() - DragOffset);
        e->accept();
    }
}

void QWaitClass::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    setMask(QRegion(rect()));
}
