// Helpers shared by the store's tests and the tree tests: a settings store in
// a scratch folder, a recorder of tree batches and record builders.
#pragma once

#include "core/global_app.h"
#include "platform/settings_store.h"
#include "found/found_entry_store.h"

#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace storetest {

// Installs an empty settings store for the life of the object.
class ScratchSettings {
public:
    ScratchSettings()
    {
        platform::SettingsPaths paths{m_dir.filePath(QStringLiteral("system.conf")),
                                      m_dir.filePath(QStringLiteral("user.conf")),
                                      m_dir.filePath(QStringLiteral("store.ini"))};
        m_previous = platform::installSettings(std::make_unique<platform::SettingsStore>(paths));
    }
    ~ScratchSettings() { platform::installSettings(std::move(m_previous)); }
    platform::SettingsStore& store() { return platform::settings(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::SettingsStore> m_previous;
};

// Collects the tree operations a store hands over (direct connection: the
// test's own thread flushes).
class BatchRecorder {
public:
    explicit BatchRecorder(FoundEntryStore& store)
    {
        QObject::connect(&store, &FoundEntryStore::treeBatchesReady, &store,
                         [this, &store] {
                             for (const TreeBatchPtr& batch : store.takeTreeBatches())
                                 for (const TreeOp& op : batch->ops)
                                     ops.push_back(op);
                         },
                         Qt::DirectConnection);
    }
    std::vector<TreeOp> of(TreeOp::Kind kind) const
    {
        std::vector<TreeOp> out;
        for (const TreeOp& op : ops)
            if (op.kind == kind)
                out.push_back(op);
        return out;
    }
    std::vector<TreeOp> ops;
};

inline FoundEntryRecord folderRecord(std::uint32_t id, std::uint32_t parentId, std::uint8_t fsCode = kEntryFat)
{
    FoundEntryRecord r;
    r.id = id;
    r.parentId = parentId;
    r.attributes = kAttrFolder;
    r.fsCode = fsCode;
    r.startLocation = id;
    return r;
}

inline FoundEntryRecord fileRecord(std::uint32_t id, std::uint32_t parentId, std::uint64_t size = 100,
                                   std::uint8_t fsCode = kEntryFat)
{
    FoundEntryRecord r;
    r.id = id;
    r.parentId = parentId;
    r.attributes = kAttrFile;
    r.fsCode = fsCode;
    r.size = size;
    r.startLocation = 1000000 + id;
    return r;
}

} // namespace storetest
