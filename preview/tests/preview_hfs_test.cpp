// The HFS reader over a classic volume whose files hcopy copied in from
// MacBinary: data fork then resource fork in one preview file, a byte count
// that cuts the data fork, and the Finder's ".DS_Store" never previewed.
#include "engines/hfs/tests/hfs_test_support.h"
#include "preview/preview_readers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray dataPattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 7 + 1) % 251);
    return b;
}

QByteArray resourcePattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 13 + 5) % 253);
    return b;
}

} // namespace

TEST(PreviewHfs, ClassicFilesPreviewBothForks)
{
    QTemporaryDir images;
    QByteArray log;
    const int rc = testutil::run(QStringLiteral("bash"),
                                 {QStringLiteral(QDR_HFS_FIXTURES "/make_hfs_images.sh"), images.path()}, &log);
    if (testutil::fixtureSkipped(rc)) {
        if (testutil::toolMissingIsFailure())
            FAIL() << "the HFS fixtures need xorriso, hfsutils and python3";
        GTEST_SKIP() << "the HFS fixtures need xorriso, hfsutils and python3";
    }
    ASSERT_EQ(rc, 0) << log.constData();
    MacFileSys engine;
    hfstest::RecordingSink sink;
    engine.setSink(&sink);
    hfstest::ScanKind quick(false);
    hfstest::CurrentVolume volume(engine, images.filePath(QStringLiteral("forks.img")), kFamilyHfs);
    engine.QuickScan();
    GlobalAppInstance().ui.ResultViewMode = 1;

    QTemporaryDir out;
    std::atomic<std::uint32_t> counter{0};
    preview::ReaderHooks hooks;
    hooks.folder = out.path();
    const auto recordOf = [&sink](const QString& name) {
        for (const auto& [record, found] : sink.files)
            if (found == name)
                return record;
        ADD_FAILURE() << name.toStdString() << " not found";
        return FoundEntryRecord{};
    };
    const struct {
        const char* name;
        std::uint64_t count;
        QByteArray expected;
    } cases[] = {
        {"both", 10, dataPattern(10) + resourcePattern(300)},
        {"resonly", 0, resourcePattern(300)},
        {"big", 3000, dataPattern(3000) + resourcePattern(5000)},
        // A byte count short of the data fork: no resource fork after it.
        {"big", 100, dataPattern(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.count));
        const QString name = QString::fromLatin1(c.name);
        const preview::Extraction x = preview::ExtractHfs(engine, {recordOf(name), name}, c.count, counter, hooks);
        ASSERT_TRUE(x.created);
        EXPECT_TRUE(x.complete);
        EXPECT_EQ(testutil::readFile(x.path), c.expected);
    }
    const preview::Extraction settings =
        preview::ExtractHfs(engine, {recordOf(QStringLiteral(".DS_Store")), QStringLiteral(".DS_Store")}, 15, counter,
                            hooks);
    EXPECT_FALSE(settings.created);
    EXPECT_TRUE(settings.path.isEmpty());
    const preview::Extraction lower =
        preview::ExtractHfs(engine, {recordOf(QStringLiteral(".ds_store")), QStringLiteral(".ds_store")}, 15, counter,
                            hooks);
    EXPECT_EQ(testutil::readFile(lower.path), QByteArray("finder settings"));
    GlobalAppInstance().ui.ResultViewMode = 0;
}
