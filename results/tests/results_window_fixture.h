// A results window over a real FAT image (made by mkfs.fat and mtools) that
// the image-backed provider presents as disk 0, with the engines the window
// needs and private settings. Used by the frame, leaving, recovery and render
// tests; the engines, images and drive choice are the scan fixture's.
#pragma once

#include "results/tests/scan_window_fixture.h"

class ResultsWindowTest : public ScanWindowTest {
protected:
    using ScanWindowTest::makeFat;

    // The files of makeFat(name, true), by path in the volume.
    static std::map<QString, QByteArray> sampleFiles()
    {
        return {{QStringLiteral("readme.txt"), QByteArray(700, 'x')},
                {QStringLiteral("Photos/beach.jpg"), QByteArray(5000, 'x')},
                {QStringLiteral("Docs/plan.doc"), QByteArray(3000, 'x')}};
    }

    // FAT32 with a few folders and files, or an empty one.
    QString makeFat(const QString& name, bool withFiles)
    {
        if (!withFiles)
            return makeFat(name, {}, {});
        return makeFat(name, {QStringLiteral("Photos"), QStringLiteral("Docs")}, sampleFiles());
    }

    // A fresh window for the page with its notices and questions recorded.
    ScanResults* newWindow()
    {
        ScanResults* w = ScanWindowTest::newWindow();
        w->seams().endApplication = [this] { ++applicationEnds; };
        w->seams().reloadDriveList = [this] { ++driveListReloads; };
        return w;
    }

    // Runs a quick scan of the current drive to its end.
    void scanToEnd(ScanResults* w)
    {
        w->StartSourceScan();
        finish(w);
        closeCompletionDialog(w);
    }

    // The file list's top-level row of that name.
    static QTreeWidgetItem* listedRow(ScanResults* w, const QString& name)
    {
        for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
            if (w->panes().fileList()->topLevelItem(i)->text(0) == name)
                return w->panes().fileList()->topLevelItem(i);
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    int applicationEnds = 0;
    int driveListReloads = 0;
};
