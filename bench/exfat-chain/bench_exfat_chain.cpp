// Reads one large fragmented file of an exFAT image through the engine's
// chain and cluster operations, and the same file with sleuthkit's icat;
// prints both times (best of three, warm cache,
// data discarded) and the ratio. The data of
// both must be identical.
//
// Usage: bench_exfat_chain IMAGE [FILE]   (FILE defaults to big.bin in the
// root; make the image with bench/exfat-chain/make_image.sh)
#include "engines/exfat/exfat_engine.h"

#include "core/global_app.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace {

// Receives the entries the quick scan reports and keeps a copy of one, the wanted file, whose
// start, size and flags the later reads work from. Set wanted before the scan starts, and read
// found only when have is true.
class FindSink : public FoundEntrySink {
public:
    QString wanted;
    FoundEntryRecord found;
    bool have = false;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override
    {
        // The first live match wins. A file of the same name in a subfolder has a non-zero
        // parentId, and a deleted one is passed over, just as flsAddress passes it over, so both
        // sides read the same file.
        if (!have && r.parentId == 0 && name == wanted && !r.isDeleted()) {
            found = r;
            have = true;
        }
    }
};

// The metadata address fls gives the file in the root.
QString flsAddress(const QString& image, const QString& name)
{
    QProcess p;
    p.start(QStringLiteral("fls"), {image});
    // Waits without a time limit; if fls cannot start, the output is empty and the caller gets an
    // empty address.
    p.waitForFinished(-1);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        // A line is type and address, a tab, then the name, with an asterisk before the address of
        // a deleted entry. From "r/r 38:" and "big.bin", the last space-separated part is "38:",
        // and chopping the colon leaves "38".
        if (f.size() == 2 && f[1] == name && !f[0].contains(QLatin1Char('*')))
            return f[0].section(QLatin1Char(' '), -1).chopped(1);
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: bench_exfat_chain IMAGE [FILE]\n", stderr);
        return 2;
    }
    const QString image = QFileInfo(args[1]).absoluteFilePath();
    const QString name = args.size() > 2 ? args[2] : QStringLiteral("big.bin");

    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    platform::installBlockDeviceProvider(std::move(provider));
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kImageVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    // Counted in 512-byte sectors, with endSector inclusive: a 1 GiB image gives 2097152 sectors
    // and an endSector of 2097151.
    v.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    v.endSector = v.sectorCount - 1;
    v.fsCode = kFsExFat;
    node.volume = v;
    node.imagePath = image;
    // The node is a reference into the list, so the list is handed over together with its address.
    GlobalAppInstance().drives.setCurrentDrive(list, &node);
    GlobalAppInstance().scan.RecoverAllTypes = 1;

    CexFAT engine;
    FindSink sink;
    sink.wanted = name;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    // The sink and the current drive must be in place by now, and the order is initialise, attach,
    // scan.
    engine.Init();
    engine.AttachSource(true);
    engine.QuickScan();
    if (!sink.have) {
        std::fprintf(stderr, "%s not found in the root\n", qPrintable(name));
        return 1;
    }
    const std::size_t fragments = [&] {
        const auto c = engine.GetFileClusters(static_cast<std::uint32_t>(sink.found.startLocation), sink.found.size,
                                              !(sink.found.flags & kEntryFragmented));
        // Counts the runs of consecutive clusters: one for a non-empty chain, plus one for each
        // cluster that does not follow its predecessor. Clusters 10, 11, 12, 20, 21, 5 break at 20
        // and at 5, which makes 3 fragments.
        std::size_t n = c.empty() ? 0 : 1;
        for (std::size_t i = 1; i < c.size(); ++i)
            n += c[i] != c[i - 1] + 1;
        return n;
    }();
    // icat picks a file by metadata address, not by name, so the address has to come from fls.
    const QString address = flsAddress(image, name);
    if (address.isEmpty()) {
        std::fputs("fls does not list the file\n", stderr);
        return 1;
    }

    // Timed rounds hand the data to a writer that only touches it, and send
    // icat's output to /dev/null, so that both sides time reading alone.
    qint64 ours = -1;
    qint64 theirs = -1;
    // The two readers take turns, and the best of three lets a round with the image already in the
    // page cache count for each.
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        FoundEntryRecord entry = sink.found;
        std::uint64_t touched = 0;
        const FileDataStatus s = engine.StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
            // Reads the first and last byte of each block. The sum is tested below, so the
            // compiler cannot drop these reads; a block adds at most 510, so the sum never gets
            // near UINT64_MAX.
            touched += p[0] + p[n - 1];
            return true;
        });
        const qint64 ms = t.elapsed();
        if (!s.complete() || s.bytes != sink.found.size || touched == UINT64_MAX) {
            std::fputs("engine read incomplete\n", stderr);
            return 1;
        }
        // A negative value means no time yet: rounds of 120, 95 and 101 ms leave 95.
        ours = ours < 0 ? ms : std::min(ours, ms);

        QProcess icat;
        icat.setStandardOutputFile(QStringLiteral("/dev/null"));
        // Restarted before the launch, so icat's time includes starting its process.
        t.restart();
        icat.start(QStringLiteral("icat"), {image, address});
        icat.waitForFinished(-1);
        const qint64 ms2 = t.elapsed();
        theirs = theirs < 0 ? ms2 : std::min(theirs, ms2);
    }

    // Untimed: both give the same bytes.
    QCryptographicHash ourHash(QCryptographicHash::Sha1);
    FoundEntryRecord entry = sink.found;
    engine.StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
        ourHash.addData(QByteArrayView(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)));
        return true;
    });
    QCryptographicHash theirHash(QCryptographicHash::Sha1);
    QProcess icat;
    icat.start(QStringLiteral("icat"), {image, address});
    // icat may exit with output still buffered, so the loop goes on until the process has ended
    // and nothing is left to hash.
    while (icat.state() != QProcess::NotRunning || icat.bytesAvailable() > 0) {
        icat.waitForReadyRead(100);
        theirHash.addData(icat.readAllStandardOutput());
    }
    const bool same = ourHash.result() == theirHash.result();

    std::printf("file: %s, %llu bytes, %zu fragments, %u-byte clusters\n", qPrintable(name),
                static_cast<unsigned long long>(sink.found.size), fragments, engine.ClusterBytes());
    std::printf("engine (chain + cluster reads): %lld ms\n", static_cast<long long>(ours));
    std::printf("icat:                           %lld ms\n", static_cast<long long>(theirs));
    // Above 1 the engine is faster: 600 ms against 200 ms prints 3.00. A time that rounds down to
    // 0 ms prints 0.00 instead of dividing by zero.
    std::printf("ratio icat / engine:            %.2f\n", ours > 0 ? static_cast<double>(theirs) / ours : 0.0);
    std::printf("data identical:                 %s\n", same ? "yes" : "NO");
    // Only differing data fails the run here; the ratio does not affect the exit code.
    return same ? 0 : 1;
}
