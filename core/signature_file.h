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
    // at their NUL or at the end of their field.
    static bool decode(const std::uint8_t* data, std::size_t size, SignatureRecord& out);
};

// Converts the four big-endian numbers of a raw 328-byte record in place
// between file order and host order (the same steps serve both directions):
// the two 16-bit lengths become 32-bit host numbers, the two 32-bit numbers
// are byte-reversed. `isMainEntry` and the one-byte fields stay.
void SwapSignatureRecord(std::uint8_t* record);

struct SignatureLists {
    std::vector<SignatureRecord> all;       // every record, file order
    std::vector<SignatureRecord> active;    // a full copy after each load
};

// Reads the file. A missing, unreadable or empty file gives empty lists; a
// short last record is dropped; a read error keeps the records before it.
SignatureLists LoadSignatureFile(const QString& path);
