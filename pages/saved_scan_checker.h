// Reads a saved-scan row's file off the GUI thread, as a resume reads it:
// its leading blocks (what the row shows), then for a saved scan the whole
// file (scaninfo::checkSavedScanFile), or for a file whose leading blocks
// are not of the row's kind the reason it is refused. The file may be
// hundreds of megabytes on a slow disk, or on a stick that answers late,
// and a row is checked whenever it is chosen.
//
// Protocol (GUI thread): set `headRead` and `checked` once; check() asks for
// a file. One file is read at a time, on a thread of its own: a file asked
// for while another is read waits for that read, whose outcome then goes
// unreported, and a later request replaces it. cancel() drops both. The
// outcomes come back queued, on the GUI thread; the GUI thread never waits
// for a read, not even when the checker goes (a read under way then ends
// on its own, unreported).
#pragma once

#include "scaninfo/saved_scan_probe.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pages {

// What the read of a row's file found.
struct SavedScanRowCheck {
    // The leading blocks, when they are those of a file of the kind asked for.
    std::optional<scaninfo::SavedScanHead> head;
    // Why it cannot be resumed (None: it can).
    scaninfo::SavedScanFileCheck check;
};

class SavedScanChecker : public QObject {
    Q_OBJECT
public:
    using HeadRead = std::function<void(const QString& path, const std::optional<scaninfo::SavedScanHead>& head)>;
    using Checked = std::function<void(const QString& path, const SavedScanRowCheck& check)>;

    explicit SavedScanChecker(QObject* parent = nullptr);
    ~SavedScanChecker() override;

    HeadRead headRead;   // the leading blocks were read (nothing: not of the kind asked for)
    Checked checked;     // the read has ended

    // `kind`: a saved scan or a lost-volume file. A saved scan whose leading
    // blocks read well is read whole when `whole` is set; a file whose
    // leading blocks failed is read for the reason.
    void check(const QString& path, scaninfo::ScanInfoKind kind, bool whole = true);
    void cancel();
    // A file is read or waits to be, or its outcome is on its way.
    bool busy() const { return m_running || m_next.has_value(); }

    // What check() reads, on the calling thread; `headRead` gets the
    // leading blocks as soon as they are read.
    static SavedScanRowCheck readRow(const QString& path, scaninfo::ScanInfoKind kind, bool whole,
                                     const std::function<void(const std::optional<scaninfo::SavedScanHead>&)>& headRead);

private:
    struct Request {
        QString path;
        scaninfo::ScanInfoKind kind = scaninfo::kSavedScan;
        bool whole = true;
    };
    // Shared with the reading thread, which posts to `owner` only while it
    // is there.
    struct Link;
    void startNext();
    void finished(std::uint64_t request, const QString& path, const SavedScanRowCheck& check);

    std::shared_ptr<Link> m_link;
    std::optional<Request> m_next;
    bool m_running = false;
    // The latest request (check or cancel); only its outcome is reported.
    std::uint64_t m_wanted = 0;
};

} // namespace pages
