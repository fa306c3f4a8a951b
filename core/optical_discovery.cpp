// What the disc in a drive holds: medium name and read method, sessions and
// tracks, and the file systems of each session. Runs on the drive-list
// thread, once per drive, while the collector is built.
#include "core/optical_drives.h"

#include "platform/mmc_commands.h"
#include "platform/mmc_device.h"

#include <algorithm>
#include <cstring>

namespace mmc = platform::mmc;

namespace {

// Room for the 4-byte header and 100 entries of 8 bytes each: 4 + 100 * 8 = 804.
constexpr std::size_t kTocBytes = 804;

// Clears the buffer first, so that a short answer leaves zeros rather than bytes of an earlier
// command. The transferred count is handed out even when the command fails, so callers must test
// the result as well.
bool execIn(platform::MmcDevice& device, std::span<const std::uint8_t> cdb, std::uint8_t* buf, std::size_t len,
            std::uint32_t timeoutMs, std::size_t* got = nullptr)
{
    std::memset(buf, 0, len);
    const auto o = device.execute(cdb, platform::MmcDirection::FromDevice, buf, len, timeoutMs);
    if (got)
        *got = o.transferred;
    return o.ok;
}

// One READ TRACK INFORMATION answer as a track record.
bool readTrackInformation(platform::MmcDevice& device, mmc::TrackAddress type, std::uint32_t number,
                          std::uint32_t timeout, OpticalTocTrack& t)
{
    std::uint8_t a[68];
    const auto cdb = mmc::readTrackInformation(type, number, sizeof a);
    if (!execIn(device, cdb, a, sizeof a, timeout))
        return false;
    // The record is reset only after the command has succeeded; on failure the caller's track
    // keeps its contents. Fields that a short answer does not reach read as 0.
    t = {};
    t.SessionNumber = a[3];
    t.TrackNumber = a[2];
    t.DataMode = a[6] & 0x0F;
    // Bits 0 and 1 of byte 7 say whether NextWritable and LastRecorded mean anything. Both
    // addresses are stored regardless, so the flags have to be consulted before either is used.
    t.NwaValid = a[7] & 1;
    t.LraValid = (a[7] >> 1) & 1;
    t.SectorCount = mmc::be32(&a[24]);
    t.NextWritable = mmc::be32(&a[12]);
    t.StartSector = mmc::be32(&a[8]);
    t.LastRecorded = mmc::be32(&a[28]);
    return true;
}

} // namespace

// Marks a track as open (1) or not (3) and corrects the size of an open one. It relies on
// DiscStatus, LastSessionState, SessionCount and DiscSectors of the current drive, so these must
// be filled in first.
void CCDInfo::applyStateRule(OpticalTocTrack& t, bool lastOfLoop) const
{
    const OpticalDriveNode& n = *DriveCursor;
    // A track is open when it is the last one of an incomplete disc with an incomplete last
    // session, or when the only session's track claims more sectors than the disc has.
    const bool open = (lastOfLoop && n.DiscStatus == 1 && n.LastSessionState == 1)
                      || (n.SessionCount == 1 && n.DiscSectors >= 2 && n.DiscSectors < t.SectorCount);
    t.State = open ? 1 : 3;
    if (!open)
        return;
    // The last recorded address is preferred to the next writable one. With neither valid, or an
    // address of 0, the reported size stands.
    const std::uint32_t a = t.LraValid ? t.LastRecorded : t.NwaValid ? t.NextWritable : 0;
    if (a == 0)
        return;
    // An address of 5000 gives 5000 sectors for a track starting at 0 and 4000 for one starting at
    // 1000. A start at or past the address changes nothing, which avoids an unsigned wrap.
    if (t.StartSector == 0)
        t.SectorCount = a;
    else if (t.StartSector < a)
        t.SectorCount = a - t.StartSector;
}

// Replaces the mode the drive reported by what reading the track's first sector shows.
void CCDInfo::probeTrackMode(platform::MmcDevice& device, OpticalTocTrack& t)
{
    std::uint8_t mode = 255;
    ReadAndClassifySector(device, t.StartSector, &mode);
    // A track starting below sector 16 that classifies as 60 is judged again by sector 16. The
    // mode is set back to 255 so that the first answer does not linger.
    if (t.StartSector < 16 && mode == 60) {
        mode = 255;
        ReadAndClassifySector(device, 16, &mode);
    }
    // Only 0 keeps the reported mode; any other value, the initial 255 included, overwrites it.
    if (mode != 0)
        t.DataMode = mode;
}

// Fills the node at DriveCursor in a fixed order, as each stage uses fields set by earlier ones:
// medium and size, session and track counts, disc type, tracks, and last the session records. An
// early return leaves the results of the stages already done.
void CCDInfo::ReadOpticalDriveInfo(platform::MmcDevice& device)
{
    OpticalDriveNode* node = DriveCursor;
    if (!node)
        return;
    const platform::MmcTimeouts timeouts = platform::mmcTimeouts();
    const std::uint32_t info = timeouts.informationMs;
    WindowsVersionText = GetWindowsVersionText();
    // No session record is under construction while the tracks are probed, so the pointer must not
    // refer to one from a previous drive.
    CurrentSession = nullptr;

    std::vector<std::uint8_t> buf(2048);
    // Remembered beyond this block: it later selects the fallback medium name and permits the
    // change to DVD-RW.
    bool configFailed = true;
    {
        const auto cdb = mmc::getConfiguration(2048);
        if (execIn(device, cdb, buf.data(), buf.size(), info)) {
            configFailed = false;
            node->CurrentProfile = buf[7];
            node->MediaText = QString::fromLatin1(mmc::profileMediaText(buf[7]));
        }
    }

    node->DiscBytes = 0;
    const auto bytes = device.mediumBytes();
    // Without a size the drive counts as empty, and no further command is sent.
    if (!bytes) {
        node->MediumPresent = 0;
        node->TocUnreadable = 1;
        return;
    }
    node->DiscBytes = *bytes;
    // Rounds up, so 2049 bytes count as two sectors.
    node->DiscSectors = (node->DiscBytes + 2047) / 2048;
    node->MediumPresent = 1;
    ++MediumCount;
    node->TocUnreadable = 0;

    if (configFailed) {
        // The fallback sets text and profile together, since ReadMethod depends on the first
        // letter and the rewritable test further down on the profile's range.
        if (ProbeDiscKind(device) == 1) {
            node->MediaText = QStringLiteral("CD-R");
            node->CurrentProfile = 8;
        } else {
            node->MediaText = QStringLiteral("DVD-R");
            node->CurrentProfile = 16;
        }
    }

    {
        // The session summary: its length first, then the whole answer.
        std::uint8_t head[4];
        const auto probe = mmc::readToc(1, true, 2);
        if (execIn(device, probe, head, 2, info)) {
            // The length field does not count its own two bytes: a value of 10 means an answer of
            // 12. The cap keeps the request inside buf.
            const std::size_t length = std::min<std::size_t>(mmc::be16(head) + 2u, kTocBytes);
            const auto cdb = mmc::readToc(1, true, std::uint16_t(length));
            // At least 7 bytes are needed because byte 6 is read. The track count taken from it is
            // provisional and can be raised by the disc information and the full TOC.
            if (length >= 7 && execIn(device, cdb, buf.data(), length, info)) {
                node->SessionCount = buf[3];
                node->TrackCount = buf[6];
            }
        }
    }

    const QChar first = node->MediaText.isEmpty() ? QChar() : node->MediaText.at(0);
    node->ReadMethod = first == QLatin1Char('B') ? 3 : first == QLatin1Char('C') ? 1 : first == QLatin1Char('D') ? 2 : 0;

    std::uint8_t discFlags = 0;
    {
        std::uint8_t d[35];
        const auto cdb = mmc::readDiscInformation(sizeof d);
        if (execIn(device, cdb, d, sizeof d, info)) {
            discFlags = d[2];
            // Three fields share this byte. For 0x15, Erasable is 1, DiscStatus is 1 and
            // LastSessionState is 1.
            node->Erasable = (d[2] >> 4) & 1;
            node->DiscStatus = d[2] & 3;
            node->LastSessionState = (d[2] >> 2) & 3;
            // With an open last session the drive's session count is taken in full. Otherwise one
            // less is used, and only if that exceeds the known count: from 1 known session, a
            // reported 3 gives 2, and a reported 2 leaves 1.
            if (node->SessionCount < d[4] && node->DiscStatus == 1 && node->LastSessionState == 1) {
                node->SessionCount = d[4];
                // On a disc with a single session the count is limited to 2, so a reported 5
                // becomes 2.
                node->TrackCount = node->SessionCount == 1 && d[6] > 2 ? 2 : d[6];
            } else {
                if (node->SessionCount + 1 < d[4])
                    node->SessionCount = std::uint8_t(d[4] - 1);
                if (node->TrackCount + 1 < d[6])
                    node->TrackCount = std::uint8_t(d[6] - 1);
            }
            node->SessionTrackList.clear();
            for (std::uint32_t i = 1; i <= node->SessionCount; ++i) {
                OpticalTocTrack t;
                // A session that gives no answer is skipped, so positions in SessionTrackList need
                // not match session numbers.
                if (!readTrackInformation(device, mmc::TrackAddress::Session, i, info, t))
                    continue;
                applyStateRule(t, i == node->SessionCount);
                probeTrackMode(device, t);
                node->SessionTrackList.push_back(t);
            }
        }
    }

    if (node->Erasable && node->CurrentProfile <= 10)
        node->MediaText = QStringLiteral("CD-RW");
    else if (node->Erasable && node->CurrentProfile > 15 && configFailed)
        node->MediaText = QStringLiteral("DVD-RW");

    SizeRepaired = 0;
    std::vector<std::uint8_t> toc(kTocBytes);
    std::size_t tocBytes = 0;
    const auto tocCdb = mmc::readToc(0, true, kTocBytes);
    const bool tocOk = execIn(device, tocCdb, toc.data(), toc.size(), info, &tocBytes);
    // Audio, data or both, from the control field of the TOC entries.
    node->DiscType = 3;
    std::uint8_t tocLastTrack = 0;
    if (tocOk && tocBytes >= 4) {
        tocLastTrack = toc[3];
        bool audio = false, data = false;
        // The smallest of the bytes received, the buffer and the declared length bounds the walk.
        // A declared 18 gives an end of 20, which holds two entries, at 4 and 12.
        const std::size_t end = std::min<std::size_t>({tocBytes, toc.size(), mmc::be16(&toc[0]) + 2u});
        for (std::size_t at = 4; at + 8 <= end; at += 8) {
            // 0xAA marks the lead-out, which is not a track and must not influence the disc type.
            if (toc[at + 2] == 0xAA)
                continue;
            (toc[at + 1] & 0x04 ? data : audio) = true;
        }
        if (audio || data)
            node->DiscType = audio && data ? 3 : audio ? 1 : 2;
    }
    // A size of exactly one sector passes even without a TOC, because the repair below may recover
    // the real size from the session data.
    if (!tocOk && node->DiscBytes != 2048) {
        node->TocUnreadable = 1;
        return;
    }

    if (node->DiscBytes == 2048 && (discFlags & 3) != 0 && !node->SessionTrackList.empty()
        && node->SessionTrackList.front().SectorCount > 1) {
        const auto& t = node->SessionTrackList.front();
        // A NextWritable of 12000 gives 24,576,000 bytes. The value is widened before the
        // multiplication so that large discs do not overflow 32 bits.
        node->DiscBytes = std::uint64_t(t.NextWritable ? t.NextWritable : t.SectorCount) * 2048;
        node->DiscSectors = (node->DiscBytes + 2047) / 2048;
        SizeRepaired = 1;
    }

    // Takes the higher of the two figures, so that no track known to only one source is left out.
    const std::uint8_t n = std::max(node->TrackCount, tocLastTrack);
    node->TrackCount = n;
    node->TrackList.clear();
    std::uint8_t previousSession = 0;
    for (std::uint32_t i = 1; i <= n; ++i) {
        OpticalTocTrack t;
        if (!readTrackInformation(device, mmc::TrackAddress::Track, i, info, t))
            continue;
        // A session number may exceed the previous one by at most 1: reported numbers 1, 1, 3
        // become 1, 1, 2. This avoids gaps that would leave a session without tracks.
        t.SessionNumber = std::min<std::uint8_t>(t.SessionNumber, std::uint8_t(previousSession + 1));
        previousSession = t.SessionNumber;
        if (t.DataMode == 15)
            t.DataMode = node->DiscType == 3 ? 15 : 255;
        // DVD and Blu-ray tracks start from mode 1, whatever was reported; the probe below may
        // still change it.
        if (node->ReadMethod == 2 || node->ReadMethod == 3)
            t.DataMode = 1;
        applyStateRule(t, i == n);
        probeTrackMode(device, t);
        node->TrackList.push_back(t);
    }

    buildSessionRecords(device);
    CurrentSession = nullptr;
}

// Builds the session records from TrackList, so that list, DiscType and SizeRepaired must be
// final. A pure audio disc gets one record holding all its tracks and no file system search.
void CCDInfo::buildSessionRecords(platform::MmcDevice& device)
{
    OpticalDriveNode* node = DriveCursor;
    node->SessionList.clear();
    if (node->DiscType == 1) {
        OpticalSessionRecord s;
        s.SessionNumber = node->SessionCount;
        s.SectorMode = 15;
        s.TrackCount = node->TrackCount;
        for (const auto& t : node->TrackList) {
            OpticalTrackEntry e;
            e.TrackNumber = t.TrackNumber;
            e.Mode = t.DataMode;
            e.StartSector = t.StartSector;
            e.SectorCount = t.SectorCount;
            e.EndSector = t.StartSector + t.SectorCount;
            e.NextWritable = t.NextWritable;
            e.LastRecorded = t.LastRecorded;
            s.TrackEntries.push_back(e);
        }
        // back() on an empty vector is undefined, and the list is empty when no track answered.
        if (!s.TrackEntries.empty()) {
            s.EndSector = s.TrackEntries.back().EndSector;
            s.NextWritable = s.TrackEntries.back().NextWritable;
            s.LastRecorded = s.TrackEntries.back().LastRecorded;
        }
        s.SectorCount = s.EndSector + 1;
        s.LastTrackState = node->LastSessionState;
        s.FileSystemText = QStringLiteral("CDDA");
        s.VolumeName = QStringLiteral("Audio CD");
        node->DiscKindText = QStringLiteral("CD-DA/CD-ROM");
        node->TrackModeText = QStringLiteral("Audio Mode");
        node->ElToritoBoot = 0;
        node->SessionList.push_back(std::move(s));
        return;
    }

    // Records are filled in place, so that the recognition steps can write
    // into the one being built.
    node->SessionList.reserve(node->SessionCount);
    for (std::uint32_t sn = 1; sn <= node->SessionCount; ++sn) {
        node->SessionList.emplace_back();
        OpticalSessionRecord& s = node->SessionList.back();
        // Sector classification stores its findings through this pointer. It stays valid because
        // the reserve above covers every record the loop adds, so SessionCount must not change
        // meanwhile.
        CurrentSession = &s;
        s.SessionNumber = std::uint8_t(sn);
        for (const auto& t : node->TrackList) {
            if (t.SessionNumber != sn)
                continue;
            const bool firstTrack = s.TrackCount == 0;
            ++s.TrackCount;
            // Overwritten for every track of the session, so the last track's values remain.
            s.EndSector = t.StartSector + t.SectorCount;
            s.LastTrackState = t.State;
            s.NextWritable = t.NextWritable;
            s.LastRecorded = t.LastRecorded;
            std::uint8_t mode = t.DataMode;
            if (firstTrack) {
                s.FirstTrackStart = t.StartSector;
                if (t.DataMode == 2 || t.DataMode == 255) {
                    // Probes a copy, so the mode found goes into the session record while
                    // TrackList keeps its own.
                    OpticalTocTrack probe = t;
                    probeTrackMode(device, probe);
                    mode = probe.DataMode;
                }
                s.SectorMode = mode;
                s.FirstAudioTrack = 0;
            }
            OpticalTrackEntry e;
            e.TrackNumber = t.TrackNumber;
            e.Mode = mode;
            e.NwaValid = t.NwaValid;
            e.LraValid = t.LraValid;
            e.SectorCount = t.SectorCount;
            e.NextWritable = t.NextWritable;
            e.LastRecorded = t.LastRecorded;
            e.StartSector = t.StartSector;
            e.EndSector = t.StartSector + t.SectorCount;
            // A valid address of 0 means nothing has been recorded, so the track is ruled out
            // before any sector is read.
            e.Readable = (e.NwaValid && e.NextWritable == 0) || (e.LraValid && e.LastRecorded == 0) ? 0 : 1;
            s.TrackEntries.push_back(e);
            if (node->DiscType == 3 && t.DataMode != 1 && t.DataMode != 2 && t.DataMode != 60) {
                // Track numbers begin at 1, so 0 can stand for "no audio track yet".
                if (s.FirstAudioTrack == 0)
                    s.FirstAudioTrack = t.TrackNumber;
                s.LastAudioTrack = t.TrackNumber;
            }
        }
        s.SectorCount = s.EndSector - s.FirstTrackStart + 1;
        s.AnchorSector = 0;
        s.HasUdf = 0;
        s.HasIso = 0;
        s.StartSector = s.FirstTrackStart;

        const QString& version = WindowsVersionText;
        // Looks for the track where the file system search should begin. Each candidate is marked
        // readable only after its first sector has been read; if none can be read, StartSector
        // stays at the last one tried.
        for (auto& e : s.TrackEntries) {
            if (!e.Readable)
                continue;
            e.Readable = 0;
            s.StartSector = e.StartSector;
            if (!ReadAndClassifySector(device, s.StartSector))
                continue;
            e.Readable = 1;
            // When this holds, the first readable track wins. Otherwise the loop goes on, and
            // StartSector ends at the last track tried.
            const bool stop = (version.contains(QLatin1String("Vista")) && node->MediaText.startsWith(QLatin1Char('B')))
                              || SizeRepaired || version.contains(QLatin1String("Win"))
                              || version.contains(QLatin1String("XP")) || version.contains(QLatin1String("2000"));
            if (stop)
                break;
        }
        if ((!node->MediaText.startsWith(QLatin1Char('C')) && node->MediaText.contains(QLatin1String("RW")))
            || node->MediaText.contains(QLatin1String("RE")))
            ReadAndClassifySector(device, 15);
        s.UnreadableDescriptorSectors.clear();
        // Covers the sectors where volume descriptors are expected, relative to the session: a
        // start of 11400 gives 11416 to 11431. A failed read is noted and the scan continues.
        for (std::uint32_t k = 16; k <= 31; ++k)
            if (!ReadAndClassifySector(device, s.StartSector + k))
                s.UnreadableDescriptorSectors.push_back(s.StartSector + k);
        ReadAndClassifySector(device, s.StartSector);
        // Sector 256 is a standard place for the UDF anchor.
        ReadAndClassifySector(device, s.StartSector + 256);
        // Discards any HFS finding from the reads above, so that only the next read of the start
        // sector counts. The order matters: a reset after that read would lose its result.
        s.HasHfs = 0;
        ReadAndClassifySector(device, s.StartSector);

        static const char* const kNames[8] = {"CDFS",         "HFS",          "UDF", "HFS/UDF", nullptr,
                                              "HFS/ISO 9660", "ISO 9660/UDF", "HFS/UDF/ISO 9660"};
        // The bits form the index into kNames: ISO and UDF give 4 + 2 = 6, "ISO 9660/UDF", and
        // nothing found gives 0, "CDFS". Entry 4 is null because ISO alone is handled by the
        // descriptor tests below.
        const int key = (s.HasIso ? 4 : 0) | (s.HasUdf ? 2 : 0) | (s.HasHfs ? 1 : 0);
        if (key == 4) {
            // Both descriptors pointing to the same root directory mean one tree, named ISO
            // 9660:1999; different roots mean a separate Joliet tree.
            if (s.PvdCount && s.SvdCount)
                s.FileSystemText = s.PvdRootSector == s.SvdRootSector ? QStringLiteral("ISO 9660:1999")
                                                                      : QStringLiteral("ISO 9660+Joliet");
            else if (s.PvdCount)
                s.FileSystemText = QStringLiteral("ISO 9660");
            else if (s.SvdCount)
                s.FileSystemText = QStringLiteral("Joliet");
            else
                s.FileSystemText.clear();
        } else {
            s.FileSystemText = QString::fromLatin1(kNames[key]);
        }
    }
    // The pointer refers to an element of SessionList and would dangle once that list is changed.
    CurrentSession = nullptr;
}
