// Helpers the benchmark programs share: running a peer tool with its output
// discarded, and the best of a few timed runs.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

// Runs `program` with its standard output discarded; false (with its error
// output printed) when it cannot start or does not exit with 0.
inline bool runQuiet(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QStringLiteral("/dev/null"));
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The shortest of `runs` runs of `f` in seconds (warm cache after the
// first); -1 when a run fails. `before` runs untimed before each run.
inline double bestOf(int runs, const std::function<bool()>& f, const std::function<void()>& before = {})
{
    double best = 1e99;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        if (!f())
            return -1;
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace bench
