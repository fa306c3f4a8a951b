// Checks a saved-scan file whole, as a resume checks it before it loads
// (scaninfo::checkSavedScanFile), on a thread of its own: the file may be
// hundreds of megabytes on a slow disk, and a row of the saved-scan list is
// checked whenever it is chosen.
//
// Protocol (GUI thread): set `checked` once; check() asks for a file. One
// file is read at a time: a file asked for while another is read waits for
// that read, whose outcome then goes unreported, and a later request
// replaces it. cancel() drops both. `checked` runs on the GUI thread.
#pragma once

#include "scaninfo/saved_scan_probe.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace pages {

class SavedScanChecker : public QObject {
    Q_OBJECT
public:
    using Checked = std::function<void(const QString& path, const scaninfo::SavedScanFileCheck& check)>;

    explicit SavedScanChecker(QObject* parent = nullptr);
    // Waits for the file being read.
    ~SavedScanChecker() override;

    Checked checked;

    void check(const QString& path);
    void cancel();
    // A file is read or waits to be, or its outcome is on its way.
    bool busy() const { return m_thread != nullptr || m_next.has_value(); }

private:
    void startNext();
    void finished(const QString& path, const scaninfo::SavedScanFileCheck& check);

    std::unique_ptr<QThread> m_thread;
    std::optional<QString> m_next;
    // The outcome of the file being read is still wanted.
    bool m_reportRunning = false;
};

} // namespace pages
