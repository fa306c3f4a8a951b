// The results window's side of saving and loading scan information: the
// ScanInfoLink that every results window gets where windows are made. It
// owns the window's ThreadForSavingScanInfo, asks for the file name (the
// ".DAT" suffix added, an existing file asked about, the scanned volume
// refused), relays the worker's signals to the window's slots and ends a
// save the way it was asked for (0 close, 1 back, 2 home, 3 stay). A save
// that failed is reported with its reason and the window keeps its result.
//
// Threads: everything here runs on the GUI thread, which never waits for
// the worker: a request made while one runs is refused.
#pragma once

#include "results/scan_info_link.h"

#include <QDateTime>
#include <QFileDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ScanResults;
class ThreadForSavingScanInfo;

namespace results {

class ScanInfoWindowLink : public ScanInfoLink {
public:
    explicit ScanInfoWindowLink(ScanResults& window);
    ~ScanInfoWindowLink() override;

    bool startSave(ScanResults& window, int followUp) override;
    bool startLoad(ScanResults& window, const QString& path) override;

    ThreadForSavingScanInfo& worker() { return *m_worker; }

    // The default file name of a save at `now`: "Saved Scan ,<ddd MMM d
    // yyyy> <hh-mm-ss>", without ":" or "/".
    static QString DefaultScanInfoName(const QDateTime& now);

    // Test seams. The save-file chooser, which hands `chosen` the file (the
    // default path given; empty when cancelled) once closed (a test may
    // answer in the call); the question whether to replace an existing file, which
    // hands its answer to `answered` once closed (the window's runQuestion
    // answers in the call); the notices shown at the end of a save.
    std::function<void(const QString& defaultPath, std::function<void(const QString& path)> chosen)> askPath;
    std::function<void(const QString& path, std::function<void(bool replace)> answered)> askReplace;
    std::function<void(const QString& text)> notice;

    // The worker's ends of a save (connected to its signals).
    void OnCompleteProcess_SaveScan(uint followUp);
    void OnAbortProcess_SaveScan(uint followUp);
    void OnSaveScanFailed(uint followUp, const QString& reason);

private:
    // The rest of a save once `path` was chosen (empty: cancelled); false
    // when no save started (yet).
    bool saveTo(ScanResults& window, QString path, int followUp);
    // Remembers the file and hands the save to the worker; false (told) when
    // the worker refuses it.
    bool beginSave(const QString& path, int followUp, bool replace);
    void hideSaveProgress();
    ScanResults& m_window;
    std::unique_ptr<ThreadForSavingScanInfo> m_worker;
    // The file chooser of the default askPath while it is open.
    QPointer<QFileDialog> m_pathDialog;
};

// Gives `window` its scan-information link (RecreateScanResultsPage does it
// for every window it makes).
void InstallScanInfoLink(ScanResults& window);

} // namespace results
