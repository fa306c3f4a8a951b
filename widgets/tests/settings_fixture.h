// A private product settings file and user store for one test.
#pragma once

#include "platform/settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

class ScopedSettings {
public:
    // `productIni` is the system file's contents (INI text).
    explicit ScopedSettings(const QByteArray& productIni)
    {
        m_paths = {m_dir.filePath(QStringLiteral("system.conf")), m_dir.filePath(QStringLiteral("product-user.conf")),
                   m_dir.filePath(QStringLiteral("store.ini"))};
        QFile f(m_paths.productSystemFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(productIni);
        f.close();
        m_previous = platform::installSettings(std::make_unique<platform::SettingsStore>(m_paths));
    }
    ~ScopedSettings() { platform::installSettings(std::move(m_previous)); }

    const platform::SettingsPaths& paths() const { return m_paths; }
    QString dir() const { return m_dir.path(); }
    // Reads the store afresh from its files, as the next run would.
    void reload()
    {
        platform::settings().sync();
        platform::installSettings(std::make_unique<platform::SettingsStore>(m_paths));
    }

private:
    QTemporaryDir m_dir;
    platform::SettingsPaths m_paths;
    std::unique_ptr<platform::SettingsStore> m_previous;
};
