/*
 * Keeps one callback in a function-local static, built on first use; installing a new one returns
 * the old, and opening calls it or returns false when empty.
 */
#include "results/preferences_link.h"

#include <utility>

namespace results {

namespace {

PreferencesOpener& installedOpener()
{
    static PreferencesOpener opener;
    return opener;
}

} // namespace

PreferencesOpener setPreferencesOpener(PreferencesOpener opener)
{
    return std::exchange(installedOpener(), std::move(opener));
}

bool openPreferences(PreferencesEntry entry)
{
    const PreferencesOpener& opener = installedOpener();
    if (!opener)
        return false;
    opener(entry);
    return true;
}

} // namespace results
