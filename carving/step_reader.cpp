#include "carving/step_reader.h"

#include "core/global_app.h"

#include <QFile>
#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Whether the device of `path` is known not to seek: an image file, or a
// block device whose queue says it is not rotational.
bool ReadsWithoutSeeking(const QString& path)
{
    struct stat st{};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode))
        return true;
    if (!S_ISBLK(st.st_mode))
        return false;
    // A partition's queue is its disk's, one level up.
    const QString device = QStringLiteral("/sys/dev/block/%1:%2/").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    for (const QString& queue : {device + QStringLiteral("queue/rotational"), device + QStringLiteral("../queue/rotational")}) {
        QFile f(queue);
        if (f.open(QIODevice::ReadOnly))
            return f.read(1) == "0";
    }
    return false;
}

} // namespace

StepReader::StepReader(std::optional<std::uint64_t> first, After after, std::size_t bufferBytes, ReadStep read, bool ahead,
                       Buffers* keep, int readers)
    : m_after(std::move(after)), m_read(std::move(read)), m_ahead(ahead), m_keep(keep), m_nextTaken(first),
      m_toRead(first)
{
    readers = std::clamp(readers, 1, kMaxReaders);
    m_slotCount = readers + 1;
    if (m_keep && m_keep->bytes >= bufferBytes && m_keep->data[0] && m_keep->data[1]) {
        m_bufferBytes = m_keep->bytes;
        for (int k = 0; k < kMaxReaders + 1; ++k)
            m_slots[k].buffer = std::move(m_keep->data[k]);
    } else {
        // The pages are first touched by the reads into them: on the reader
        // threads, side by side, when they read ahead.
        m_bufferBytes = bufferBytes;
        if (!m_ahead)
            for (int k = 0; k < 2; ++k)
                m_slots[k].buffer = AllocateReadWindow(bufferBytes);
    }
    if (m_ahead)
        for (int k = 0; k < readers; ++k)
            m_threads.emplace_back([this] { readAll(); });
}

StepReader::~StepReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    if (m_keep) {
        for (int k = 0; k < kMaxReaders + 1; ++k)
            m_keep->data[k] = std::move(m_slots[k].buffer);
        m_keep->bytes = m_bufferBytes;
    }
}

std::uint8_t* StepReader::bufferOf(Slot& slot)
{
    // Made by the reader that first reads into it, beside the other
    // readers' work.
    if (!slot.buffer)
        slot.buffer = AllocateReadWindow(m_bufferBytes);
    return slot.buffer.get();
}

void StepReader::readAll()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        Slot* slot = nullptr;
        m_changed.wait(lock, [&] {
            if (m_quit)
                return true;
            if (!m_toRead)
                return false;
            for (int k = 0; k < m_slotCount; ++k) {
                if (m_slots[k].state == State::Free) {
                    slot = &m_slots[k];
                    return true;
                }
            }
            return false;
        });
        if (m_quit)
            return;
        const std::uint64_t step = *m_toRead;
        slot->state = State::Reading;
        slot->step = step;
        slot->order = ++m_reads;
        slot->stale = false;
        m_toRead = m_after(step);
        lock.unlock();
        const bool whole = m_read(step, bufferOf(*slot));
        lock.lock();
        slot->whole = whole;
        slot->state = slot->stale ? State::Free : State::Ready;
        m_changed.notify_all();
    }
}

StepReader::Step StepReader::next()
{
    if (!m_nextTaken)
        return {};
    return take(*m_nextTaken);
}

StepReader::Step StepReader::take(std::uint64_t step)
{
    const std::optional<std::uint64_t> following = m_after(step);
    m_nextTaken = following;
    if (!m_ahead) {
        Slot& slot = m_slots[0];
        slot.whole = m_read(step, slot.buffer.get());
        return {step, slot.buffer.get(), slot.whole};
    }
    std::unique_lock lock(m_mutex);
    // The buffer taken before goes back to the readers. What was read ahead
    // before this step is not used; when this step was not read ahead,
    // nothing that was is of use, and the readers go on from it.
    const auto inFlight = [](const Slot& s) {
        return (s.state == State::Reading || s.state == State::Ready) && !s.stale;
    };
    const Slot* present = nullptr;
    for (int k = 0; k < m_slotCount; ++k) {
        Slot& s = m_slots[k];
        if (s.state == State::Taken)
            s.state = State::Free;
        else if (inFlight(s) && s.step == step)
            present = &s;
    }
    for (int k = 0; k < m_slotCount; ++k) {
        Slot& s = m_slots[k];
        if (!inFlight(s) || (present && s.order >= present->order))
            continue;
        if (s.state == State::Ready)
            s.state = State::Free;
        else
            s.stale = true;
    }
    if (!present)
        m_toRead = step;
    m_changed.notify_all();
    Slot* got = nullptr;
    m_changed.wait(lock, [&] {
        for (int k = 0; k < m_slotCount; ++k) {
            Slot& s = m_slots[k];
            if (s.state == State::Ready && !s.stale && s.step == step) {
                got = &s;
                return true;
            }
        }
        return false;
    });
    got->state = State::Taken;
    return {step, got->buffer.get(), got->whole};
}

int StepReader::ReadersFor(DriveId drive, const QString& imagePath)
{
    if (!imagePath.isEmpty())
        return ReadsWithoutSeeking(imagePath) ? kMaxReaders : 1;
    const GlobalApp& app = GlobalAppInstance();
    if (drive == kVirtualRaidDriveId || app.raid.RaidSourceActive.load() != 0) {
        // The RAID reader keeps no state between reads and reads the
        // members' shares of a large read side by side: the readers are the
        // members' rule, several only where no member disk seeks.
        bool anyMember = false;
        for (const RaidMember& member : app.raid.members) {
            if (member.disk < 0)
                continue;
            const platform::BlockSourcePtr source = OpenDriveHandle(static_cast<DriveId>(0x80 + member.disk));
            if (!source || !ReadsWithoutSeeking(source->path()))
                return 1;
            anyMember = true;
        }
        return anyMember ? kMaxReaders : 1;
    }
    const platform::BlockSourcePtr source = OpenDriveHandle(drive);
    return source && ReadsWithoutSeeking(source->path()) ? kMaxReaders : 1;
}
