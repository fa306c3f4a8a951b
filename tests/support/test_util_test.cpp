// The fixture-script rule: exit 77 (a tool missing) skips only outside CI.
#include "tests/support/test_util.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Restores the CI variable as it was when the test began.
class CiVariable {
public:
    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so m_had
    // records which it was and the destructor can unset CI instead of leaving it empty.
    CiVariable() : m_had(qEnvironmentVariableIsSet("CI")), m_value(qgetenv("CI")) {}
    ~CiVariable()
    {
        if (m_had)
            qputenv("CI", m_value);
        else
            qunsetenv("CI");
    }

private:
    bool m_had;
    QByteArray m_value;
};

TEST(FixtureScripts, ToolMissingSkipsOnlyOutsideCi)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("needs-a-tool.sh"));
    ASSERT_TRUE(testutil::writeFile(script, "#!/bin/sh\necho 'no such tool' >&2\nexit 77\n"));
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const int rc = testutil::run(script, {});
    ASSERT_EQ(rc, 77);

    // Declared before the loop changes CI, so its destructor puts the old value back when the test
    // body ends.
    const CiVariable saved;
    const struct {
        const char* ci;   // nullptr: unset
        int exitCode;
        bool skipped;
    } cases[] = {
        {nullptr, 77, true},   {"false", 77, true}, {"", 77, true}, {"true", 77, false},
        {nullptr, 0, false},   {nullptr, 1, false}, {"true", 0, false},
    };
    for (const auto& c : cases) {
        // An empty string leaves CI set but empty, which is a different state from unset; exit
        // code 77 counts as skipped in both.
        if (c.ci)
            qputenv("CI", c.ci);
        else
            qunsetenv("CI");
        EXPECT_EQ(testutil::fixtureSkipped(c.exitCode), c.skipped) << (c.ci ? c.ci : "(unset)") << " " << c.exitCode;
    }
}

} // namespace
