#include "engines/fat/fat_block_reader.h"

#include "core/sector_access.h"
#include "core/unreadable_ranges.h"
#include "engines/fat/dos_partition.h"

#include <QFile>
#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Reader threads for a source whose reads may overlap without a seek.
constexpr int kOverlappingReaders = 3;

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
    const QString device =
        QStringLiteral("/sys/dev/block/%1:%2/").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    for (const QString& queue : {device + QStringLiteral("queue/rotational"), device + QStringLiteral("../queue/rotational")}) {
        QFile f(queue);
        if (f.open(QIODevice::ReadOnly))
            return f.read(1) == "0";
    }
    return false;
}

} // namespace

int FatBlockReader::ReadersFor(CDosPartition& engine)
{
    if (!StepReader::ReadsAheadOn(engine.DriveNumber))
        return 0;
    // An image the engine opened itself is read under one lock.
    if (engine.ImageSource)
        return 1;
    const platform::BlockSourcePtr source = OpenDriveHandle(engine.DriveNumber);
    return source && ReadsWithoutSeeking(source->path()) ? kOverlappingReaders : 1;
}

FatBlockReader::FatBlockReader(CDosPartition& engine, std::optional<std::uint64_t> first, StepReader::After after,
                               std::size_t bufferBytes, PlaceOf place, bool ahead, Buffers* keep, Look look)
    : m_engine(engine),
      m_after(std::move(after)),
      m_place(std::move(place)),
      m_sourceEnd(engine.SourceEndSector()),
      m_keep(keep),
      m_bufferBytes(bufferBytes),
      m_toRead(first),
      m_look(look ? std::make_shared<const Look>(std::move(look)) : nullptr)
{
    const int readers = ahead ? ReadersFor(engine) : 0;
    // The loop's block and one per reader; one when the loop reads its own.
    m_slotCount = std::min(kSlots, readers + 1);
    if (m_keep && m_keep->bytes >= bufferBytes) {
        m_bufferBytes = m_keep->bytes;
        for (int k = 0; k < kSlots; ++k)
            m_slots[k].buffer = std::move(m_keep->data[k]);
    }
    for (int k = 0; k < readers; ++k)
        m_threads.emplace_back([this] { readAll(); });
}

FatBlockReader::~FatBlockReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    if (m_keep) {
        for (int k = 0; k < kSlots; ++k)
            m_keep->data[k] = std::move(m_slots[k].buffer);
        m_keep->bytes = m_bufferBytes;
    }
}

std::uint8_t* FatBlockReader::bufferOf(Slot& slot)
{
    // Made by the thread that first reads into it, so that its pages are
    // faulted in there, beside the other readers' work.
    if (!slot.buffer)
        slot.buffer = AllocateReadWindow(m_bufferBytes);
    return slot.buffer.get();
}

void FatBlockReader::readAll()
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
        slot->state = State::Reading;
        slot->block = *m_toRead;
        slot->stale = false;
        slot->look = m_look;
        m_toRead = m_after(slot->block);
        lock.unlock();
        const bool whole = readAhead(*slot);
        lock.lock();
        slot->whole = whole;
        slot->noted = whole && slot->look;
        slot->look.reset();
        slot->state = slot->stale ? State::Free : State::Ready;
        m_changed.notify_all();
    }
}

bool FatBlockReader::readAhead(Slot& slot)
{
    const Place at = m_place(slot.block);
    std::uint8_t* into = bufferOf(slot);
    // Sectors past the end of the source are left to the loop's read,
    // which zero-fills them without asking the device.
    if (at.sector >= m_sourceEnd || m_sourceEnd - at.sector < at.sectors)
        return false;
    {
        const UnreadableRangeScope quiet(nullptr);
        if (!m_engine.ReadSectors(at.sector, static_cast<int>(at.sectors), into))
            return false;
    }
    if (slot.look) {
        slot.notes.firstSector = 0;
        slot.notes.flags.clear();
        slot.notes.marks.clear();
        (*slot.look)(into, at, slot.notes);
    }
    return true;
}

bool FatBlockReader::readOnLoop(std::uint64_t block, std::uint8_t* into)
{
    const Place at = m_place(block);
    return m_engine.ReadSectorsEach(at.sector, at.sectors, into, m_bad);
}

bool FatBlockReader::readAgain(std::uint64_t block, std::uint8_t* into)
{
    // The whole block failed once already: it is read again in pieces, and
    // only a piece that fails sector by sector.
    const Place at = m_place(block);
    m_bad.assign(at.sectors, false);
    bool whole = true;
    std::vector<bool> bad;
    for (std::uint32_t done = 0; done < at.sectors; done += kPieceSectors) {
        const std::uint32_t n = std::min(kPieceSectors, at.sectors - done);
        if (m_engine.ReadSectorsEach(at.sector + done, n, into + static_cast<std::size_t>(done) * fat::kSector, bad))
            continue;
        whole = false;
        for (std::uint32_t s = 0; s < n; ++s)
            m_bad[done + s] = bad[s];
    }
    if (whole)
        m_bad.clear();
    return whole;
}

void FatBlockReader::setLook(Look look)
{
    const std::lock_guard lock(m_mutex);
    m_look = look ? std::make_shared<const Look>(std::move(look)) : nullptr;
}

FatBlockReader::Block FatBlockReader::take(std::uint64_t block)
{
    if (m_threads.empty()) {
        Slot& slot = m_slots[0];
        slot.whole = readOnLoop(block, bufferOf(slot));
        return {slot.buffer.get(), slot.whole, nullptr};
    }
    std::unique_lock lock(m_mutex);
    // The buffer taken before goes back to the readers. What was read ahead
    // for blocks before this one is not used; when this one was not read
    // ahead, nothing was that is still of use, and the readers go on from it.
    if (m_taken) {
        m_taken->state = State::Free;
        m_taken = nullptr;
    }
    const auto inFlight = [](const Slot& s) {
        return (s.state == State::Reading || s.state == State::Ready) && !s.stale;
    };
    bool present = false;
    for (int k = 0; k < m_slotCount; ++k)
        present |= inFlight(m_slots[k]) && m_slots[k].block == block;
    for (int k = 0; k < m_slotCount; ++k) {
        Slot& s = m_slots[k];
        if (!inFlight(s) || (present && s.block >= block))
            continue;
        if (s.state == State::Ready)
            s.state = State::Free;
        else
            s.stale = true;
    }
    if (!present)
        m_toRead = block;
    m_changed.notify_all();
    Slot* got = nullptr;
    m_changed.wait(lock, [&] {
        for (int k = 0; k < m_slotCount; ++k) {
            Slot& s = m_slots[k];
            if (s.state == State::Ready && !s.stale && s.block == block) {
                got = &s;
                return true;
            }
        }
        return false;
    });
    got->state = State::Taken;
    m_taken = got;
    lock.unlock();
    m_bad.clear();
    if (got->whole)
        return {got->buffer.get(), true, got->noted ? &got->notes : nullptr};
    return {got->buffer.get(), readAgain(block, got->buffer.get()), nullptr};
}
