// The two leading blocks of a saved scan read for the saved-scan list, and
// the look for a saved scan's source in a given drive list, which changes
// neither the list nor GlobalApp.
#include "scaninfo/saved_scan_probe.h"

#include "core/global_app.h"
#include "engines/common/saved_source.h"
#include "engines/common/engine_restore.h"
#include "scaninfo/scan_info_fill.h"
#include "scaninfo/tests/cut_while_read.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace scaninfo;

namespace {

ScanInfoFile savedScan(std::uint8_t nodeKind, const QString& imagePath)
{
    ScanInfoFile f;
    f.header.FileSystemKind = kFamilyFat;
    f.header.DriveNumber = 0x81;
    f.header.SourcePath = imagePath;
    f.header.DiskModel = "Model X";
    f.header.DiskSerial = "S123";
    f.header.DiskSectors = 4096;
    f.header.NodeKind = nodeKind;
    f.source.DateText = QStringLiteral("3-5-2024 Fri 14:05:09");
    f.source.SourceName = QStringLiteral("Volume (sdb1)");
    return f;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

QByteArray encoded(const ScanInfoFile& f)
{
    const ScanInfoWriteResult w = encodeScanInfo(f);
    EXPECT_TRUE(w.ok()) << w.error.toStdString();
    return w.bytes;
}

// A sound saved scan of a root and 39 files.
QByteArray scanOfFortyEntries()
{
    ScanInfoFile f = savedScan(kVolume, {});
    f.header.FoundEntryCount = 0;
    for (int i = 0; i < 40; ++i) {
        SavedEntry e;
        e.record.attributes = i == 0 ? kAttrFolder : kAttrFile;
        e.record.id = static_cast<std::uint32_t>(i + 1);
        e.record.parentId = i == 0 ? 0 : 1;
        e.record.size = 100u * static_cast<std::uint32_t>(i);
        e.name = i == 0 ? QStringLiteral("Root") : QStringLiteral("file%1.txt").arg(i);
        f.entries.push_back(e);
    }
    return encoded(f);
}

std::shared_ptr<DriveList> listWithDisk(std::uint8_t kind, const QByteArray& model, const QByteArray& serial,
                                        std::uint64_t sectors, std::uint8_t number)
{
    auto list = std::make_shared<DriveList>();
    DriveListNode& n = list->append(kind, 1);
    n.disk = DiskRecord{};
    n.disk->driveNumber = number;
    n.disk->totalSectors = sectors;
    DiskIdentityRecord identity;
    identity.model = model;
    identity.serial = serial;
    n.disk->identity = identity;
    return list;
}

TEST(SavedScanHead, ReadsBothBlocksOfEachKind)
{
    QTemporaryDir dir;
    const QString scan = writeFile(dir, "scan.qsi", encoded(savedScan(kVolume, {})));
    ScanInfoFile lost;
    lost.header.Marker = 0;
    lost.source.Kind = kLostVolumes;
    lost.source.SourceName = QStringLiteral("Disk 2");
    lost.source.DateText = QStringLiteral("1-2-2025 Sat 09:00:00");
    const QString lostPath = writeFile(dir, "lost.qsi", encoded(lost));

    const auto a = readSavedScanHead(scan);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, kSavedScan);
    EXPECT_EQ(a->source.SourceName, QStringLiteral("Volume (sdb1)"));
    EXPECT_EQ(a->header.DiskSerial, QByteArray("S123"));
    const auto b = readSavedScanHead(lostPath);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->kind, kLostVolumes);
    EXPECT_EQ(b->source.DateText, QStringLiteral("1-2-2025 Sat 09:00:00"));
}

// Whatever cannot be read whole as our file is refused: the file is never
// taken as valid without its bytes.
TEST(SavedScanHead, RefusesWhatCannotBeReadWhole)
{
    QTemporaryDir dir;
    const QByteArray good = encoded(savedScan(kVolume, {}));
    QByteArray banner = good;
    banner[102] = 'X';
    QByteArray kind = good;
    kind[static_cast<int>(kKindFileOffset)] = 13;
    const QString fifo = dir.filePath("fifo.qsi");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString unreadable = writeFile(dir, "unreadable.qsi", good);
    ::chmod(QFile::encodeName(unreadable).constData(), 0);
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        QString path;
    } cases[] = {
        {"empty path", QString()},
        {"missing", dir.filePath("missing.qsi")},
        {"folder", dir.path()},
        {"FIFO (would block a plain open)", fifo},
        {"truncated in the source block", writeFile(dir, "short.qsi", good.left(3000))},
        {"one byte short", writeFile(dir, "short1.qsi", good.left(static_cast<int>(kBodyOffset) - 1))},
        {"another banner", writeFile(dir, "banner.qsi", banner)},
        {"unknown kind", writeFile(dir, "kind.qsi", kind)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(readSavedScanHead(c.path)) << c.what;
    if (!root) {
        EXPECT_FALSE(readSavedScanHead(unreadable)) << "no read permission";
    }
    EXPECT_TRUE(readSavedScanHead(writeFile(dir, "exact.qsi", good.left(static_cast<int>(kBodyOffset)))));
}

// The whole-file check the saved-scan list makes on a chosen row and a
// resume makes before it loads: a file whose first bytes were overwritten or
// that was cut after its header is damaged; only a family this version has
// no engine for, in an otherwise sound file, is another version's.
TEST(SavedScanFileCheck, SaysWhatKeepsAFileFromBeingResumed)
{
    QTemporaryDir dir;
    const QByteArray good = scanOfFortyEntries();
    ASSERT_GT(good.size(), static_cast<qsizetype>(kBodyOffset) + 40 * 20);
    const auto overwritten = [&](int at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    QByteArray noise(16, '\0');
    for (int i = 0; i < 16; ++i)
        noise[i] = static_cast<char>(0x9D + 37 * i);
    const struct Case {
        const char* what;
        QByteArray bytes;
        SavedScanProblem problem;
    } cases[] = {
        {"healthy", good, SavedScanProblem::None},
        {"first 16 bytes zeroed", overwritten(0, QByteArray(16, '\0')), SavedScanProblem::Damaged},
        {"first 16 bytes overwritten", overwritten(0, noise), SavedScanProblem::Damaged},
        {"first 16 bytes overwritten with text", overwritten(0, QByteArray(16, 'X')), SavedScanProblem::Damaged},
        {"another marker", overwritten(1, QByteArray(1, '\2')), SavedScanProblem::Damaged},
        {"cut after its header", good.left(static_cast<int>(kBodyOffset) + 300), SavedScanProblem::Damaged},
        {"cut inside its entries", good.left(good.size() - 7), SavedScanProblem::Damaged},
        {"cut inside its header", good.left(3000), SavedScanProblem::Truncated},
        {"a family no engine reads", overwritten(0, QByteArray(1, '\x33')), SavedScanProblem::OtherVersion},
        {"another file", QByteArray("not a scan file").repeated(300), SavedScanProblem::NotScanFile},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SavedScanFileCheck check = checkSavedScanFile(writeFile(dir, QStringLiteral("f%1.qsi").arg(n++), c.bytes));
        EXPECT_EQ(static_cast<int>(check.problem), static_cast<int>(c.problem));
    }
}

// A saved scan cut or rewritten while the check reads it (after the file
// was opened and its size taken, before its bytes are read), as a file on a
// stick pulled out or written by a second window is: a failed read or
// damage, named, never a fault of the program.
TEST(SavedScanFileCheck, AFileCutOrRewrittenWhileItIsReadIsReportedNotAFault)
{
    QTemporaryDir dir;
    const QByteArray good = scanOfFortyEntries();
    QByteArray scrambled = good;
    for (qsizetype i = static_cast<qsizetype>(kBodyOffset) + 200; i < scrambled.size(); ++i)
        scrambled[i] = '\xFF';
    const struct Case {
        const char* what;
        int call;           // 1: the read of the leading blocks, 2: the whole file's
        qint64 cutTo;       // -1: rewritten in place
        QByteArray rewrite;
        SavedScanProblem problem;
    } cases[] = {
        {"cut inside its entries as it is read whole", 2, good.size() - 7, {}, SavedScanProblem::CannotRead},
        {"cut after its header as it is read whole", 2, static_cast<qint64>(kBodyOffset) + 300, {},
         SavedScanProblem::CannotRead},
        {"cut to nothing as it is read whole", 2, 0, {}, SavedScanProblem::CannotRead},
        {"cut as its leading blocks are read", 1, 100, {}, SavedScanProblem::CannotRead},
        {"its entries overwritten as it is read whole", 2, -1, scrambled, SavedScanProblem::Damaged},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(dir, QStringLiteral("cut%1.qsi").arg(n++), good);
        SavedScanFileCheck check;
        {
            cutwhileread::Scope cut({path, c.call, c.cutTo, c.rewrite});
            check = checkSavedScanFile(path);
            EXPECT_TRUE(cut.acted());
        }
        EXPECT_EQ(static_cast<int>(check.problem), static_cast<int>(c.problem));
        if (c.problem == SavedScanProblem::CannotRead) {
            EXPECT_FALSE(check.detail.isEmpty()) << "the reason is named";
        }
        // The probe of a resume reads it the same way.
        cutwhileread::Scope again({path, 1, 0, {}});
        EXPECT_FALSE(probeSavedScanSource(path, nullptr, QStringLiteral("Untitled Disk")).readable);
    }
}

TEST(SavedScanHead, InitEmptiesOnlyTheTexts)
{
    ScanInfoSourceBlock b;
    b.DateText = QStringLiteral("d");
    b.SourceName = QStringLiteral("s");
    b.Kind = kLostVolumes;
    b.Label = "L";
    b.NodeType = 6;
    ScanInfoSourceBlock& same = InitScanInfoSourceBlock(b);
    EXPECT_EQ(&same, &b);
    EXPECT_TRUE(b.DateText.isEmpty());
    EXPECT_TRUE(b.SourceName.isEmpty());
    EXPECT_EQ(b.Kind, kLostVolumes);
    EXPECT_EQ(b.Label, QByteArray("L"));
    EXPECT_EQ(b.NodeType, 6);
}

// Images by their path, disks by model and serial in the list given; the
// engine-started flag, the current drive and the list stay as they were.
TEST(SavedSourceProbe, FindsImagesAndDisksWithoutSideEffects)
{
    QTemporaryDir dir;
    const QString image = writeFile(dir, "volume.img", QByteArray(4096, '\0'));
    const QString onImage = writeFile(dir, "image.qsi", encoded(savedScan(kImageVolume, image)));
    const QString moved = writeFile(dir, "moved.qsi", encoded(savedScan(kImageVolume, dir.filePath("gone.img"))));
    const QString onDisk = writeFile(dir, "disk.qsi", encoded(savedScan(kVolume, {})));
    ScanInfoFile lost;
    lost.header.Marker = 0;
    lost.source.Kind = kLostVolumes;
    const QString lostPath = writeFile(dir, "lost.qsi", encoded(lost));

    GlobalApp& app = GlobalAppInstance();
    app.scan.EngineStarted = 0;
    const auto same = listWithDisk(kFixedDisk, "Model X", "S123", 4096, 0x83);
    const auto other = listWithDisk(kFixedDisk, "Model X", "S999", 4096, 0x80);

    SavedSourceProbe p = probeSavedScanSource(onImage, nullptr, QStringLiteral("Untitled Disk"));
    EXPECT_TRUE(p.readable);
    EXPECT_TRUE(p.found);
    p = probeSavedScanSource(moved, same.get(), QStringLiteral("Untitled Disk"));
    EXPECT_TRUE(p.readable);
    EXPECT_FALSE(p.found);
    EXPECT_EQ(p.hint, dir.filePath("gone.img"));
    p = probeSavedScanSource(onDisk, same.get(), QStringLiteral("Untitled Disk"));
    EXPECT_TRUE(p.found);
    p = probeSavedScanSource(onDisk, other.get(), QStringLiteral("Untitled Disk"));
    EXPECT_FALSE(p.found);
    EXPECT_EQ(p.hint, QStringLiteral("Model X (S123)"));
    p = probeSavedScanSource(lostPath, same.get(), QStringLiteral("Untitled Disk"));
    EXPECT_FALSE(p.readable) << "a lost-volume file has no source to probe";
    p = probeSavedScanSource(dir.filePath("missing.qsi"), same.get(), QStringLiteral("Untitled Disk"));
    EXPECT_FALSE(p.readable);

    EXPECT_EQ(app.scan.EngineStarted.load(), 0);
    EXPECT_EQ(same->head()->disk->driveNumber, 0x83);
}

// The ext family also compares the removable disk's saved sector count, as
// its engine does.
TEST(SavedSourceProbe, ExtComparesARemovableDiskBySize)
{
    QTemporaryDir dir;
    ScanInfoFile f = savedScan(kVolume, {});
    f.header.FileSystemKind = kFamilyExt;
    ExtHeaderParams ext;
    ext.store(f.header.Family);
    f.tables.superblock = QByteArray(static_cast<qsizetype>(kExtSuperblockCopy), '\0');
    const QString path = writeFile(dir, "ext.qsi", encoded(f));
    const auto sameSize = listWithDisk(kRemovableDisk, "Model X", "S123", 4096, 0x81);
    const auto otherSize = listWithDisk(kRemovableDisk, "Model X", "S123", 8192, 0x81);
    EXPECT_TRUE(probeSavedScanSource(path, sameSize.get(), QStringLiteral("Untitled Disk")).found);
    EXPECT_FALSE(probeSavedScanSource(path, otherSize.get(), QStringLiteral("Untitled Disk")).found);
}

// A disk of a list for the identity cases: model and serial, the image
// file of a loop device, or an identity that stands for a missing model.
DriveListNode& addBareDisk(DriveList& list, std::uint8_t number, std::uint64_t sectors, const QString& imageFile = {},
                           const QByteArray& stableId = {}, const QByteArray& model = {})
{
    DriveListNode& n = list.append(kFixedDisk, number);
    n.disk = DiskRecord{};
    n.disk->driveNumber = number;
    n.disk->totalSectors = sectors;
    DiskIdentityRecord identity;
    identity.model = model;
    identity.serial = model.isEmpty() ? QByteArray() : "S-" + model;
    n.disk->identity = identity;
    n.disk->imageFile = imageFile;
    n.disk->stableId = stableId;
    return n;
}

// A scan saved with the identity the header fields give the disk on the
// list of the day of the scan is found again on the list of another day,
// under whatever number the disk has then, by the same look the engines'
// restores make; it is not taken for another disk.
TEST(SavedSourceProbe, DisksWithoutModelAndSerialAreFoundByWhatNamesThem)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("fat32 stick.img"));
    const QByteArray gpt = "GPT 01234567-89ab-cdef-0123-456789abcdef";
    struct Case {
        const char* what;
        std::function<void(DriveList&)> savedDay;   // the scanned disk is 0x81
        std::function<void(DriveList&)> today;
        std::optional<std::uint8_t> want;            // the matched disk, nothing when not found
        QString hint;
    } cases[] = {
        {"loop device attached again under another number",
         [&](DriveList& l) { addBareDisk(l, 0x81, 4096, image); },
         [&](DriveList& l) {
             addBareDisk(l, 0x80, 8192, {}, {}, "System");
             addBareDisk(l, 0x81, 4096, dir.filePath("another.img"));
             addBareDisk(l, 0x84, 4096, image);
         },
         0x84, {}},
        {"loop device of another image only", [&](DriveList& l) { addBareDisk(l, 0x81, 4096, image); },
         [&](DriveList& l) { addBareDisk(l, 0x81, 4096, dir.filePath("another.img")); }, std::nullopt, image},
        {"the image grew since", [&](DriveList& l) { addBareDisk(l, 0x81, 4096, image); },
         [&](DriveList& l) { addBareDisk(l, 0x82, 8192, image); }, std::nullopt, image},
        {"disk by its GPT identity", [&](DriveList& l) { addBareDisk(l, 0x81, 4096, {}, gpt); },
         [&](DriveList& l) {
             addBareDisk(l, 0x80, 4096, {}, "MBR 0a0b0c0d");
             addBareDisk(l, 0x83, 4096, {}, gpt);
         },
         0x83, {}},
        {"a clone of another size", [&](DriveList& l) { addBareDisk(l, 0x81, 4096, {}, gpt); },
         [&](DriveList& l) { addBareDisk(l, 0x83, 8192, {}, gpt); }, std::nullopt,
         QString::fromLatin1(gpt) + QStringLiteral(" (Untitled Disk)")},
        {"no identity at all: the one disk of its size", [&](DriveList& l) { addBareDisk(l, 0x81, 4096); },
         [&](DriveList& l) {
             addBareDisk(l, 0x80, 8192);
             addBareDisk(l, 0x82, 4096);
         },
         0x82, {}},
        {"no identity at all: two disks of its size", [&](DriveList& l) { addBareDisk(l, 0x81, 4096); },
         [&](DriveList& l) {
             addBareDisk(l, 0x80, 4096);
             addBareDisk(l, 0x82, 4096);
         },
         std::nullopt, QStringLiteral("(Untitled Disk)")},
        {"model and serial as before", [&](DriveList& l) { addBareDisk(l, 0x81, 4096, {}, {}, "Model X"); },
         [&](DriveList& l) {
             addBareDisk(l, 0x80, 4096);
             addBareDisk(l, 0x85, 4096, {}, {}, "Model X");
         },
         0x85, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveList saved;
        c.savedDay(saved);
        DriveListNode& vol = saved.append(kVolume, 257);
        vol.volume = VolumeRecord{};
        vol.volume->diskId = 0x81;
        vol.volume->letterIndex = 3;
        ScanInfoFile f = savedScan(kVolume, {});
        f.header.DriveNumber = 0x81;
        FillScanInfoIdentity(f.header, saved, &vol);
        const QString path = writeFile(dir, QStringLiteral("scan.qsi"), encoded(f));
        DriveList today;
        c.today(today);

        const SavedSourceProbe p = probeSavedScanSource(path, &today, QStringLiteral("Untitled Disk"));
        ASSERT_TRUE(p.readable);
        EXPECT_EQ(p.found, c.want.has_value());
        EXPECT_EQ(p.caption, QStringLiteral("Volume (sdb1)"));
        if (!c.want) {
            EXPECT_EQ(p.hint, c.hint);
            continue;
        }
        // The engines' own look gives the disk they then read.
        const SavedSourceLookup lookup =
            MatchSavedScanSource(savedSourceIdentity(f.header), QStringLiteral("Untitled Disk"), &today);
        ASSERT_TRUE(lookup.found);
        EXPECT_EQ(lookup.matchedDrive, c.want);
    }
}

} // namespace
