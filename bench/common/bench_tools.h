// Helpers the benchmark programs share: running peer tools with argument
// lists and timing them, making test pictures with ImageMagick, and counting
// the files a tool recovered byte-identical.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <vector>

namespace bench {

QByteArray sha1(const QByteArray& data);
// The SHA-1 of a file's bytes, read in pieces; the hash of nothing when it
// cannot be opened.
QByteArray fileSha1(const QString& path);
// The path of a tool on PATH or in /usr/sbin or /sbin (e2fsprogs keep
// theirs there); the bare name when it is found nowhere.
QString toolPath(const QString& name);
// Runs a program (never through a shell) and waits for it; true on exit code 0.
bool runTool(const QString& program, const QStringList& args, const QString& workDir = QString());
// The shortest wall time in seconds (to the nanosecond) of three calls of
// `once`, -1 when a call returned false.
double bestOfThreeSeconds(const std::function<bool()>& once);
// The same in whole milliseconds.
qint64 bestOfThreeMs(const std::function<bool()>& once);
// Drops the file's cached pages (written back first).
void dropCache(const QString& path);
// Wall time of one run in seconds, -1 when the tool failed.
double timeTool(const QString& program, const QStringList& args, const QString& workDir = QString());
// The carving peers over an image without a partition table: PhotoRec (every
// file type; its log and session file go into `outDir` too) and foremost
// (-t all). Each writes what it recovers under `outDir`, made afresh; the
// wall time in seconds, -1 when the tool is missing or failed.
double timePhotorec(const QString& image, const QString& outDir);
double timeForemost(const QString& image, const QString& outDir);
// PhotoRec beside a deep scan on the same warm image: the best of two runs
// into workDir/photorec. Prints its row (seconds, MiB/s, files,
// byte-identical files of `wanted`, the SHA-1 of each original) and how it
// compares with ours (`oursSeconds`, `oursIdentical`); returns PhotoRec's
// byte-identical count, -1 when it did not run.
int printPhotorecBeside(const QString& image, const QString& workDir, double mib, double oursSeconds,
                        const std::vector<QByteArray>& wanted, int oursIdentical);
// Runs the event loop until `done` holds (true) or `ms` milliseconds have
// passed (false); events are waited for at most `sliceMs` at a time.
bool waitFor(const std::function<bool()>& done, int ms, int sliceMs = 20);
// The peak resident memory of this process in KiB (VmHWM), 0 if unknown.
long peakResidentKiB();
// Starts the peak over from the current resident size (Linux 4.0 and later).
void resetPeakResident();
// Bytes this process has read through read calls so far (rchar of
// /proc/self/io); 0 when it cannot be read.
std::uint64_t processBytesRead();
// The read calls it has made so far (syscr of /proc/self/io); 0 likewise.
std::uint64_t processReadCalls();
// The deep-scan summary line: our time against dd's on the same warm image,
// our rate as a share of dd's (aim: at least 90 %) and the bytes the scan
// read as a multiple of the volume's size (1.00: each byte once).
void printShareOfDd(double oursSeconds, double ddSeconds, double timesRead);
// TestDisk's quick search over a disk image (Analyse of an Intel partition
// table, as a user with a lost table runs it), its log in `workDir` (made
// afresh); the wall time in seconds, -1 when it failed, and in `volumes` the
// volumes its search found.
double timeTestdiskQuickSearch(const QString& image, const QString& workDir, int* volumes);
// Makes `count` distinct pictures (JPEG baseline and progressive, PNG, GIF,
// BMP) of random sizes in dir, eight ImageMagick processes at a time;
// returns the files made.
QStringList makePictures(const QString& dir, int count);
// How many of `wanted` (SHA-1 of each original) appear byte-identical among
// the files under dir; filesOut counts the files looked at.
int countIdentical(const QString& dir, const std::vector<QByteArray>& wanted, int* filesOut);

// A tree of one-byte files below `root` (made afresh): `files` files spread
// over `folders` folders, named by the two patterns (%1 the number).
bool makeFileTree(const QString& root, int folders, int files, const QString& folderPattern,
                  const QString& filePattern);

// The 20 small text files the benchmark volumes hold as their own files,
// written to dir; returns their paths (doc0.txt .. doc19.txt).
QStringList writeDocuments(const QString& dir);

// The clusters of a volume image: cluster i of `free` starts at byte
// firstClusterOffset + i x clusterBytes of the image.
struct ClusterLayout {
    std::uint64_t clusterBytes = 0;
    std::uint64_t firstClusterOffset = 0;
    std::vector<bool> free;
};
// Fills every free cluster of the image with random data (fixed seed) and
// writes each picture at a free run of clusters, one picture per slot of the
// volume; the SHA-1 of every picture placed is appended to `hashes` and its
// clusters stop being free. False when the image cannot be written.
bool fillFreeClusters(const QString& image, ClusterLayout& layout, const QStringList& pictures,
                      std::vector<QByteArray>& hashes);

// An NTFS volume image of `sizeMib` MiB made by mkntfs (clusters of
// `clusterBytes`, 0 for mkntfs's choice), with the documents copied in by
// ntfscp, its free clusters (as sleuthkit's blkls gives them) filled by
// fillFreeClusters. False when a tool is missing or fails.
bool makeNtfsPictureImage(const QString& image, std::uint64_t sizeMib, std::uint32_t clusterBytes,
                          const QStringList& pictures, const QString& work, std::vector<QByteArray>& hashes);

// The command line the picture benchmarks share:
//   --size-mib N   size of the image   --pictures N   pictures to make
//   --work DIR     work folder (a temporary one when not given)
//   --cluster-bytes N   cluster size of the volumes made (0: the tool's choice)
struct PictureBenchSetup {
    std::uint64_t sizeMib = 0;
    std::uint32_t clusterBytes = 0;
    int pictures = 300;
    QString work;
    QString catalogue;   // the FileSignatures.cfg the build writes
};
// Reads the options, makes <work>/pics and finds the signature catalogue
// beside the build; false, with a message, when the catalogue is missing.
// `temp` owns the work folder when none was given.
bool SetUpPictureBench(const QStringList& args, std::uint64_t defaultSizeMib, QTemporaryDir& temp,
                       PictureBenchSetup& out, std::uint32_t defaultClusterBytes = 0);

// The pictures of <work>/pics, made there when fewer than the setup asks
// for, with the SHA-1 of each appended to `wanted`.
QStringList PicturesOfSetup(const PictureBenchSetup& setup, std::vector<QByteArray>& wanted);

// The ext4 image <work>/ext4-<files>.img of a makeFileTree tree of `files`
// files in `folders` folders (folder%1/file%1.txt), made by mke2fs -d with an
// inode for every file and folder; an image already there is kept, the tree
// removed.
bool makeExt4FileImage(const QString& work, int files, int folders, QString& image);

// Copies the Apple_HFS partition of an xorriso hybrid's partition map to `out`.
bool cutHfsPartition(const QString& iso, const QString& out);

// The HFS+ partition of an xorriso hybrid image of a makeFileTree tree
// (`files` one-byte files in `folders` folders), kept in `work` as
// hfsplus-<files>.img and reused when it exists. False when xorriso fails.
bool makeHfsPlusImage(const QString& work, int folders, int files, QString& image);

} // namespace bench
