// A sink that records what the CD/DVD scanner reports, with the ids the
// result tree gives sessions (2..), tracks (101..) and volumes (201..), and
// the path of every item from the drive. Used by the scanner's tests and by
// scanprobe --optical.
#pragma once

#include "found/found_entry.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <vector>

namespace opticaltest {

struct OpticalRecorder final : FoundEntrySink {
    struct Item {
        FoundEntryRecord record;
        QString name;
    };
    std::vector<Item> items;
    std::int32_t session = 1, track = 100, volume = 200;
    int roots = 0;

    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord&, const QString&, int) override {}
    void AddOpticalRoot() override
    {
        ++roots;
        items.clear();
        session = 1;
        track = 100;
        volume = 200;
    }
    void AddOpticalSessions(FoundEntryRecord& r, std::uint8_t kind, std::uint8_t number, const QString& name) override
    {
        QString n = name;
        if (kind == 1) {
            r.id = static_cast<std::uint32_t>(++session);
            r.parentId = ReservedFolderId::kRootFat;
            n = QStringLiteral("Session %1").arg(number);
        } else if (kind == 101) {
            r.id = static_cast<std::uint32_t>(++track);
            r.parentId = static_cast<std::uint32_t>(session);
            n = QStringLiteral("Track %1").arg(number);
        } else {
            r.id = static_cast<std::uint32_t>(++volume);
            r.parentId = static_cast<std::uint32_t>(track);
        }
        items.push_back({r, n});
    }
    std::uint32_t AddOpticalEntry(FoundEntryRecord& r, const QString& name) override
    {
        items.push_back({r, name});
        return static_cast<std::uint32_t>(items.size());
    }

    // A path component: "/" and NUL replaced, "." ".." and empty names by
    // the id; volume items get their kind ("[ISO]", "[Joliet]",
    // "[RockRidge]", "[Boot]"), as volumes of one session may share a name.
    static QString component(const Item& item)
    {
        QString n = item.name;
        n.replace(QLatin1Char('/'), QLatin1Char('_'));
        n.replace(QChar(0), QLatin1Char('_'));
        if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
            n = QString::number(item.record.id);
        if (item.record.id >= 201 && item.record.id <= 499) {
            static const char* const kinds[] = {"Boot", "ISO", "Joliet", "UDF", "RockRidge", "HFS"};
            const unsigned k = item.record.kindBits & 0x0F;
            n += QStringLiteral(" [%1]").arg(QLatin1String(k < 6 ? kinds[k] : "?"));
        }
        return n;
    }

    // The path of every item from the drive, "/" between components.
    std::vector<QString> paths() const
    {
        QHash<std::uint32_t, const Item*> byId;
        for (const auto& item : items)
            if (item.record.isFolder())
                byId.insert(item.record.id, &item);
        std::vector<QString> out;
        out.reserve(items.size());
        for (const auto& item : items) {
            QStringList parts{component(item)};
            QSet<std::uint32_t> seen{item.record.id};
            std::uint32_t parent = item.record.parentId;
            while (parent != ReservedFolderId::kRootFat && parent != 0) {
                const Item* p = byId.value(parent);
                if (!p || seen.contains(parent)) {
                    parts.prepend(QString::number(parent));
                    break;
                }
                seen.insert(parent);
                parts.prepend(component(*p));
                parent = p->record.parentId;
            }
            out.push_back(parts.join(QLatin1Char('/')));
        }
        return out;
    }
};

} // namespace opticaltest
