// Type folders of the file-type view: their identifiers, captions and
// file-system families.
//
// A type folder stands for one extension (or a pair sharing a folder) of the
// built-in type index table, for one of eight further types with blocks of
// their own, or for an extension outside both lists, which is numbered on
// first use per family. During a quick scan and for optical sources each type
// has one folder for the whole result (the common family); otherwise one per
// file-system family of the entry.
//
// Ids: built-in ids are kTypeFolderBase + an offset (2,147,481,000 to
// 2,147,484,186, many of them above INT_MAX: keep them unsigned everywhere,
// also when they are parsed back from texts). Unlisted-extension ids are
// counted down from each family's ceiling and lie between 2,000,000,001 and
// 2,500,000,000.
#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class GlobalApp;

using TypeFolderId = std::uint32_t;

inline constexpr TypeFolderId kTypeFolderBase = 2'147'481'000;
inline constexpr int kTypeIndexCount = 247;
inline constexpr int kNoExtensionTypeIndex = 94;

// The families: the stored numbering of the blocks of type-folder ids (an
// engine row names the block its entries are numbered in), in the order of
// the unlisted-extension tables and counters.
enum class TypeFolderFamily : int { Common = 0, Fat = 1, ExFat = 2, Ntfs = 3, Ext = 4 };
inline constexpr int kTypeFolderFamilyCount = 5;

// The family an entry's code (EntryFsCode) selects: the block of the row of
// that code, common for a code no row has.
TypeFolderFamily typeFolderFamilyOfFsCode(int fsCode);
// The code a family stands for in the view: the entry code of the first row
// that numbers its types in the block (the built-in rows give common 5, the
// HFS+ code, FAT 1, NTFS 2, exFAT 3, ext 4); 0 when no row does.
int fsCodeOfTypeFolderFamily(TypeFolderFamily family);

// The scan flags the type folders depend on, read from GlobalApp by
// `typeFolderFlagsOf` (quick scan: QuickScanFlag is exactly 1; deep scan:
// DeepScanFlag non-zero; optical: OpticalSource non-zero).
struct TypeFolderFlags {
    bool quickScan = false;
    bool deepScan = false;
    bool opticalSource = false;
};
TypeFolderFlags typeFolderFlagsOf(const GlobalApp& app);

// A built-in type folder: its caption without suffix (upper case, untranslated,
// except the translated "NO EXTENSION FILES" of index 94) and its family.
struct BuiltinTypeFolder {
    QString baseName;
    TypeFolderFamily family = TypeFolderFamily::Common;
};

// The built-in folder of an id, or nothing for any other id.
std::optional<BuiltinTypeFolder> builtinTypeFolder(TypeFolderId id);
// The built-in id of an upper-case extension in a family; nothing when the
// extension is in neither table.
std::optional<TypeFolderId> builtinTypeFolderId(const QString& upperExtension, TypeFolderFamily family);
// The folder of names without extension (index 94) in a family's block.
TypeFolderId noExtensionTypeFolderId(TypeFolderFamily family);
// The type index of an upper-case extension in the 247-entry table; -1 when it
// has none (the eight further types have none either).
int typeIndexOfExtension(const QString& upperExtension);

// More distinct unlisted extensions than this in one family all go to the
// folder of the empty extension ("OTHER FILES"): extensions come from disk
// data, and the counters must never run into the ids of other families or
// into the built-in ids and group codes.
inline constexpr std::uint32_t kMaxUnlistedExtensionsPerFamily = 1'000'000;

// The numbering of unlisted extensions for one result, and the id, caption
// and family rules that read it. Not thread-safe: one scan or load fills it
// at a time, and the view builders read it when no one writes.
class TypeFolderNumbering {
public:
    // `maxUnlistedPerFamily`: the cap on distinct non-empty unlisted
    // extensions numbered in one family.
    explicit TypeFolderNumbering(std::uint32_t maxUnlistedPerFamily = kMaxUnlistedExtensionsPerFamily);

    // The counters, floor and ceilings back to their start values (the
    // per-scan reset); the tables are kept.
    void resetCounters();
    // Empties the five tables (the release of a result); counters are kept.
    void clearTables();

    // The type folder of a file. `name` is trimmed; its extension is the text
    // after the last '.' in upper case. Never 0. For an unlisted extension it
    // may number the extension in the chosen family's table.
    TypeFolderId GetTypeFolderId(const QString& name, int fsCode, const TypeFolderFlags& flags);
    // The caption: base name, with the family suffix during a deep scan of a
    // non-optical source. Empty for an id of no block and no range during
    // such a scan.
    QString GetTypeFolderName(TypeFolderId id, const TypeFolderFlags& flags) const;
    // The `EntryFsCode` of the id's family, 0 when it has none.
    int GetTypeFolderFsCode(TypeFolderId id, const TypeFolderFlags& flags) const;

    // The family whose unlisted range holds `id`, if any.
    std::optional<TypeFolderFamily> unlistedFamilyOf(TypeFolderId id) const;
    // The extension numbered with `id` in a family's table, if any.
    std::optional<QString> unlistedExtension(TypeFolderFamily family, TypeFolderId id) const;
    // The id given last in a family (its start value before the first one).
    std::uint32_t counter(TypeFolderFamily family) const { return m_counters[index(family)]; }
    qsizetype tableSize(TypeFolderFamily family) const { return m_ids[index(family)].size(); }

private:
    static std::size_t index(TypeFolderFamily family) { return static_cast<std::size_t>(family); }
    TypeFolderId numberUnlisted(TypeFolderFamily family, const QString& upperExtension);

    std::uint32_t m_maxUnlisted;
    std::uint32_t m_floor = 0;
    std::array<std::uint32_t, kTypeFolderFamilyCount> m_counters{};
    std::array<std::uint32_t, kTypeFolderFamilyCount> m_ceilings{};
    // Extension -> id, and id -> extension for the captions.
    std::array<QHash<QString, TypeFolderId>, kTypeFolderFamilyCount> m_ids;
    std::array<QHash<TypeFolderId, QString>, kTypeFolderFamilyCount> m_extensions;
};
