/*
 * Answers MMC command blocks and plain block reads from a track table and an image instead of
 * hardware. execute logs the command, applies the refusals set in m_disc, then goes branch by
 * branch over the opcode; answers built in memory end in deliver. Sector reads find their track
 * with trackOf, turn the sector number into an image position and fetch the bytes with readImage.
 * readCooked takes the same path through userData but reports errno values instead of sense data.
 * The disc table is consulted on each call, so a change made through disc() shows in the next
 * command, but the image file is opened once, in the constructor.
 */
#include "platform/emulated_mmc_device.h"

#include "platform/mmc_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace platform::mmc;

namespace {

constexpr std::uint8_t kStatusCheckCondition = 0x02;

// Leaves ok at its default and reports the failure through status and sense; `transferred` tells
// how many bytes were delivered before it.
MmcOutcome checkCondition(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq, std::size_t transferred = 0)
{
    MmcOutcome o;
    o.scsiStatus = kStatusCheckCondition;
    o.sense = {key, asc, ascq};
    o.transferred = transferred;
    return o;
}

MmcOutcome good(std::size_t transferred)
{
    MmcOutcome o;
    o.ok = true;
    o.transferred = transferred;
    return o;
}

// Packs two decimal digits into one byte, 59 becoming 0x59; values above 99 do not fit.
std::uint8_t bcd(unsigned v)
{
    return std::uint8_t(((v / 10) << 4) | (v % 10));
}

void putMsf(std::uint8_t* p, std::uint32_t lba, bool asBcd)
{
    // Disc time runs 75 frames a second and sector 0 lies at two seconds, hence the 150. Sector 16
    // gives frame 166, that is 00:02:16, whose last byte is 0x10 in binary and 0x16 in BCD.
    const std::uint32_t a = lba + 150;
    const unsigned m = a / (60 * 75), s = (a / 75) % 60, f = a % 75;
    p[0] = asBcd ? bcd(m) : std::uint8_t(m);
    p[1] = asBcd ? bcd(s) : std::uint8_t(s);
    p[2] = asBcd ? bcd(f) : std::uint8_t(f);
}

// Copies an answer into the caller's buffer, bounded by the allocation length
// of the command and by the buffer.
MmcOutcome deliver(const std::vector<std::uint8_t>& answer, std::uint8_t* buffer, std::size_t length,
                   std::size_t allocation)
{
    // A cut answer still succeeds, as callers may ask for the header first: an allocation of 8 for
    // a 96-byte answer transfers 8 bytes.
    const std::size_t n = std::min({answer.size(), length, allocation});
    if (n && buffer)
        std::memcpy(buffer, answer.data(), n);
    return good(n);
}

} // namespace

EmulatedMmcDevice::EmulatedMmcDevice(EmulatedDisc disc, QString devicePath)
    : m_disc(std::move(disc)), m_path(std::move(devicePath))
{
    if (!m_disc.imagePath.isEmpty()) {
        m_image.setFileName(m_disc.imagePath);
        // Reads go through pread on the handle, so QFile's own buffer would serve nothing. After a
        // failed open the file stays closed, which readImage reports as a failed read.
        if (m_image.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            m_imageSize = imageBytes();
    }
}

std::uint64_t EmulatedMmcDevice::imageBytes()
{
    // A disc image attached to a loop device is a block device, whose size
    // the file's own size does not give.
    struct stat st {};
    if (::fstat(m_image.handle(), &st) == 0 && S_ISBLK(st.st_mode)) {
        std::uint64_t bytes = 0;
        return ::ioctl(m_image.handle(), BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
    }
    return std::uint64_t(m_image.size());
}

std::size_t EmulatedMmcDevice::countOf(std::uint8_t opcode) const
{
    // execute logs empty command blocks too, so the first byte may be missing.
    return std::size_t(std::count_if(m_commands.begin(), m_commands.end(),
                                     [&](const auto& c) { return !c.empty() && c[0] == opcode; }));
}

void EmulatedMmcDevice::clearLog()
{
    m_commands.clear();
    m_cookedReads.clear();
}

std::uint32_t EmulatedMmcDevice::endSector() const
{
    // Takes the highest end, so the tracks need not be sorted; without tracks the result is 0.
    std::uint32_t end = 0;
    for (const auto& t : m_disc.tracks)
        end = std::max(end, t.start + t.size);
    return end;
}

const EmulatedTrack* EmulatedMmcDevice::trackOf(std::uint32_t lba) const
{
    // Subtracting after the lower bound is checked cannot wrap, while start + size could. A sector
    // in a gap between tracks gives null, and where tracks overlap the first in the table wins.
    for (const auto& t : m_disc.tracks)
        if (lba >= t.start && lba - t.start < t.size)
            return &t;
    return nullptr;
}

// Fills all `n` bytes whatever happens. False means a closed image or a read error, not a short
// image: of 2,048 bytes asked at 2,048 in a 3,000-byte image, 952 are copied, 1,096 are zero and
// the result is true.
bool EmulatedMmcDevice::readImage(std::uint64_t at, std::uint8_t* out, std::size_t n)
{
    if (m_disc.imagePath.isEmpty()) {
        std::memset(out, 0, n);
        const auto size = std::uint64_t(m_disc.imageData.size());
        if (at < size)
            std::memcpy(out, m_disc.imageData.constData() + at, std::size_t(std::min<std::uint64_t>(n, size - at)));
        return true;
    }
    if (!m_image.isOpen()) {
        std::memset(out, 0, n);
        return false;
    }
    // The size is asked again only for a read past the known end (a test
    // may have let the image grow).
    if (at + n > m_imageSize)
        m_imageSize = imageBytes();
    std::size_t done = 0;
    // pread may return less than asked or be interrupted by a signal, so the loop goes on from
    // `done`. A return of 0 means the file ended before the known size, and the rest is zeroed
    // below.
    while (done < n && at + done < m_imageSize) {
        const ssize_t got = ::pread(m_image.handle(), out + done, n - done, off_t(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::memset(out + done, 0, n - done);
            return false;
        }
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    // Past the image's end: the written area reads as blank sectors.
    std::memset(out + done, 0, n - done);
    return true;
}

bool EmulatedMmcDevice::userData(const EmulatedTrack& t, std::uint32_t lba, std::uint8_t* out)
{
    // The base belongs to the track's first sector, so the sector is counted from there. With
    // start 100 and no fileOffset, sector 103 lies at 204,800 + 6,144 = 210,944.
    const std::uint64_t base = t.fileOffset.value_or(std::uint64_t(t.start) * kUserSectorBytes);
    return readImage(base + std::uint64_t(lba - t.start) * kUserSectorBytes, out, kUserSectorBytes);
}

bool EmulatedMmcDevice::rawFrame(const EmulatedTrack& t, std::uint32_t lba, std::uint8_t* out)
{
    // Clearing the whole frame first leaves zeros in the bytes that no later step writes, such as
    // those after the user data.
    std::memset(out, 0, kRawSectorBytes);
    if (t.frame == EmulatedFrame::Audio) {
        const std::uint64_t base = t.fileOffset.value_or(std::uint64_t(t.start) * kRawSectorBytes);
        return readImage(base + std::uint64_t(lba - t.start) * kRawSectorBytes, out, kRawSectorBytes);
    }
    // Twelve sync bytes (00, ten FF, 00) come first, then the BCD address in bytes 12 to 14 and
    // the mode in byte 15. User data therefore starts at 16 in Mode 1, and at 24 in Mode 2, after
    // the eight subheader bytes.
    out[0] = 0;
    std::memset(out + 1, 0xFF, 10);
    out[11] = 0;
    putMsf(out + 12, lba, true);
    if (t.frame == EmulatedFrame::Mode1) {
        out[15] = 1;
        return userData(t, lba, out + 16);
    }
    out[15] = 2;
    if (t.frame == EmulatedFrame::Mode2Form2) {
        // Submode: Form 2 (0x20) real-time video (0x40 | 0x02), as a video CD records it.
        const std::uint8_t subheader[8] = {1, 0, 0x62, 0x0F, 1, 0, 0x62, 0x0F};
        std::memcpy(out + 16, subheader, sizeof subheader);
        constexpr std::size_t kForm2Bytes = 2324;
        // Form 2 sectors are packed in the image at 2,324 bytes each, so neither the default base
        // nor the step may use the 2,048-byte unit.
        const std::uint64_t base = t.fileOffset.value_or(std::uint64_t(t.start) * kForm2Bytes);
        return readImage(base + std::uint64_t(lba - t.start) * kForm2Bytes, out + 24, kForm2Bytes);
    }
    // Submode 0x08 marks data, and with bit 0x20 clear the sector is Form 1. The four bytes are
    // recorded twice, as in the Form 2 case.
    const std::uint8_t subheader[8] = {0, 0, 0x08, 0, 0, 0, 0x08, 0};
    std::memcpy(out + 16, subheader, sizeof subheader);
    return userData(t, lba, out + 24);
}

MmcOutcome EmulatedMmcDevice::execute(std::span<const std::uint8_t> cdb, MmcDirection direction,
                                      std::uint8_t* buffer, std::size_t length, std::uint32_t)
{
    // Logged before any check, so refused and empty commands show up in commands() and countOf as
    // well.
    m_commands.emplace_back(cdb.begin(), cdb.end());
    if (cdb.empty()) {
        MmcOutcome o;
        o.ioError = EINVAL;
        return o;
    }
    // With the length at 0, deliver copies nothing and a read of one or more sectors is refused
    // for want of room.
    if (direction != MmcDirection::FromDevice)
        length = 0;
    const std::uint8_t op = cdb[0];
    if (m_disc.refusedOpcodes.count(op))
        return checkCondition(0x05, 0x20, 0x00);
    // Bytes beyond the end of a short command block read as 0, so the branches below may index
    // freely.
    auto byteAt = [&](std::size_t i) -> std::uint8_t { return i < cdb.size() ? cdb[i] : 0; };
    auto alloc16 = [&](std::size_t i) { return std::size_t(byteAt(i)) << 8 | byteAt(i + 1); };
    auto be32At = [&](std::size_t i) {
        return std::uint32_t(byteAt(i)) << 24 | std::uint32_t(byteAt(i + 1)) << 16
               | std::uint32_t(byteAt(i + 2)) << 8 | byteAt(i + 3);
    };

    if (op == kInquiry) {
        std::vector<std::uint8_t> a(96, 0);
        a[0] = 0x05;   // CD/DVD device
        a[1] = 0x80;   // removable
        a[3] = 0x02;
        // The additional length counts what follows byte 4: 96 - 5 = 91.
        a[4] = std::uint8_t(a.size() - 5);
        // Text is cut to the field or padded with blanks: "QDREMU" gets two in the 8-byte vendor
        // field.
        auto field = [&](std::size_t at, std::size_t n, const QByteArray& text) {
            for (std::size_t i = 0; i < n; ++i)
                a[at + i] = i < std::size_t(text.size()) ? std::uint8_t(text[qsizetype(i)]) : ' ';
        };
        field(8, 8, m_disc.vendor);
        field(16, 16, m_disc.product);
        field(32, 4, m_disc.revision);
        return deliver(a, buffer, length, byteAt(4));
    }
    if (op == kModeSense6) {
        // The mask drops the page control bits. Page 0x3F, which asks for all pages, is refused
        // like the others.
        if ((byteAt(2) & 0x3F) != 0x2A)
            return checkCondition(0x05, 0x24, 0x00);
        std::vector<std::uint8_t> a(4 + 28, 0);
        // The length byte does not count itself, giving 31; the page length below likewise leaves
        // out the page's two header bytes, 28 - 2 = 26.
        a[0] = std::uint8_t(a.size() - 1);
        a[4] = 0x2A;
        a[5] = 26;
        a[6] = 0x3F;   // reads CD-R, CD-RW, method 2, DVD-ROM, DVD-R, DVD-RAM
        a[7] = 0x00;   // writes nothing
        return deliver(a, buffer, length, byteAt(4));
    }
    // INQUIRY and MODE SENSE describe the drive and are answered above, disc or no disc. GET
    // CONFIGURATION goes on because it can report that no profile is current.
    if (m_disc.noMedium && op != kGetConfiguration)
        return checkCondition(0x02, 0x3A, 0x00);
    if (op == kGetConfiguration) {
        if (m_disc.profile == 0)
            return checkCondition(0x05, 0x20, 0x00);
        std::vector<std::uint8_t> a(8 + 4 + 4, 0);
        putBe32(&a[0], std::uint32_t(a.size() - 4));
        // Without a medium the current profile is 0, while the list below still names the
        // configured profile with its current bit clear.
        putBe16(&a[6], m_disc.noMedium ? 0 : m_disc.profile);
        a[10] = 0x03;   // feature 0 (profile list), persistent and current
        a[11] = 4;
        putBe16(&a[12], m_disc.profile);
        a[14] = m_disc.noMedium ? 0 : 1;
        return deliver(a, buffer, length, alloc16(7));
    }
    if (op == kReadCapacity) {
        std::vector<std::uint8_t> a(8, 0);
        const std::uint64_t bytes = mediumBytes().value_or(0);
        // Rounds up to whole sectors. The command reports the last address, not the count: 2,049
        // bytes make 2 sectors and the answer is 1.
        const std::uint64_t sectors = (bytes + kUserSectorBytes - 1) / kUserSectorBytes;
        putBe32(&a[0], std::uint32_t(sectors ? std::min<std::uint64_t>(sectors - 1, 0xFFFFFFFFu) : 0));
        putBe32(&a[4], kUserSectorBytes);
        return deliver(a, buffer, length, 8);
    }
    if (op == kReadToc) {
        const bool msf = byteAt(1) & 0x02;
        const std::uint8_t format = byteAt(2) & 0x0F;
        if ((m_disc.tocFails && format == 0) || m_disc.tracks.empty())
            return checkCondition(0x05, 0x24, 0x00);
        auto address = [&](std::uint8_t* p, std::uint32_t lba) {
            if (msf) {
                p[0] = 0;
                putMsf(p + 1, lba, false);
            } else {
                putBe32(p, lba);
            }
        };
        // The high four bits are the ADR value 1; bit 0x04 in the low four marks a data track.
        auto control = [](const EmulatedTrack& t) -> std::uint8_t {
            return t.frame == EmulatedFrame::Audio ? 0x10 : 0x14;
        };
        std::vector<std::uint8_t> a(4, 0);
        if (format == 0) {
            std::uint8_t last = 0;
            for (std::size_t i = 0; i < m_disc.tracks.size(); ++i) {
                const auto& t = m_disc.tracks[i];
                // Track numbers come from the position in the table, so leaving out an open track
                // does not renumber those after it.
                if (t.open)
                    continue;
                std::uint8_t d[8] = {0, control(t), std::uint8_t(i + 1), 0};
                address(d + 4, t.start);
                a.insert(a.end(), d, d + 8);
                last = std::uint8_t(i + 1);
            }
            if (last == 0)
                return checkCondition(0x05, 0x24, 0x00);
            // Entry 0xAA is the lead-out. endSector also counts open tracks, which have no entry
            // of their own here.
            std::uint8_t lead[8] = {0, 0x14, 0xAA, 0};
            address(lead + 4, endSector());
            a.insert(a.end(), lead, lead + 8);
            a[2] = 1;
            a[3] = last;
        } else if (format == 1) {
            // The last complete session and the first track in it.
            std::uint8_t sessions = 0;
            for (const auto& t : m_disc.tracks)
                sessions = std::max(sessions, t.session);
            // The highest session counts when its state is 3; otherwise the one before it is
            // reported. With sessions 1 and 2 and state 0, the answer is session 1.
            std::uint8_t complete = m_disc.lastSessionState == 3 ? sessions : std::uint8_t(sessions - 1);
            std::uint8_t d[8] = {0, 0x14, 0, 0};
            for (std::size_t i = 0; i < m_disc.tracks.size(); ++i)
                if (m_disc.tracks[i].session == complete) {
                    d[1] = control(m_disc.tracks[i]);
                    d[2] = std::uint8_t(i + 1);
                    address(d + 4, m_disc.tracks[i].start);
                    break;
                }
            a.insert(a.end(), d, d + 8);
            a[2] = 1;
            a[3] = complete;
        } else {
            return checkCondition(0x05, 0x24, 0x00);
        }
        // The length leaves out its own two bytes: one closed track gives 4 + 8 + 8 = 20 bytes and
        // a value of 18.
        putBe16(&a[0], std::uint16_t(a.size() - 2));
        return deliver(a, buffer, length, alloc16(7));
    }
    if (op == kReadDiscInformation) {
        std::vector<std::uint8_t> a(34, 0);
        putBe16(&a[0], 32);
        std::uint8_t sessions = 0;
        for (const auto& t : m_disc.tracks)
            sessions = std::max(sessions, t.session);
        // Bit 4 is erasable, bits 2 and 3 the last session's state, bits 0 and 1 the disc status.
        // A complete, non-erasable disc gives 0x0E.
        a[2] = std::uint8_t((m_disc.erasable ? 0x10 : 0) | ((m_disc.lastSessionState & 3) << 2)
                            | (m_disc.discStatus & 3));
        a[3] = 1;
        a[4] = sessions;
        for (std::size_t i = 0; i < m_disc.tracks.size(); ++i)
            if (m_disc.tracks[i].session == sessions) {
                // Track numbers start at 1, so 0 still means unset: byte 5 keeps the session's
                // first track while byte 6 moves on to its last.
                if (a[5] == 0)
                    a[5] = std::uint8_t(i + 1);
                a[6] = std::uint8_t(i + 1);
            }
        return deliver(a, buffer, length, alloc16(7));
    }
    if (op == kReadTrackInformation) {
        const std::uint8_t type = byteAt(1) & 3;
        const std::uint32_t number = be32At(2);
        const EmulatedTrack* track = nullptr;
        std::size_t index = 0;
        for (std::size_t i = 0; i < m_disc.tracks.size() && !track; ++i) {
            const auto& t = m_disc.tracks[i];
            // Type 0 looks up by sector, 1 by track number, 2 by session, which gives the first
            // track of that session. Type 3 matches nothing and is refused.
            if ((type == 1 && number == i + 1) || (type == 2 && number == t.session)
                || (type == 0 && number >= t.start && number - t.start < t.size)) {
                track = &t;
                index = i;
            }
        }
        if (!track)
            return checkCondition(0x05, 0x24, 0x00);
        std::vector<std::uint8_t> a(48, 0);
        putBe16(&a[0], std::uint16_t(a.size() - 2));
        a[2] = std::uint8_t(index + 1);
        a[3] = track->session;
        a[5] = track->frame == EmulatedFrame::Audio ? 0x00 : 0x04;
        a[6] = std::uint8_t((track->open ? 0x40 : 0) | (track->dataMode & 0x0F));
        a[7] = std::uint8_t((track->nwaValid ? 1 : 0) | (track->lraValid ? 2 : 0));
        putBe32(&a[8], track->start);
        putBe32(&a[12], track->nextWritable);
        putBe32(&a[24], track->size);
        putBe32(&a[28], track->lastRecorded);
        return deliver(a, buffer, length, alloc16(7));
    }
    if (op == kReadCd || op == kRead10) {
        const std::uint32_t lba = be32At(2);
        const std::uint32_t count = op == kReadCd
                                        ? (std::uint32_t(byteAt(6)) << 16 | std::uint32_t(byteAt(7)) << 8 | byteAt(8))
                                        : std::uint32_t(alloc16(7));
        const std::size_t unit = op == kReadCd ? kRawSectorBytes : kUserSectorBytes;
        // Checked before the loop, which writes to the buffer without further bounds tests. Two
        // READ CD sectors need 4,704 bytes.
        if (std::size_t(count) * unit > length)
            return checkCondition(0x05, 0x24, 0x00);
        std::size_t done = 0;
        // READ(10) user data of consecutive sectors of one track lies in one
        // run of the image: the run is read at once, before any sector that
        // ends the command.
        std::size_t runAt = 0;       // where the run starts in the buffer
        std::uint64_t runFrom = 0;   // and in the image
        // Sectors from runAt up to `done` are counted but not yet read. READ CD fills the buffer
        // frame by frame, so for it this merely moves runAt.
        const auto readRun = [&] {
            const bool ok = op != kRead10 || done == runAt || readImage(runFrom, buffer + runAt, done - runAt);
            runAt = done;
            return ok;
        };
        // Sectors before the failing one must reach the buffer first. If reading them fails, that
        // medium error replaces the later one, and `before` is needed because readRun has already
        // moved runAt.
        const auto stop = [&](std::uint8_t key, std::uint8_t asc) {
            const std::size_t before = runAt;
            return readRun() ? checkCondition(key, asc, 0x00, done) : checkCondition(0x03, 0x11, 0x00, before);
        };
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t s = lba + i;
            const EmulatedTrack* t = trackOf(s);
            if (!t)
                return stop(0x05, 0x21);
            const bool audio = t->frame == EmulatedFrame::Audio;
            if (op == kReadCd) {
                if (t->frame == EmulatedFrame::Cooked)
                    return checkCondition(0x05, 0x64, 0x00, done);
                // Bits 2 to 4 hold the expected sector type, where 1 means audio. Such a request
                // is refused on a data sector; other types are not compared.
                if ((byteAt(1) & 0x1C) == 0x04 && !audio)
                    return checkCondition(0x05, 0x64, 0x00, done);
            } else if (audio || t->frame == EmulatedFrame::Mode2Form2) {
                // Neither audio frames nor Form 2 sectors are 2,048-byte blocks.
                return stop(0x05, 0x64);
            }
            if (m_disc.failedSectors.count(s))
                return op == kReadCd ? checkCondition(0x03, 0x11, 0x00, done) : stop(0x03, 0x11);
            if (op == kReadCd) {
                if (!rawFrame(*t, s, buffer + done))
                    return checkCondition(0x03, 0x11, 0x00, done);
            } else {
                const std::uint64_t from =
                    t->fileOffset.value_or(std::uint64_t(t->start) * kUserSectorBytes) +
                    std::uint64_t(s - t->start) * kUserSectorBytes;
                // The run grows while sectors are adjacent in the image. A run from 20,480 holding
                // one sector continues at 22,528; a track placed elsewhere by its fileOffset
                // breaks it, and the pending part is read before a new run starts.
                if (done != runAt && from != runFrom + (done - runAt) && !readRun())
                    return checkCondition(0x03, 0x11, 0x00, runAt);
                if (done == runAt)
                    runFrom = from;
            }
            done += unit;
        }
        // The last run has no following sector to trigger its read.
        if (!readRun())
            return checkCondition(0x03, 0x11, 0x00, runAt);
        return good(done);
    }
    return checkCondition(0x05, 0x20, 0x00);
}

bool EmulatedMmcDevice::readCooked(std::uint64_t offset, std::uint8_t* buffer, std::size_t length, int* ioError)
{
    // Logged first, so reads that fail are counted too.
    m_cookedReads.emplace_back(offset, length);
    auto fail = [&](int e) {
        if (ioError)
            *ioError = e;
        return false;
    };
    if (m_disc.noMedium)
        return fail(ENOMEDIUM);
    if (m_disc.cookedReadFails)
        return fail(EIO);
    std::size_t done = 0;
    std::uint8_t sector[kUserSectorBytes];
    while (done < length) {
        const std::uint64_t at = offset + done;
        const std::uint64_t lba64 = at / kUserSectorBytes;
        // Sector numbers are 32 bits wide; without this test a huge offset would wrap to a low
        // sector.
        if (lba64 > 0xFFFFFFFFu)
            return fail(EIO);
        const auto lba = std::uint32_t(lba64);
        const EmulatedTrack* t = trackOf(lba);
        if (!t || t->frame == EmulatedFrame::Audio || t->frame == EmulatedFrame::Mode2Form2
            || m_disc.failedSectors.count(lba))
            return fail(EIO);
        // Goes through a local sector because the caller's range need not be aligned. On failure
        // the parts copied in earlier rounds stay in the caller's buffer.
        if (!userData(*t, lba, sector))
            return fail(EIO);
        // Non-zero in the first round at most: 16 bytes at offset 2,040 take 8 from the end of
        // sector 0, then 8 from the start of sector 1.
        const std::size_t within = std::size_t(at % kUserSectorBytes);
        const std::size_t n = std::min(length - done, kUserSectorBytes - within);
        std::memcpy(buffer + done, sector + within, n);
        done += n;
    }
    return true;
}

std::optional<std::uint64_t> EmulatedMmcDevice::mediumBytes()
{
    // An absent medium outranks a configured size.
    if (m_disc.noMedium)
        return std::nullopt;
    if (m_disc.mediumBytes)
        return m_disc.mediumBytes;
    return std::uint64_t(endSector()) * kUserSectorBytes;
}

} // namespace platform
