// Counting the files of a set of real producers' files that a recovery gave
// back byte-identical, and running photorec on the same image as the
// yardstick; shared by the deep-scan tests of the FAT and ext engines.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>

#include "tests/support/test_util.h"

namespace producerset {

inline QByteArray digestOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

inline QSet<QByteArray> digestsUnder(const QString& dir)
{
    QSet<QByteArray> digests;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        digests.insert(digestOf(it.next()));
    return digests;
}

// The files of the set that have a byte-identical copy among `digests`;
// the others are named in `missing`.
inline int identicalFiles(const QString& setDir, const QSet<QByteArray>& digests, QStringList* missing = nullptr)
{
    int count = 0;
    for (const QFileInfo& f : QDir(setDir).entryInfoList(QDir::Files, QDir::Name)) {
        if (digests.contains(digestOf(f.absoluteFilePath())))
            ++count;
        else if (missing)
            missing->append(f.fileName());
    }
    return count;
}

struct ScanTotals {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t largest = 0;
};

// scanprobe's listing: F or D, deleted, size, path, partly unreadable.
inline ScanTotals totalsOf(const QByteArray& listing)
{
    ScanTotals t;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 4 || f[0] != "F")
            continue;
        const std::uint64_t size = f[2].toULongLong();
        ++t.files;
        t.bytes += size;
        t.largest = std::max(t.largest, size);
    }
    return t;
}

// The first of `tools` that is not installed; empty when all are.
inline QString missingTool(std::initializer_list<const char*> tools)
{
    for (const char* tool : tools)
        if (!testutil::haveTool(QString::fromLatin1(tool)))
            return QString::fromLatin1(tool);
    return {};
}

// Fails (in CI) or skips the current test when one of `tools` is missing.
#define PRODUCER_SET_REQUIRE_TOOLS(...)                                                                          \
    do {                                                                                                         \
        const QString missing_ = producerset::missingTool({__VA_ARGS__});                                         \
        if (!missing_.isEmpty()) {                                                                               \
            if (testutil::toolMissingIsFailure())                                                                \
                FAIL() << "required tool not installed: " << missing_.toStdString();                            \
            GTEST_SKIP() << "tool not installed: " << missing_.toStdString();                                   \
        }                                                                                                        \
    } while (0)

// Runs photorec over `image` (every file type, the whole space) with its
// output and session file in `work`; returns the folder the files went to.
inline QString runPhotorec(const QString& image, const QString& work)
{
    EXPECT_TRUE(QDir().mkpath(work));
    QProcess p;
    p.setWorkingDirectory(work);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("photorec"),
            {QStringLiteral("/d"), work + QStringLiteral("/f"), QStringLiteral("/cmd"), image, QStringLiteral("wholespace,search")});
    EXPECT_TRUE(p.waitForFinished(600000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().constData();
    return work;
}

} // namespace producerset
