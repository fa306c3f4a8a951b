// A 100 ms timer of the GUI thread and what it saw: how many ticks came and
// the longest time between two of them (from start(), the first gap
// included), for the checks that the window keeps answering.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

struct GuiTicks {
    QElapsedTimer clock;
    QTimer timer;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    int ticks = 0;

    GuiTicks()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
            ++ticks;
        });
    }
    void start()
    {
        clock.start();
        timer.start(100);
    }
    void stop() { timer.stop(); }
    // At least half the ticks the time since start() asks for.
    bool enough() const { return ticks >= static_cast<int>(clock.elapsed() / 100) / 2; }
};
