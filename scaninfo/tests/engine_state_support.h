// Saving an engine's state after a real scan and giving it to a fresh engine:
// the steps every family's round-trip test shares.
#pragma once

#include "core/global_app.h"
#include "engines/common/scan_engine.h"
#include "scaninfo/engine_state.h"
#include "engines/common/scan_info_file.h"
#include "scaninfo/scan_info_fill.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace statetest {

struct Found {
    FoundEntryRecord record;
    QString name;
};

// Keeps every entry a scan reports.
class Sink : public FoundEntrySink {
public:
    std::vector<Found> entries;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override { entries.push_back({r, name}); }
};

// Deterministic bytes.
inline QByteArray RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray b(static_cast<qsizetype>(n), '\0');
    for (auto& c : b)
        c = static_cast<char>(rng());
    return b;
}

// Makes `image` the current drive, as an image of one volume of file-system
// code `fsCode` and family `family`, with every file type wanted and no stop
// pending. The list returned keeps the node alive.
inline std::shared_ptr<DriveList> PresentImageVolume(const QString& image, std::uint8_t fsCode, std::uint8_t family)
{
    auto list = std::make_shared<DriveList>();
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    DriveListNode& node = list->append(kImageVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.sectorCount = sectors;
    v.endSector = sectors - 1;
    v.fsCode = fsCode;
    v.fsFamily = family;
    node.volume = v;
    node.imagePath = image;
    GlobalApp& app = GlobalAppInstance();
    app.drives.setCurrentDrive(list, &node);
    app.scan.StopRequested = 0;
    app.scan.RecoverAllTypes = 1;
    app.scan.SignatureSearchEnabled = 0;
    return list;
}

// Runs the engine's quick or deep scan and gives what it reported.
inline std::vector<Found> Scan(ScanEngine& engine, bool deep)
{
    Sink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    if (deep)
        engine.DeepScan();
    else
        engine.QuickScan();
    engine.setSink(nullptr);
    return sink.entries;
}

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
        FillSavedScanIdentity(file.header, *app.drives.currentDriveList, current);
    else if (app.drives.list)
        FillSavedScanIdentity(file.header, *app.drives.list, current);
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
