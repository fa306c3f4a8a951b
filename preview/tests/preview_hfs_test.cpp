// The HFS reader over a classic volume whose files hcopy copied in from
// MacBinary: data fork then resource fork in one preview file, a byte count
// that cuts the data fork, and the Finder's ".DS_Store" never previewed.
#include "engines/hfs/tests/hfs_test_support.h"
#include "preview/preview_readers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>


TEST(PreviewHfs, ClassicFilesPreviewBothForks)
{
    HFS_FIXTURES_OR_SKIP(f);
    MacFileSys engine;
    hfstest::RecordingSink sink;
    engine.setSink(&sink);
    hfstest::ScanKind quick(false);
    hfstest::CurrentVolume volume(engine, f->path("forks.img"), kFamilyHfs);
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
        {"both", 10, hfstest::dataForkPattern(10) + hfstest::resourceForkPattern(300)},
        {"resonly", 0, hfstest::resourceForkPattern(300)},
        {"big", 3000, hfstest::dataForkPattern(3000) + hfstest::resourceForkPattern(5000)},
        // A byte count short of the data fork: no resource fork after it.
        {"big", 100, hfstest::dataForkPattern(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.count));
        const QString name = QString::fromLatin1(c.name);
        const preview::Extraction x =
            preview::ExtractFoundFile(engine, {recordOf(name), name}, c.count, counter, hooks);
        ASSERT_TRUE(x.created);
        EXPECT_TRUE(x.complete);
        EXPECT_EQ(testutil::readFile(x.path), c.expected);
    }
    const preview::Extraction settings =
        preview::ExtractFoundFile(engine, {recordOf(QStringLiteral(".DS_Store")), QStringLiteral(".DS_Store")}, 15,
                                  counter, hooks);
    EXPECT_FALSE(settings.created);
    EXPECT_TRUE(settings.path.isEmpty());
    const preview::Extraction lower =
        preview::ExtractFoundFile(engine, {recordOf(QStringLiteral(".ds_store")), QStringLiteral(".ds_store")}, 15,
                                  counter, hooks);
    EXPECT_EQ(testutil::readFile(lower.path), QByteArray("finder settings"));
    GlobalAppInstance().ui.ResultViewMode = 0;
}
