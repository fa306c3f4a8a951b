// Runs of a directory walk's entries handed to the sink on a thread of their
// own: the store files one run while the walk reads the next.
//
// The walk fills a run, hands over a copy of it and fills the same run again
// (a few copies may wait); the storer thread hands the runs to the sink in the
// order they came, through AddOpticalEntriesAside, which keeps the running
// previews back for the walk's thread to ask for (a preview reads the disc,
// which only the walk's thread does). Nothing the walk does waits for the
// store but finish() and a hand-over while every run is taken.
#pragma once

#include "found/found_entry.h"
#include "engines/optical/iso_records.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

class EntryRunStorer {
public:
    // How a run keeps a name: the bytes of a directory record's name (or of
    // its Rock Ridge NM) as recorded, decoded by the thread that stores them
    // (half the bytes of UTF-16 to hand over, and the walk's thread does
    // not decode).
    enum class NameForm : std::uint8_t { Iso, Joliet, RockRidge };

    // What a directory walk sets of a found entry: a run keeps these, a
    // third of a whole record, and the storer makes the records of them.
    struct Entry {
        std::uint64_t size = 0;
        std::uint64_t startLocation = 0;
        std::uint64_t modifyTime = 0;
        std::uint32_t parentId = 0;
        std::uint32_t id = 0;
        std::uint8_t attributes = 0;
        std::uint8_t flags = 0;
        std::uint8_t cameraCode = 0;
        std::uint8_t opticalSession = 0;
        std::uint8_t kindBits = 0;
    };

    // The entries of a run, with the buffers of earlier ones kept for reuse.
    // The names lie one after another in one buffer: the thread that reads
    // them makes its own strings of them, so that no string's buffer goes
    // back and forth between the two threads.
    struct Run {
        std::vector<Entry> entries;              // the first `count` are the run's
        std::vector<std::uint8_t> nameBytes;
        std::vector<std::uint32_t> nameEnds;     // where each name ends in nameBytes
        std::vector<NameForm> nameForms;
        std::size_t count = 0;

        // Adds an entry named by `name` in `form`.
        void add(const Entry& entry, std::span<const std::uint8_t> name, NameForm form);
        void clear();
        // Writes the run's names, decoded, over the first `count` strings of
        // `names` (reusing their buffers).
        void namesInto(std::vector<QString>& names) const;
        // Writes the run's entries over the first `count` records of
        // `records`, which hold nothing else than what an entry sets.
        void recordsInto(std::vector<FoundEntryRecord>& records) const;
    };

    explicit EntryRunStorer(FoundEntrySink& sink);
    // Waits for the runs handed over, then ends the thread.
    ~EntryRunStorer();
    EntryRunStorer(const EntryRunStorer&) = delete;
    EntryRunStorer& operator=(const EntryRunStorer&) = delete;

    // Takes a copy of `run`'s entries and empties `run` (its buffers are
    // kept); asks for the previews kept back so far.
    void handOver(Run& run);
    // Returns once every run handed over is in the sink, and asks for the
    // previews they kept back.
    void finish();

private:
    void store();

    FoundEntrySink& m_sink;
    std::mutex m_mutex;
    std::condition_variable m_runWaits;   // to the storer: a run waits, or the end
    std::condition_variable m_runBack;    // to the walk: a run was stored
    std::deque<std::unique_ptr<Run>> m_waiting;
    std::vector<std::unique_ptr<Run>> m_spare;
    std::size_t m_made = 0;
    bool m_storing = false;
    bool m_end = false;
    // The names of the run being stored (the storer's thread only).
    std::vector<QString> m_names;
    std::vector<FoundEntryRecord> m_records;
    std::thread m_thread;
};
