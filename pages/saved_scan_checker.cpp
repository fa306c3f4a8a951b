#include "pages/saved_scan_checker.h"

#include "platform/thread_priority.h"

#include <QMetaObject>

#include <mutex>
#include <thread>
#include <utility>

namespace pages {

struct SavedScanChecker::Link {
    std::mutex mutex;
    SavedScanChecker* owner = nullptr;

    // Runs `deliver` on the owner's thread, queued, when the owner is still
    // there: it cannot go while the call is posted, and a call posted to it
    // goes with it.
    template <typename F>
    void post(F&& deliver)
    {
        std::lock_guard lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(owner, std::forward<F>(deliver), Qt::QueuedConnection);
    }
};

SavedScanChecker::SavedScanChecker(QObject* parent) : QObject(parent), m_link(std::make_shared<Link>())
{
    m_link->owner = this;
}

SavedScanChecker::~SavedScanChecker()
{
    // A read under way is not waited for: it ends on its own thread and
    // reports to nobody.
    std::lock_guard lock(m_link->mutex);
    m_link->owner = nullptr;
}

void SavedScanChecker::check(const QString& path, scaninfo::ScanInfoKind kind, bool whole)
{
    m_next = Request{path, kind, whole};
    ++m_wanted;
    if (!m_running)
        startNext();
}

void SavedScanChecker::cancel()
{
    m_next.reset();
    ++m_wanted;
}

SavedScanRowCheck SavedScanChecker::readRow(
    const QString& path, scaninfo::ScanInfoKind kind, bool whole,
    const std::function<void(const std::optional<scaninfo::SavedScanHead>&)>& headRead)
{
    using scaninfo::SavedScanProblem;
    SavedScanRowCheck row;
    row.head = scaninfo::readSavedScanHead(path);
    if (row.head && row.head->kind != kind)
        row.head.reset();
    if (headRead)
        headRead(row.head);
    if (row.head && (kind == scaninfo::kLostVolumes || !whole))
        return row;
    // A saved scan is read whole, as a resume reads it; a file of another
    // kind, or one whose leading blocks failed, is read for the reason.
    row.check = scaninfo::checkSavedScanFile(path);
    if (!row.head) {
        // The whole-file check reads saved scans only: a readable saved scan
        // in a lost-volume row's place is no file of the row's kind, and a
        // file that read well the second time changed between the reads.
        if (row.check.problem == SavedScanProblem::None ||
            (kind == scaninfo::kLostVolumes && row.check.problem == SavedScanProblem::Damaged))
            row.check.problem = SavedScanProblem::NotScanFile;
    }
    return row;
}

void SavedScanChecker::startNext()
{
    if (!m_next)
        return;
    const Request request = *std::exchange(m_next, std::nullopt);
    const std::uint64_t number = m_wanted;
    m_running = true;
    std::thread([link = m_link, request, number] {
        platform::LowerCurrentThreadPriority();
        const SavedScanRowCheck row = readRow(request.path, request.kind, request.whole, [&](const auto& head) {
            link->post([link, path = request.path, head, number] {
                SavedScanChecker* self = link->owner;
                if (self && number == self->m_wanted && self->headRead)
                    self->headRead(path, head);
            });
        });
        link->post([link, path = request.path, row, number] {
            if (SavedScanChecker* self = link->owner)
                self->finished(number, path, row);
        });
    }).detach();
}

void SavedScanChecker::finished(std::uint64_t request, const QString& path, const SavedScanRowCheck& check)
{
    m_running = false;
    const bool report = request == m_wanted;
    // The next file first: `checked` may ask for another one.
    startNext();
    if (report && checked)
        checked(path, check);
}

} // namespace pages
