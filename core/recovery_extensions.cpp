/*
 * Turns the chosen recovery categories into one list of extensions and tests file names against
 * it. The flags are copied out of the scan state, the builder empties the list and appends the
 * chosen categories' extensions, and the name test looks up what follows the last dot. Later flag
 * changes reach the list only through a new build.
 */
#include "core/recovery_extensions.h"

#include "core/global_app.h"

#include <array>

namespace {

constexpr std::array<const char*, 11> kEmails{"EMLX", "PST", "MSG", "EDB", "MBOX", "NSF",
                                               "GWI",  "EML", "DBX", "DCI", "VCF"};

bool isSet(std::uint8_t flag) { return flag == 1; }

} // namespace

const std::span<const char* const> kEmailRecoveryExtensions{kEmails};

RecoveryCategories recoveryCategoriesOf(const ScanState& scan)
{
    // Filled by position, so the order must match the fields of RecoveryCategories: all are bytes,
    // and a swap would still compile.
    return RecoveryCategories{scan.RecoverAllTypes, scan.RecoverDocuments, scan.RecoverFolders, scan.RecoverEmails,
                              scan.RecoverPhotos,   scan.RecoverVideos,    scan.RecoverAudio};
}

void RecoveryExtensionSet::clear()
{
    m_ordered.clear();
    m_lookup.clear();
}

void RecoveryExtensionSet::append(const QString& upperExtension)
{
    // An extension appended twice counts twice in size() but once in the hash.
    m_ordered.append(upperExtension);
    m_lookup.insert(upperExtension);
}

void BuildRecoveryExtensionList(RecoveryExtensionSet& list, const RecoveryCategories& categories,
                                const RecoveryCategoryLists& lists)
{
    list.clear();
    // "All Data" and no category at all both leave the list empty.
    if (isSet(categories.allTypes))
        return;
    const std::array<std::pair<std::uint8_t, std::span<const char* const>>, 5> inOrder{{
        {categories.documents, lists.documents},
        {categories.emails, lists.emails},
        {categories.photos, lists.photos},
        {categories.audio, lists.audio},
        {categories.videos, lists.videos},
    }};
    for (const auto& [flag, extensions] : inOrder) {
        if (!isSet(flag))
            continue;
        for (const char* extension : extensions)
            list.append(QString::fromLatin1(extension));
    }
}

bool HasRecoveryExtension(const QString& name, const RecoveryExtensionSet& list)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return list.contains(name.mid(dot + 1).toUpper());
}
