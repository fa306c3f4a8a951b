// The volumes fixtures/make_deep_images.sh makes for the HFS deep-scan
// tests, made once per test program (or copied from
// the run's shared fixture).
#pragma once

#include "engines/hfs/tests/hfs_test_support.h"

#include "tests/support/test_util.h"

#include <QTemporaryDir>

namespace hfstest {

struct DeepFixtures {
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    std::uint64_t number(const char* name) const { return testutil::readFile(path(name)).trimmed().toULongLong(); }
};

inline const DeepFixtures* deepFixtures() { return scriptFixtures<DeepFixtures>("make_deep_images.sh"); }

} // namespace hfstest

// Skips the test (fails it under CI) when the images cannot be made.
#define DEEP_FIXTURES_OR_SKIP(f)                                                        \
    const hfstest::DeepFixtures* f = hfstest::deepFixtures();                           \
    if (!f) {                                                                           \
        if (testutil::toolMissingIsFailure())                                           \
            FAIL() << "the deep-scan fixtures could not be made";                       \
        GTEST_SKIP() << "the deep-scan fixtures need xorriso, ImageMagick and python3"; \
    }
