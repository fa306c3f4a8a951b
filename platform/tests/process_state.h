// Whether a process still runs, for the tests of programs that are ended.
#pragma once

#include <QFile>
#include <QString>

// True while the process of that id exists and is not a zombie waiting for
// its parent.
inline bool processRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}
