// The carving object: the carve routines of the built-in file formats.
//
// One object exists per engine while that engine carves; it is used only on
// the engine's scan thread and holds no state between calls apart from the
// unit size fixed at construction.
//
// Routine conventions (every CarveXxx member):
//  - Arguments: the CarveResult to fill, the drive id that ReadWriteSectors
//    takes, the 64-bit absolute sector where the candidate file starts (as
//    low and high halves) and, for some routines, a fifth argument (the
//    skip flag, a CarveMode or the signature's maximum size in KB).
//  - true accepts the file and stores its length in CarveResult::size (a
//    length of 0 still means "no file"); false means the unit holds no file
//    of this format.
//  - The file is read from disk in windows through ReadWriteSectors. Sector
//    numbers are 512-byte sectors whatever the unit (the sector entry point
//    counts in 512-byte sectors); the unit only sizes the windows. Every
//    offset and length taken from the file is bounded (core/limits.h) and
//    computed in 64 bits.
//  - A routine polls GlobalApp's StopRequested at the points of its walk and
//    ends the walk when it is set.
//  - Name hints are built in GlobalApp's NameHint: parts joined by "-",
//    picture sizes as WIDTHxHEIGHT only when both lie in 1..9999, and the
//    decimal start sector last whenever the hint is not empty.
#pragma once

#include "carving/carve_result.h"
#include "core/sector_access.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class SignatureMatcher;

class RawFileSys : public QObject {
    Q_OBJECT
public:
    RawFileSys();
    ~RawFileSys() override;

    // Zeroes the scratch members, empties the name hint and clears every
    // carving flag of GlobalApp (container kinds, Illustrator PDF mode).
    void ResetState();

    // Unaligned reads in the byte order `bigEndian` names (1 big-endian).
    static std::uint32_t ReadU32(const std::uint8_t* p, std::uint8_t bigEndian);
    static std::uint16_t ReadU16(const std::uint8_t* p, std::uint8_t bigEndian);

    // Formats without a structure to walk: size = maxKb KB, preview = whole
    // file (its length field holds the low 32 bits). Reads nothing.
    bool CarveFixedSize(CarveResult* result, std::uint32_t maxKb);
    // The fixed-size rows whose format records the file's length in its
    // header (WebP, 7-Zip, CAB, SQLite, EVTX, PST): that length, the preview
    // the whole file. Any other row, or a header whose length is not
    // plausible, is sized as CarveFixedSize sizes it.
    bool CarveRecordedSize(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                           std::uint8_t typeId, std::uint32_t maxKb);

    bool CarveJpeg(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                   SkipCoveredClusters* skip);
    bool CarvePng(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveGif(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveBmp(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);

    // Text-based and script formats (carve_text.cpp).
    bool CarveHtml(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveAppleMail(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveICalendar(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveITunesLibrary(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveMathematicaNotebook(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                  std::uint32_t sectorHigh);
    bool CarveAppleScript(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveMailDatabase(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);

    // PostScript and EPS (carve_postscript.cpp).
    bool CarvePostScript(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarvePostScriptSinglePage(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                   std::uint32_t sectorHigh);
    bool CarveEps(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveIllustratorPs(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveDosEpsBinary(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    // The title (or else the creation date) of the DSC header comments from
    // file offset `offset` into the name hint, with "-<start sector>";
    // whether either was found.
    bool ReadEpsTitle(DriveId drive, std::uint64_t startSector, std::uint32_t offset, std::uint32_t unused);
    // The file offset where a PostScript file whose DSC comments start at
    // `offset` ends: its closing "%%EOF" outside the setup section, or where
    // the 20 MiB read ends.
    std::uint64_t WalkDscComments(std::uint32_t offset, DriveId drive, std::uint64_t startSector);
    // TIFF-based files walked by their directories (carving/tiff_walk.h).
    bool CarveTiff(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveDng(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    // Photoshop, Paint Shop Pro, PICT with a QuickTime JPEG, photo-library
    // segment caches, and camera RAW files outside TIFF (X3F, MRW, CRW, RAF).
    bool CarvePsd(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                  SkipCoveredClusters* skip);
    bool CarvePaintShopPro(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarvePictJpeg(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveIPhotoCache(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveSigmaX3f(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveMinoltaMrw(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveCanonCrw(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveFujiRaf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    // Audio: MPEG audio, AAC, WAV, AIFF, AU, MIDI, RealAudio and Ogg (names and dates: carve_media.h).
    bool CarveMp3(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                  SkipCoveredClusters* skip);
    bool CarveMpegAudioApe(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                           SkipCoveredClusters* skip);
    bool CarveAac(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                  SkipCoveredClusters* skip);
    bool CarveWav(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveAiff(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                   SkipCoveredClusters* skip);
    bool CarveAu(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveMidi(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                   SkipCoveredClusters* skip);
    bool CarveRealAudio(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveOggAudio(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                       SkipCoveredClusters* skip);
    bool CarveOggVideo(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    // "HH:MM:SS" (each part at least two digits), "" for 0 seconds.
    static QString FormatDuration(std::int64_t seconds);
    // Tests of the MPEG audio header word `mpegHeaderWord` (the four header
    // bytes as a big-endian number): a plausible frame header, and its bit
    // rate in kbit/s (0 for the free-format and invalid indexes).
    bool IsMpegAudioSync() const;
    int MpegAudioBitRate() const;
    // Whether the current frame format equals the previous one.
    bool IsValidMp3Frame() const;
    std::uint32_t mpegHeaderWord = 0;
    // Version id, layer code, sample-rate index and mono flag of a frame.
    std::uint8_t currentFrameFormat[4] = {};
    std::uint8_t previousFrameFormat[4] = {};
    // Documents and archives: compound files, ZIP packages, RAR, StuffIt,
    // BinHex and PDF.
    bool CarveOle2(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveFlashFla(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveCorelPresentations(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                 std::uint32_t sectorHigh);
    bool CarvePageMaker(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    // The end (byte offset from the file's start) of the last sector that the
    // 512-byte allocation sector at `offset` describes; offset 0 walks the
    // header's sector list. 0 when it cannot be read or a stop is asked for.
    std::uint64_t ReadOleChain(DriveId drive, std::uint64_t startSector, std::uint64_t offset);
    // Whether a Word, Excel or PowerPoint stream name follows, within `limit`
    // bytes, the root entry that stands at `offset`; sets the matching
    // container flag.
    bool ReadOleDirectoryNames(DriveId drive, std::uint64_t startSector, std::uint64_t offset, std::uint32_t limit);
    bool CarveZip(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                  std::uint32_t maxKbLow, std::uint32_t maxKbHigh);
    bool CarveOfficeZip(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveRar(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveStuffIt(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveBinHex(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarvePdf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveIllustratorPdf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    // Video: ISO base media, QuickTime (camera) movies, MOI, AVI, DivX and ASF.
    bool CarveIsoMedia(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                       CarveMode mode);
    bool CarveCameraMov(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                        SkipCoveredClusters* skip);
    bool CarveMoi(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveAvi(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                  SkipCoveredClusters* skip);
    bool CarveDivx(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveAsf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                  CarveMode mode);

    // Camera raw files built on TIFF: maker data, Kodak, Panasonic and Leaf.
    bool CarveNikonNef(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveCanonCr2(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveOlympusOrf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveSonySr2(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveSonySrf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveSonyArw(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarvePentaxPef(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveEpsonErf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveMamiyaMef(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveKodakRaw(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                       CarveMode mode);
    bool CarveKodakTiff(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarvePanasonicRaw(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                           SkipCoveredClusters* skip);
    bool CarveLeafMos(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    // Video streams and web media: MPEG program and elementary streams, VOB,
    // time-coded transport streams, MXF, Matroska/WebM, FLV, SWF and RealMedia.
    bool CarveMpeg(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                   SkipCoveredClusters* skip);
    bool CarveVob(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                  SkipCoveredClusters* skip);
    bool CarveMts(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                  SkipCoveredClusters* skip);
    bool CarveMxf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                  SkipCoveredClusters* skip);
    bool CarveMatroska(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveFlv(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveSwf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveRealMedia(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);

    // Publishing, design, database, music, accounting and other application
    // documents (carve_publishing.cpp, carve_applications.cpp).
    bool CarveQuarkXPressMmEarly(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveQuarkXPressIiEarly(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveQuarkXPressMm(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveQuarkXPressIi(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveFreeHand3(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveFreeHandAgd1(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveFreeHandAgd2(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveFreeHandAgd3(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveFreeHandAgd4(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveFreeHandOther(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveInDesign(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                       SkipCoveredClusters* skip);
    bool CarveClarisWorks(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveMiniCad(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveVectorWorks(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveFileMaker(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                        CarveMode mode);
    bool CarveFinale(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveEncore(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveLotusNotes(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveProTools(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveQuickBooksBackup(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveQuickBooks(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);
    bool CarveRps(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh);

    // Bytes per unit of the source: 512, or 2048 for optical sources.
    std::uint32_t sectorUnit = 512;

    // Whether the signature catalogue of the scan that drives this carver
    // recognises a file starting in `unit` (n readable bytes from a sector
    // start). Walks that pass over gaps between frames end where this holds
    // inside a gap: another file begins there. False while no matcher drives
    // the carver.
    bool CatalogueRecognises(const std::uint8_t* unit, std::size_t n) const;
    // Set by the matcher that drives this carver for the matcher's lifetime.
    const SignatureMatcher* drivingMatcher = nullptr;
    // Scratch value of the PDF routines.
    std::uint64_t illustratorPdfSize = 0;
};

// The form of a routine without a fifth argument.
using CarveRoutine = bool (RawFileSys::*)(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                          std::uint32_t sectorHigh);

// A window of a candidate file read through the sector entry point.
// `load(p, n)` reads n bytes starting at the 512-byte sector that holds file
// offset p; index() is p's position in the buffer. When the whole transfer
// fails, the window keeps the leading sectors that can still be read (a file
// that ends near the end of its source is then still walked to its end);
// size() is the number of valid bytes, 0 when nothing could be read.
class CarveWindow {
public:
    CarveWindow(DriveId drive, std::uint64_t startSector);

    bool load(std::uint64_t fileOffset, std::uint32_t bytes);
    // Whether the last load read every byte it asked for.
    bool complete() const { return m_complete; }

    const std::uint8_t* data() const { return m_buffer.get(); }
    std::uint8_t* data() { return m_buffer.get(); }
    std::uint32_t size() const { return m_valid; }
    // File offset of data()[0].
    std::uint64_t base() const { return m_base; }
    // Whether n bytes from buffer index i are valid.
    bool has(std::uint64_t i, std::uint64_t n) const { return i <= m_valid && n <= m_valid - i; }
    std::uint8_t at(std::uint64_t i) const { return i < m_valid ? m_buffer[static_cast<std::size_t>(i)] : 0; }
    bool matches(std::uint64_t i, const char* bytes, std::uint32_t n) const;

private:
    DriveId m_drive;
    std::uint64_t m_startSector;
    std::unique_ptr<std::uint8_t[]> m_buffer;   // not zeroed: only valid bytes are read
    std::uint32_t m_capacity = 0;
    std::uint64_t m_base = 0;
    std::uint32_t m_valid = 0;
    bool m_complete = false;
    std::uint64_t m_driveSectors = 0;   // 0 until the first load asks
};

// The sectors a deep-scan loop holds in memory, read whole from the drive
// (the window it matches in). While they are held, the reads of the carve
// routines on this thread that fall inside them are served from there, not
// read from the drive a second time; a read that runs past them reads only
// the rest. A loop that has already read the window after this one may hold
// it too (`following`: the sectors right after the first buffer's last), so
// that a file starting near the end of a window is not read again either.
// The loop holds its next window, or releases the hold, before it changes
// a buffer. One hold per thread.
void HoldScannedSectors(DriveId drive, std::uint64_t firstSector, const std::uint8_t* data, std::uint64_t bytes,
                        const std::uint8_t* following = nullptr, std::uint64_t followingBytes = 0);
void ReleaseScannedSectors();

// Whether the user asked the running scan to stop (polled by the walks).
bool CarveStopRequested();

// The end of a name hint: "WxH" when both lie in 1..9999 (joined with "-"
// to what is there), then "-<start sector>" whenever the hint is not empty.
void FinishNameHint(QString& hint, std::uint64_t width, std::uint64_t height, std::uint64_t startSector);

// The 64-bit start sector of a routine's arguments.
inline std::uint64_t CarveStartSector(std::uint32_t low, std::uint32_t high)
{
    return (static_cast<std::uint64_t>(high) << 32) | low;
}
