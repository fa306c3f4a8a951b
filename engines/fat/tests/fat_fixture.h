// Test support for the FAT engine: images made by mkfs.fat and mtools, the
// engine run on them with a recording sink, and sleuthkit's listing of the
// same image as the independent oracle.
#pragma once

#include "engines/fat/dos_partition.h"
#include "found/found_entry.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace platform {
class BlockDeviceProvider;
}

namespace fattest {

class RecordingSink : public FoundEntrySink {
public:
    struct Entry {
        FoundEntryRecord record;
        QString name;
    };
    void CreateResultRoot(int scannerCode) override;
    void AddFoundEntry(FoundEntryRecord& record, const QString& name, int scannerCode) override;
    // Renames the listed folders that start at the record's cluster, as the
    // result store does.
    void ReplaceFoundDirName(const FoundEntryRecord& record, const QString& name) override;
    void FlagResultRoot(std::uint8_t flags) override { rootFlags |= flags; }

    int roots = 0;
    std::uint8_t rootFlags = 0;
    std::vector<Entry> entries;
};

// One listed entry in the form both listings are compared in.
struct Listed {
    bool folder = false;
    bool deleted = false;
    std::uint64_t size = 0;
    QString path;
    FoundEntryRecord record;   // engine listings only
    bool operator<(const Listed& o) const { return path < o.path; }
};

// Full paths from the recorded parent ids (parent 0 is the root).
std::vector<Listed> ListingOf(const RecordingSink& sink);

// Sets the image as the current drive (an image of a volume) and resets the
// scan state; `allTypes` selects every recovery category.
void SelectImageVolume(const QString& image, bool allTypes = true);

// Presents the image as physical disk 0 (drive 0x80) and as the current
// volume on it (SelectImageVolume), as the scan of a disk's volume reads it,
// also after a switch to the deep scan. `imageFile`: the volume stays an
// image file's (drive id 0). The block-device provider in use before comes
// back at the end.
class ImageAsDisk {
public:
    explicit ImageAsDisk(const QString& image, bool imageFile = false);
    ~ImageAsDisk();
    ImageAsDisk(const ImageAsDisk&) = delete;
    ImageAsDisk& operator=(const ImageAsDisk&) = delete;

private:
    std::unique_ptr<platform::BlockDeviceProvider> m_previous;
};

// Runs AttachSource and QuickScan of `engine` on the image.
std::vector<Listed> QuickScanImage(CDosPartition& engine, RecordingSink& sink, const QString& image);

// `fls -r -p -l` of the image: live and deleted files and folders, without
// sleuthkit's virtual entries and volume labels. Short names of deleted
// entries are given with "X" for the deleted marker, as the engine shows them.
std::vector<Listed> FlsListing(const QString& image);

// Entries the engine does not list by design: files of size 0 (no cluster).
std::vector<Listed> WithoutEmptyFiles(std::vector<Listed> listing);

// sleuthkit's inode numbers by path (paths as FlsListing gives them).
QHash<QString, QString> FlsInodes(const QString& image);
// `icat` of one inode.
QByteArray Icat(const QString& image, const QString& inode);

// Runs a program and fails the current test when it does not exit with 0.
bool Tool(const QString& program, const QStringList& args);
// `mkfs.fat -F <fatBits> -s <sectorsPerCluster> <options> -C <image> <kib>`:
// a new image of that FAT type and cluster size.
bool MakeFatImage(const QString& image, const char* fatBits, int sectorsPerCluster, int kib,
                  const QStringList& options = {});
// mtools with the image: mcopy -i IMAGE ..., mmd, mdel, mdeltree.
bool Mtools(const QString& command, const QString& image, const QStringList& args);

// Little-endian fields of a byte array.
std::uint32_t U16At(const QByteArray& b, qsizetype offset);
std::uint32_t U32At(const QByteArray& b, qsizetype offset);
// The first sector of an image file (zeros when it cannot be read).
QByteArray BootSector(const QString& image);
// Where the two FAT copies of an image start, from its boot sector.
struct FatCopies {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
};
FatCopies FatCopiesOf(const QString& image);
// Writes `bytes` over an image file at `offset`; cuts it to `bytes` bytes.
void Overwrite(const QString& image, qint64 offset, const QByteArray& bytes);
void Cut(const QString& image, qint64 bytes);

// What one scanprobe run printed (its lines of entries, unreadable ranges
// and saving's results).
struct Probe {
    struct Entry {
        bool folder = false;
        bool deleted = false;
        std::uint64_t size = 0;
        bool unreadable = false;
    };
    struct Range {
        std::uint64_t start = 0;
        std::uint64_t sectors = 0;
        QString reason;
    };
    int rc = -1;
    QString output;
    QHash<QString, Entry> entries;   // by path
    QStringList order;               // the paths in the order listed, each as often as listed
    std::vector<Range> ranges;
    bool rootUnreadable = false;     // "unreadable-root"
    QStringList failed;              // the paths of "failed: PATH: reason" lines
    int saved = -1;
};
// Runs the scanprobe program with `args` and reads what it printed.
Probe RunScanprobe(const QString& program, const QStringList& args);
// Where --recover DIR saved a file listed at `path`.
QString Recovered(const QString& dir, const QString& path);

// Reads the entry's data through the engine.
QByteArray ReadBack(CDosPartition& engine, const FoundEntryRecord& record, bool* ok = nullptr);

// Deterministic pseudo-random bytes.
QByteArray Bytes(int size, std::uint32_t seed);

std::string Describe(const std::vector<Listed>& listing);

} // namespace fattest
