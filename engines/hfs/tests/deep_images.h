// The volumes fixtures/make_deep_images.sh makes for the HFS deep-scan
// tests, made once per test program.
#pragma once

#include "engines/hfs/tests/hfs_test_support.h"

#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <memory>

namespace hfstest {

struct DeepFixtures {
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    std::uint64_t number(const char* name) const { return testutil::readFile(path(name)).trimmed().toULongLong(); }
};

// Null (with a failure recorded when the script itself failed) when the
// images cannot be made here.
inline const DeepFixtures* deepFixtures()
{
    static std::unique_ptr<DeepFixtures> made;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto f = std::make_unique<DeepFixtures>();
        QByteArray out;
        const int rc = testutil::run(QStringLiteral("bash"),
                                     {fixtureDir() + QStringLiteral("/make_deep_images.sh"), f->dir.path()}, &out);
        if (rc == 0)
            made = std::move(f);
        else if (!testutil::fixtureSkipped(rc))
            ADD_FAILURE() << "make_deep_images.sh failed (" << rc << "): " << out.constData();
    }
    return made.get();
}

} // namespace hfstest
