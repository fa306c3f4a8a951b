// Helpers shared by the test programs: external tools, scratch files.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace testutil {

// Whether a program is on PATH (or in /sbin, /usr/sbin where mkfs tools live).
bool haveTool(const QString& name);

// Runs a program with an argument list (never a shell); returns its exit code,
// -1 when it could not be started. Standard output and error go to *output.
int run(const QString& program, const QStringList& args, QByteArray* output = nullptr,
        int timeoutMs = 300000);

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& data);

// In CI every tool is installed by .ci/run, so a missing one fails the test;
// elsewhere the test is skipped with the tool's name.
bool toolMissingIsFailure();

// A fixture script exits 77 when a tool or facility it needs is missing
// (root, /dev/fuse, a loop device). That is a skip only outside CI: with
// CI=true it is a failure like any other non-zero exit, so callers that skip
// on true and fail on any other non-zero code fail in CI.
bool fixtureSkipped(int exitCode);

// Runs a fixture script as `bash SCRIPT OUTDIR ARGS...`. When ctest made the
// script's output once for the whole run (a shared fixture, see
// project_add_shared_fixture) and named it to this test, a copy of that is put
// into OUTDIR instead, so each test program still owns its files.
int runFixtureScript(const QString& script, const QString& outDir, const QStringList& args = {},
                     QByteArray* output = nullptr, int timeoutMs = 300000);

// Makes `image` with xorriso: an Apple-partition-map disk (512-byte blocks)
// whose HFS+ volume named `label`, beside an ISO 9660 one, holds the folder
// `tree`. A test failure with xorriso's output when it fails.
bool makeHfsHybrid(const QString& tree, const QString& label, const QString& image);

// The volume sectors sleuthkit's istat lists for an inode of an image that
// is the volume (empty, with a test failure, when istat fails).
std::vector<std::uint64_t> istatSectors(const QString& image, const QString& inode);

// Runs the event loop until `done()` holds or `timeoutMs` have passed;
// returns whether it holds. Tests of timers and queued signals wait for what
// they expect rather than for a fixed time, which a busy machine may exceed.
template <typename Pred> bool spinUntil(Pred done, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

// Waits until process `pid` catches signal `sig` (its handler is installed,
// as /proc/<pid>/status tells): a signal sent earlier would end a program
// that is still starting instead of stopping it.
bool waitUntilCaught(qint64 pid, int sig, int timeoutMs = 60000);

// Runs the event loop for `ms` (to let whatever else is due happen).
inline void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

} // namespace testutil

#define QDR_REQUIRE_TOOL(tool)                                                               \
    do {                                                                                     \
        if (!testutil::haveTool(QStringLiteral(tool))) {                                     \
            if (testutil::toolMissingIsFailure())                                            \
                FAIL() << "required tool not installed: " << (tool);                         \
            else                                                                             \
                GTEST_SKIP() << "tool not installed: " << (tool);                            \
        }                                                                                    \
    } while (0)
