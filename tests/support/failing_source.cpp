/*
 * Puts a wrapper around the installed block-device provider, so that each source it opens passes
 * its reads through a test's controls before the real device. A read first waits while its path is
 * held, then reports to the hooks, and then either fails or goes on to the wrapped source. The
 * failure ranges and hooks are one process-wide object without a lock, while the held path and the
 * waiting count are shared between threads under a mutex.
 */
#include "tests/support/failing_source.h"

#include "platform/block_device.h"
#include "platform/volume_enumeration.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

namespace test_support {

// Both ends are half-open: after failSectors(10) the range is [5120, 5632), so a read of 1024
// bytes at 4096 ends at 5120 and passes, while one of 2048 bytes overlaps and fails.
bool FailingReads::fails(std::uint64_t offset, std::uint64_t bytes) const
{
    for (const auto& [from, to] : ranges)
        if (offset < to && offset + bytes > from)
            return true;
    return false;
}

FailingReads& failingReads()
{
    static FailingReads reads;
    return reads;
}

namespace {

std::mutex g_holdMutex;
std::condition_variable g_holdChanged;
QString g_heldPath;   // under g_holdMutex
int g_waiting = 0;    // under g_holdMutex

void waitWhileHeld(const QString& path)
{
    std::unique_lock lock(g_holdMutex);
    if (g_heldPath.isEmpty() || g_heldPath != path)
        return;
    ++g_waiting;
    g_holdChanged.notify_all();
    // The wait gives up the mutex, so the test can still count and release. The path is compared
    // again after every wake-up, because the notify of another arriving read wakes this one too.
    g_holdChanged.wait(lock, [&] { return g_heldPath != path; });
    --g_waiting;
}

} // namespace

void holdReads(const QString& path)
{
    std::lock_guard lock(g_holdMutex);
    g_heldPath = path;
}

void releaseHeldReads()
{
    {
        std::lock_guard lock(g_holdMutex);
        g_heldPath.clear();
    }
    // Notified after the lock's scope ends, so woken threads do not run straight into a mutex that
    // is still held.
    g_holdChanged.notify_all();
}

int heldReadsWaiting()
{
    std::lock_guard lock(g_holdMutex);
    return g_waiting;
}

namespace {

class FailingSource final : public platform::BlockSource {
public:
    explicit FailingSource(platform::BlockSourcePtr inner) : m_inner(std::move(inner)) {}
    bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        waitWhileHeld(m_inner->path());
        const FailingReads& reads = failingReads();
        if (reads.onRead)
            reads.onRead(offset);
        if (reads.onReadRange)
            reads.onReadRange(offset, bytes);
        if (reads.fails(m_inner->path(), offset, bytes)) {
            // The whole buffer is cleared, even when only one sector of the read lies in a failing
            // range.
            std::memset(buffer, 0, bytes);
            if (error)
                *error = platform::ReadError::Io;
            return false;
        }
        return m_inner->readAt(offset, buffer, bytes, error);
    }
    void dropCache(std::uint64_t offset, std::uint64_t bytes) override { m_inner->dropCache(offset, bytes); }
    std::uint64_t sizeBytes() const override { return m_inner->sizeBytes(); }
    QString path() const override { return m_inner->path(); }

private:
    platform::BlockSourcePtr m_inner;
};

class FailingProvider final : public platform::BlockDeviceProvider {
public:
    std::unique_ptr<platform::BlockDeviceProvider> inner;
    static platform::BlockSourcePtr wrap(platform::BlockSourcePtr s)
    {
        // A null source stays null, so the caller still sees a failed open.
        return s ? std::make_shared<FailingSource>(std::move(s)) : nullptr;
    }
    platform::BlockSourcePtr openPhysicalDisk(int n, platform::ReadError* e) override
    {
        return wrap(inner->openPhysicalDisk(n, e));
    }
    platform::BlockSourcePtr openVolumeSlot(int s, platform::ReadError* e) override
    {
        return wrap(inner->openVolumeSlot(s, e));
    }
    platform::BlockSourcePtr openPath(const QString& p, platform::ReadError* e) override
    {
        return wrap(inner->openPath(p, e));
    }
    std::vector<platform::PhysicalDiskInfo> physicalDisks() override { return inner->physicalDisks(); }
    std::vector<platform::VolumeInfo> volumes() override { return inner->volumes(); }
    void bindVolumeSlot(int slot, const QString& path) override { inner->bindVolumeSlot(slot, path); }
    QString volumeSlotPath(int slot) const override { return inner->volumeSlotPath(slot); }
    void invalidate() override { inner->invalidate(); }
    std::optional<platform::PathVolume> volumeOfPath(const QString& path) override
    {
        return inner->volumeOfPath(path);
    }
};

} // namespace

void installFailingSource()
{
    // The default provider exists before it is wrapped.
    if (dynamic_cast<FailingProvider*>(&platform::blockDevices()))
        return;
    auto provider = std::make_unique<FailingProvider>();
    FailingProvider* raw = provider.get();
    // The previous provider comes back from the install call and is owned by the wrapper from
    // here; `raw` is needed because `provider` has been moved from.
    raw->inner = platform::installBlockDeviceProvider(std::move(provider));
    platform::setProbeObserver(&waitWhileHeld);
}

} // namespace test_support
