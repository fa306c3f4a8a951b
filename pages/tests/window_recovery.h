// Recovery through a results window in the page tests that scan real
// images: everything the window found, marked by the volume's box and
// recovered to a folder through the window's own saving pass, its
// destination dialog driven by its buttons.
#pragma once

#include "results/tests/scan_window_fixture.h"

#include "saving/destination_dialogs.h"
#include "saving/saving_thread.h"

namespace {

void recoverEverything(ScanResults* w, const QString& destination)
{
    ASSERT_TRUE(QDir().mkpath(destination));
    QStringList recoveryNotices;
    w->recoveryNotice = [&](const QString& heading, const QString& text, int) {
        recoveryNotices << (heading.isEmpty() ? text : heading);
    };
    w->runDestinationDialog = [&](QSavingMainWindow* d) {
        d->chooseDirectory = [&](QWidget*) { return destination; };
        d->BrowseButton->click();
        d->StartRecoveryButton->click();
        return true;
    };
    int passes = 0;
    const QMetaObject::Connection ended =
        QObject::connect(w->savingThread.get(), &QSavingFilesThread::ProcessFinish, w, [&] { ++passes; });
    QTreeWidgetItem* volume = w->leftTree->topLevelItem(0);
    ASSERT_NE(volume, nullptr);
    volume->setCheckState(0, Qt::Checked);
    Q_EMIT w->leftTree->itemClicked(volume, 0);
    w->OnRecover();
    EXPECT_TRUE(waitFor([&] { return passes > 0 && !w->savingThread->isRunning(); }));
    QObject::disconnect(ended);
    w->recoveryNotice = nullptr;
    w->runDestinationDialog = nullptr;
    EXPECT_TRUE(recoveryNotices.isEmpty()) << recoveryNotices.join(u'|').toStdString();
}

} // namespace
