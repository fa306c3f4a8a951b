// The active list as deep scans see it: a scan keeps the snapshot it started
// with while the list is rebuilt on another thread, and a type the user
// turned off is not carved after a restart, and carved again byte for byte
// once it is turned on.
#include "carving/tests/carve_test_support.h"
#include "core/global_app.h"
#include "settings/signature_catalogue.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

namespace {

constexpr std::uint8_t kJpegTypeId = 14;
constexpr std::uint8_t kPngTypeId = 19;

class ActiveListScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app.product.SignatureFilePath = QStringLiteral(QDR_SIGNATURE_FILE);
        app.product.UserSignatureFilePath = dir.filePath(QStringLiteral("data/FileSignatures.cfg"));
        ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
    }
    void TearDown() override
    {
        app.product.SignatureFilePath.clear();
        app.product.UserSignatureFilePath.clear();
        app.store.SignatureList.clear();
        app.store.ActiveSignatureList = nullptr;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Pictures made by ImageMagick: `count` JPEG and `count` PNG files.
    std::vector<std::pair<QString, QByteArray>> pictures(int count)
    {
        std::vector<std::pair<QString, QByteArray>> out;
        for (int i = 0; i < count; ++i) {
            const QString base = path(QStringLiteral("base%1.ppm").arg(i));
            QByteArray log;
            EXPECT_EQ(testutil::run(QStringLiteral("convert"),
                                    {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(120 + 8 * i).arg(90),
                                     QStringLiteral("-seed"), QString::number(40 + i), QStringLiteral("plasma:fractal"), base},
                                    &log),
                      0)
                << log.constData();
            for (const char* ext : {"JPG", "PNG"}) {
                const QString name = QStringLiteral("P%1.%2").arg(i).arg(QLatin1String(ext));
                EXPECT_EQ(testutil::run(QStringLiteral("convert"), {base, path(name)}, &log), 0) << log.constData();
                out.emplace_back(name, testutil::readFile(path(name)));
            }
        }
        return out;
    }

    void choose(std::uint8_t typeId, std::uint8_t selected)
    {
        app.store.SignatureList[typeId].selected = selected;
        const SignatureEditResult kept = BuildActiveSignatureList(app);
        ASSERT_TRUE(kept.ok()) << kept.message().toStdString();
    }

    GlobalApp& app = GlobalAppInstance();
    QTemporaryDir dir;
};

struct Item {
    QByteArray bytes;
    std::uint64_t sector = 0;
};

} // namespace

// The scan takes its snapshot on its own thread, as an engine's deep scan
// does, and carves with it to the end while the GUI side turns JPEG off and
// on and rebuilds the list (and writes the choice) again and again.
TEST_F(ActiveListScan, AScanKeepsItsSnapshotWhileTheListIsRebuilt)
{
    QDR_REQUIRE_TOOL("convert");
    std::vector<Item> items;
    for (const auto& [name, bytes] : pictures(3))
        items.push_back({bytes, 0});
    std::mt19937 rng(7);
    const QString image = path(QStringLiteral("pictures.img"));
    ASSERT_TRUE(testutil::writeFile(image, carvetest::layOutInNoise(items, rng)));

    const std::vector<carvetest::Carved> expected = carvetest::scanImage(image, app.store.ActiveSignatureList);
    ASSERT_EQ(expected.size(), items.size());

    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::vector<std::vector<carvetest::Carved>> results;
    bool snapshotUnchanged = false;
    std::thread scan([&] {
        const SignatureSnapshot::Ptr snapshot = app.store.ActiveSignatureList;
        const std::vector<SignatureRecord> copy = *snapshot;
        started = true;
        for (int round = 0; round < 3; ++round)
            results.push_back(carvetest::scanImage(image, snapshot));
        snapshotUnchanged = *snapshot == copy;
        done = true;
    });
    while (!started)
        std::this_thread::yield();
    int rebuilds = 0;
    while (!done) {
        choose(kJpegTypeId, rebuilds % 2 == 0 ? 0 : 1);
        ++rebuilds;
    }
    scan.join();
    EXPECT_GT(rebuilds, 0);
    EXPECT_TRUE(snapshotUnchanged);
    for (const auto& found : results) {
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].sector, expected[i].sector);
            EXPECT_EQ(found[i].size, expected[i].size);
            EXPECT_EQ(found[i].extension, expected[i].extension);
        }
    }
}

// JPEG turned off and the program started again: the deep scan of a FAT
// volume whose JPEG and PNG files were deleted (and whose root folder was
// wiped) carves the PNG files only; turned on again, the JPEG files come
// back byte for byte.
TEST_F(ActiveListScan, ATypeTurnedOffStaysOffAfterARestart)
{
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    const QString volume = path(QStringLiteral("fat.img"));
    {
        QFile f(volume);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(32 * 1024 * 1024));
    }
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                                                          QStringLiteral("8"), volume},
                            &log),
              0)
        << log.constData();
    const auto files = pictures(2);
    for (const auto& [name, bytes] : files)
        ASSERT_EQ(testutil::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), volume, path(name), QStringLiteral("::") + name},
                                &log),
                  0)
            << log.constData();
    for (const auto& [name, bytes] : files)
        ASSERT_EQ(testutil::run(QStringLiteral("mdel"), {QStringLiteral("-i"), volume, QStringLiteral("::") + name}, &log), 0)
            << log.constData();
    {
        QFile f(volume);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray boot = f.read(512);
        const int reserved = static_cast<std::uint8_t>(boot[14]) | (static_cast<std::uint8_t>(boot[15]) << 8);
        const int perFat = static_cast<std::uint8_t>(boot[22]) | (static_cast<std::uint8_t>(boot[23]) << 8);
        const int rootEntries = static_cast<std::uint8_t>(boot[17]) | (static_cast<std::uint8_t>(boot[18]) << 8);
        ASSERT_TRUE(f.seek(static_cast<qint64>(reserved + 2 * perFat) * 512));
        f.write(QByteArray(rootEntries * 32, '\0'));
    }

    // Recovered files may not go onto the storage that holds the image.
    QTemporaryDir outDir(QStringLiteral("/dev/shm/qdr-signatures-XXXXXX"));
    ASSERT_TRUE(outDir.isValid());
    int run = 0;
    // A new process each time: the start-up load of the user's catalogue.
    const auto deepScan = [&](QByteArray& output) {
        const QString out = outDir.filePath(QStringLiteral("run%1").arg(++run));
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                                {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                                 QStringLiteral("--user-signatures"), app.product.UserSignatureFilePath,
                                 QStringLiteral("--recover"), out, volume},
                                &output),
                  0)
            << output.constData();
        QSet<QByteArray> recovered;
        for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            recovered.insert(testutil::readFile(it.next()));
        return recovered;
    };

    choose(kJpegTypeId, 0);
    QByteArray output;
    QSet<QByteArray> recovered = deepScan(output);
    for (const auto& [name, bytes] : files) {
        const bool jpeg = name.endsWith(QLatin1String(".JPG"));
        EXPECT_EQ(recovered.contains(bytes), !jpeg) << name.toStdString() << "\n" << output.constData();
    }
    EXPECT_FALSE(output.contains("Raw Data/JPEG")) << output.constData();
    EXPECT_TRUE(output.contains("Raw Data/PNG")) << output.constData();

    choose(kJpegTypeId, 1);
    recovered = deepScan(output);
    for (const auto& [name, bytes] : files)
        EXPECT_TRUE(recovered.contains(bytes)) << name.toStdString() << "\n" << output.constData();
    EXPECT_TRUE(output.contains("Raw Data/JPEG")) << output.constData();
    EXPECT_EQ(app.store.SignatureList[kPngTypeId].selected, 1);
}
