// An emulated optical drive: answers the MMC commands of the optical code
// from an image file and a table of sessions and tracks, so that the drive
// inventory, disc discovery and the sector readers run in tests without a
// drive. It is used only where a test installs it explicitly.
//
// The image holds the 2,048-byte user data of each data sector (2,324 bytes
// of a Mode 2 Form 2 sector, or 2,352-byte frames of an audio track) at the
// track's file offset. Data tracks whose frame is Mode 1 or Mode 2 Form 1 or
// Form 2 are wrapped into full 2,352-byte sectors (sync, header, subheader
// with the Form 2 bit where it applies, user data; EDC/ECC left zero) when
// READ CD asks for them; `Cooked` tracks (DVD and BD media) refuse READ CD as
// real DVD drives do, and Form 2 sectors, like audio frames, are not served
// as 2,048-byte blocks. Sectors named in `failedSectors` fail with MEDIUM
// ERROR.
#pragma once

#include "platform/mmc_device.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace platform {

enum class EmulatedFrame : std::uint8_t { Cooked, Mode1, Mode2Form1, Mode2Form2, Audio };

struct EmulatedTrack {
    std::uint8_t session = 1;
    std::uint32_t start = 0;              // first sector
    std::uint32_t size = 0;               // sectors, as READ TRACK INFORMATION reports them
    EmulatedFrame frame = EmulatedFrame::Cooked;
    std::uint8_t dataMode = 1;            // low four bits of byte 6 of the track information
    bool open = false;                    // still being written (no TOC entry)
    bool nwaValid = false;
    std::uint32_t nextWritable = 0;
    bool lraValid = false;
    std::uint32_t lastRecorded = 0;
    std::optional<std::uint64_t> fileOffset;   // default: start × 2,048 (× 2,324 Form 2, × 2,352 audio)
};

// A closed track of `size` sectors.
inline EmulatedTrack emulatedTrack(std::uint8_t session, std::uint32_t start, std::uint32_t size,
                                   EmulatedFrame frame, std::uint8_t dataMode = 1)
{
    EmulatedTrack t;
    t.session = session;
    t.start = start;
    t.size = size;
    t.frame = frame;
    t.dataMode = dataMode;
    return t;
}

struct EmulatedDisc {
    QString imagePath;
    QByteArray imageData;                 // used instead of a file when imagePath is empty
    std::uint16_t profile = 0x10;         // current profile; 0: GET CONFIGURATION fails
    std::uint8_t discStatus = 2;          // 0 empty, 1 appendable, 2 complete
    std::uint8_t lastSessionState = 3;    // 0 empty, 1 incomplete, 3 complete
    bool erasable = false;
    std::vector<EmulatedTrack> tracks;
    std::set<std::uint32_t> failedSectors;
    std::optional<std::uint64_t> mediumBytes;   // default: end of the last track × 2,048
    bool noMedium = false;
    bool tocFails = false;                     // READ TOC format 0 (the session summary still works)
    std::set<std::uint8_t> refusedOpcodes;     // answered with ILLEGAL REQUEST, invalid opcode
    bool cookedReadFails = false;              // the block layer's read fails too
    QByteArray vendor = "QDREMU";
    QByteArray product = "EMULATED DRIVE";
    QByteArray revision = "1.00";
};

class EmulatedMmcDevice final : public MmcDevice {
public:
    explicit EmulatedMmcDevice(EmulatedDisc disc, QString devicePath = QStringLiteral("/dev/sr-emulated"));

    MmcOutcome execute(std::span<const std::uint8_t> cdb, MmcDirection direction, std::uint8_t* buffer,
                       std::size_t length, std::uint32_t timeoutMs) override;
    bool readCooked(std::uint64_t offset, std::uint8_t* buffer, std::size_t length,
                    int* ioError = nullptr) override;
    std::optional<std::uint64_t> mediumBytes() override;
    QString path() const override { return m_path; }

    const EmulatedDisc& disc() const { return m_disc; }
    EmulatedDisc& disc() { return m_disc; }

    // Every command block received, in order; the cooked reads as
    // (offset, length).
    const std::vector<std::vector<std::uint8_t>>& commands() const { return m_commands; }
    const std::vector<std::pair<std::uint64_t, std::size_t>>& cookedReads() const { return m_cookedReads; }
    std::size_t countOf(std::uint8_t opcode) const;
    void clearLog();

private:
    // Bytes of the image file or of the block device it is attached to.
    std::uint64_t imageBytes();
    const EmulatedTrack* trackOf(std::uint32_t lba) const;
    bool userData(const EmulatedTrack& t, std::uint32_t lba, std::uint8_t* out2048);
    bool rawFrame(const EmulatedTrack& t, std::uint32_t lba, std::uint8_t* out2352);
    std::uint32_t endSector() const;
    // Reads `n` bytes of the image at `at`; bytes past its end read as zero.
    bool readImage(std::uint64_t at, std::uint8_t* out, std::size_t n);

    EmulatedDisc m_disc;
    QString m_path;
    QFile m_image;
    std::uint64_t m_imageSize = 0;   // as last asked
    std::vector<std::vector<std::uint8_t>> m_commands;
    std::vector<std::pair<std::uint64_t, std::size_t>> m_cookedReads;
};

} // namespace platform
