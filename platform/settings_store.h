// Settings: two INI stores.
//
//  - Product values (what the Windows build kept under its registry key):
//    a read-only system file, with a user-scope file that overrides it for
//    the values the program writes itself ("LanguageType", "DeepScanSlider").
//  - The user store of organisation "Quorvex", application
//    "QuorvexZandrelWindowsDataRecoveryInfo".
//
// Both are read once into memory; reads (several per found entry on hot
// paths) hit that cache under a mutex, writes go to the cache and the file.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <mutex>

class QSettings;

namespace platform {

struct SettingsPaths {
    QString productSystemFile;   // read-only product values
    QString productUserFile;     // user overrides of product values
    QString userStoreFile;       // the user settings store

    // /etc/xdg/Quorvex/QuorvexDataRecovery.conf (or $QDR_PRODUCT_SETTINGS),
    // ~/.config/Quorvex/QuorvexDataRecovery.conf and
    // ~/.config/Quorvex/QuorvexZandrelWindowsDataRecoveryInfo.ini.
    static SettingsPaths defaults();
};

class SettingsStore {
public:
    explicit SettingsStore(SettingsPaths paths);
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const SettingsPaths& paths() const { return m_paths; }

    // Product value: user override first, then the system file.
    QVariant productValue(const QString& key, const QVariant& fallback = {}) const;
    bool hasProductValue(const QString& key) const;
    void setProductValue(const QString& key, const QVariant& value);

    QVariant userValue(const QString& key, const QVariant& fallback = {}) const;
    bool hasUserValue(const QString& key) const;
    void setUserValue(const QString& key, const QVariant& value);
    void removeUserValue(const QString& key);

    // Writes pending changes to disk.
    void sync();

private:
    SettingsPaths m_paths;
    mutable std::mutex m_mutex;
    QHash<QString, QVariant> m_product;     // system values overlaid by user overrides
    QHash<QString, QVariant> m_user;
    std::unique_ptr<QSettings> m_productUser;
    std::unique_ptr<QSettings> m_userStore;
};

// The process's settings; created from SettingsPaths::defaults() on first use
// unless a test installed another store first.
SettingsStore& settings();
std::unique_ptr<SettingsStore> installSettings(std::unique_ptr<SettingsStore> store);

// Reading a value as a flag the way the product file stores it: a number
// counts when it is not 0; a text counts unless it is empty, "0" or "false".
bool settingAsBool(const QVariant& value);

} // namespace platform
