// The fixture of the NTFS preview tests: volumes made by mkntfs and ntfscp,
// presented as volume slot 3 of the image-backed provider, listed by the
// engine's quick scan, and extractions by the NTFS preview reader.
#pragma once

#include "preview/preview_readers.h"

#include "core/global_app.h"
#include "engines/ntfs/ntfs_engine.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

// Builds an NTFS image with command-line tools, scans it through the engine and compares what the
// preview reader extracts with known bytes or tool output. A test sets `image`, usually through
// makeVolume, fills it with ntfscp and then calls attach, which takes the sector count from the
// image's size at that moment. listFiles then gives records keyed by path, which go to extract or
// expectLikeTheTools. Those steps share one engine and one temporary folder, while the provider
// and the current drive are global state that SetUp and TearDown manage.
constexpr std::uint64_t MiB = 1 << 20;

QByteArray randomBytes(std::size_t n, unsigned seed)
{
    // The C++ standard fixes this generator's sequence, so a seed gives the same bytes in each
    // run; the cast keeps the low 8 bits of each number.
    std::mt19937 rng(seed);
    QByteArray b(static_cast<qsizetype>(n), '\0');
    for (auto& c : b)
        c = static_cast<char>(rng());
    return b;
}

class RecordingSink : public FoundEntrySink {
public:
    std::vector<std::pair<FoundEntryRecord, QString>> entries;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override { entries.emplace_back(r, name); }
};

class PreviewNtfs : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<platform::BlockDeviceProvider> previous;
    // Borrowed: the installed provider is owned elsewhere from SetUp on, so this is for use only
    // until TearDown puts `previous` back.
    platform::ImageBlockDeviceProvider* provider = nullptr;
    std::shared_ptr<DriveList> list = std::make_shared<DriveList>();
    NTFileSys engine;
    std::atomic<std::uint32_t> counter{0};
    QString image;

    void SetUp() override
    {
        auto p = std::make_unique<platform::ImageBlockDeviceProvider>();
        // Taken before the move, which leaves `p` empty.
        provider = p.get();
        previous = platform::installBlockDeviceProvider(std::move(p));
        GlobalAppInstance().scan.StopRequested = 0;
    }
    void TearDown() override
    {
        // The current node lies in this fixture's `list`, so the global state lets go of it before
        // the fixture is destroyed.
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
        platform::installBlockDeviceProvider(std::move(previous));
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // A volume made by mkntfs (4 KiB clusters) in `image`, in the test's
    // folder or in `folder`.
    void makeVolume(const QString& name, qint64 bytes, const QString& folder = {})
    {
        image = folder.isEmpty() ? path(name) : folder + QLatin1Char('/') + name;
        {
            // The enclosing block closes the file before mkntfs opens it by name.
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(bytes));
        }
        QByteArray out;
        // A failed ASSERT leaves only this function, so callers wrap makeVolume in
        // ASSERT_NO_FATAL_FAILURE to end the test too.
        ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                           QStringLiteral("-c"), QStringLiteral("4096"), image},
                                &out),
                  0)
            << out.constData();
    }

    bool ntfscp(const QString& source, const QByteArray& content, const QString& dest)
    {
        testutil::writeFile(path(source), content);
        QByteArray out;
        return testutil::run(QStringLiteral("ntfscp"), {QStringLiteral("-f"), image, path(source), dest}, &out) == 0;
    }

    // The image as the current NTFS volume of disk `diskId`, whole.
    void presentVolume(std::uint8_t diskId)
    {
        // Counted in 512-byte sectors, with an inclusive end: a 64 MiB image has 131072 sectors
        // and endSector 131071.
        const std::uint64_t sectors = static_cast<std::uint64_t>(QFile(image).size()) / 512;
        provider->invalidate();
        DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
        VolumeRecord v;
        v.diskId = diskId;
        v.sectorCount = sectors;
        v.endSector = sectors - 1;
        v.fsCode = kFsNtfs;
        node.volume = v;
        GlobalAppInstance().drives.setCurrentDrive(list, &node);
    }

    void attach()
    {
        provider->bindVolumeSlot(3, image);
        presentVolume(3);
        engine.Init();
        engine.AttachSource(false);
        // The boot sector comes first because it says where the MFT starts, which the run list is
        // loaded from.
        ASSERT_TRUE(engine.ReadBootSector());
        ASSERT_TRUE(engine.LoadMftRunList());
    }

    std::map<QString, FoundEntryRecord> listFiles()
    {
        RecordingSink sink;
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        GlobalAppInstance().scan.RecoverAllTypes = 1;
        engine.QuickScan();
        // The sink is a local, so the engine must not keep its address after the return.
        engine.setSink(nullptr);
        std::map<std::uint32_t, std::pair<FoundEntryRecord, QString>> byId;
        for (const auto& e : sink.entries)
            byId[e.first.id] = e;
        std::map<QString, FoundEntryRecord> byPath;
        for (const auto& [record, name] : sink.entries) {
            QString p = name;
            // Climbs the parents up to record 5, the NTFS root, or to a parent that was not
            // listed. For nested.txt in dir in packed, `p` grows from "nested.txt" to
            // "dir/nested.txt" to "packed/dir/nested.txt".
            for (std::uint32_t parent = record.parentId; parent != 5 && byId.count(parent);
                 parent = byId[parent].first.parentId)
                p = byId[parent].second + QLatin1Char('/') + p;
            byPath[p] = record;
        }
        return byPath;
    }

    QByteArray extract(const FoundEntryRecord& record, std::uint64_t byteCount, preview::Extraction* result = nullptr,
                       const preview::ReaderHooks& hooks = {})
    {
        preview::ReaderHooks h = hooks;
        // Set on a copy, so a caller can pass only a pace hook and still have the file land in the
        // test's folder.
        h.folder = dir.path();
        const preview::Extraction x =
            preview::ExtractFoundFile(engine, {record, QStringLiteral("f.bin")}, byteCount, counter, h);
        EXPECT_TRUE(x.created);
        if (result)
            *result = x;
        const QByteArray data = testutil::readFile(x.path);
        QFile::remove(x.path);
        return data;
    }

    // ntfscat and, where installed, icat of a file agree with the reader.
    void expectLikeTheTools(const QString& file, const FoundEntryRecord& record)
    {
        SCOPED_TRACE(file.toStdString());
        QByteArray ntfscat;
        ASSERT_EQ(testutil::run(QStringLiteral("ntfscat"), {image, QLatin1Char('/') + file}, &ntfscat), 0);
        preview::Extraction x;
        const QByteArray got = extract(record, record.size, &x);
        EXPECT_EQ(got.size(), ntfscat.size());
        EXPECT_TRUE(got == ntfscat);
        EXPECT_TRUE(x.complete);
        if (testutil::haveTool(QStringLiteral("icat"))) {
            QByteArray icat;
            // icat addresses a file by MFT record number, where ntfscat takes a path, so this also
            // checks that record.id is that number.
            ASSERT_EQ(testutil::run(QStringLiteral("icat"), {image, QString::number(record.id)}, &icat), 0);
            EXPECT_TRUE(got == icat);
        }
    }
};

} // namespace
