// Reading one 1024-byte NTFS file record held in a caller's buffer: its
// multi-sector fix-ups, its attributes, where its data or index lies, its
// names, parent, times and sizes.
//
// Every function that takes a record applies the fix-up first (applying it
// twice gives the same bytes) and gives its failure value for a record that
// is neither "FILE0" nor "FILE*". Every offset taken from the record is
// checked against the 1024 bytes before it is used; attribute walks look at
// 29 attributes at most.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace ntfs {

constexpr std::uint32_t kRecordSize = 1024;
constexpr std::uint32_t kMaxAttributesWalked = 29;

enum AttributeType : std::uint8_t {
    kStandardInformation = 0x10,
    kAttributeList = 0x20,
    kFileName = 0x30,
    kData = 0x80,
    kIndexRoot = 0x90,
    kIndexAllocation = 0xA0,
    kEndMarker = 0xFF,
};

// Record flags (byte 22).
constexpr std::uint8_t kRecordInUse = 0x01;
constexpr std::uint8_t kRecordDirectory = 0x02;

// Where a record's data or index lies.
struct MftDataLocation {
    static constexpr std::uint16_t kResidentData = 0x2001;
    static constexpr std::uint16_t kRunData = 0x2000;
    static constexpr std::uint16_t kIndexRootOnly = 0x1001;
    static constexpr std::uint16_t kIndexRuns = 0x1000;

    std::uint16_t offset = 0;   // resident DATA attribute, run list, or first INDEX_ROOT entry
    std::uint16_t kind = 0;
    std::uint16_t indexEntryOffset = 0;
    std::uint8_t dataFlags = 0;   // 1 compressed, 2 encrypted, 0 neither

    bool inRecord() const { return (kind & 0xFF) == 1; }
};

bool IsFileRecord(const std::uint8_t* record);
// Applies the fix-up of a FILE record; false (buffer untouched) for others.
bool ApplyFixup(std::uint8_t* record);

// Offset of the first attribute of `type` among the first `maxAttributes`,
// or nothing.
std::optional<std::uint32_t> FindAttribute(std::uint8_t* record, std::uint8_t type,
                                           std::uint32_t maxAttributes = kMaxAttributesWalked);

// The DATA attribute (or, for a record without one, the index) of a record.
// attributeListPresent tells whether the record has an attribute list.
bool LocateDataAttribute(std::uint8_t* record, MftDataLocation& out, bool& attributeListPresent);
// The directory index of a record: DATA attributes are walked over.
bool LocateIndexAttribute(std::uint8_t* record, MftDataLocation& out, bool& attributeListPresent);

// Where the value of the resident attribute at `attributeOffset` lies in a
// record: from its value offset, at most its value length, never past the
// attribute's own length nor past the record. An attribute outside the
// record gives an empty stretch.
struct ResidentValue {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};
ResidentValue ResidentValueOf(const std::uint8_t* record, std::uint32_t attributeOffset);

// The first name; a Win32 name directly followed by its DOS name gives the
// DOS name.
std::optional<QString> GetRecordFileName(std::uint8_t* record);
// The first name that is not a DOS name; the last DOS name when only those exist.
std::optional<QString> GetRecordLongFileName(std::uint8_t* record);
// Low 32 bits of the parent reference of the first name; 0 when none.
std::uint32_t GetParentRecordNumber(std::uint8_t* record);

struct StandardTimes {
    std::uint64_t creation = 0;       // FILETIME
    std::uint64_t modification = 0;
};
StandardTimes GetStandardTimes(std::uint8_t* record);
// The times a listing shows: those of the standard information, where one
// is left at zero there (mkntfs leaves the times of $MFT so) the first
// name's copy of it.
StandardTimes GetRecordTimes(std::uint8_t* record);

// Where the first DATA attribute lies; both 0 beyond offset 992.
struct DataAttributeNote {
    std::uint16_t attributeOffset = 0;
    std::uint8_t runListOffset = 0;
};
// Size of the first DATA attribute: allocated or initialized size (for
// resident data the value's length). A size larger than the volume, or with
// its top bit set, is 0.
std::uint64_t GetDataSize(std::uint8_t* record, bool allocated, std::uint64_t volumeSectorCount,
                          DataAttributeNote* note = nullptr);
// The data size (end of file) of the first DATA attribute, bounded like GetDataSize.
std::uint64_t GetDataLength(std::uint8_t* record, std::uint64_t volumeSectorCount);

// Record numbers of the DATA (or index) extension records named by a
// resident attribute list. nonResident tells that the list lies in runs
// (listRunPosition is then the run list's record offset).
struct AttributeListRef {
    bool present = false;
    bool nonResident = false;
    std::uint16_t listRunPosition = 0;
    std::vector<std::uint32_t> records;
};
AttributeListRef GetAttributeListRecords(std::uint8_t* record);
// Record numbers of the DATA and INDEX_ROOT entries of attribute-list bytes.
std::vector<std::uint32_t> ParseAttributeListData(const std::uint8_t* data, std::uint32_t length);

std::uint32_t ReadBigEndian32(const std::uint8_t* p);
std::uint16_t ReadBigEndian16(const std::uint8_t* p);

} // namespace ntfs
