// Loop devices and mounts for tests that need real file systems mounted
// (root only). Each object undoes itself: unmounted, detached.
#pragma once

#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

namespace testutil {

// Why mounting is impossible here, or empty when it is possible.
inline QString whyNoMounts()
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting file systems needs root");
    if (!haveTool(QStringLiteral("losetup")) || !haveTool(QStringLiteral("mount")))
        return QStringLiteral("losetup or mount is missing");
    return {};
}

#define QDR_REQUIRE_MOUNTS()                                                                 \
    do {                                                                                     \
        const QString why = testutil::whyNoMounts();                                         \
        if (!why.isEmpty())                                                                  \
            GTEST_SKIP() << "skipped: " << why.toStdString();                                \
    } while (0)

// Makes `image` an empty NTFS volume of `bytes` bytes (a sparse file) with
// mkntfs; false, with what mkntfs printed in `output`, when that fails.
inline bool makeNtfsImage(const QString& image, qint64 bytes, QByteArray* output = nullptr)
{
    {
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(bytes))
            return false;
    }
    return run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image},
               output) == 0;
}

class LoopDevice {
public:
    explicit LoopDevice(const QString& file)
    {
        QByteArray out;
        if (run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), file}, &out) == 0)
            m_path = QString::fromUtf8(out).trimmed();
    }
    ~LoopDevice()
    {
        if (!m_path.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_path});
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

class Mount {
public:
    // Runs `program` with `args` + {at}; `at` is made when missing.
    Mount(const QString& program, const QStringList& args, const QString& at) : m_at(at)
    {
        QDir().mkpath(at);
        m_ok = run(program, args + QStringList{at}, &m_output) == 0;
    }
    ~Mount()
    {
        if (!m_ok)
            return;
        // A FUSE daemon may still hold the mount for a moment.
        for (int i = 0; i < 50; ++i) {
            if (run(QStringLiteral("umount"), {m_at}) == 0)
                return;
            ::usleep(100 * 1000);
        }
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_at});
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool ok() const { return m_ok; }
    const QByteArray& output() const { return m_output; }
    const QString& path() const { return m_at; }

private:
    QString m_at;
    bool m_ok = false;
    QByteArray m_output;
};

} // namespace testutil
