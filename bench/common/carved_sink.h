// The sink the deep-scan benchmarks give an engine: it counts every entry
// and keeps the carved files, to be read back after the timed scan.
#pragma once

#include "bench/common/bench_tools.h"
#include "found/found_entry.h"

#include <QFile>
#include <QSet>
#include <QString>
#include <cstddef>
#include <vector>

namespace bench {

class CarvedSink : public FoundEntrySink {
public:
    std::vector<FoundEntryRecord> carved;
    std::size_t entries = 0;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& record, const QString&, int) override
    {
        ++entries;
        if ((record.flags & kEntryCarved) && !record.isFolder())
            carved.push_back(record);
    }
};

// How many of `wanted` (SHA-1 of each original) the carved files give back
// byte-identical, each read back through the engine's StreamFoundFile.
template <typename Engine>
int countIdenticalCarved(Engine& engine, std::vector<FoundEntryRecord>& carved, const std::vector<QByteArray>& wanted)
{
    QSet<QByteArray> want(wanted.begin(), wanted.end());
    int identical = 0;
    for (FoundEntryRecord& r : carved) {
        QByteArray data;
        engine.StreamFoundFile(r, [&](const std::uint8_t* p, std::size_t n) {
            data.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
            return true;
        });
        if (want.remove(sha1(data)))
            ++identical;
    }
    return identical;
}

// Writes every carved file through the engine's StreamFoundFile into
// outDir, each named by its id (a file that cannot be made is left out).
template <typename Engine>
void writeCarvedFiles(Engine& engine, std::vector<FoundEntryRecord>& carved, const QString& outDir)
{
    for (FoundEntryRecord& entry : carved) {
        QFile out(QStringLiteral("%1/%2").arg(outDir).arg(entry.id));
        if (!out.open(QIODevice::WriteOnly))
            continue;
        engine.StreamFoundFile(entry, [&out](const std::uint8_t* d, std::size_t n) {
            return out.write(reinterpret_cast<const char*>(d), static_cast<qint64>(n)) == static_cast<qint64>(n);
        });
    }
}

} // namespace bench
