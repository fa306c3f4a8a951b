// HFS discs for tests: a volume made by hformat, hmkdir and hcopy, and a disc
// that puts it behind an Apple partition map (a driver descriptor, the map
// itself and an Apple_HFS entry), as the disc discovery expects.
#pragma once

#include "tests/support/test_util.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace hfsfixture {

inline void putBe32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

inline QByteArray pattern(int n, std::uint32_t seed)
{
    QByteArray b(n, 0);
    for (char& c : b) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return b;
}

inline bool runTool(const QString& tool, const QStringList& args, QByteArray* out = nullptr)
{
    QByteArray log;
    const int rc = testutil::run(tool, args, &log);
    if (out)
        *out = log;
    EXPECT_EQ(rc, 0) << tool.toStdString() << ": " << log.constData();
    return rc == 0;
}

// An HFS volume of `kib` KiB named `name`, made in `folder`, holding `files`
// (paths with '/' between folders); hls -R -1 -a of it goes to `listing`.
// hfsutils keep the mounted volume in $HOME/.hcwd: HOME is `folder` meanwhile.
inline QByteArray makeHfsVolume(const QString& folder, const QString& name, int kib,
                                const std::map<QString, QByteArray>& files, QString* listing)
{
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", folder.toLocal8Bit());
    const QString image = QDir(folder).filePath(name + QStringLiteral(".hfs"));
    EXPECT_TRUE(testutil::writeFile(image, QByteArray(kib * 1024, 0)));
    runTool(QStringLiteral("hformat"), {QStringLiteral("-l"), name, image});
    runTool(QStringLiteral("hmount"), {image});
    std::set<QString> made;
    for (const auto& [path, data] : files) {
        const QStringList parts = path.split(u'/');
        QString sub;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            sub += u':' + parts[i];
            if (made.insert(sub).second)
                runTool(QStringLiteral("hmkdir"), {sub});
        }
        const QString local = QDir(folder).filePath(QStringLiteral("put.bin"));
        EXPECT_TRUE(testutil::writeFile(local, data));
        runTool(QStringLiteral("hcopy"), {QStringLiteral("-r"), local, u':' + parts.join(u':')});
    }
    QByteArray out;
    runTool(QStringLiteral("hls"), {QStringLiteral("-R"), QStringLiteral("-1"), QStringLiteral("-a")}, &out);
    if (listing)
        *listing = QString::fromUtf8(out);
    runTool(QStringLiteral("humount"), {});
    qputenv("HOME", oldHome);
    return testutil::readFile(image);
}

// A disc: a driver descriptor and Apple partition map in 512-byte blocks,
// the map naming the volume as its second entry at block `start`.
inline QByteArray withPartitionMap(const QByteArray& volume, std::uint32_t start)
{
    QByteArray disc(qsizetype(start) * 512, 0);
    disc[0] = 'E';
    disc[1] = 'R';
    disc[2] = 2;   // block size 512
    disc[3] = 0;
    const auto entry = [&](int at, const char* type, std::uint32_t first, std::uint32_t count) {
        disc[at] = 'P';
        disc[at + 1] = 'M';
        putBe32(disc, at + 4, 2);
        putBe32(disc, at + 8, first);
        putBe32(disc, at + 12, count);
        disc.replace(at + 48, int(std::strlen(type)), type);
    };
    entry(512, "Apple_partition_map", 1, 2);
    entry(1024, "Apple_HFS", start, std::uint32_t(volume.size() / 512));
    disc += volume;
    disc.resize((disc.size() + 2047) / 2048 * 2048, 0);
    return disc;
}

} // namespace hfsfixture
