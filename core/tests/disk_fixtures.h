// Disk images made at test time by the real tools (see
// fixtures/make_disk_images.sh), and the oracles the tests compare with.
#pragma once

#include "tests/support/test_util.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace fixtures {

// The tools the fixture script runs, null-terminated.
extern const char* const kFixtureTools[];
// The first of them that is not installed, or null.
const char* missingFixtureTool();

// Makes the images once per test program in a folder of the build tree and
// returns that folder; empty (with a test failure) when the script fails.
QString diskImages();
// The same for the images another fixture script (beside this one) makes.
QString diskImages(const QString& scriptPath);

struct MmlsPartition {
    std::uint64_t start = 0;
    std::uint64_t end = 0;      // last sector
    std::uint64_t length = 0;
    QString description;
};

// The allocated partitions `mmls -a` lists for an image; `type` ("mac",
// "gpt", ...) names the partition scheme when it must not be guessed.
std::vector<MmlsPartition> mmlsPartitions(const QString& image, const QString& type = QString());

struct ExtSummary {
    std::uint64_t freeBlocks = 0;
    std::uint64_t blockSize = 0;
};

// `dumpe2fs -h` of the ext file system starting at `startSector` of `image`.
ExtSummary dumpe2fs(const QString& image, std::uint64_t startSector);

} // namespace fixtures

// Fails (in CI) or skips the test when a fixture tool is missing.
#define QDR_REQUIRE_FIXTURE_TOOLS()                                                          \
    do {                                                                                     \
        if (const char* missing = fixtures::missingFixtureTool()) {                          \
            if (testutil::toolMissingIsFailure())                                            \
                FAIL() << "required tool not installed: " << missing;                        \
            else                                                                             \
                GTEST_SKIP() << "tool not installed: " << missing;                           \
        }                                                                                    \
    } while (0)

namespace fixtures {

// A test over the fixture images: skipped (or failed in CI) without the tools.
class DiskImageTest : public ::testing::Test {
protected:
    QString dir;

    void SetUp() override;

    QString image(const char* name) const { return dir + QLatin1Char('/') + QLatin1String(name); }
};

} // namespace fixtures
