// The real file and folder choosers of Add on the Resume Recovery page,
// Choose Location on the location page and Browse in the destination dialog
// are opened without a nested event loop: while a chooser is up, a timer of
// the GUI thread keeps firing and a worker's queued signal arrives; the path
// then picked in the chooser (or its Cancel) does what it always did.
#include "page_fixture.h"

#include "pages/drive_list_window.h"
#include "pages/resume_recovery.h"
#include "pages/tests/resume_panel_host.h"
#include "saving/destination_dialogs.h"
#include "engines/common/scan_info_file.h"
#include "widgets/custom_buttons.h"

#include "tests/support/test_util.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

class FileChooserTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        settings = std::make_unique<ScopedSettings>(QByteArray());
        ASSERT_TRUE(dir.isValid());
    }

    // A lost-volume scan file, as the lost-partition page saves one.
    QString lostVolumeFile()
    {
        scaninfo::ScanInfoFile f;
        f.header.Marker = 0;
        f.source.Kind = scaninfo::kLostVolumes;
        f.source.DateText = QStringLiteral("1-2-2025 Sat 09:00:00");
        f.source.SourceName = QStringLiteral("Disk 2");
        const scaninfo::ScanInfoWriteResult w = scaninfo::encodeScanInfo(f);
        EXPECT_TRUE(w.ok()) << w.error.toStdString();
        const QString path = dir.filePath(QStringLiteral("lost.qsi"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(w.bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(FileChooserTest, EventLoopRunsWhileTheChooserIsOpen)
{
    const QString scanFile = lostVolumeFile();
    const QString folder = QDir(dir.path()).canonicalPath();

    std::unique_ptr<QWidget> owner;
    ResumeRecovery* panel = nullptr;
    DriveListWindow* page = nullptr;
    QSavingMainWindow* destination = nullptr;

    const auto chooseLocation = [&] {
        owner = std::make_unique<DriveListWindow>();
        page = static_cast<DriveListWindow*>(owner.get());
        page->show();
        page->ChooseLocationButton->click();
    };
    struct Case {
        const char* name;
        // Opens the chooser the way a click does.
        std::function<void()> open;
        QString title;
        QFileDialog::FileMode mode;
        // The path picked; empty: Cancel.
        QString pick;
        // What the owner shows once the chooser has closed.
        std::function<void()> check;
    };
    const Case cases[] = {
        {"Resume Recovery: Add",
         [&] {
             panel = &hostResumePanel(owner);
             owner->show();
             panel->form.AddButton->click();
         },
         QStringLiteral("Open File"), QFileDialog::ExistingFile, scanFile,
         [&] {
             QTreeWidget* list = panel->form.m_pSavedScanTreeWidget;
             ASSERT_EQ(list->topLevelItemCount(), 1);
             EXPECT_EQ(list->topLevelItem(0)->text(4), scanFile);
             EXPECT_EQ(panel->ChosenScanPath, scanFile);
             EXPECT_EQ(panel->ChosenScanKind, 4);
             // The added row's file is checked off the GUI thread; Resume
             // Recovery is offered once the check's answer has arrived.
             EXPECT_TRUE(testutil::spinUntil([&] { return panel->form.ResumeRecoveryButton->isEnabled(); }, 10000));
         }},
        {"Location page: Choose Location", chooseLocation,
         QStringLiteral("Choose Location"), QFileDialog::Directory, folder,
         [&] {
             EXPECT_EQ(page->LocationPath, folder);
             EXPECT_TRUE(page->ChooseLocationButton->isChecked());
         }},
        {"Location page: Choose Location cancelled", chooseLocation,
         QStringLiteral("Choose Location"), QFileDialog::Directory, QString(),
         [&] {
             EXPECT_TRUE(page->LocationPath.isEmpty());
             EXPECT_FALSE(page->ChooseLocationButton->isChecked());
         }},
        {"Destination dialog: Browse",
         [&] {
             owner = std::make_unique<QWidget>();
             destination = new QSavingMainWindow(owner.get());
             destination->show();
             destination->BrowseButton->click();
         },
         QStringLiteral("Open Directory"), QFileDialog::Directory, folder,
         [&] {
             EXPECT_EQ(destination->DestinationLineEdit->text(), folder);
             EXPECT_EQ(destination->DestinationLineEdit->toolTip(), folder);
             EXPECT_TRUE(destination->StartRecoveryButton->isEnabled());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr) << "the click returned with the chooser open";
        EXPECT_EQ(chooser->windowTitle(), c.title);
        EXPECT_EQ(chooser->fileMode(), c.mode);
        EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);

        // The GUI thread serves its timers and a worker's queued signal.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(100);
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start();
        bool delivered = false;
        QThread* worker = QThread::create([] {});
        QObject::connect(worker, &QThread::finished, &ticker, [&delivered] { delivered = true; },
                         Qt::QueuedConnection);
        worker->start();
        EXPECT_TRUE(testutil::spinUntil([&] { return ticks >= 3 && delivered; }, 10000))
            << ticks << " ticks, signal " << (delivered ? "delivered" : "not delivered");
        worker->wait();
        delete worker;
        EXPECT_TRUE(chooser->isVisible());

        QPointer<QFileDialog> open(chooser);
        if (c.pick.isEmpty()) {
            chooser->reject();
        } else {
            // selectFile() leaves the name field alone while it has the
            // focus, which it has by now.
            if (QWidget* focused = chooser->focusWidget())
                focused->clearFocus();
            chooser->selectFile(c.pick);
            static_cast<QDialog*>(chooser)->accept();
        }
        EXPECT_TRUE(!open || !open->isVisible());
        c.check();
        owner.reset();
    }
}

} // namespace
