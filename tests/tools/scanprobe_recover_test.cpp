// scanprobe --recover on NTFS volumes: the saving thread's plain and zip
// output compared with the files the volumes were made from.
#include "tests/support/test_util.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <zlib.h>

namespace {

class ScanprobeRecover : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QStringList probe(const QStringList& args, int expectedRc = 0)
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out, 600000), expectedRc) << out.constData();
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString packedVolume()
    {
        const QString image = dir.filePath(QStringLiteral("packed.img"));
        testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/compressed_sparse.img.qz"))));
        return image;
    }
    // path -> sha256 of the files the fixture was made from.
    static QHash<QString, QByteArray> manifest()
    {
        QHash<QString, QByteArray> m;
        const QString text =
            QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/compressed_sparse.manifest")));
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char(' '));
            m.insert(f[0], f[2].toLatin1());
        }
        return m;
    }
    static QByteArray sha(const QByteArray& data)
    {
        return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    }
};

TEST_F(ScanprobeRecover, PlainOutputMatchesTheSourceFilesAndTheirTimes)
{
    QDR_REQUIRE_TOOL("fls");
    const QString image = packedVolume();
    const QString dest = dir.filePath(QStringLiteral("plain"));
    const QStringList lines = probe({QStringLiteral("--recover"), dest, image});
    EXPECT_TRUE(lines.contains(QStringLiteral("failed 0"))) << lines.join(u'\n').toStdString();

    // Modification times as sleuthkit reads them from the volume.
    QByteArray body;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-m"),
                                                    QStringLiteral("/"), image}, &body), 0);
    QHash<QString, qint64> mtimes;
    for (const QString& line : QString::fromUtf8(body).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'|');
        if (f.size() >= 11 && !f[1].contains(QLatin1Char(':')))
            mtimes.insert(f[1].mid(1), f[8].toLongLong());
    }
    const QHash<QString, QByteArray> files = manifest();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString saved = dest + QStringLiteral("/#Root/") + it.key();
        EXPECT_EQ(sha(testutil::readFile(saved)), it.value()) << it.key().toStdString();
        ASSERT_TRUE(mtimes.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(QFileInfo(saved).lastModified().toSecsSinceEpoch(), mtimes.value(it.key())) << it.key().toStdString();
    }
}

TEST_F(ScanprobeRecover, ZipOutputsHoldTheSameBytes)
{
    QDR_REQUIRE_TOOL("unzip");
    const QString image = packedVolume();
    const QHash<QString, QByteArray> files = manifest();
    QByteArray out;

    const QString all = dir.filePath(QStringLiteral("all"));
    probe({QStringLiteral("--recover"), all, QStringLiteral("--zip-all"), image});
    const QString archive = all + QStringLiteral("/Recovered Data.zip");
    EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, &out), 0) << out.constData();
    for (auto it = files.begin(); it != files.end(); ++it) {
        ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, it.key()}, &out), 0);
        EXPECT_EQ(sha(out), it.value()) << it.key().toStdString();
    }

    const QString each = dir.filePath(QStringLiteral("each"));
    probe({QStringLiteral("--recover"), each, QStringLiteral("--zip-each"), image});
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString zip = each + QStringLiteral("/#Root/") + it.key() + QStringLiteral(".zip");
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), zip}, &out), 0) << out.constData();
        ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QFileInfo(it.key()).fileName()}, &out), 0);
        EXPECT_EQ(sha(out), it.value()) << it.key().toStdString();
    }
}

TEST_F(ScanprobeRecover, SparseFileBeyondFourGiBGoesIntoTheArchiveWhole)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("ntfstruncate");
    QDR_REQUIRE_TOOL("ntfsls");
    QDR_REQUIRE_TOOL("unzip");
    // A sparse 5 GiB volume: only the metadata takes room.
    const QString image = dir.filePath(QStringLiteral("big.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(5) << 30));
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                       QStringLiteral("-c"), QStringLiteral("65536"), image}, &out), 0)
        << out.constData();
    QByteArray head(70000, '\0');
    for (int i = 0; i < head.size(); ++i)
        head[i] = static_cast<char>((i * 131 + 7) % 251);
    const QString headFile = dir.filePath(QStringLiteral("head.bin"));
    testutil::writeFile(headFile, head);
    ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {QStringLiteral("-q"), image, headFile, QStringLiteral("huge.bin")}, &out), 0)
        << out.constData();
    ASSERT_EQ(testutil::run(QStringLiteral("ntfsls"), {QStringLiteral("-i"), image}, &out), 0);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+)\\s+huge\\.bin")).match(QString::fromUtf8(out));
    ASSERT_TRUE(m.hasMatch()) << out.constData();
    const qint64 size = (qint64(4) << 30) + (qint64(1) << 20);
    ASSERT_EQ(testutil::run(QStringLiteral("ntfstruncate"), {image, m.captured(1), QString::number(size)}, &out), 0)
        << out.constData();

    const QString dest = dir.filePath(QStringLiteral("zip"));
    const QStringList lines = probe({QStringLiteral("--recover"), dest, QStringLiteral("--zip-all"), image});
    EXPECT_TRUE(lines.contains(QStringLiteral("F\t0\t%1\thuge.bin\t0").arg(size))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("failed 0"))) << lines.join(u'\n').toStdString();
    const QString archive = dest + QStringLiteral("/Recovered Data.zip");
    ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, &out), 0) << out.constData();

    // The entry's length and CRC are those of the file: its first bytes,
    // then zeros up to the size.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.constData()), static_cast<uInt>(head.size()));
    const QByteArray zeros(1 << 20, '\0');
    for (qint64 left = size - head.size(); left > 0; left -= zeros.size())
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()),
                    static_cast<uInt>(std::min<qint64>(left, zeros.size())));
    ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-v"), archive}, &out), 0);
    const QString expected = QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
    bool seen = false;
    for (const QString& line : QString::fromUtf8(out).split(u'\n')) {
        if (!line.endsWith(QLatin1String(" huge.bin")))
            continue;
        seen = true;
        const QStringList cols = line.simplified().split(u' ');
        EXPECT_EQ(cols.value(0).toLongLong(), size) << line.toStdString();
        EXPECT_TRUE(cols.contains(expected)) << line.toStdString() << " expected CRC " << expected.toStdString();
    }
    EXPECT_TRUE(seen) << out.constData();
}

} // namespace
