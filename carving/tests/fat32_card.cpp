/*
 * Makes a FAT32 image whose files were copied in and deleted, then zeroes its allocation tables
 * and the first root folder cluster, leaving the boot sector in place. External tools do the
 * formatting, copying and deleting; the tables are then located from the boot sector and
 * overwritten directly. An empty string means success throughout, and the first failure text stops
 * the later steps.
 */
#include "fat32_card.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdint>

namespace carvetest {

namespace {

// Runs a tool (mkfs.fat may lie in /usr/sbin, off a user's PATH); its
// output when it failed, else an empty text.
QString runTool(const QString& name, const QStringList& args)
{
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (program.isEmpty())
        return name + QStringLiteral(" is not installed");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // With no input to read, a tool that asks a question gets end of file instead of waiting for
    // an answer.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    // Waits up to five minutes. The name in front keeps the result non-empty even when the tool
    // printed nothing.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return name + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
    return {};
}

// Reads a little-endian number from its last byte down: 20 00 gives 32. The cast stops bytes above
// 0x7F from being sign-extended.
std::uint64_t le(const QByteArray& b, int at, int bytes)
{
    std::uint64_t v = 0;
    for (int k = bytes - 1; k >= 0; --k)
        v = v << 8 | static_cast<std::uint8_t>(b[at + k]);
    return v;
}

} // namespace

QString MakeBackToBackFat32(const QString& image, const QStringList& files)
{
    {
        // The inner scope closes the image before mkfs.fat opens it.
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(64 << 20))
            return QStringLiteral("cannot make ") + image;
    }
    QString failed = runTool(QStringLiteral("mkfs.fat"),
                             {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"), QStringLiteral("1"), image});
    for (const QString& file : files)
        if (failed.isEmpty())
            failed = runTool(QStringLiteral("mcopy"),
                             {QStringLiteral("-i"), image, file, QStringLiteral("::") + QFileInfo(file).fileName()});
    // Deleting starts only after the last copy, so no copy can land in clusters freed by an
    // earlier deletion.
    for (const QString& file : files)
        if (failed.isEmpty())
            failed = runTool(QStringLiteral("mdel"), {QStringLiteral("-i"), image, QStringLiteral("::") + QFileInfo(file).fileName()});
    if (!failed.isEmpty())
        return failed;
    QFile f(image);
    if (!f.open(QIODevice::ReadWrite))
        return QStringLiteral("cannot open ") + image;
    const QByteArray boot = f.read(512);
    if (boot.size() != 512)
        return QStringLiteral("cannot read the boot sector of ") + image;
    const qint64 fatStart = static_cast<qint64>(le(boot, 14, 2)) * 512;
    // Table count times sectors per table, so all copies of the table are covered.
    const qint64 fatBytes = static_cast<qint64>(le(boot, 16, 1) * le(boot, 36, 4)) * 512;
    // One sector per cluster: cluster 2 is the first after the FATs.
    const qint64 root = fatStart + fatBytes + (static_cast<qint64>(le(boot, 44, 4)) - 2) * 512;
    if (!f.seek(fatStart) || f.write(QByteArray(fatBytes, '\0')) != fatBytes || !f.seek(root) ||
        f.write(QByteArray(512, '\0')) != 512)
        return QStringLiteral("cannot zero the FATs and root folder of ") + image;
    return {};
}

} // namespace carvetest
