// Saving an engine's state after a real scan and giving it to a fresh engine:
// the steps every family's round-trip test shares.
#pragma once

#include "core/global_app.h"
#include "engines/common/scan_engine.h"
#include "scaninfo/engine_state.h"
#include "scaninfo/scan_info_file.h"
#include "scaninfo/scan_info_fill.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace statetest {

struct Found {
    FoundEntryRecord record;
    QString name;
};

// Captures the engine's state into a kind-11 file with the current drive's
// identity, the result root and `found` as its entries, writes it and reads
// it back. Fails the test (and gives nothing) when any step fails.
inline std::optional<scaninfo::ScanInfoFile> SaveAndRead(ScanEngine& engine, const std::vector<Found>& found)
{
    using namespace scaninfo;
    ScanInfoFile file;
    QString error;
    EXPECT_TRUE(CaptureEngineState(engine, file, &error)) << error.toStdString();
    if (!error.isEmpty())
        return std::nullopt;
    GlobalApp& app = GlobalAppInstance();
    const DriveListNode* current = app.drives.CurrentDrive;
    if (app.drives.currentDriveList)
        FillScanInfoIdentity(file.header, *app.drives.currentDriveList, current);
    else if (app.drives.list)
        FillScanInfoIdentity(file.header, *app.drives.list, current);
    file.source.Kind = kSavedScan;
    if (current)
        file.selected = *current;
    FoundEntryRecord root;
    root.id = engine.rootId();
    root.attributes = kAttrFolder;
    file.entries.push_back({root, QStringLiteral("root")});
    for (const Found& f : found)
        if (!f.name.isEmpty() && f.name.size() <= 255)
            file.entries.push_back({f.record, f.name});
    file.header.FoundEntryCount = static_cast<std::uint32_t>(file.entries.size());
    const ScanInfoWriteResult written = encodeScanInfo(file);
    EXPECT_TRUE(written.ok()) << written.error.toStdString();
    if (!written.ok())
        return std::nullopt;
    ScanInfoReadResult read = readScanInfo(written.bytes);
    EXPECT_TRUE(read.file.has_value()) << read.error.toStdString();
    if (read.file) {
        EXPECT_EQ(read.file->tables, file.tables);
        EXPECT_EQ(read.file->header.Family, file.header.Family);
    }
    return read.file;
}

// The entry's data as the engine reads it back; `complete` tells whether
// every byte of its size was read.
inline QByteArray ReadBack(ScanEngine& engine, const FoundEntryRecord& record, bool* complete = nullptr)
{
    QByteArray data;
    FoundEntryRecord entry = record;
    const FileDataStatus status = engine.StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
        data.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
        return true;
    });
    if (complete)
        *complete = status.complete() && status.bytes == record.size;
    return data;
}

// Every saved file reads back from `restored` as it did from `original`;
// returns how many files were compared.
inline int ExpectSameFileData(ScanEngine& original, ScanEngine& restored, const scaninfo::ScanInfoFile& file)
{
    int compared = 0;
    for (std::size_t i = 1; i < file.entries.size(); ++i) {
        const scaninfo::SavedEntry& e = file.entries[i];
        if (e.record.isFolder() || e.record.size == 0)
            continue;
        EXPECT_EQ(ReadBack(restored, e.record), ReadBack(original, e.record)) << e.name.toStdString();
        ++compared;
    }
    return compared;
}

// The saved entry named `name` (nullptr when none).
inline const scaninfo::SavedEntry* Named(const scaninfo::ScanInfoFile& file, const QString& name)
{
    for (const auto& e : file.entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

} // namespace statetest
