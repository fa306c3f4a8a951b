// How the results window opens the preferences dialog, which is built above
// it (with the pages). The pages install the opener when they make the
// dialog; until then the window's Advanced Settings and Resume Scan do
// nothing.
#pragma once

#include <functional>

namespace results {

enum class PreferencesEntry {
    Settings,              // a page's Advanced Settings: Preview page, Languages enabled
    SettingsFromResults,   // the results window's: as Settings, Languages disabled
    ResumeRecovery,        // Resume Scan: only the Resume Recovery page
};

using PreferencesOpener = std::function<void(PreferencesEntry)>;

// Installs the opener (an empty one removes it); returns the previous one.
PreferencesOpener setPreferencesOpener(PreferencesOpener opener);
// Opens the dialog through the installed opener; false when there is none.
bool openPreferences(PreferencesEntry entry);

} // namespace results
