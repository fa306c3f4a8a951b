/*
 * Sorts file names into type groups by the text after their last dot. Seven constant lists of
 * upper-case extensions feed a hash that is built on first use and then only read;
 * GetTypeGroupCode cuts out and upper-cases the extension and looks it up there, with the
 * miscellaneous group as the fallback. The viewable-image test goes through a short list of its
 * own instead of the hash. Four of the seven lists also supply categories of the recovery
 * extension list.
 */
#include "found/file_type_groups.h"

#include "core/global_app.h"

#include <QHash>
#include <array>

namespace {

// Entries must be upper case, since look-ups compare exactly. The size is written out: with fewer
// entries than it states, the rest would be null pointers, which the hash would take as the empty
// extension, so a name ending in a dot would land in this group.
constexpr std::array<const char*, 60> kPhotos{
    "NEF", "NRW",  "CRW",  "CR2",  "ORF",  "SR2", "SRF", "K25", "KDC", "DCR", "RAF", "MRW",
    "PEF", "X3F",  "JPEG", "JPG",  "TIFF", "TIF", "BMP", "GIF", "PNG", "XCF", "PAT", "PSD",
    "PSP", "EPS",  "INDD", "ARW",  "DNG",  "ERF", "FH3", "FH5", "FH7", "FH8", "FH9", "FH11",
    "MCD", "VWX",  "RAW",  "TGA",  "MEF",  "JP2", "MOS", "PGM", "DJVU", "PCT", "IFF", "ANI",
    "EMF", "WPG",  "WMF",  "MSP",  "MNG",  "PCX", "PPM", "DWG", "VSD", "CPT", "CDR", "WP"};

constexpr std::array<const char*, 26> kAudio{"WAV", "MP3", "AIFF", "AIF", "RPS", "MIDI", "MID", "AU",  "OGG",
                                             "WMA", "RA",  "RFL",  "RNS", "M4A", "RM",   "AAC", "NRA", "SND",
                                             "ACD", "AT3", "AMR",  "CAF", "DSS", "M4R",  "M3D", "CDA"};

constexpr std::array<const char*, 36> kVideo{"AVI", "WMV",   "MP4", "MOV", "M4V", "3GP", "MKV", "MTS", "DIVX",
                                             "OGM", "MOI",   "VOB", "MPG", "MPEG", "MXF", "M4B", "SVI", "3G2",
                                             "DV",  "AJP",   "VID", "TOD", "F4V", "MQV", "HDMOV", "ASF", "AVS",
                                             "DVM", "QT",    "ANM", "SMJPEG", "SCR", "FLC", "CLK", "FLV", "M4P"};

constexpr std::array<const char*, 72> kDocuments{
    "DOC",  "DOCX", "PPT",  "PPTX", "XLS",  "XLSX",  "CWK",     "PDF",  "QBB",  "QXD",   "QXP",   "QBW",
    "PS",   "MDB",  "ACCDB", "FM3", "FMT",  "WK1",   "WK3",     "WK4",  "SDW",  "WPD",   "DOT",   "WBK",
    "DOCM", "DOTX", "DOTM", "DOCB", "XLT",  "XLM",   "XLSM",    "XLTX", "XLTM", "XLSB",  "XLA",   "XLAM",
    "XLL",  "XLW",  "POT",  "PPS",  "PPTM", "POTX",  "POTM",    "PPAM", "PPSX", "PPSM",  "SLDX",  "SLDM",
    "ADE",  "ADP",  "MDA",  "MDN",  "MDT",  "MDF",   "MDE",     "LDB",  "AND",  "ACCDR", "ACCDT", "ACCDA",
    "MDW",  "ACCDE", "LLACCDB", "XPS", "ODT", "OTT", "ODM",     "ODS",  "OTS",  "ODP",   "OTP",   "ODB"};

constexpr std::array<const char*, 2> kText{"RTF", "TXT"};

constexpr std::array<const char*, 12> kArchives{"ZIP", "SIT", "SITX", "BZ2", "RAR", "HQX",
                                                "7Z",  "ARJ", "LZA",  "CAB", "RPM", "TAR"};

constexpr std::array<const char*, 32> kApplications{
    "FLA", "AI",  "SWF", "C",   "ICS",   "IPHOTO", "SCPT", "MAIL", "HTML", "FP3", "FP5",  "FP7", "EMLX", "SHW", "ENC", "PLIST",
    "MUS", "NSF", "PMD", "PTF", "SIB",   "DCI",    "INDT", "EML",  "NTF",  "PST", "DBX",  "MSG", "EDB",  "MBOX", "GWI", "VCF"};

// Each of these is in kPhotos too, but not the reverse: PSD is a photo and not viewable here.
constexpr std::array<const char*, 7> kViewableImages{"BMP", "PNG", "JPEG", "JPG", "TIFF", "TIF", "GIF"};

QHash<QString, TypeGroupCode> buildGroupLookup()
{
    QHash<QString, TypeGroupCode> lookup;
    for (TypeGroupCode group : kListedTypeGroups) {
        for (const char* extension : typeGroupExtensions(group)) {
            // An extension belongs to the first list that holds it.
            const QString key = QString::fromLatin1(extension);
            // insert() would replace the value of a key already there, so without this test the
            // last list would win.
            if (!lookup.contains(key))
                lookup.insert(key, group);
        }
    }
    return lookup;
}

const QHash<QString, TypeGroupCode>& groupLookup()
{
    // A local static is built once even when several threads arrive together; afterwards the hash
    // is const, so concurrent reads need no lock.
    static const QHash<QString, TypeGroupCode> lookup = buildGroupLookup();
    return lookup;
}

} // namespace

std::span<const char* const> typeGroupExtensions(TypeGroupCode group)
{
    // The spans point into constant arrays with static storage, so they stay valid after the call.
    // A new listed group needs a case here and a place in kListedTypeGroups, or the hash misses
    // it.
    switch (group) {
    case kTypeGroupPhotos: return kPhotos;
    case kTypeGroupAudio: return kAudio;
    case kTypeGroupVideo: return kVideo;
    case kTypeGroupDocuments: return kDocuments;
    case kTypeGroupText: return kText;
    case kTypeGroupArchives: return kArchives;
    case kTypeGroupApplications: return kApplications;
    default: return {};
    }
}

const char* typeGroupSourceName(TypeGroupCode group)
{
    switch (group) {
    case kTypeGroupPhotos: return QT_TRANSLATE_NOOP("ScanResults", "Photos");
    case kTypeGroupAudio: return QT_TRANSLATE_NOOP("ScanResults", "Audio");
    case kTypeGroupVideo: return QT_TRANSLATE_NOOP("ScanResults", "Video");
    case kTypeGroupDocuments: return QT_TRANSLATE_NOOP("ScanResults", "Document");
    case kTypeGroupText: return QT_TRANSLATE_NOOP("ScanResults", "Text");
    case kTypeGroupArchives: return QT_TRANSLATE_NOOP("ScanResults", "Archive");
    case kTypeGroupApplications: return QT_TRANSLATE_NOOP("ScanResults", "Applications");
    case kTypeGroupMiscellaneous: return QT_TRANSLATE_NOOP("ScanResults", "Miscellaneous");
    default: return nullptr;
    }
}

TypeGroupCode typeGroupOfExtension(const QString& upperExtension)
{
    // The match is exact, so "jpg" in lower case would come out as miscellaneous.
    return groupLookup().value(upperExtension, kTypeGroupMiscellaneous);
}

TypeGroupCode GetTypeGroupCode(const QString& fileName)
{
    const QString name = fileName.trimmed();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return kTypeGroupNone;
    // "a.tar.gz" gives "GZ", which no list holds, so miscellaneous; "a." gives an empty extension
    // and the same group.
    return typeGroupOfExtension(name.mid(dot + 1).toUpper());
}

TypeGroupCode GetViewableImageGroupCode(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return kTypeGroupNone;
    // Without trimming, "a.jpg " gives "JPG " and matches nothing, while GetTypeGroupCode files it
    // under photos.
    const QString extension = fileName.mid(dot + 1).toUpper();
    for (const char* viewable : kViewableImages) {
        if (extension == QLatin1StringView(viewable))
            return kTypeGroupPhotos;
    }
    return kTypeGroupNone;
}

RecoveryCategoryLists recoveryCategoryLists()
{
    // The values are matched by position: documents, e-mail, photos, audio, video.
    return RecoveryCategoryLists{kDocuments, kEmailRecoveryExtensions, kPhotos, kAudio, kVideo};
}

void BuildRecoveryExtensionList(GlobalApp& app)
{
    BuildRecoveryExtensionList(app.store.RecoveryExtensionList, recoveryCategoriesOf(app.scan), recoveryCategoryLists());
}
