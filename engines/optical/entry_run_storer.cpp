#include "engines/optical/entry_run_storer.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <utility>

namespace {

// Runs in flight at most: the walk waits for the store beyond them.
constexpr std::size_t kMaxRuns = 32;
// The storer is woken when this many runs wait (waking a thread costs more
// than storing a short run), and looks for runs this often while it sleeps,
// so that a run handed over before a slow read is stored meanwhile.
constexpr std::size_t kWakeRuns = 8;
constexpr std::chrono::milliseconds kLookInterval{10};

} // namespace

void EntryRunStorer::Run::add(const Entry& entry, std::span<const std::uint8_t> name, NameForm form)
{
    if (count == entries.size())
        entries.emplace_back();
    entries[count++] = entry;
    nameBytes.insert(nameBytes.end(), name.begin(), name.end());
    nameEnds.push_back(static_cast<std::uint32_t>(nameBytes.size()));
    nameForms.push_back(form);
}

void EntryRunStorer::Run::clear()
{
    count = 0;
    nameBytes.clear();
    nameEnds.clear();
    nameForms.clear();
}

void EntryRunStorer::Run::recordsInto(std::vector<FoundEntryRecord>& records) const
{
    if (records.size() < count)
        records.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        FoundEntryRecord& r = records[i];
        r.size = e.size;
        r.startLocation = e.startLocation;
        r.modifyTime = e.modifyTime;
        r.parentId = e.parentId;
        r.id = e.id;
        r.attributes = e.attributes;
        r.flags = e.flags;
        r.cameraCode = e.cameraCode;
        r.opticalSession = e.opticalSession;
        r.kindBits = e.kindBits;
    }
}

void EntryRunStorer::Run::namesInto(std::vector<QString>& names) const
{
    if (names.size() < count)
        names.resize(count);
    std::uint32_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t end = nameEnds[i];
        const std::span<const std::uint8_t> bytes(nameBytes.data() + start, end - start);
        start = end;
        QString& name = names[i];
        switch (nameForms[i]) {
        case NameForm::Iso:
            iso::decodeNameInto(bytes, iso::kIso, name);
            break;
        case NameForm::Joliet:
            iso::decodeNameInto(bytes, iso::kJoliet, name);
            break;
        case NameForm::RockRidge:
            iso::decodeRockRidgeNameInto(bytes, name);
            break;
        }
    }
}

EntryRunStorer::EntryRunStorer(FoundEntrySink& sink) : m_sink(sink), m_thread([this] { store(); }) {}

EntryRunStorer::~EntryRunStorer()
{
    {
        std::lock_guard lock(m_mutex);
        m_end = true;
    }
    m_runWaits.notify_one();
    m_thread.join();
}

void EntryRunStorer::handOver(Run& run)
{
    if (run.count == 0)
        return;
    bool wake = false;
    std::unique_ptr<Run> taken;
    {
        std::unique_lock lock(m_mutex);
        m_runBack.wait(lock, [this] { return !m_spare.empty() || m_made < kMaxRuns; });
        if (m_spare.empty()) {
            taken = std::make_unique<Run>();
            ++m_made;
        } else {
            taken = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    // The run is copied, not swapped: the walk keeps filling buffers of its
    // own, which stay in its core's cache, rather than writing into ones the
    // storer's core read last (every such write first takes the line back
    // from that core, which costs most where the two cores are far apart).
    taken->entries.assign(run.entries.begin(), run.entries.begin() + static_cast<std::ptrdiff_t>(run.count));
    taken->nameBytes.assign(run.nameBytes.begin(), run.nameBytes.end());
    taken->nameEnds.assign(run.nameEnds.begin(), run.nameEnds.end());
    taken->nameForms.assign(run.nameForms.begin(), run.nameForms.end());
    taken->count = run.count;
    run.clear();
    {
        std::unique_lock lock(m_mutex);
        m_waiting.push_back(std::move(taken));
        wake = m_waiting.size() >= kWakeRuns;
    }
    if (wake)
        m_runWaits.notify_one();
    m_sink.RequestKeptPreviews();
}

void EntryRunStorer::finish()
{
    m_runWaits.notify_one();
    {
        std::unique_lock lock(m_mutex);
        m_runBack.wait(lock, [this] { return m_waiting.empty() && !m_storing; });
    }
    m_sink.RequestKeptPreviews();
}

void EntryRunStorer::store()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_waiting.empty() && !m_end)
            m_runWaits.wait_for(lock, kLookInterval);
        if (m_waiting.empty()) {
            if (m_end)
                return;
            continue;
        }
        std::unique_ptr<Run> run = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_storing = true;
        lock.unlock();
        run->recordsInto(m_records);
        run->namesInto(m_names);
        m_sink.AddOpticalEntriesAside(std::span<const FoundEntryRecord>(m_records.data(), run->count),
                                      std::span<const QString>(m_names.data(), run->count));
        lock.lock();
        m_storing = false;
        m_spare.push_back(std::move(run));
        m_runBack.notify_one();
    }
}
