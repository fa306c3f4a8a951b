#include "bench/common/bench_tools.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <memory>
#include <random>
#include <set>

namespace bench {

QByteArray sha1(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1); }

bool runTool(const QString& program, const QStringList& args, const QString& workDir)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    p.waitForFinished(-1);
    p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes the pictures, eight ImageMagick processes at a time.
QStringList makePictures(const QString& dir, int count)
{
    std::mt19937 rng(4242);
    QStringList files;
    std::vector<QStringList> jobs;
    for (int i = 0; i < count; ++i) {
        const int w = 96 + static_cast<int>(rng() % 544);
        const int h = 64 + static_cast<int>(rng() % 416);
        static const char* kinds[] = {"jpg", "pjpg", "png", "gif", "bmp", "jpg"};
        const QString kind = QString::fromLatin1(kinds[i % 6]);
        const QString ext = kind == QLatin1String("pjpg") ? QStringLiteral("jpg") : kind;
        const QString out = QStringLiteral("%1/p%2.%3").arg(dir).arg(i, 4, 10, QLatin1Char('0')).arg(ext);
        QStringList args{QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h), QStringLiteral("-seed"),
                         QString::number(i + 1), QStringLiteral("plasma:fractal")};
        if (kind == QLatin1String("pjpg"))
            args << QStringLiteral("-interlace") << QStringLiteral("Plane");
        if (kind == QLatin1String("jpg"))
            args << QStringLiteral("-quality") << QString::number(60 + i % 35);
        args << (kind == QLatin1String("bmp") ? QStringLiteral("BMP3:") + out : out);
        jobs.push_back(args);
        files << out;
    }
    std::vector<std::unique_ptr<QProcess>> running;
    std::size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && running.size() < 8) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QStringLiteral("convert"), jobs[next++]);
            running.push_back(std::move(p));
        }
        running.front()->waitForFinished(-1);
        running.erase(running.begin());
    }
    QStringList made;
    for (const QString& f : files)
        if (QFileInfo(f).size() > 0)
            made << f;
    return made;
}

// How many of `wanted` (SHA-1 of each original) appear byte-identical among
// the files under dir (report.xml and logs left aside); filesOut counts the
// files looked at.
int countIdentical(const QString& dir, const std::vector<QByteArray>& wanted, int* filesOut)
{
    std::multiset<QByteArray> hashes;
    int files = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(QLatin1String(".xml")) || f.endsWith(QLatin1String(".txt")))
            continue;
        QFile file(f);
        if (file.open(QIODevice::ReadOnly)) {
            hashes.insert(sha1(file.readAll()));
            ++files;
        }
    }
    int identical = 0;
    for (const QByteArray& w : wanted) {
        const auto h = hashes.find(w);
        if (h != hashes.end()) {
            ++identical;
            hashes.erase(h);
        }
    }
    if (filesOut)
        *filesOut = files;
    return identical;
}

double timeTool(const QString& program, const QStringList& args, const QString& workDir)
{
    QElapsedTimer timer;
    timer.start();
    if (!runTool(program, args, workDir)) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return -1;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

bool SetUpPictureBench(const QStringList& args, std::uint64_t defaultSizeMib, QTemporaryDir& temp,
                       PictureBenchSetup& out)
{
    out.sizeMib = defaultSizeMib;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--size-mib"))
            out.sizeMib = args[i + 1].toULongLong();
        else if (args[i] == QLatin1String("--pictures"))
            out.pictures = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--work"))
            out.work = args[i + 1];
    }
    if (out.work.isEmpty())
        out.work = temp.path();
    QDir(out.work).mkpath(QStringLiteral("pics"));
    out.catalogue = QCoreApplication::applicationDirPath() + QStringLiteral("/../../carving/FileSignatures.cfg");
    if (!QFile::exists(out.catalogue)) {
        std::fprintf(stderr, "no FileSignatures.cfg at %s\n", qPrintable(out.catalogue));
        return false;
    }
    return true;
}

} // namespace bench
