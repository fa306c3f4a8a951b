// Carving benchmark: our signature matcher against the raw read rate of dd
// and cat.
//
//   carve_bench [--size-mib N] [--pictures N] [--work DIR]
//
// Makes N distinct pictures with ImageMagick (JPEG baseline and progressive,
// PNG, GIF, BMP) and about N/4 documents and archives (ZIP, PDF, linearized
// PDF, DOC, DOCX, XLS, XLSX, RAR, StuffIt, BinHex), lays them out at random
// 4096-byte clusters of an image of random data, then times on that image:
//   dd, cat   the raw read rate, the ceiling of any scan
//   ours      a deep-scan loop: 8 MiB windows, the matcher per 512-byte unit
//             with the shipped catalogue, every carved file written out
// and prints each throughput, the ratios, the bytes the carve routines read
// per accepted file, and per format how many of the embedded files the scan
// recovered byte-identical.
#include "bench/common/bench_tools.h"
#include "carving/tests/documents_builder.h"
#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"
#include "core/global_app.h"
#include "core/sector_access.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>
#include <array>
#include <set>
#include <random>

namespace {

using bench::countIdentical;
using bench::makePictures;
using bench::sha1;
using bench::timeTool;

constexpr std::uint64_t kCluster = 4096;

struct Embedded {
    QString file;
    std::uint64_t offset = 0;
    QByteArray hash;
};

// Random data with the pictures at random clusters, one per slot.
bool makeImage(const QString& path, std::uint64_t size, const QStringList& pictures, std::vector<Embedded>& out)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937_64 rng(99);
    const std::uint64_t slot = size / static_cast<std::uint64_t>(pictures.size()) / kCluster * kCluster;
    std::vector<std::uint64_t> chunk(1 << 20);   // 8 MiB of noise at a time
    for (std::uint64_t done = 0; done < size;) {
        for (auto& v : chunk)
            v = rng();
        const std::uint64_t n = std::min<std::uint64_t>(chunk.size() * 8, size - done);
        if (file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<qint64>(n)) != static_cast<qint64>(n))
            return false;
        done += n;
    }
    for (int i = 0; i < pictures.size(); ++i) {
        QFile pic(pictures[i]);
        if (!pic.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = pic.readAll();
        const std::uint64_t room = slot > static_cast<std::uint64_t>(bytes.size()) + kCluster
                                       ? (slot - static_cast<std::uint64_t>(bytes.size()) - kCluster) / kCluster
                                       : 0;
        const std::uint64_t offset = static_cast<std::uint64_t>(i) * slot + (room ? rng() % room : 0) * kCluster;
        file.seek(static_cast<qint64>(offset));
        file.write(bytes);
        out.push_back({pictures[i], offset, sha1(bytes)});
    }
    return true;
}

std::vector<QByteArray> hashesOf(const std::vector<Embedded>& embedded)
{
    std::vector<QByteArray> out;
    for (const Embedded& e : embedded)
        out.push_back(e.hash);
    return out;
}

// The deep-scan loop: 8 MiB windows, the matcher per 512-byte unit, every
// accepted file read and written to `outDir`.
// Bytes this process has read through read system calls so far.
std::uint64_t bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toULongLong();
    return 0;
}

// What the last scan read beyond its own windows, per accepted file.
struct ScanReads {
    std::uint64_t accepted = 0;
    std::uint64_t carveBytes = 0;   // read by the carve routines
};
ScanReads lastScan;

double scanOurs(const QString& image, std::uint64_t size, const QString& outDir, const QString& catalogue)
{
    const std::uint64_t readBefore = bytesReadSoFar();
    std::uint64_t ownReads = 0;   // the scan windows and the carved files read back
    std::uint64_t accepted = 0;
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, image);
    platform::installBlockDeviceProvider(std::move(provider));
    const SignatureLists lists = LoadSignatureFile(catalogue);
    const auto sigs = std::make_shared<const std::vector<SignatureRecord>>(lists.active);

    QElapsedTimer timer;
    timer.start();
    RawFileSys carver;
    SignatureMatcher matcher(carver, 0x80, sigs);
    constexpr std::uint32_t kWindow = 8 * 1024 * 1024;
    std::vector<std::uint8_t> window(kWindow + 512, 0);
    std::vector<std::uint8_t> file;
    qint64 readNs = 0, writeNs = 0;
    const std::uint64_t sectors = size / 512;
    std::uint64_t s = 0;
    while (s < sectors) {
        const std::uint64_t first = s;
        const auto bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(kWindow / 512, sectors - first) * 512);
        const qint64 t0 = timer.nsecsElapsed();
        // An unreadable window is searched as zeros, as the engines do.
        if (!ReadSectors(0x80, first, window.data(), bytes))
            std::fill(window.begin(), window.begin() + bytes, 0);
        ownReads += bytes;
        readNs += timer.nsecsElapsed() - t0;
        std::fill(window.begin() + bytes, window.end(), 0);
        while (s < first + bytes / 512) {
            if (!matcher.MayMatch(window.data() + (s - first) * 512, 526)) {
                ++s;
                continue;
            }
            CarveResult result;
            QString ext;
            SkipCoveredClusters skip = 0;
            const std::uint8_t* unit = window.data() + (s - first) * 512;
            if (matcher.MatchSignature(unit, 526, &ext, nullptr, true, &result, s, s, &skip)) {
                const qint64 t1 = timer.nsecsElapsed();
                // Whole sectors are read; the file is cut to its size.
                const std::uint64_t n = std::min<std::uint64_t>(result.size, 64ull << 20);
                ++accepted;
                file.resize(static_cast<std::size_t>((n + 511) / 512 * 512));
                ownReads += file.size();
                if (!ReadSectors(0x80, s, file.data(), static_cast<std::uint32_t>(file.size())))
                    std::fill(file.begin(), file.end(), 0);   // written as zeros, as a recovery would
                QFile out(QStringLiteral("%1/%2.%3").arg(outDir).arg(s).arg(ext));
                if (out.open(QIODevice::WriteOnly))
                    out.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(n));
                writeNs += timer.nsecsElapsed() - t1;
                if (skip) {
                    s += (result.size + 511) / 512;
                    continue;
                }
            }
            ++s;
        }
    }
    const qint64 total = timer.nsecsElapsed();
    const std::uint64_t readAll = bytesReadSoFar() - readBefore;
    lastScan = {accepted, readAll > ownReads ? readAll - ownReads : 0};
    std::printf("ours: %.3f s reading windows, %.3f s writing carved files, %.3f s matching and carving\n",
                readNs / 1e9, writeNs / 1e9, (total - readNs - writeNs) / 1e9);
    return static_cast<double>(total) / 1e9;
}

// Documents and archives for the corpus: ZIP archives (with and without
// comments) by zip, PDFs by ghostscript (and linearized by qpdf), Office
// files by LibreOffice (packages zipped again without data descriptors),
// and RAR 4, StuffIt and BinHex files written here. About `count` files.
QStringList makeDocuments(const QString& dir, int count)
{
    QDir().mkpath(dir);
    std::mt19937 rng(7474);
    const auto text = [&](int i) {
        QByteArray t;
        for (int n = 0; n < 200 + i * 37; ++n)
            t += "line " + QByteArray::number(static_cast<qulonglong>(rng() % 100000)) + " of document " + QByteArray::number(i) + "\n";
        return t;
    };
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return dir + QLatin1Char('/') + name;
    };
    QStringList files;
    const int each = std::max(1, count / 10);
    QStringList texts, sheets;
    for (int i = 0; i < each; ++i) {
        const QString t = write(QStringLiteral("t%1.txt").arg(i), text(i));
        write(QStringLiteral("c%1.csv").arg(i), "a,b,c\n" + QByteArray::number(i) + ",2,3\n" + text(i).replace(' ', ','));
        texts << t;
        sheets << dir + QStringLiteral("/c%1.csv").arg(i);
        const QString zip = QStringLiteral("z%1.zip").arg(i);
        if (bench::runTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), zip, QFileInfo(t).fileName()}, dir))
            files << dir + QLatin1Char('/') + zip;
        const QString pdf = dir + QStringLiteral("/g%1.pdf").arg(i);
        if (bench::runTool(QStringLiteral("gs"),
                           {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
                            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sOutputFile=") + pdf, QStringLiteral("-c"),
                            QStringLiteral("/Helvetica findfont 20 scalefont setfont 72 700 moveto (Document %1) show showpage "
                                           "[ /Title (Bench Document %1) /DOCINFO pdfmark").arg(i)})) {
            files << pdf;
            const QString lin = dir + QStringLiteral("/l%1.pdf").arg(i);
            if (bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--linearize"), pdf, lin}))
                files << lin;
        }
        std::vector<doctest::RarMember> members{{"a.txt", text(i)}, {"b.txt", text(i + 1)}};
        files << write(QStringLiteral("r%1.rar").arg(i), doctest::buildRar4(members));
        QByteArray payload = text(i);
        files << write(QStringLiteral("s%1.sit").arg(i),
                       doctest::buildStuffIt5(static_cast<std::uint32_t>(payload.size() + 100), payload));
        QByteArray encoded;
        for (int n = 0; n < 64 * (40 + i) + 11; ++n)
            encoded += "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr"[rng() % 64];
        files << write(QStringLiteral("h%1.hqx").arg(i), doctest::buildBinHex(encoded, "\r\n"));
    }
    // LibreOffice converts all texts in one run per format.
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + dir + QStringLiteral("/profile");
    qputenv("HOME", dir.toLocal8Bit());
    for (const QString& format : {QStringLiteral("doc"), QStringLiteral("docx")})
        bench::runTool(QStringLiteral("soffice"),
                       QStringList{profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                                   QStringLiteral("--outdir"), dir} + texts);
    for (const QString& format : {QStringLiteral("xls"), QStringLiteral("xlsx")})
        bench::runTool(QStringLiteral("soffice"),
                       QStringList{profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                                   QStringLiteral("--outdir"), dir} + sheets);
    for (int i = 0; i < each; ++i)
        for (const QString& name : {QStringLiteral("t%1.doc"), QStringLiteral("t%1.docx"), QStringLiteral("c%1.xls"),
                                    QStringLiteral("c%1.xlsx")}) {
            const QString f = dir + QLatin1Char('/') + name.arg(i);
            if (!QFileInfo::exists(f))
                continue;
            if (f.endsWith(QLatin1Char('x'))) {
                // Zipped again so that the sizes stand in the local headers.
                const QString unpacked = f + QStringLiteral(".d");
                bench::runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), f, QStringLiteral("-d"), unpacked});
                QFile::remove(f);
                bench::runTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-r"), f, QStringLiteral(".")},
                               unpacked);
            }
            files << f;
        }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    bench::PictureBenchSetup setup;
    if (!bench::SetUpPictureBench(app.arguments(), 1024, temp, setup))
        return 1;
    const std::uint64_t sizeMib = setup.sizeMib;
    const int pictures = setup.pictures;
    const QString work = setup.work;
    const QString catalogue = setup.catalogue;

    std::printf("making %d pictures with ImageMagick...\n", pictures);
    std::fflush(stdout);
    QStringList pics = makePictures(work + QStringLiteral("/pics"), pictures);
    std::printf("making about %d documents and archives with zip, ghostscript, qpdf and LibreOffice...\n",
                std::max(10, pictures / 4));
    std::fflush(stdout);
    pics += makeDocuments(work + QStringLiteral("/docs"), std::max(10, pictures / 4));
    const QString image = work + QStringLiteral("/carve.img");
    const std::uint64_t size = sizeMib << 20;
    std::vector<Embedded> embedded;
    if (!makeImage(image, size, pics, embedded)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(image));
        return 1;
    }
    std::map<QString, int> kinds;
    for (const Embedded& e : embedded)
        ++kinds[QFileInfo(e.file).suffix()];
    std::printf("image: %llu MiB of random data with %zu pictures (", static_cast<unsigned long long>(sizeMib),
                embedded.size());
    for (const auto& [k, n] : kinds)
        std::printf(" %s %d", qPrintable(k), n);
    std::printf(" )\n\n");

    // The page cache holds the image for every run alike (one warm-up
    // read); each tool runs three times on a fresh output folder and its
    // best time counts, which keeps other load on the machine out of the
    // ratios.
    timeTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
    const auto best = [&](const QString& outDir, const std::function<double()>& run) {
        double t = -1;
        for (int i = 0; i < 3; ++i) {
            if (!outDir.isEmpty()) {
                QDir(outDir).removeRecursively();
                QDir().mkpath(outDir);
            }
            const double r = run();
            if (r > 0 && (t < 0 || r < t))
                t = r;
        }
        return t;
    };
    const double cat = best(QString(), [&] {
        return timeTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat '%1' > /dev/null").arg(image)});
    });
    const double dd = best(QString(), [&] {
        return timeTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
    });
    const double ours = best(work + QStringLiteral("/ours"),
                             [&] { return scanOurs(image, size, work + QStringLiteral("/ours"), catalogue); });

    const double mib = static_cast<double>(sizeMib);
    struct Row {
        const char* name;
        double seconds;
        QString dir;
    };
    const Row rows[] = {{"dd (raw read)", dd, QString()},
                        {"cat (raw read)", cat, QString()},
                        {"ours", ours, work + QStringLiteral("/ours")}};
    std::printf("%-14s %9s %10s %14s %8s %16s\n", "tool", "seconds", "MiB/s", "ours faster by", "files", "byte-identical");
    for (const Row& r : rows) {
        if (r.seconds <= 0) {
            std::printf("%-14s %9s\n", r.name, "failed");
            continue;
        }
        int files = 0;
        const int identical = r.dir.isEmpty() ? 0 : countIdentical(r.dir, hashesOf(embedded), &files);
        const QString ratio = QString::number(r.seconds / ours, 'f', 2) + QLatin1Char('x');
        std::printf("%-14s %9.2f %10.1f %14s %8s %16s\n", r.name, r.seconds, mib / r.seconds, qPrintable(ratio),
                    r.dir.isEmpty() ? "-" : qPrintable(QString::number(files)),
                    r.dir.isEmpty() ? "-" : qPrintable(QStringLiteral("%1/%2").arg(identical).arg(embedded.size())));
    }
    std::printf("\nours reads at %.0f%% of the raw read rate of dd\n", 100.0 * dd / ours);
    if (cat > 0 && ours > 0)
        std::printf("ours against cat of the same image: %.2fx the time\n", ours / cat);
    if (lastScan.accepted)
        std::printf("carve routines read %.0f bytes per accepted file (%llu files)\n",
                    static_cast<double>(lastScan.carveBytes) / static_cast<double>(lastScan.accepted),
                    static_cast<unsigned long long>(lastScan.accepted));

    // Per format: files carved byte-identical, and files whose carve begins
    // with the whole original (a PDF's carve keeps a fixed allowance of the
    // bytes behind its end).
    std::map<QString, std::array<int, 3>> perFormat;   // placed, identical, begins with
    for (const Embedded& e : embedded) {
        auto& row = perFormat[QFileInfo(e.file).suffix().toLower()];
        ++row[0];
        QFile original(e.file);
        if (!original.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = original.readAll();
        const QDir out(work + QStringLiteral("/ours"));
        const QStringList carved = out.entryList({QStringLiteral("%1.*").arg(e.offset / 512)}, QDir::Files);
        for (const QString& name : carved) {
            QFile c(out.filePath(name));
            if (!c.open(QIODevice::ReadOnly))
                continue;
            const QByteArray got = c.readAll();
            if (got == bytes)
                ++row[1];
            if (got.startsWith(bytes))
                ++row[2];
        }
    }
    std::printf("\n%-8s %7s %15s %22s\n", "format", "placed", "byte-identical", "begins with the file");
    for (const auto& [format, row] : perFormat)
        std::printf("%-8s %7d %15d %22d\n", qPrintable(format), row[0], row[1], row[2]);
    return 0;
}
