/*
 * Reads a disc from its drive or from its image file, with ReadThroughFile choosing between the
 * two. setDrive and SelectCurrentDrive build the reader that ReadDiscUnmapped and
 * ReadFileFormatSectors go through; without one both return false. ReadDiscRetrying calls the
 * virtual ReadDiscSectors, so a sector mapping that an engine puts there also holds for the
 * single-sector retries. ReadFileSectorsRetrying uses no member and works through the read
 * function its caller passes.
 */
#include "engines/common/disc_source.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "core/unreadable_ranges.h"
#include "platform/mmc_device.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kS = DiscSource::DiscSectorBytes;

} // namespace

DiscSource::DiscSource() = default;
DiscSource::~DiscSource() = default;

void DiscSource::setDrive(OpticalDriveNode* node, std::unique_ptr<platform::MmcDevice> device)
{
    m_node = node;
    m_device = std::move(device);
    ReadMethod = node ? node->ReadMethod : 0;
    // The reader is given a raw pointer, so m_device has to stay alive for as long as m_reader is
    // used.
    m_reader = std::make_unique<optical::OpticalSectorReader>(m_device.get(), ReadMethod);
    // ImageCopied is handed on at this point, so it has to be set before the drive is taken.
    if (node)
        m_reader->setImage(node->ImagePath, ImageCopied != 0);
}

void DiscSource::SelectCurrentDrive(std::uint8_t readThroughFile)
{
    const CCDInfo* info = GlobalAppInstance().drives.OpticalDriveInfo;
    OpticalDriveNode* node = info ? info->CurrentNode : nullptr;
    ReadThroughFile = readThroughFile;
    ScanImagePath = node ? node->ImagePath : QString();
    // A node that is already attached keeps its reader and device, so a repeated call does not
    // open the drive again.
    if (node != m_node || !m_reader)
        setDrive(node, info && !readThroughFile ? info->OpenCurrentDrive() : nullptr);
}

void DiscSource::DetachDrive()
{
    // The reader goes before the device whose raw pointer it was given.
    m_reader.reset();
    m_device.reset();
    m_node = nullptr;
}

bool DiscSource::ReadDiscSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer)
{
    return ReadDiscUnmapped(lba, count, buffer, 1);
}

bool DiscSource::ReadDiscUnmapped(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer,
                                  std::uint8_t imageFormat)
{
    if (!m_reader)
        return false;
    if (ReadThroughFile)
        return m_reader->ReadOpticalSectorsFile(lba, count, buffer, imageFormat, ReadMethod);
    // Long requests go in whole commands of the largest size, each of which
    // falls back to single sectors only where it fails.
    bool ok = true;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(count - done, optical::kMaxSectorsPerCommand);
        // The read stands before "&& ok" so that later commands still run after one has failed and
        // their sectors reach the buffer.
        ok = m_reader->ReadOpticalSectors(lba + done, n, buffer + std::size_t{done} * kS, 1, 1) && ok;
        done += n;
    }
    return ok;
}

bool DiscSource::ReadDiscRetrying(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer,
                                  std::vector<std::uint8_t>* bad)
{
    if (bad)
        bad->assign(count, 0);
    // One command at a time, so that a Stop is seen between commands of a
    // long read on a slow drive; what a Stop leaves unread is zeros, not
    // counted as unreadable.
    bool whole = true;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(count - done, optical::kMaxSectorsPerCommand);
        std::uint8_t* chunk = buffer + std::size_t{done} * kS;
        // The first command is sent even when a Stop is pending. A Stop seen here does not by
        // itself make the result false.
        if (done != 0 && ScanEngine::StopRequested()) {
            std::memset(chunk, 0, std::size_t{count - done} * kS);
            break;
        }
        if (ReadDiscSectors(lba + done, n, chunk)) {
            done += n;
            continue;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint8_t* sector = chunk + std::size_t{i} * kS;
            // A command of one sector is not repeated, since the same read has just failed.
            if (n > 1 && !ScanEngine::StopRequested() && ReadDiscSectors(lba + done + i, 1, sector))
                continue;
            std::memset(sector, 0, kS);
            // A sector given up because of a Stop was not proven unreadable, so it stays zeroed
            // but unmarked.
            if (n > 1 && ScanEngine::StopRequested())
                continue;
            whole = false;
            if (bad)
                (*bad)[done + i] = 1;
            // In 512-byte sectors, as the scan's record counts them.
            RecordUnreadable(std::uint64_t{lba + done + i} * (kS / 512), kS / 512);
        }
        done += n;
    }
    return whole;
}

bool DiscSource::ReadFileFormatSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer,
                                       std::uint8_t format)
{
    if (!m_reader)
        return false;
    return ReadThroughFile ? m_reader->ReadOpticalSectorsFile(lba, count, buffer, format, ReadMethod)
                           : m_reader->ReadOpticalSectors(lba, count, buffer, format, 1);
}

bool DiscSource::ReadFileSectorsRetrying(const SectorRead& read, std::uint32_t lba, std::uint32_t count,
                                         std::uint8_t* buffer, std::uint32_t unit, std::size_t bytes,
                                         FileDataStatus& st, const ScanEngine::UnreadableSector& unreadable)
{
    if (read(lba, count, buffer))
        return true;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* sector = buffer + std::size_t{i} * unit;
        if (count > 1 && read(lba + i, 1, sector))
            continue;
        std::memset(sector, 0, unit);
        const std::size_t at = std::size_t{i} * unit;
        // Sectors past the file's last byte only fill up the request, so their failure is not
        // counted or reported.
        if (at >= bytes)
            continue;
        ++st.failedReads;
        // With 5,000 file bytes in units of 2,048, a failed third sector starts at 4,096 and adds
        // only 904 bytes.
        st.failedBytes += std::min<std::size_t>(unit, bytes - at);
        if (unreadable && !unreadable(lba + i))
            return false;
    }
    return true;
}
