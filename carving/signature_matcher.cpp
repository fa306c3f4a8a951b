/*
 * Turns a signature list into lookup tables by header offset and decides with them which file, if
 * any, starts in a unit, and in carve mode how large it is. The constructor builds the tables
 * once, and later calls only read them. MatchSignature drops units by cheap tests, walks the
 * remaining candidates in list order, takes a size from the engine's sizer, a carve routine or
 * grow, and cuts it at the volume's end. The scan's NameHint and CarvedContainerKind are shared
 * through the global app, so the "Office" text must be fetched before the next unit is matched.
 */
#include "carving/signature_matcher.h"

#include "carving/carve_dispatch.h"
#include "carving/raw_file_sys.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/zero_bytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

bool GrowthSource::readSector(DriveId drive, std::uint64_t sector, std::uint8_t* buffer, DeviceHandle handle,
                              bool clusterGrowth)
{
    return ReadSectors(drive, sector, buffer, limits::kSectorSize, clusterGrowth ? handle : nullptr);
}

// A null `growth` selects the matcher's own m_defaultGrowth, so m_growth may point into this
// object. A source passed in is not owned and must outlive the matcher.
SignatureMatcher::SignatureMatcher(RawFileSys& carver, DriveId drive,
                                   std::shared_ptr<const std::vector<SignatureRecord>> signatures,
                                   GrowthSource* growth)
    : m_carver(carver), m_drive(drive), m_signatures(std::move(signatures)),
      m_growth(growth ? growth : &m_defaultGrowth)
{
    m_carver.drivingMatcher = this;
    if (!m_signatures)
        return;
    for (const SignatureRecord& r : *m_signatures) {
        if (!r.isMatchable())
            continue;
        const bool userAdded = r.builtIn == 0 || r.typeId > kLastBuiltInTypeId;
        const bool routine = !userAdded && HasCarveRoutine(r.typeId);
        // A built-in type whose routine this build lacks is never matched.
        if (!userAdded && !routine)
            continue;
        // The position in m_entries is the entry's bit number in the masks, so pushing in list
        // order is what gives earlier records precedence later.
        m_entries.push_back({r.headerOffset, r.headerLength, r.headerBytes, r.typeId, routine, r.maxSizeKb, r.extension});
    }
    // Rounded up to whole words: 64 entries need one word, 65 need two.
    m_maskWords = (m_entries.size() + 63) / 64;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        // Inserting at the lower bound keeps one index per offset in ascending order; m_pairReach
        // below relies on the last one having the largest offset.
        auto it = std::lower_bound(m_index.begin(), m_index.end(), e.offset,
                                   [](const OffsetIndex& x, std::uint32_t offset) { return x.offset < offset; });
        if (it == m_index.end() || it->offset != e.offset) {
            it = m_index.insert(it, OffsetIndex{});
            it->offset = e.offset;
            it->masks.assign(256 * m_maskWords, 0);
            it->pairs.assign(65536 / 64, 0);
        }
        it->any[e.bytes[0]] = true;
        // A one-byte header accepts every second byte and sets 256 pair bits; a longer one sets a
        // single bit.
        for (unsigned second = 0; second < 256; ++second) {
            if (e.length >= 2 && second != e.bytes[1])
                continue;
            // For a header starting FF D8 the pair is 0xFFD8 = 65496, which is bit 24 of word
            // 1023.
            const unsigned pair = static_cast<unsigned>(e.bytes[0]) << 8 | second;
            it->pairs[pair >> 6] |= std::uint64_t{1} << (pair & 63);
        }
        // The row is chosen by the first header byte, the bit by the entry: entry 70 sets bit 6 of
        // word 1 in its row.
        it->masks[e.bytes[0] * m_maskWords + i / 64] |= std::uint64_t{1} << (i % 64);
    }
    for (const OffsetIndex& index : m_index) {
        std::vector<unsigned> pairs;
        // Collecting stops at the fifth pair, which is enough to know that this offset needs the
        // full table.
        for (unsigned pair = 0; pair < 65536 && pairs.size() <= 4; ++pair)
            if ((index.pairs[pair >> 6] >> (pair & 63)) & 1)
                pairs.push_back(pair);
        if (!pairs.empty() && pairs.size() <= 4) {
            FewPairs few{index.offset, {}};
            // The last pair fills the unused places, so two pairs A and B are stored as A, B, B, B
            // and the four comparisons in MayMatch need no count.
            for (std::size_t k = 0; k < 4; ++k)
                few.pairs[k] = pairs[std::min(k, pairs.size() - 1)];
            m_fewPairs.push_back(few);
            continue;
        }
        // Both vectors must grow together: MayMatch steps one table forward for each offset in
        // m_offsets.
        m_offsets.push_back(index.offset);
        m_pairBits.insert(m_pairBits.end(), index.pairs.begin(), index.pairs.end());
    }
    m_pairReach = m_index.empty() ? 0 : m_index.back().offset + 1;
    const std::array<std::uint8_t, kUnitBytes> zeros{};
    // This has to come last, since detect reads m_index, m_entries and m_maskWords.
    m_zerosMatch = detect(zeros.data(), zeros.size());
}

SignatureMatcher::~SignatureMatcher()
{
    // Another matcher may have registered with the same carver since, and its registration must
    // stay.
    if (m_carver.drivingMatcher == this)
        m_carver.drivingMatcher = nullptr;
}

// Each mask is chosen by the first header byte alone, so headerMatches still compares the whole
// header. Merging the masks of all offsets before visiting keeps list order across offsets;
// visiting offset by offset would let a low offset win over an earlier record.
template <typename Visit>
bool SignatureMatcher::forEachCandidate(const std::uint8_t* unit, std::size_t unitBytes, Visit visit) const
{
    // The union of the candidate sets of every offset, walked by position.
    // Small lists (the shipped catalogue and the user's records) stay on
    // the stack.
    constexpr std::size_t kStackWords = 8;
    std::array<std::uint64_t, kStackWords> stackWords;
    std::vector<std::uint64_t> heapWords;
    std::uint64_t* words = stackWords.data();
    // Eight words hold 512 entries; the 513th moves the set to the heap.
    if (m_maskWords > kStackWords) {
        heapWords.resize(m_maskWords);
        words = heapWords.data();
    }
    std::fill_n(words, m_maskWords, 0);
    bool anyCandidate = false;
    for (const OffsetIndex& index : m_index) {
        // mayStart is also the bounds check for the read of unit[index.offset] below: it is false
        // when the offset lies outside the unit.
        if (!index.mayStart(unit, unitBytes))
            continue;
        const std::uint64_t* mask = index.masks.data() + unit[index.offset] * m_maskWords;
        for (std::size_t w = 0; w < m_maskWords; ++w)
            words[w] |= mask[w];
        anyCandidate = true;
    }
    if (!anyCandidate)
        return false;
    for (std::size_t w = 0; w < m_maskWords; ++w) {
        // Clearing the lowest set bit each round visits positions in ascending order: 1100 in
        // binary gives 2, then 3.
        for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            const Entry& e = m_entries[i];
            if (headerMatches(e, unit, unitBytes) && visit(e))
                return true;
        }
    }
    return false;
}

bool SignatureMatcher::headerMatches(const Entry& e, const std::uint8_t* unit, std::size_t unitBytes) const
{
    // The first test keeps the subtraction from wrapping. In a 526-byte unit, offset 520 leaves 6
    // bytes, so an 8-byte header does not match.
    if (e.offset > unitBytes || e.length > unitBytes - e.offset)
        return false;
    return std::memcmp(unit + e.offset, e.bytes.data(), e.length) == 0;
}

bool SignatureMatcher::detect(const std::uint8_t* unit, std::size_t unitBytes) const
{
    return forEachCandidate(unit, unitBytes, [](const Entry&) { return true; });
}

std::uint8_t SignatureMatcher::MatchSignature(const std::uint8_t* unit, std::size_t unitBytes,
                                              QString* extensionOut, DeviceHandle readHandle, bool carve,
                                              CarveResult* result, std::uint64_t sector, std::uint64_t cluster,
                                              SkipCoveredClusters* skip)
{
    ScanState& scan = GlobalAppInstance().scan;
    if (result) {
        result->kindBits = static_cast<std::uint8_t>(result->kindBits & ~CarveResult::kCameraCodeSet);
        result->cameraCode = 0;
        result->date = 0;
    }
    if (!scan.NameHint.isEmpty())
        scan.NameHint.clear();
    // Clearing these two is enough for "Office": with both zero ExtensionText returns no text,
    // whatever the Word, Excel and PowerPoint flags still hold.
    scan.CarvedContainerKind[kContainerOle2] = 0;
    scan.CarvedContainerKind[kContainerOoxml] = 0;

    // Most units start with no signature's first byte: done without a walk.
    if (!MayMatch(unit, unitBytes))
        return 0;
    // Most of the rest are blank (a formatted volume's free space), which
    // passes the first test whenever a header starts with two zero bytes.
    // No header lies past a unit's first kUnitBytes: when the catalogue has
    // no record of zeros alone, a blank unit matches nothing, and is left as
    // a walk that finds no header leaves it.
    if (!m_zerosMatch && AllZeroBytes(unit, std::min(unitBytes, kUnitBytes))) {
        if (carve && result)
            result->resetForRoutine();
        return 0;
    }

    if (!carve || !result) {
        const bool matched = detect(unit, unitBytes);
        if (result && result->size == 0)
            return 0;
        return matched ? 1 : 0;
    }

    // Points into m_entries, which does not change after construction, so it stays valid once the
    // walk ends.
    const Entry* accepted = nullptr;
    forEachCandidate(unit, unitBytes, [&](const Entry& e) {
        if (m_sizer) {
            result->resetForRoutine();
            scan.NameHint.clear();
            if (const std::optional<bool> sized = m_sizer->sizeMatch(e.typeId, e.routine, e.maxSizeKb, *result, sector)) {
                if (*sized && result->size != 0) {
                    accepted = &e;
                    return true;
                }
                result->resetForRoutine();
                return false;
            }
        }
        // A record without a routine is accepted on its header alone, which ends the walk:
        // candidates later in the list are not tried for this unit.
        if (!e.routine) {
            grow(e, result, readHandle, sector, cluster, skip);
            accepted = &e;
            return true;
        }
        // Each routine starts from a clean result: nothing a rejecting
        // routine wrote reaches the next one.
        result->resetForRoutine();
        scan.NameHint.clear();
        scan.CarvedContainerKind[kContainerOle2] = 0;
        scan.CarvedContainerKind[kContainerOoxml] = 0;
        if (CallCarveRoutine(m_carver, e.typeId, result, m_drive, sector, skip, e.maxSizeKb)) {
            accepted = &e;
            return true;
        }
        return false;
    });
    if (!accepted) {
        // A rejection leaves nothing behind.
        result->resetForRoutine();
        scan.NameHint.clear();
        return 0;
    }
    // The walk checks the size only for the sizer's answers, so a routine that accepts with size 0
    // is turned into "no file" here.
    if (result->size == 0)
        return 0;
    cutAtVolumeEnd(*result, sector);
    result->startSector = sector;
    // Written only on acceptance; on the other paths the caller's string keeps its old value.
    if (extensionOut)
        *extensionOut = ExtensionText(accepted->extension);
    return 1;
}

void SignatureMatcher::cutAtVolumeEnd(CarveResult& result, std::uint64_t sector)
{
    if (m_volumeEnd == 0) {
        std::uint64_t sectors = 0;
        GetDriveSectorCount(m_drive, sectors);
        // An unknown drive size becomes the largest value, which disables the cut and keeps the
        // drive from being asked again for each file.
        m_volumeEnd = sectors != 0 ? sectors : UINT64_MAX;
    }
    if (sector >= m_volumeEnd)
        return;
    // The division guards the multiplication against overflow. With the end at 1000 and the file
    // at sector 990, room is 5120 bytes, so a size of 8000 becomes 5120.
    const std::uint64_t room = (m_volumeEnd - sector) > UINT64_MAX / 512 ? UINT64_MAX : (m_volumeEnd - sector) * 512;
    if (result.size > room) {
        result.size = room;
        result.cutAtVolumeEnd = true;
    }
}

QString SignatureMatcher::ExtensionText(const QByteArray& ext)
{
    if (ext == "JPEG, JPG")
        return QStringLiteral("JPEG");
    if (ext == "MPEG, MPG")
        return QStringLiteral("MPEG");
    if (ext == "AIFF, AIF")
        return QStringLiteral("AIFF");
    if (ext == "MIDI, MID")
        return QStringLiteral("MIDI");
    if (ext == "TIFF, TIF")
        return QStringLiteral("TIFF");
    if (ext == "Office") {
        const auto& kind = GlobalAppInstance().scan.CarvedContainerKind;
        if (!kind[kContainerOle2] && !kind[kContainerOoxml])
            return QString();
        // The OLE2 flag decides when both are set, giving the older names such as DOC instead of
        // DOCX.
        const bool x = !kind[kContainerOle2];
        QString text;
        // The last kind that applies wins.
        if (kind[kContainerWord])
            text = x ? QStringLiteral("DOCX") : QStringLiteral("DOC");
        if (kind[kContainerExcel])
            text = x ? QStringLiteral("XLSX") : QStringLiteral("XLS");
        if (kind[kContainerPowerPoint])
            text = x ? QStringLiteral("PPTX") : QStringLiteral("PPT");
        return text;
    }
    // Any other extension ends at its first NUL and is limited to 32 characters.
    const qsizetype nul = ext.indexOf('\0');
    return QString::fromLatin1((nul >= 0 ? ext.left(nul) : ext).left(32));
}

void SignatureMatcher::grow(const Entry& e, CarveResult* result, DeviceHandle readHandle, std::uint64_t sector,
                            std::uint64_t cluster, SkipCoveredClusters* skip)
{
    if (skip)
        *skip = 1;
    result->resetForRoutine();
    // Widened before multiplying: 4194304 KB times 1024 is 2^32, which would wrap to 0 in 32 bits.
    const std::uint64_t bound = static_cast<std::uint64_t>(e.maxSizeKb) * 1024;
    // Bytes beyond the 512 read stay zero, so a header reaching past them
    // compares against zeros.
    std::array<std::uint8_t, kUnitBytes> buffer{};

    if (m_growth->clusterWalkActive()) {
        const std::uint64_t clusterBytes = static_cast<std::uint64_t>(m_growth->sectorsPerCluster()) * 512;
        // The first cluster always counts, and the bound is tested before each addition, so the
        // size can pass it by less than a cluster: with 4096-byte clusters and a bound of 10240 it
        // goes 4096, 8192, 12288.
        result->size = clusterBytes;
        std::uint64_t c = cluster;
        while (result->size < bound && !CarveStopRequested()) {
            // Growth follows free clusters, which need not be adjacent; the ones passed over add
            // nothing to the size.
            const std::optional<std::uint64_t> next = m_growth->nextFreeCluster(c);
            if (!next)
                break;
            buffer.fill(0);
            // A failed read leaves zeros, which end no growth: it goes on (the
            // engine counts the sector).
            static_cast<void>(
                m_growth->readSector(m_drive, m_growth->clusterFirstSector(*next), buffer.data(), readHandle, true));
            // Any record's header ends the file, including one of the same type, and the cluster
            // holding it is not counted.
            if (detect(buffer.data(), buffer.size()))
                break;
            result->size += clusterBytes;
            c = *next;
        }
        return;
    }

    result->size = 512;
    // A maximum of 0 KB gives a bound of 0 and still yields one sector.
    if (bound <= 512)
        return;
    // `s > sector` ends the loop if the sector number wraps to 0. The volume's end is not looked
    // at here; MatchSignature cuts the size afterwards.
    for (std::uint64_t s = sector + 1; s > sector && !CarveStopRequested(); ++s) {
        buffer.fill(0);
        static_cast<void>(m_growth->readSector(m_drive, s, buffer.data(), nullptr, false));   // as above
        if (detect(buffer.data(), buffer.size()))
            break;
        result->size += 512;
        if (result->size >= bound)
            break;
    }
}
