/*
 * Runs a fixture script that fills a folder with disk images, and asks mmls and dumpe2fs about an
 * image so that tests have independent figures to compare with. DiskImageTest::SetUp checks for
 * the tools first and then fetches the folder, which is built on the first request for a script
 * and remembered for the rest of the process. The two readers parse the tools' text output line by
 * line; output without a matching line gives an empty list or zeros, so callers assert on the
 * result before using it.
 */
#include "core/tests/disk_fixtures.h"

#include "tests/support/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace fixtures {

const char* const kFixtureTools[] = {"sfdisk", "sgdisk", "mkfs.fat", "mke2fs", "mkntfs", "mkfs.exfat",
                                     "mmls", "dumpe2fs", nullptr};

const char* missingFixtureTool()
{
    for (const char* const* tool = kFixtureTools; *tool; ++tool)
        if (!testutil::haveTool(QString::fromLatin1(*tool)))
            return *tool;
    return nullptr;
}

QString diskImages() { return diskImages(QStringLiteral(QDR_FIXTURE_SCRIPT)); }

QString diskImages(const QString& scriptPath)
{
    // One folder per test program and script: test programs run in parallel.
    static QHash<QString, QString> made;
    // A folder is remembered after a successful run alone, so a script that failed runs again for
    // the next caller.
    if (const auto it = made.constFind(scriptPath); it != made.constEnd())
        return it.value();
    const QString binaryDir = QStringLiteral(QDR_FIXTURE_IMAGE_DIR);
    // A script disks.sh run by a program core_test gets the folder disks-core_test.
    const QString dir = QDir(binaryDir).filePath(QFileInfo(scriptPath).baseName() + QLatin1Char('-') +
                                                 QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QByteArray output;
    const int rc = testutil::run(QStringLiteral("bash"), {scriptPath, dir}, &output);
    if (rc != 0) {
        ADD_FAILURE() << "fixture script failed: " << output.constData();
        return {};
    }
    made.insert(scriptPath, dir);
    return dir;
}

void DiskImageTest::SetUp()
{
    // The macro returns from SetUp when it fails or skips, so the script is not started without
    // its tools.
    QDR_REQUIRE_FIXTURE_TOOLS();
    dir = diskImages();
    ASSERT_FALSE(dir.isEmpty());
}

std::vector<MmlsPartition> mmlsPartitions(const QString& image, const QString& type)
{
    QByteArray output;
    QStringList args{QStringLiteral("-a")};
    if (!type.isEmpty())
        args << QStringLiteral("-t") << type;
    testutil::run(QStringLiteral("mmls"), args << image, &output);
    // "002:  000:000   0000002048   0000100351   0000098304   Win95 FAT32 (0x0c)"
    static const QRegularExpression line(
        QStringLiteral(R"(^\d+:\s+[\d:]+\s+(\d+)\s+(\d+)\s+(\d+)\s*(.*)$)"));
    std::vector<MmlsPartition> parts;
    for (const QByteArray& l : output.split('\n')) {
        // Headings do not match and are passed over. The sample line gives start 2048, end 100351
        // and length 98304, which is 100351 - 2048 + 1.
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(l));
        if (!m.hasMatch())
            continue;
        parts.push_back({m.captured(1).toULongLong(), m.captured(2).toULongLong(), m.captured(3).toULongLong(),
                         m.captured(4).trimmed()});
    }
    return parts;
}

ExtSummary dumpe2fs(const QString& image, std::uint64_t startSector)
{
    QByteArray output;
    // The offset is in bytes and counts 512-byte sectors: sector 2048 becomes ?offset=1048576.
    testutil::run(QStringLiteral("dumpe2fs"),
                  {QStringLiteral("-h"), image + QStringLiteral("?offset=") + QString::number(startSector * 512)},
                  &output);
    ExtSummary s;
    for (const QByteArray& l : output.split('\n')) {
        const QString text = QString::fromUtf8(l);
        if (text.startsWith(QLatin1String("Free blocks:")))
            s.freeBlocks = text.section(QLatin1Char(':'), 1).trimmed().toULongLong();
        else if (text.startsWith(QLatin1String("Block size:")))
            s.blockSize = text.section(QLatin1Char(':'), 1).trimmed().toULongLong();
    }
    return s;
}

} // namespace fixtures
