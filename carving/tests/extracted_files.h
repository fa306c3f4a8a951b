// The files that scanprobe's deep scan extracts (--extract) under one
// "Raw Data" folder, as the volume tests compare them with the originals.
#pragma once

#include "tests/support/test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace carvetest {

// The SHA-1 of `bytes` in hexadecimal.
inline std::string sha1Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
}

// The SHA-1 of every file the listing `listing` names under
// "Raw Data/<folder>/", read from `extractDir`, sorted. A file whose size is
// not the one its line gives fails the calling test.
inline std::vector<std::string> extractedHashes(const QByteArray& listing, const QString& extractDir,
                                                const QString& folder)
{
    std::vector<std::string> out;
    const QRegularExpression line(QStringLiteral("^F\t\\d\t(\\d+)\t(Raw Data/%1/[^\t]+)\t").arg(folder));
    for (const QString& l : QString::fromUtf8(listing).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch())
            continue;
        const QByteArray bytes = testutil::readFile(QDir(extractDir).filePath(m.captured(2)));
        EXPECT_EQ(static_cast<std::uint64_t>(bytes.size()), m.captured(1).toULongLong()) << l.toStdString();
        out.push_back(sha1Hex(bytes));
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace carvetest
