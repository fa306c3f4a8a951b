/*
 * Maps a file type id to the routine that sizes files of that type and calls it. A table, built
 * once on first use, gives each id a routine name, the kind of extra argument and a mode; the call
 * itself is chosen by hand-written branches and a switch, which read back only the mode and the
 * argument kind. Table and switch must therefore be changed together. Ids with no branch of their
 * own fall through to a size routine that takes the configured maximum, provided their row is
 * marked for it.
 */
#include "carving/carve_dispatch.h"

#include <algorithm>

#include "carving/raw_file_sys.h"

#include <array>
#include <string_view>

namespace {

using Table = std::array<CarveRoutineInfo, kLastBuiltInTypeId + 1>;

// Rows are written in order and a later one replaces an earlier one for the same id. The fill over
// the whole range must therefore stay first: moved to the end, it would turn all types into
// fixed-size ones.
Table buildTable()
{
    Table t{};
    // Both ends of the range are included, so set(15, 16, ...) fills two rows. An id past
    // kLastBuiltInTypeId would write outside the array, as nothing checks the index.
    const auto set = [&](int from, int to, const char* name, CarveArg arg = CarveArg::None, CarveMode mode = 0) {
        for (int id = from; id <= to; ++id)
            t[static_cast<std::size_t>(id)] = CarveRoutineInfo{name, arg, mode};
    };
    // For routines shared by several types that differ only in a mode. Each pair is a type id and
    // its mode, and the row is marked CarveArg::Mode.
    const auto modes = [&](std::initializer_list<std::pair<int, CarveMode>> rows, const char* name) {
        for (const auto& [id, mode] : rows)
            t[static_cast<std::size_t>(id)] = CarveRoutineInfo{name, CarveArg::Mode, mode};
    };
    // Formats without a structure of their own are sized by their maximum.
    set(0, kLastBuiltInTypeId, "CarveFixedSize", CarveArg::MaxKb);

    set(0, 1, "CarveNikonNef");
    set(2, 2, "CarveCanonCrw");
    set(3, 3, "CarveCanonCr2");
    set(4, 4, "CarveOlympusOrf");
    set(5, 5, "CarveSonySr2");
    set(6, 6, "CarveSonySrf");
    // The modes do not follow the id order: type 8 has mode 3 and type 9 has mode 2.
    // CallCarveRoutine takes the value from here, so a swap in this row changes what the routine
    // is asked to do.
    modes({{7, 1}, {8, 3}, {9, 2}}, "CarveKodakRaw");
    set(10, 10, "CarveFujiRaf");
    set(11, 11, "CarveMinoltaMrw");
    set(12, 12, "CarvePentaxPef");
    set(13, 13, "CarveSigmaX3f");
    set(14, 14, "CarveJpeg", CarveArg::Skip);
    set(15, 16, "CarveTiff");
    set(17, 17, "CarveBmp");
    set(18, 18, "CarveGif");
    set(19, 19, "CarvePng");
    set(20, 21, "CarveFixedSize", CarveArg::MaxKb);
    set(22, 22, "CarveKodakTiff");
    set(23, 23, "CarveSonyArw");
    set(24, 24, "CarveDng");
    set(25, 25, "CarvePaintShopPro");
    set(26, 26, "CarvePictJpeg");
    set(27, 27, "CarvePanasonicRaw", CarveArg::Skip);
    set(28, 28, "CarveLeafMos");
    set(29, 29, "CarveWav");
    set(30, 30, "CarveAiff", CarveArg::Skip);
    set(31, 31, "CarveRps");
    set(32, 32, "CarveMidi", CarveArg::Skip);
    // CarveIsoMedia serves four types whose rows are spread over this table: 33 with mode 1, 49
    // with mode 0, 59 with mode 2 and 60 with mode 3.
    modes({{33, 1}}, "CarveIsoMedia");
    set(34, 34, "CarveAu");
    set(35, 35, "CarveOggAudio", CarveArg::Skip);
    // In CarveAsf a codec list with exactly one entry speaks for mode 1, and any other count
    // speaks for mode 0, which is type 48. This is how the two types share one signature: a list
    // of two codecs, say sound and picture, belongs to type 48.
    modes({{36, 1}}, "CarveAsf");
    set(37, 37, "CarveAac", CarveArg::Skip);
    set(38, 40, "CarveFixedSize", CarveArg::MaxKb);
    set(41, 41, "CarveRealAudio");
    set(42, 42, "CarveRealMedia");
    set(43, 44, "CarveMp3", CarveArg::Skip);
    set(45, 46, "CarveMpegAudioApe", CarveArg::Skip);
    set(47, 47, "CarveAvi", CarveArg::Skip);
    modes({{48, 0}}, "CarveAsf");
    modes({{49, 0}}, "CarveIsoMedia");
    set(50, 58, "CarveCameraMov", CarveArg::Skip);
    modes({{59, 2}, {60, 3}}, "CarveIsoMedia");
    set(61, 61, "CarveMxf", CarveArg::Skip);
    set(62, 62, "CarveMatroska");
    set(63, 63, "CarveMts", CarveArg::Skip);
    set(64, 64, "CarveDivx");
    set(65, 65, "CarveOggVideo");
    set(66, 66, "CarveMoi");
    set(67, 67, "CarveVob", CarveArg::Skip);
    set(68, 69, "CarveMpeg", CarveArg::Skip);
    set(70, 70, "CarveFixedSize", CarveArg::MaxKb);
    set(71, 71, "CarveOle2");
    set(72, 72, "CarveOfficeZip");
    set(73, 73, "CarveClarisWorks");
    set(74, 74, "CarvePdf");
    set(75, 75, "CarveFlashFla");
    set(76, 76, "CarvePsd", CarveArg::Skip);
    set(77, 77, "CarveIllustratorPdf");
    set(78, 79, "CarveEps");
    set(80, 80, "CarveIllustratorPs");
    set(81, 81, "CarveInDesign", CarveArg::Skip);
    set(82, 82, "CarveSwf");
    set(83, 83, "CarveFixedSize", CarveArg::MaxKb);
    set(84, 84, "CarveFlv");
    set(85, 85, "CarveFixedSize", CarveArg::MaxKb);
    set(86, 86, "CarveICalendar");
    set(87, 88, "CarveIPhotoCache");
    set(89, 89, "CarveAppleScript");
    set(90, 91, "CarveMailDatabase");
    set(92, 92, "CarveZip", CarveArg::MaxKbZip);
    set(93, 94, "CarveStuffIt");
    set(95, 96, "CarveFixedSize", CarveArg::MaxKb);
    set(97, 97, "CarveRar");
    set(98, 98, "CarveBinHex");
    set(99, 99, "CarveQuickBooksBackup");
    set(100, 100, "CarveMathematicaNotebook");
    set(101, 101, "CarveFixedSize", CarveArg::MaxKb);
    set(102, 102, "CarveEpsonErf");
    set(103, 106, "CarveHtml");
    set(107, 109, "CarveQuarkXPressMmEarly");
    set(110, 111, "CarveQuarkXPressIiEarly");
    set(112, 116, "CarveQuarkXPressMm");
    set(117, 123, "CarveQuarkXPressIi");
    set(124, 125, "CarveQuickBooks");
    set(126, 126, "CarveCameraMov", CarveArg::Skip);
    // One routine for three types, told apart by modes 0, 1 and 2.
    modes({{127, 0}, {128, 1}, {129, 2}}, "CarveFileMaker");
    set(130, 149, "CarveAppleMail");
    set(150, 150, "CarveDng");
    set(151, 151, "CarveFreeHand3");
    set(152, 152, "CarveFreeHandAgd1");
    set(153, 153, "CarveFreeHandAgd2");
    set(154, 154, "CarveFreeHandAgd3");
    set(155, 155, "CarveFreeHandAgd4");
    set(156, 156, "CarveFreeHandOther");
    set(157, 157, "CarvePostScriptSinglePage");
    set(158, 158, "CarvePostScript");
    set(159, 159, "CarveCorelPresentations");
    set(160, 160, "CarveEncore");
    set(161, 161, "CarveITunesLibrary");
    set(162, 162, "CarveMiniCad");
    set(163, 163, "CarveVectorWorks");
    set(164, 164, "CarveFinale");
    set(165, 165, "CarveLotusNotes");
    set(166, 166, "CarvePageMaker");
    set(167, 167, "CarveProTools");
    set(168, 168, "CarveDosEpsBinary");
    set(169, 169, "CarveLeafMos");
    set(170, 170, "CarveAiff", CarveArg::Skip);
    set(171, 173, "CarveMp3", CarveArg::Skip);
    set(174, 174, "CarveMamiyaMef");
    set(175, kLastBuiltInTypeId, "CarveFixedSize", CarveArg::MaxKb);

    return t;
}

// The local static is built by the first call and kept for the rest of the run. The language makes
// that first build happen once even when several threads arrive together.
const Table& table()
{
    static const Table t = buildTable();
    return t;
}

} // namespace

// An id past the table gets an empty entry instead of an index out of range. Both entries have
// static lifetime, so the returned reference stays valid and callers may keep it.
const CarveRoutineInfo& CarveRoutineFor(std::uint8_t typeId)
{
    static const CarveRoutineInfo none{};
    return typeId <= kLastBuiltInTypeId ? table()[typeId] : none;
}

// Returns what the chosen routine returns, and false when the type has no routine. Ids handled by
// the first branches return before the switch, so a case added there for one of them would not be
// reached. A new type needs a table row and, unless it is sized by its maximum, a branch or case
// here.
bool CallCarveRoutine(RawFileSys& carver, std::uint8_t typeId, CarveResult* result, DriveId drive,
                      std::uint64_t startSector, SkipCoveredClusters* skip, std::uint32_t maxSizeKb)
{
    if (!HasCarveRoutine(typeId))
        return false;
    // The routines take the start sector as two 32-bit halves: sector 0x100000005 becomes low 5
    // and high 1. The casts drop the upper bits on purpose, and swapping the halves would send the
    // carve to another place on the drive.
    const auto lo = static_cast<std::uint32_t>(startSector);
    const auto hi = static_cast<std::uint32_t>(startSector >> 32);
    if (typeId == 14)
        return carver.CarveJpeg(result, drive, lo, hi, skip);
    if (typeId == 76)
        return carver.CarvePsd(result, drive, lo, hi, skip);
    // The row of this type is marked MaxKbZip, not MaxKb, so the fallback at the end would not
    // serve it. The maximum size has to be handed over here.
    if (typeId == 92)
        return carver.CarveZip(result, drive, lo, hi, maxSizeKb, 0);
    // The mode is read from the table, so that the numbers stand in one place only.
    if (typeId == 7 || typeId == 8 || typeId == 9)
        return carver.CarveKodakRaw(result, drive, lo, hi, CarveRoutineFor(typeId).mode);
    if (typeId == 27)
        return carver.CarvePanasonicRaw(result, drive, lo, hi, skip);
    // Stays null unless a case picks a routine with the plain four-argument form. Routines that
    // also need skip or a mode do not fit this pointer type and are called and returned from
    // directly inside the switch.
    CarveRoutine routine = nullptr;
    switch (typeId) {
    case 17: routine = &RawFileSys::CarveBmp; break;
    case 18: routine = &RawFileSys::CarveGif; break;
    case 19: routine = &RawFileSys::CarvePng; break;
    case 103: case 104: case 105: case 106: routine = &RawFileSys::CarveHtml; break;
    case 86: routine = &RawFileSys::CarveICalendar; break;
    case 161: routine = &RawFileSys::CarveITunesLibrary; break;
    case 100: routine = &RawFileSys::CarveMathematicaNotebook; break;
    case 89: routine = &RawFileSys::CarveAppleScript; break;
    case 90: case 91: routine = &RawFileSys::CarveMailDatabase; break;
    case 158: routine = &RawFileSys::CarvePostScript; break;
    case 157: routine = &RawFileSys::CarvePostScriptSinglePage; break;
    case 78: case 79: routine = &RawFileSys::CarveEps; break;
    case 80: routine = &RawFileSys::CarveIllustratorPs; break;
    case 168: routine = &RawFileSys::CarveDosEpsBinary; break;
    // These twenty ids are the same range, 130 to 149, that one row of the table covers. Widening
    // that range means adding the ids here too.
    case 130: case 131: case 132: case 133: case 134: case 135: case 136: case 137: case 138: case 139:
    case 140: case 141: case 142: case 143: case 144: case 145: case 146: case 147: case 148: case 149:
        routine = &RawFileSys::CarveAppleMail; break;
    case 15: case 16: routine = &RawFileSys::CarveTiff; break;
    case 24: case 150: routine = &RawFileSys::CarveDng; break;
    case 2: routine = &RawFileSys::CarveCanonCrw; break;
    case 10: routine = &RawFileSys::CarveFujiRaf; break;
    case 11: routine = &RawFileSys::CarveMinoltaMrw; break;
    case 13: routine = &RawFileSys::CarveSigmaX3f; break;
    case 25: routine = &RawFileSys::CarvePaintShopPro; break;
    case 26: routine = &RawFileSys::CarvePictJpeg; break;
    case 87: case 88: routine = &RawFileSys::CarveIPhotoCache; break;
    case 29: routine = &RawFileSys::CarveWav; break;
    // The skip pointer is passed on as received. CarveAiff tests it for null before writing, so a
    // caller with no use for it may pass null for these types.
    case 30: case 170: return carver.CarveAiff(result, drive, lo, hi, skip);
    case 32: return carver.CarveMidi(result, drive, lo, hi, skip);
    case 34: routine = &RawFileSys::CarveAu; break;
    case 35: return carver.CarveOggAudio(result, drive, lo, hi, skip);
    case 37: return carver.CarveAac(result, drive, lo, hi, skip);
    case 41: routine = &RawFileSys::CarveRealAudio; break;
    case 43: case 44: case 171: case 172: case 173: return carver.CarveMp3(result, drive, lo, hi, skip);
    case 45: case 46: return carver.CarveMpegAudioApe(result, drive, lo, hi, skip);
    case 65: routine = &RawFileSys::CarveOggVideo; break;
    case 71: routine = &RawFileSys::CarveOle2; break;
    case 72: routine = &RawFileSys::CarveOfficeZip; break;
    case 74: routine = &RawFileSys::CarvePdf; break;
    case 75: routine = &RawFileSys::CarveFlashFla; break;
    case 77: routine = &RawFileSys::CarveIllustratorPdf; break;
    case 93: routine = &RawFileSys::CarveStuffIt; break;
    case 94: routine = &RawFileSys::CarveStuffIt; break;
    case 97: routine = &RawFileSys::CarveRar; break;
    case 98: routine = &RawFileSys::CarveBinHex; break;
    case 159: routine = &RawFileSys::CarveCorelPresentations; break;
    case 166: routine = &RawFileSys::CarvePageMaker; break;
    // The order of the cases has no effect on the result, since each id appears once.
    case 0: case 1: routine = &RawFileSys::CarveNikonNef; break;
    case 3: routine = &RawFileSys::CarveCanonCr2; break;
    case 4: routine = &RawFileSys::CarveOlympusOrf; break;
    case 5: routine = &RawFileSys::CarveSonySr2; break;
    case 6: routine = &RawFileSys::CarveSonySrf; break;
    case 23: routine = &RawFileSys::CarveSonyArw; break;
    case 12: routine = &RawFileSys::CarvePentaxPef; break;
    case 102: routine = &RawFileSys::CarveEpsonErf; break;
    case 174: routine = &RawFileSys::CarveMamiyaMef; break;
    case 22: routine = &RawFileSys::CarveKodakTiff; break;
    case 28: case 169: routine = &RawFileSys::CarveLeafMos; break;
    case 107: case 108: case 109: routine = &RawFileSys::CarveQuarkXPressMmEarly; break;
    case 110: case 111: routine = &RawFileSys::CarveQuarkXPressIiEarly; break;
    case 112: case 113: case 114: case 115: case 116: routine = &RawFileSys::CarveQuarkXPressMm; break;
    case 117: case 118: case 119: case 120: case 121: case 122: case 123: routine = &RawFileSys::CarveQuarkXPressIi; break;
    case 151: routine = &RawFileSys::CarveFreeHand3; break;
    case 152: routine = &RawFileSys::CarveFreeHandAgd1; break;
    case 153: routine = &RawFileSys::CarveFreeHandAgd2; break;
    case 154: routine = &RawFileSys::CarveFreeHandAgd3; break;
    case 155: routine = &RawFileSys::CarveFreeHandAgd4; break;
    case 156: routine = &RawFileSys::CarveFreeHandOther; break;
    case 81: return carver.CarveInDesign(result, drive, lo, hi, skip);
    case 73: routine = &RawFileSys::CarveClarisWorks; break;
    case 162: routine = &RawFileSys::CarveMiniCad; break;
    case 163: routine = &RawFileSys::CarveVectorWorks; break;
    case 127: case 128: case 129: return carver.CarveFileMaker(result, drive, lo, hi, CarveRoutineFor(typeId).mode);
    case 164: routine = &RawFileSys::CarveFinale; break;
    case 160: routine = &RawFileSys::CarveEncore; break;
    case 165: routine = &RawFileSys::CarveLotusNotes; break;
    case 167: routine = &RawFileSys::CarveProTools; break;
    case 99: routine = &RawFileSys::CarveQuickBooksBackup; break;
    case 124: case 125: routine = &RawFileSys::CarveQuickBooks; break;
    case 31: routine = &RawFileSys::CarveRps; break;
    // The four ids differ only in the mode their rows hold, so one call serves them all.
    case 33: case 49: case 59: case 60:
        return carver.CarveIsoMedia(result, drive, lo, hi, CarveRoutineFor(typeId).mode);
    // Type 126 lies far from 50 to 58 in the table but shares their routine and argument.
    case 50: case 51: case 52: case 53: case 54: case 55: case 56: case 57: case 58: case 126:
        return carver.CarveCameraMov(result, drive, lo, hi, skip);
    case 66: routine = &RawFileSys::CarveMoi; break;
    case 47: return carver.CarveAvi(result, drive, lo, hi, skip);
    case 64: routine = &RawFileSys::CarveDivx; break;
    // Mode 1 for type 36 and mode 0 for type 48 decide which codec counts CarveAsf accepts.
    case 36: case 48: return carver.CarveAsf(result, drive, lo, hi, CarveRoutineFor(typeId).mode);
    case 68: case 69: return carver.CarveMpeg(result, drive, lo, hi, skip);
    case 67: return carver.CarveVob(result, drive, lo, hi, skip);
    case 63: return carver.CarveMts(result, drive, lo, hi, skip);
    case 61: return carver.CarveMxf(result, drive, lo, hi, skip);
    case 62: routine = &RawFileSys::CarveMatroska; break;
    case 84: routine = &RawFileSys::CarveFlv; break;
    case 82: routine = &RawFileSys::CarveSwf; break;
    case 42: routine = &RawFileSys::CarveRealMedia; break;
    // The ids that arrive here are those whose rows still hold CarveFixedSize, such as 20, 38, 70
    // and 101, and those from 175 on.
    default: break;
    }
    // Calls through the member pointer on the given carver; it must come before the fallback,
    // which is meant only for types without a routine of their own.
    if (routine)
        return (carver.*routine)(result, drive, lo, hi);
    // Fixed-size rows take the length their header records, where it does.
    if (CarveRoutineFor(typeId).arg == CarveArg::MaxKb)
        return carver.CarveRecordedSize(result, drive, lo, hi, typeId, maxSizeKb);
    // Reached by a row that has a name but neither a case nor the MaxKb mark. A type added to the
    // table alone would end here, and its files would be reported as not carved without any other
    // sign.
    return false;
}
