/*
 * Keeps product and user settings in two in-memory tables, filled from INI files when a store is
 * constructed. Reads are answered from the tables alone, while changes go to the table and to the
 * QSettings object behind it. The store's own mutex guards tables and files; a separate one guards
 * the pointer to the process-wide store that settings() creates and installSettings() replaces.
 */
#include "platform/settings_store.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

SettingsPaths SettingsPaths::defaults()
{
    SettingsPaths p;
    const QString overridePath = qEnvironmentVariable("QDR_PRODUCT_SETTINGS");
    p.productSystemFile = overridePath.isEmpty() ? QStringLiteral("/etc/xdg/Quorvex/QuorvexDataRecovery.conf")
                                                 : overridePath;
    // The generic location holds no organisation or application name, so these paths do not depend
    // on what QCoreApplication was given.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    p.productUserFile = config + QStringLiteral("/Quorvex/QuorvexDataRecovery.conf");
    p.userStoreFile = config + QStringLiteral("/Quorvex/QuorvexZandrelWindowsDataRecoveryInfo.ini");
    return p;
}

// insert() replaces a key already present, so the file loaded last wins: with "LanguageType" 1 in
// the system file and 2 in the user file, the table holds 2.
static void loadAll(QSettings& s, QHash<QString, QVariant>& into)
{
    const QStringList keys = s.allKeys();
    for (const QString& key : keys)
        into.insert(key, s.value(key));
}

// The system file must be loaded before the user file for the overrides to hold. Its QSettings
// object ends with the block, so later writes have no way to it. An empty path leaves that file
// out, and values set for it then live in memory only.
SettingsStore::SettingsStore(SettingsPaths paths) : m_paths(std::move(paths))
{
    if (!m_paths.productSystemFile.isEmpty()) {
        QSettings system(m_paths.productSystemFile, QSettings::IniFormat);
        loadAll(system, m_product);
    }
    if (!m_paths.productUserFile.isEmpty()) {
        m_productUser = std::make_unique<QSettings>(m_paths.productUserFile, QSettings::IniFormat);
        loadAll(*m_productUser, m_product);
    }
    if (!m_paths.userStoreFile.isEmpty()) {
        m_userStore = std::make_unique<QSettings>(m_paths.userStoreFile, QSettings::IniFormat);
        loadAll(*m_userStore, m_user);
    }
}

SettingsStore::~SettingsStore()
{
    sync();
}

QVariant SettingsStore::productValue(const QString& key, const QVariant& fallback) const
{
    std::lock_guard lock(m_mutex);
    return m_product.value(key, fallback);
}

bool SettingsStore::hasProductValue(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_product.contains(key);
}

void SettingsStore::setProductValue(const QString& key, const QVariant& value)
{
    std::lock_guard lock(m_mutex);
    m_product.insert(key, value);
    if (m_productUser)
        m_productUser->setValue(key, value);
}

QVariant SettingsStore::userValue(const QString& key, const QVariant& fallback) const
{
    std::lock_guard lock(m_mutex);
    return m_user.value(key, fallback);
}

bool SettingsStore::hasUserValue(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_user.contains(key);
}

void SettingsStore::setUserValue(const QString& key, const QVariant& value)
{
    std::lock_guard lock(m_mutex);
    m_user.insert(key, value);
    if (m_userStore)
        m_userStore->setValue(key, value);
}

void SettingsStore::removeUserValue(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_user.remove(key);
    if (m_userStore)
        m_userStore->remove(key);
}

// Writes out and leaves the tables as they are: what other programs changed in the files meanwhile
// is not seen by later reads of this store.
void SettingsStore::sync()
{
    std::lock_guard lock(m_mutex);
    if (m_productUser)
        m_productUser->sync();
    if (m_userStore)
        m_userStore->sync();
}

static std::mutex g_settingsMutex;
static std::unique_ptr<SettingsStore> g_settings;

SettingsStore& settings()
{
    std::lock_guard lock(g_settingsMutex);
    if (!g_settings)
        g_settings = std::make_unique<SettingsStore>(SettingsPaths::defaults());
    return *g_settings;
}

// Returns the previous store, which must outlive the references settings() gave out for it. After
// installing null, the next settings() call builds a store from the default paths.
std::unique_ptr<SettingsStore> installSettings(std::unique_ptr<SettingsStore> store)
{
    std::lock_guard lock(g_settingsMutex);
    std::swap(g_settings, store);
    return store;
}

bool settingAsBool(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    // Values read from an INI file arrive as text, so this branch serves them. " FALSE " is
    // trimmed and counts as false, while "no" counts as true.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    return value.toBool();
}

} // namespace platform
