// QWaitClass: the splash. It sets the screen scale, fades in, starts the
// device load, fades out and then opens the home page once, about a second
// after the start, whether the load has ended or not: the devices are listed
// meanwhile and DevicesLoaded() tells the pages when the list is in. It is
// never destroyed:
// hidden, it goes on turning device changes into refresh signals for the
// drive-listing pages that are visible (WaitClassInstance reaches it).
#pragma once

#include "platform/device_watcher.h"
#include "startup/devices_load_thread.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <functional>

class QLabel;
class QMovie;
class QTimer;

namespace Ui {

class WaitDlg {
public:
    QLabel* SplashLabel = nullptr;
    QLabel* ProgressLabel = nullptr;
    QLabel* InitTextLabel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

} // namespace Ui

class QWaitClass : public QDialog, public Ui::WaitDlg {
    Q_OBJECT
public:
    // What tests and the program's test settings may change before the
    // splash is made.
    struct Options {
        int tickMs = 50;             // fade timers' interval
        int loadDelayMs = 0;         // pause before the device load (tests)
        // Screen scale; the primary screen's logical DPI / 96 when empty.
        std::function<float()> screenScale;
        // The pages a device change may refresh; GlobalApp's page pointers
        // when empty.
        std::function<QWidget*()> driveListPage;
        std::function<QWidget*()> lostPartitionPage;
        std::function<QWidget*()> createImagePage;
        // Start-up milestones ("splash shown", "drive list installed: <n>
        // nodes", "main window created"); nothing when empty.
        std::function<void(const QString&)> trace;
    };
    static Options& options();

    explicit QWaitClass(QWidget* parent = nullptr);
    ~QWaitClass() override;

    QThreadDevicesLoad DevicesLoadThread;
    QMovie* SplashMovie = nullptr;
    QPoint DragOffset;
    QTimer* FadeOutTimer = nullptr;
    QTimer* FadeInTimer = nullptr;
    float FadeOutLevel = 0;
    float FadeInLevel = 0.0f;

    // False until the first fade-out has opened the home page.
    static bool MainWindowCreated;
    // The home page the splash opened (null before, and once it is gone).
    QWidget* createdMainWindow() const { return m_mainWindow.data(); }
    // The start-up load has installed its list.
    bool devicesLoaded() const { return m_devicesLoaded; }

Q_SIGNALS:
    void IntimateToRefreshDrives();
    void WidgetDisable();
    void DriveArrived_DriveListWindow_Page();
    void DriveArrived_SearchPartition_page();
    void DriveArrived_CreateImage_page();
    void DriveRemoved_DriveListWindow_Page();
    void DriveRemoved_SearchPartition_page();
    void DriveRemoved_CreateImage_page();
    // A device load has installed its list (after the home page may have
    // opened): the pages that show drives build their buttons from it.
    void DevicesLoaded();

public Q_SLOTS:
    void OnInitialize();
    void OnTimerSlot();
    void OnTimerLoadSlot();
    void GetDriveRefresh();
    // A (coalesced) device change: refresh signals for the visible pages.
    void OnDeviceChange(platform::DeviceChange change);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void trace(const QString& text) const;

    QPointer<QWidget> m_mainWindow;
    bool m_devicesLoaded = false;
};

extern QWaitClass* WaitClassInstance;
