/*
 * Builds the command blocks for an optical drive and interprets the sense bytes that come back.
 * Each builder fills a fixed-size array by value and sends nothing; bytes it does not set are
 * zero. For a failed command, decodeSense extracts key, code and qualifier from the raw bytes,
 * classifySense maps the key to a class, and the text functions name the parts for people. The
 * lookups scan constant tables, so the code keeps no state between calls.
 */
#include "platform/mmc_commands.h"

namespace platform::mmc {

std::array<std::uint8_t, 6> inquiry(std::uint8_t allocation)
{
    return {kInquiry, 0, 0, 0, allocation, 0};
}

std::array<std::uint8_t, 6> modeSenseCapabilities(std::uint8_t allocation)
{
    return {kModeSense6, 0x08, 0x2A, 0, allocation, 0};
}

std::array<std::uint8_t, 10> getConfiguration(std::uint16_t allocation)
{
    // Zero-filling bytes 1 to 3 is what asks for all features from feature 0.
    std::array<std::uint8_t, 10> cdb{kGetConfiguration};
    putBe16(&cdb[7], allocation);
    return cdb;
}

std::array<std::uint8_t, 10> readCapacity()
{
    return {kReadCapacity};
}

std::array<std::uint8_t, 10> readToc(std::uint8_t format, bool msf, std::uint16_t allocation)
{
    std::array<std::uint8_t, 10> cdb{kReadToc};
    // Bit 1 asks for addresses as minute, second and frame instead of block numbers.
    cdb[1] = msf ? 0x02 : 0x00;
    cdb[2] = format & 0x0F;
    putBe16(&cdb[7], allocation);
    return cdb;
}

std::array<std::uint8_t, 10> readDiscInformation(std::uint16_t allocation)
{
    std::array<std::uint8_t, 10> cdb{kReadDiscInformation};
    putBe16(&cdb[7], allocation);
    return cdb;
}

std::array<std::uint8_t, 10> readTrackInformation(TrackAddress type, std::uint32_t number,
                                                  std::uint16_t allocation)
{
    std::array<std::uint8_t, 10> cdb{kReadTrackInformation};
    cdb[1] = std::uint8_t(type) & 0x03;
    putBe32(&cdb[2], number);
    putBe16(&cdb[7], allocation);
    return cdb;
}

std::array<std::uint8_t, 12> readCd(std::uint32_t lba, std::uint32_t count)
{
    std::array<std::uint8_t, 12> cdb{kReadCd};
    putBe32(&cdb[2], lba);
    // The sector count is a 24-bit field: 0x012345 becomes 01 23 45, and bits above the 24th are
    // dropped.
    cdb[6] = std::uint8_t(count >> 16);
    cdb[7] = std::uint8_t(count >> 8);
    cdb[8] = std::uint8_t(count);
    cdb[9] = 0xF8;
    return cdb;
}

std::array<std::uint8_t, 12> readCdAudio(std::uint32_t lba, std::uint32_t count)
{
    // Starts from the plain READ CD block, so address and count are encoded in one place, then
    // overrides the type and selection bytes.
    auto cdb = readCd(lba, count);
    cdb[1] = 0x04;   // expected sector type: CD-DA
    cdb[9] = 0x10;   // user data
    return cdb;
}

std::array<std::uint8_t, 10> read10(std::uint32_t lba, std::uint16_t count)
{
    std::array<std::uint8_t, 10> cdb{kRead10};
    putBe32(&cdb[2], lba);
    putBe16(&cdb[7], count);
    return cdb;
}

MmcSense decodeSense(std::span<const std::uint8_t> s)
{
    MmcSense out;
    if (s.empty())
        return out;
    // Bit 7 is not part of the response code: F0h and 70h are both the fixed format.
    const std::uint8_t code = s[0] & 0x7F;
    if (code == 0x70 || code == 0x71) {
        if (s.size() > 2)
            out.key = s[2] & 0x0F;
        // The additional sense bytes exist only when the additional length
        // (byte 7) reaches them.
        const std::size_t end = s.size() > 7 ? std::min<std::size_t>(s.size(), 8u + s[7]) : s.size();
        // With 18 bytes and an additional length of 10, end is 18 and both fields are read; with a
        // length of 4, end is 12 and they stay 0.
        if (end > 12)
            out.asc = s[12];
        if (end > 13)
            out.ascq = s[13];
    } else if (code == 0x72 || code == 0x73) {
        // The descriptor format packs key, code and qualifier into bytes 1 to 3; each has its own
        // length check, so short data leaves the rest at 0.
        if (s.size() > 1)
            out.key = s[1] & 0x0F;
        if (s.size() > 2)
            out.asc = s[2];
        if (s.size() > 3)
            out.ascq = s[3];
    }
    return out;
}

namespace {

struct SenseKeyRow {
    std::uint8_t key;
    SenseClass cls;
    const char* text;
};

// Shared by classifySense and senseKeyText. Keys Ch and Fh have no row and fall back to Other and
// "RESERVED".
constexpr SenseKeyRow kSenseKeys[] = {
    {0x0, SenseClass::None, "NO SENSE"},
    {0x1, SenseClass::None, "RECOVERED ERROR"},
    {0x2, SenseClass::NotReady, "NOT READY"},
    {0x3, SenseClass::MediumError, "MEDIUM ERROR"},
    {0x4, SenseClass::HardwareError, "HARDWARE ERROR"},
    {0x5, SenseClass::IllegalRequest, "ILLEGAL REQUEST"},
    {0x6, SenseClass::UnitAttention, "UNIT ATTENTION"},
    {0x7, SenseClass::Other, "DATA PROTECT"},
    {0x8, SenseClass::Other, "BLANK CHECK"},
    {0x9, SenseClass::Other, "VENDOR SPECIFIC"},
    {0xA, SenseClass::Other, "COPY ABORTED"},
    {0xB, SenseClass::Aborted, "ABORTED COMMAND"},
    {0xD, SenseClass::Other, "VOLUME OVERFLOW"},
    {0xE, SenseClass::Other, "MISCOMPARE"},
};

struct AdditionalSenseRow {
    std::uint8_t asc;
    std::uint8_t ascq;   // 0xFF: any qualifier
    const char* text;
};

constexpr AdditionalSenseRow kAdditionalSense[] = {
    {0x04, 0x01, "logical unit is becoming ready"},
    {0x04, 0xFF, "logical unit not ready"},
    {0x11, 0x00, "unrecovered read error"},
    {0x11, 0x05, "L-EC uncorrectable error"},
    {0x11, 0x06, "CIRC unrecovered error"},
    {0x11, 0xFF, "read error"},
    {0x15, 0xFF, "positioning error"},
    {0x20, 0x00, "invalid command operation code"},
    {0x21, 0x00, "logical block address out of range"},
    {0x24, 0x00, "invalid field in CDB"},
    {0x28, 0x00, "medium may have changed"},
    {0x29, 0xFF, "reset occurred"},
    {0x30, 0x02, "cannot read medium, incompatible format"},
    {0x30, 0xFF, "incompatible medium installed"},
    {0x3A, 0xFF, "medium not present"},
    {0x57, 0x00, "unable to recover table of contents"},
    {0x64, 0x00, "illegal mode for this track"},
};

} // namespace

SenseClass classifySense(const MmcSense& sense)
{
    for (const auto& row : kSenseKeys)
        if (row.key == sense.key)
            return row.cls;
    return SenseClass::Other;
}

const char* senseKeyText(std::uint8_t key)
{
    for (const auto& row : kSenseKeys)
        if (row.key == key)
            return row.text;
    return "RESERVED";
}

const char* additionalSenseText(std::uint8_t asc, std::uint8_t ascq)
{
    // Exact pairs are tried before the FFh rows, so table order does not matter between the two:
    // 11h/05h gives the L-EC text, 11h/01h only "read error".
    for (const auto& row : kAdditionalSense)
        if (row.asc == asc && row.ascq == ascq)
            return row.text;
    for (const auto& row : kAdditionalSense)
        if (row.asc == asc && row.ascq == 0xFF)
            return row.text;
    // A code without an FFh row needs an exact match: 20h/01h ends here.
    return nullptr;
}

const char* profileMediaText(std::uint16_t profile)
{
    struct Row {
        std::uint8_t profile;
        const char* text;
    };
    // BD-ROM (40h) carries the BD-R name, and 14h is "DVD RW" with a space:
    // the names the inventory has always shown for them.
    static constexpr Row kRows[] = {
        {0x08, "CD-ROM"},     {0x09, "CD-R"},        {0x0A, "CD-RW"},      {0x10, "DVD-ROM"},
        {0x11, "DVD-R"},      {0x12, "DVD-RAM"},     {0x13, "DVD-RW"},     {0x14, "DVD RW"},
        {0x15, "DVD-R DL"},   {0x16, "DVD-R LJ"},    {0x1A, "DVD+RW"},     {0x1B, "DVD+R"},
        {0x2A, "DVD+RW DL"},  {0x2B, "DVD+R DL"},    {0x40, "BD-R"},       {0x41, "BD-R"},
        {0x42, "BD-R"},       {0x43, "BD-RE"},       {0x50, "HD DVD-ROM"}, {0x51, "HD DVD-R"},
        {0x52, "HD DVD-RAM"}, {0x53, "HD DVD-RW"},   {0x58, "HD DVD-R DL"}, {0x5A, "HD DVD-RW DL"},
    };
    // Only the low byte is compared with the one-byte table keys.
    const std::uint8_t low = std::uint8_t(profile);
    for (const auto& row : kRows)
        if (row.profile == low)
            return row.text;
    return "";
}

} // namespace platform::mmc
