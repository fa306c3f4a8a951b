#pragma once
// The environment in which a test starts the real program as a process:
// offscreen (or on QDR_TEST_PLATFORM when a run on a display sets it), with its settings, run and home folders inside a scratch folder,
// image files as its disks, its start-up traced on standard error and its
// messages closing themselves (see the test settings in app/main.cpp).

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

namespace testutil {

// `scratch` gets the folders run, home and config; `product` is the
// product settings file, `disks` the image files (separated by ':').
inline QProcessEnvironment programEnvironment(const QString& scratch, const QString& product, const QString& disks)
{
    const QDir dir(scratch);
    for (const char* sub : {"run", "home", "config"})
        dir.mkpath(QLatin1String(sub));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString platform = qEnvironmentVariable("QDR_TEST_PLATFORM");
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform.isEmpty() ? QStringLiteral("offscreen") : platform);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QDR_PRODUCT_SETTINGS"), product);
    env.insert(QStringLiteral("QDR_TEST_IMAGE_DISKS"), disks);
    env.insert(QStringLiteral("QDR_TEST_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QDR_TEST_FAST_SPLASH"), QStringLiteral("1"));
    env.insert(QStringLiteral("QDR_TEST_DISMISS_MESSAGES"), QStringLiteral("1"));
    return env;
}

} // namespace testutil
