// A deep scan keeps the active-list snapshot it started with while the list
// is rebuilt (and the choice written) on another thread.
#include "settings/tests/active_list_fixture.h"

#include <atomic>
#include <thread>

using namespace activelist;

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
    std::atomic<int> rebuilds{0};
    std::vector<std::vector<carvetest::Carved>> results;
    bool snapshotUnchanged = false;
    std::thread scan([&] {
        const SignatureSnapshot::Ptr snapshot = app.store.ActiveSignatureList;
        const std::vector<SignatureRecord> copy = *snapshot;
        started = true;
        // At least one rebuild lands after the snapshot was taken, however
        // fast the rounds are.
        while (rebuilds.load() == 0)
            std::this_thread::yield();
        for (int round = 0; round < 3; ++round)
            results.push_back(carvetest::scanImage(image, snapshot));
        snapshotUnchanged = *snapshot == copy;
        done = true;
    });
    while (!started)
        std::this_thread::yield();
    while (!done) {
        choose(kJpegTypeId, rebuilds.load() % 2 == 0 ? 0 : 1);
        ++rebuilds;
    }
    scan.join();
    EXPECT_GT(rebuilds.load(), 0);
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

