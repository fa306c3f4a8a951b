// The signature file "FileSignatures.cfg" and the two lists built from it.
//
// The file is a plain sequence of 328-byte records (no header, no count);
// bytes after the last whole record are ignored. Numbers are big-endian
// except `isMainEntry`, which is little-endian.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct SignatureRecord {
    static constexpr std::size_t kSize = 328;

    QByteArray typeName;                  // at most 259 characters, Latin-1
    std::uint32_t typeNameLength = 0;
    QByteArray extension;                 // at most 15 characters
    std::uint32_t extensionLength = 0;
    std::uint32_t headerOffset = 0;       // offset of the signature in the first sector
    std::uint8_t headerLength = 0;        // 1..15
    std::array<std::uint8_t, 15> headerBytes{};
    std::uint8_t selected = 0;
    std::uint8_t reserved313 = 0;
    std::uint8_t typeId = 0;
    std::uint32_t maxSizeKb = 0;
    std::uint8_t builtIn = 0;
    std::uint8_t group = 0;
    std::uint32_t isMainEntry = 0;

    bool operator==(const SignatureRecord&) const = default;

    // Whether the signature lies inside a 512-byte sector and has 1..15
    // bytes. Other records stay in the lists (the settings show and write
    // them back) but are never compared with a sector.
    bool isMatchable() const
    {
        return headerLength >= 1 && headerLength <= 15 && headerOffset < 512 &&
               headerOffset + headerLength <= 512;
    }

    // The 328 bytes of the file form (link words 0).
    QByteArray encode() const;
    // Reads a record in file form; fails on fewer than 328 bytes. Texts stop
    // at their NUL, and at the last byte before their field's terminating
    // zero (259 and 15 characters) when there is none.
    static bool decode(const std::uint8_t* data, std::size_t size, SignatureRecord& out);
};

// Converts the four big-endian numbers of a raw 328-byte record in place
// between file order and host order (the same steps serve both directions):
// the two 16-bit lengths become 32-bit host numbers, the two 32-bit numbers
// are byte-reversed. `isMainEntry` and the one-byte fields stay.
void SwapSignatureRecord(std::uint8_t* record);

// What reading a catalogue found. Only Ok is a catalogue as the program
// writes it; the others name what is wrong, and the records that could be
// read are still given.
enum class SignatureFileStatus {
    Ok,
    Missing,         // no such file
    Unreadable,      // it exists but cannot be opened or read
    Empty,           // no whole record
    PartialRecord,   // its size is not a multiple of 328 bytes: the tail is ignored
    TooManyRecords,  // more records than one-byte TypeIds tell apart: the rest is ignored
};

struct SignatureLists {
    std::vector<SignatureRecord> all;       // every record, file order
    std::vector<SignatureRecord> active;    // a full copy after each load
    SignatureFileStatus status = SignatureFileStatus::Missing;
};

// Decodes a catalogue held in memory: whole records only, at most
// limits::kMaxSignatureRecords of them. `active` is left empty. Never fails
// on any input; `status` says what was wrong with it.
SignatureLists ReadSignatureCatalogue(const std::uint8_t* data, std::size_t size);

// The file form of a whole catalogue: the records back to back.
QByteArray EncodeSignatureCatalogue(const std::vector<SignatureRecord>& records);

// Reads the file. A missing, unreadable or empty file gives empty lists; a
// short last record is dropped; records past the limit are dropped; a read
// error keeps the records before it. `active` is a full copy of `all`.
SignatureLists LoadSignatureFile(const QString& path);

// The selection rule of the active list. A record whose isMainEntry is
// non-zero is a main entry; any other record is an extra signature of the
// nearest main entry before it and is carved or left out with it (extras
// before the first main entry are left out).
//
// Gives every extra signature its main entry's choice (1 when the main
// entry's selected byte is exactly 1, else 0), in place.
void HandDownSelection(std::vector<SignatureRecord>& all);
// The records the matchers compare: every record whose selected byte is
// non-zero once the choice has been handed down, in catalogue order. `all`
// itself is not changed.
std::vector<SignatureRecord> SelectedSignatures(const std::vector<SignatureRecord>& all);

// The active list as scans see it: a snapshot replaced as a whole. A scan
// takes the snapshot once when it starts and keeps it to its end, so the
// list may be rebuilt on the GUI thread at any time. Taking and replacing
// are safe from any thread.
class SignatureSnapshot {
public:
    using Ptr = std::shared_ptr<const std::vector<SignatureRecord>>;

    SignatureSnapshot() : m_ptr(std::make_shared<const std::vector<SignatureRecord>>()) {}
    SignatureSnapshot(const SignatureSnapshot& other) : m_ptr(other.load()) {}
    SignatureSnapshot& operator=(const SignatureSnapshot& other)
    {
        store(other.load());
        return *this;
    }
    SignatureSnapshot& operator=(Ptr list)
    {
        store(std::move(list));
        return *this;
    }

    Ptr load() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ptr;
    }
    // A null list is stored as an empty one.
    void store(Ptr list)
    {
        if (!list)
            list = std::make_shared<const std::vector<SignatureRecord>>();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ptr.swap(list);
        }
        // The old snapshot goes here, outside the lock, unless a scan holds it.
    }
    operator Ptr() const { return load(); }
    Ptr operator->() const { return load(); }

private:
    mutable std::mutex m_mutex;
    Ptr m_ptr;
};
