// Carving benchmark: our signature matcher against the raw read rate of dd
// and cat.
//
//   carve_bench [--size-mib N] [--pictures N] [--work DIR] [--readers N] [--reuse] [--no-peers]
//               [--songs-only]
//
// (the flags after the options). --readers sets the threads that read
// and test the windows (3 unless given); --reuse takes the image of an
// earlier run in the --work folder; --no-peers leaves out PhotoRec and
// foremost; --songs-only runs only the last case, songs lying back to back
// on a FAT32 card, carved by us and by PhotoRec.
//
// Makes N distinct pictures with ImageMagick (JPEG baseline and progressive,
// PNG, GIF, BMP), TIFFs (both byte orders, strips and tiles, tagged by
// exiftool), DNG-like files made from such TIFFs, camera raw files of every
// TIFF-based kind (the raw builder of the carving tests), Photoshop documents
// (ImageMagick, 8 and 16 bits, run-length and raw), files in the layouts of
// Paint Shop Pro, PICT, photo-library caches and the camera RAW formats X3F,
// MRW, CRW and RAF (the test tree's builder), and audio files made with sox,
// lame and ffmpeg (MP3 CBR, VBR and MPEG-2, ADTS AAC, WAV, AIFF, AU, Ogg
// Vorbis and Theora), video files made with ffmpeg (MP4, M4A, M4V, 3GP,
// MOV, AVI with Xvid and DivX tags, WMA, WMV, and MPEG-PS, MPEG video, VOB,
// M2TS, MXF, MKV, WebM, FLV, SWF, RealMedia), documents and archives (ZIP,
// PDF, Office files by LibreOffice, RAR 4, StuffIt and BinHex), HTML,
// iCalendar and AppleScript files, and PostScript and EPS by ghostscript,
// and publishing, design, database, music and accounting documents
// (QuarkXPress, FreeHand, InDesign, ClarisWorks, VectorWorks, FileMaker,
// Encore, Lotus Notes, ProTools, QuickBooks, RPS; the test tree's
// application builder), lays them out at random 4096-byte clusters of an
// image of random data, then times on that image:
//   dd        the raw read rate (bs=8M), the ceiling of any scan
//   cat       a plain read of the image to /dev/null
//   ours      a deep-scan loop: 1 MiB windows read ahead by three threads,
//             which also run the matcher's first test per 512-byte unit,
//             the loop matching the units that passed it with the whole
//             shipped catalogue, every carved file written out by one writer
//             thread straight from its window (each window is held with
//             the one after it for the routines and the writer)
//   ours, five types   the same loop with five types of the catalogue
//             selected (JPEG, PNG, PDF, QuarkXPress and QuickBooks backups)
//   ours, +20 user     the whole catalogue and twenty signatures of the
//             user's own (TypeIds 236..255, headers at offsets 0..475 that
//             occur nowhere in the image), as a user with a full catalogue
//             scans
//   photorec  PhotoRec over the image (no partition table, every file type)
//   foremost  foremost -t all
// and prints each throughput, the ratios, how many of the embedded files the
// scan recovered byte-identical (per format), and the bytes the carve
// routines read per accepted file. Last, on a FAT32 card whose MP3 songs lie
// back to back, how many songs ours and PhotoRec give back byte-identical.
#include "bench/common/bench_tools.h"
#include "bench/common/counting_provider.h"
#include "carving/tests/application_builder.h"
#include "carving/tests/documents_builder.h"
#include "carving/tests/fat32_card.h"
#include "carving/tests/photo_raw_builder.h"
#include "carving/tests/raw_builder.h"
#include "carving/tests/tiff_builder.h"
#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"
#include "core/global_app.h"
#include "core/sector_access.h"
#include "platform/block_device_providers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <random>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

struct ScanCounts {
    std::uint64_t accepted = 0;
    std::uint64_t routineBytes = 0;   // read by the carve routines
};

bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAll().constData());
        return false;
    }
    return true;
}

// Sets the MPEG-2 identifier in every ADTS header (ffmpeg writes MPEG-4
// ones; the carved header words are those of MPEG-2 AAC).
void setAdtsMpeg2Id(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return;
    QByteArray b = f.readAll();
    qsizetype p = 0;
    while (p + 7 <= b.size() && static_cast<std::uint8_t>(b[p]) == 0xFF) {
        b[p + 1] = static_cast<char>(b[p + 1] | 0x08);
        const int length = ((b[p + 3] & 3) << 11) | (static_cast<std::uint8_t>(b[p + 4]) << 3) |
                           (static_cast<std::uint8_t>(b[p + 5]) >> 5);
        if (length < 7)
            break;
        p += length;
    }
    f.seek(0);
    f.write(b);
}

// Audio files of every carved audio format, `sets` of each.
QStringList makeAudio(const QString& dir, int sets)
{
    QDir().mkpath(dir);
    QStringList out;
    const QString ff = QStringLiteral("ffmpeg");
    const QStringList quiet = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                               QStringLiteral("-y")};
    for (int i = 0; i < sets; ++i) {
        const QString n = dir + QStringLiteral("/a%1").arg(i);
        const QString seconds = QString::number(40 + i);
        const QString wav = n + QStringLiteral("-src.wav");
        if (!runTool(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                             QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                             QStringLiteral("16"), wav, QStringLiteral("synth"), seconds,
                                             QStringLiteral("pinknoise"), QStringLiteral("vol"), QStringLiteral("0.3")}))
            return out;
        const auto add = [&](const QString& file, bool ok) {
            if (ok)
                out << file;
        };
        add(n + QStringLiteral(".cbr.mp3"), runTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"),
                                                                               QStringLiteral("160"), QStringLiteral("--tt"),
                                                                               QStringLiteral("Bench"), wav,
                                                                               n + QStringLiteral(".cbr.mp3")}));
        add(n + QStringLiteral(".lsf.mp3"),
            runTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                             QStringLiteral("--resample"), QStringLiteral("22.05"), wav,
                                             n + QStringLiteral(".lsf.mp3")}));
        add(n + QStringLiteral(".vbr.mp3"),
            runTool(ff, quiet + QStringList{QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                            QStringLiteral("-q:a"), QStringLiteral("2"), n + QStringLiteral(".vbr.mp3")}));
        const QString aac = n + QStringLiteral(".aac");
        if (runTool(ff, quiet + QStringList{QStringLiteral("-i"), wav, QStringLiteral("-ac"), QStringLiteral("1"),
                                            QStringLiteral("-ar"), QStringLiteral("22050"), QStringLiteral("-c:a"),
                                            QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts"), aac})) {
            setAdtsMpeg2Id(aac);
            out << aac;
        }
        for (const char* ext : {"wav", "aiff", "au"})
            add(n + QStringLiteral(".") + QLatin1String(ext),
                runTool(QStringLiteral("sox"), {wav, QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                                                QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                                n + QStringLiteral(".") + QLatin1String(ext)}));
        add(n + QStringLiteral(".ogg"),
            runTool(ff, quiet + QStringList{QStringLiteral("-i"), wav, QStringLiteral("-ac"), QStringLiteral("1"),
                                            QStringLiteral("-c:a"), QStringLiteral("libvorbis"), n + QStringLiteral(".ogg")}));
        add(n + QStringLiteral(".ogv"),
            runTool(ff, quiet + QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("testsrc=d=3:s=160x120:r=10"), QStringLiteral("-c:v"),
                                            QStringLiteral("libtheora"), n + QStringLiteral(".ogv")}));
        QFile::remove(wav);
    }
    return out;
}

// Video files of every carved stream and web-media container, `sets` of
// each, made by ffmpeg. Three are completed as their usual writers leave
// them: the MPEG video stream gets its sequence end code, the M2TS stream
// starts at its program association packet with rising arrival stamps, and
// the RealMedia file gets its index chunk.
QStringList makeStreamVideo(const QString& dir, int sets)
{
    QDir().mkpath(dir);
    QStringList out;
    const QString ff = QStringLiteral("ffmpeg");
    const QStringList quiet = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                               QStringLiteral("-y")};
    const auto edit = [](const QString& file, const std::function<void(QByteArray&)>& change) {
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite))
            return false;
        QByteArray b = f.readAll();
        change(b);
        f.resize(0);
        f.seek(0);
        return f.write(b) == b.size();
    };
    const auto be32 = [](std::uint32_t v) {
        QByteArray o(4, '\0');
        for (int k = 0; k < 4; ++k)
            o[k] = static_cast<char>(v >> (24 - 8 * k));
        return o;
    };
    for (int i = 0; i < sets; ++i) {
        const QString n = dir + QStringLiteral("/v%1").arg(i);
        const QStringList av = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=d=%1:s=320x240:r=25").arg(4 + i), QStringLiteral("-f"),
                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=d=%1:sample_rate=48000").arg(4 + i)};
        const auto make = [&](const char* ext, const QStringList& args) {
            const QString file = n + QStringLiteral(".") + QLatin1String(ext);
            if (runTool(ff, quiet + args + QStringList{file}))
                out << file;
            return file;
        };
        const auto with = [&](std::initializer_list<const char*> extra) {
            QStringList l = av;
            for (const char* e : extra)
                l << QString::fromLatin1(e);
            return l;
        };
        make("mpg", with({"-f", "mpeg"}));
        make("vob", with({"-f", "vob"}));
        make("mxf", with({"-c:v", "mpeg2video", "-c:a", "pcm_s16le", "-f", "mxf"}));
        make("mkv", with({"-c:v", "mpeg4", "-f", "matroska"}));
        make("webm", with({"-c:v", "libvpx", "-c:a", "libopus", "-f", "webm"}));
        make("swf", QStringList(av.mid(0, 4)) << QStringLiteral("-c:v") << QStringLiteral("flv") << QStringLiteral("-f")
                                                << QStringLiteral("swf"));
        make("flv", {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("nullsrc=s=320x240:r=5:d=%1,geq=random(1)*255:128:128").arg(2 + i), QStringLiteral("-c:v"),
                     QStringLiteral("flv"), QStringLiteral("-q:v"), QStringLiteral("2")});
        const QString m1v = make("m1v", QStringList(av.mid(0, 4)) << QStringLiteral("-c:v") << QStringLiteral("mpeg1video")
                                                                   << QStringLiteral("-f") << QStringLiteral("mpeg1video"));
        edit(m1v, [](QByteArray& b) { b += QByteArray("\x00\x00\x01\xB7", 4); });
        const QString m2ts = make("m2ts", with({"-c:v", "mpeg2video", "-mpegts_m2ts_mode", "1", "-f", "mpegts"}));
        edit(m2ts, [&](QByteArray& b) {
            b = b.mid(192);
            for (qsizetype p = 0; p + 4 <= b.size(); p += 192)
                b.replace(p, 4, be32(static_cast<std::uint32_t>(1000 + p * 8)));
        });
        const QString rm = make("rm", with({"-c:v", "rv10", "-c:a", "ac3", "-f", "rm"}));
        edit(rm, [&](QByteArray& b) {
            const qsizetype data = b.indexOf("DATA");
            if (data < 0)
                return;
            while (b.endsWith(QByteArray(1, '\0')) && b.size() > data + 18)
                b.chop(1);
            b.replace(data + 4, 4, be32(static_cast<std::uint32_t>(b.size() - data)));
            b += QByteArray("INDX") + be32(20) + QByteArray(12, '\0');
        });
    }
    return out;
}

// Video files of every carved video container made by ffmpeg from testsrc
// and sine, `sets` of each.
QStringList makeVideo(const QString& dir, int sets)
{
    QDir().mkpath(dir);
    QStringList out;
    const QStringList quiet = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                               QStringLiteral("-y")};
    for (int i = 0; i < sets; ++i) {
        const QString n = dir + QStringLiteral("/v%1").arg(i);
        const QStringList inputs = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("testsrc=d=%1:s=320x240:r=15").arg(4 + i), QStringLiteral("-f"),
                                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=d=%1").arg(4 + i)};
        struct Kind {
            const char* name;
            QStringList args;
        };
        const QStringList mpeg4 = {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac")};
        const Kind kinds[] = {
            {".mp4", mpeg4},
            {".m4a", {QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("ipod")}},
            {".m4v", {QStringLiteral("-an"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-brand"), QStringLiteral("M4V ")}},
            {".3gp", {QStringLiteral("-c:v"), QStringLiteral("h263"), QStringLiteral("-s"), QStringLiteral("176x144"), QStringLiteral("-c:a"),
                      QStringLiteral("aac"), QStringLiteral("-ar"), QStringLiteral("8000"), QStringLiteral("-ac"), QStringLiteral("1")}},
            {".mov", mpeg4 + QStringList{QStringLiteral("-metadata"), QStringLiteral("title=Bench")}},
            {".xvid.avi", {QStringLiteral("-an"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-vtag"), QStringLiteral("XVID")}},
            {".divx.avi", {QStringLiteral("-an"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-vtag"), QStringLiteral("DIVX")}},
            {".wma", {QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("wmav2")}},
            {".wmv", {QStringLiteral("-c:v"), QStringLiteral("wmv2"), QStringLiteral("-c:a"), QStringLiteral("wmav2")}},
        };
        for (const Kind& k : kinds) {
            const QString file = n + QLatin1String(k.name);
            if (runTool(QStringLiteral("ffmpeg"), quiet + inputs + k.args + QStringList{file}))
                out << file;
        }
    }
    return out;
}

// The format a corpus file stands for in the per-format counts.
QString formatOf(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    if (name.endsWith(QLatin1String(".mp3")) || name.endsWith(QLatin1String(".avi")))
        return name.section(QLatin1Char('.'), -2, -1);   // cbr.mp3, lsf.mp3, vbr.mp3, xvid.avi, divx.avi
    return QFileInfo(file).suffix();
}

using bench::countIdentical;
using bench::makePictures;
using bench::sha1;
using bench::timeTool;

constexpr std::uint64_t kCluster = 4096;

struct Embedded {
    QString file;
    std::uint64_t offset = 0;
    QByteArray hash;
};

// Random data with the pictures at random clusters, one per slot.
bool makeImage(const QString& path, std::uint64_t size, const QStringList& pictures, std::vector<Embedded>& out)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937_64 rng(99);
    const std::uint64_t slot = size / static_cast<std::uint64_t>(pictures.size()) / kCluster * kCluster;
    std::vector<std::uint64_t> chunk(1 << 20);   // 8 MiB of noise at a time
    for (std::uint64_t done = 0; done < size;) {
        for (auto& v : chunk)
            v = rng();
        const std::uint64_t n = std::min<std::uint64_t>(chunk.size() * 8, size - done);
        if (file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<qint64>(n)) != static_cast<qint64>(n))
            return false;
        done += n;
    }
    for (int i = 0; i < pictures.size(); ++i) {
        QFile pic(pictures[i]);
        if (!pic.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = pic.readAll();
        const std::uint64_t room = slot > static_cast<std::uint64_t>(bytes.size()) + kCluster
                                       ? (slot - static_cast<std::uint64_t>(bytes.size()) - kCluster) / kCluster
                                       : 0;
        const std::uint64_t offset = static_cast<std::uint64_t>(i) * slot + (room ? rng() % room : 0) * kCluster;
        file.seek(static_cast<qint64>(offset));
        file.write(bytes);
        out.push_back({pictures[i], offset, sha1(bytes)});
    }
    return true;
}

// The list of the image's files, one a line: offset, SHA-1 in hex, path.
void writeManifest(const QString& path, const std::vector<Embedded>& embedded)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const Embedded& e : embedded)
        f.write(QByteArray::number(static_cast<qulonglong>(e.offset)) + '\t' + e.hash.toHex() + '\t' +
                e.file.toUtf8() + '\n');
}

bool readManifest(const QString& path, std::vector<Embedded>& embedded)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    while (!f.atEnd()) {
        const QList<QByteArray> fields = f.readLine().trimmed().split('\t');
        if (fields.size() != 3)
            return false;
        embedded.push_back({QString::fromUtf8(fields[2]), fields[0].toULongLong(), QByteArray::fromHex(fields[1])});
    }
    return !embedded.empty();
}

std::vector<QByteArray> hashesOf(const std::vector<Embedded>& embedded)
{
    std::vector<QByteArray> out;
    for (const Embedded& e : embedded)
        out.push_back(e.hash);
    return out;
}

// Processor time of the calling thread, in seconds.
double threadSeconds()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
}

// The scan's windows. The reader threads fill them on handles of their own
// (each window in turn, handed on in order), the scan loop matches in them, and the writer writes a
// carved file's bytes straight out of the window that holds them: a window
// goes back to be filled again once the loop and every file written from
// it are done with it.
class WindowRing {
public:
    struct Window {
        std::unique_ptr<std::uint8_t[]> bytes;   // the window and 512 zero bytes after what was read
        std::uint64_t first = 0;           // first sector
        std::uint32_t size = 0;            // bytes read
        bool readable = false;             // false: searched as zeros
        std::vector<std::uint64_t> mayMatch;   // a bit per unit: the matcher's first test passed
        int users = 0;                     // the loop and the files still to be written from it
    };

    // The reader thread also runs the matcher's first test over each
    // window it read, while the window is in its cache.
    WindowRing(std::uint64_t sectors, std::uint32_t windowBytes, int windows, int readers,
               const SignatureMatcher& matcher)
        : m_sectors(sectors), m_windowBytes(windowBytes), m_windows(static_cast<std::size_t>(windows)),
          m_matcher(matcher), m_threads(static_cast<std::size_t>(readers))
    {
        for (Window& w : m_windows) {
            w.bytes.reset(new std::uint8_t[windowBytes + 512]);   // filled by each read
            w.mayMatch.assign(windowBytes / 512 / 64 + 1, 0);
            m_free.push_back(&w);
        }
        m_windowCount = (sectors + windowBytes / 512 - 1) / (windowBytes / 512);
        for (std::thread& t : m_threads)
            t = std::thread([this] { read(); });
    }
    ~WindowRing()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    // The next window in order, held by the caller; null after the last.
    Window* next()
    {
        std::unique_lock lock(m_mutex);
        if (m_wanted == m_windowCount)
            return nullptr;
        m_changed.wait(lock, [&] { return m_ready.count(m_wanted) != 0; });
        const auto it = m_ready.find(m_wanted++);
        Window* w = it->second;
        m_ready.erase(it);
        return w;
    }
    void retain(Window* w)
    {
        std::lock_guard lock(m_mutex);
        ++w->users;
    }
    void release(Window* w)
    {
        {
            std::lock_guard lock(m_mutex);
            if (--w->users != 0)
                return;
            m_free.push_back(w);
        }
        m_changed.notify_all();
    }
    std::uint64_t bytesRead() const { return m_bytesRead; }
    // Processor time of the reader threads, in seconds (waits for them to
    // finish after the last window).
    double readerSeconds()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_readersDone == m_threads.size(); });
        return m_readerSeconds;
    }

private:
    void read()
    {
        platform::BlockSourcePtr handle = OpenDriveHandle(0x80);
        for (;;) {
            Window* w = nullptr;
            std::uint64_t s = 0, order = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return !m_free.empty() || m_stop || m_nextSector >= m_sectors; });
                if (m_stop || m_nextSector >= m_sectors)
                    break;
                w = m_free.front();
                m_free.pop_front();
                s = m_nextSector;
                order = m_assigned++;
                m_nextSector += std::min<std::uint64_t>(m_windowBytes / 512, m_sectors - s);
            }
            w->first = s;
            w->size = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_windowBytes / 512, m_sectors - s) * 512);
            w->users = 1;
            // An unreadable window is searched as zeros, as the engines do.
            w->readable = handle && ReadSectors(0x80, s, w->bytes.get(), w->size, handle.get());
            if (!w->readable)
                std::fill_n(w->bytes.get(), w->size, 0);
            std::fill_n(w->bytes.get() + w->size, m_windowBytes + 512 - w->size, 0);
            std::fill(w->mayMatch.begin(), w->mayMatch.end(), 0);
            for (std::uint32_t u = 0; u < w->size / 512; ++u)
                if (m_matcher.MayMatch(w->bytes.get() + std::size_t{u} * 512, SignatureMatcher::kUnitBytes))
                    w->mayMatch[u / 64] |= std::uint64_t{1} << (u % 64);
            m_bytesRead += w->size;
            {
                std::lock_guard lock(m_mutex);
                m_ready.emplace(order, w);
            }
            m_changed.notify_all();
        }
        {
            std::lock_guard lock(m_mutex);
            m_readerSeconds += threadSeconds();
            ++m_readersDone;
        }
        m_changed.notify_all();
    }

    const std::uint64_t m_sectors;
    const std::uint32_t m_windowBytes;
    std::vector<Window> m_windows;
    const SignatureMatcher& m_matcher;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Window*> m_free;
    std::map<std::uint64_t, Window*> m_ready;   // by order in the image
    std::uint64_t m_windowCount = 0, m_nextSector = 0, m_assigned = 0, m_wanted = 0;
    bool m_stop = false;
    std::atomic<std::uint64_t> m_bytesRead{0};
    double m_readerSeconds = 0;        // under m_mutex
    std::size_t m_readersDone = 0;
    // The readers, each reading and testing the next free window in turn.
    std::vector<std::thread> m_threads;
};

// One thread that writes the carved files the scan loop hands it: the part
// inside the file's window straight from the window, the rest read from the
// image into one buffer the thread keeps, each file in at most two writes.
class CarvedFileWriter {
public:
    struct Job {
        QByteArray path;
        WindowRing::Window* window = nullptr;
        std::uint32_t offset = 0;      // of the file in its window
        std::uint64_t inWindow = 0;    // bytes taken from the window
        WindowRing::Window* following = nullptr;   // the window after it, when the file runs into it
        std::uint64_t inFollowing = 0;   // bytes taken from that one
        std::uint64_t restSector = 0;  // where the rest starts
        std::uint64_t rest = 0;        // bytes after the window
    };

    explicit CarvedFileWriter(WindowRing& ring) : m_ring(ring), m_thread([this] { run(); }) {}
    ~CarvedFileWriter() { finish(); }

    void write(Job job)
    {
        m_ring.retain(job.window);
        if (job.following)
            m_ring.retain(job.following);
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(job));
        }
        m_work.notify_one();
    }
    // Writes what is queued and ends the thread; returns the files that
    // could not be written.
    int finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_work.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_failed;
    }
    std::uint64_t bytesRead() const { return m_bytesRead; }
    double writerSeconds() const { return m_writerSeconds; }

private:
    static bool writeAll(int fd, const std::uint8_t* p, std::uint64_t n)
    {
        while (n > 0) {
            const ssize_t w = ::write(fd, p, static_cast<std::size_t>(std::min<std::uint64_t>(n, 1u << 30)));
            if (w <= 0)
                return false;
            p += w;
            n -= static_cast<std::uint64_t>(w);
        }
        return true;
    }
    void run()
    {
        platform::BlockSourcePtr handle = OpenDriveHandle(0x80);
        std::vector<std::uint8_t> rest;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [&] { return m_done || !m_queue.empty(); });
                if (m_queue.empty())
                    break;
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (job.rest != 0) {
                // Whole sectors are read; the file is cut to its size.
                const std::uint64_t whole = (job.rest + 511) / 512 * 512;
                if (rest.size() < whole)
                    rest.resize(static_cast<std::size_t>(whole));
                m_bytesRead += whole;
                if (!handle ||
                    !ReadSectors(0x80, job.restSector, rest.data(), static_cast<std::uint32_t>(whole), handle.get()))
                    std::fill_n(rest.begin(), whole, 0);   // written as zeros, as a recovery would
            }
            const int fd = ::open(job.path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const bool ok = fd >= 0 && writeAll(fd, job.window->bytes.get() + job.offset, job.inWindow) &&
                            (!job.following || writeAll(fd, job.following->bytes.get(), job.inFollowing)) &&
                            writeAll(fd, rest.data(), job.rest);
            if (fd >= 0 && ::close(fd) != 0)
                ++m_failed;
            else if (!ok)
                ++m_failed;
            m_ring.release(job.window);
            if (job.following)
                m_ring.release(job.following);
        }
        m_writerSeconds = threadSeconds();
    }

    WindowRing& m_ring;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::deque<Job> m_queue;
    bool m_done = false;
    int m_failed = 0;
    std::atomic<std::uint64_t> m_bytesRead{0};
    std::atomic<double> m_writerSeconds{0};
    std::thread m_thread;
};

// Threads that read and test the windows (--readers N). Three: the copy out
// of the page cache and the first test cost the readers together one and a
// half to two times dd's processor time per byte, so with two of them the
// loop waited for its windows.
int g_readers = 3;

// The deep-scan loop: 1 MiB windows, the matcher per 512-byte unit, every
// accepted file written to `outDir` by the writer thread. The window the
// loop matches in and the one after it are held for the carve routines; the readers read
// the next windows meanwhile. Each byte of the image is read once, and again
// only what a file or a routine needs past the end of the window after it.
double scanOurs(const QString& image, std::uint64_t size, const QString& outDir, const QString& catalogue,
                ScanCounts& counts, const std::set<int>& onlyTypes = {},
                const std::vector<SignatureRecord>& userRecords = {})
{
    platform::installBlockDeviceProvider(std::make_unique<bench::CountingProvider>(image));
    counts = ScanCounts{};
    bench::bytesRead() = 0;
    const SignatureLists lists = LoadSignatureFile(catalogue);
    std::vector<SignatureRecord> selected;
    for (const SignatureRecord& r : lists.active)
        if (onlyTypes.empty() || onlyTypes.count(r.typeId))
            selected.push_back(r);
    selected.insert(selected.end(), userRecords.begin(), userRecords.end());
    const auto sigs = std::make_shared<const std::vector<SignatureRecord>>(std::move(selected));
    const QByteArray dir = QFile::encodeName(outDir) + '/';

    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadSeconds();
    RawFileSys carver;
    SignatureMatcher matcher(carver, 0x80, sigs);
    // Windows small enough that the loop finds each one still in the
    // processor's cache after the reader thread filled it.
    constexpr std::uint32_t kWindow = 1024 * 1024;
    qint64 waitNs = 0, handNs = 0;
    const std::uint64_t sectors = size / 512;
    std::uint64_t s = 0;
    // The loop holds two windows and each reader fills one; the rest wait
    // for the loop or for the writer.
    WindowRing ring(sectors, kWindow, g_readers + 4, g_readers, matcher);
    CarvedFileWriter writer(ring);
    const auto nextWindow = [&] {
        const qint64 t0 = timer.nsecsElapsed();
        WindowRing::Window* w = ring.next();
        waitNs += timer.nsecsElapsed() - t0;
        return w;
    };
    // The loop holds each window together with the one after it: the last
    // unit of a window sees its real following bytes, and the routines and
    // the writer take what runs past a window from the next one instead of
    // reading it again.
    WindowRing::Window* w = nextWindow();
    while (w) {
        WindowRing::Window* after = nextWindow();
        const std::uint64_t first = w->first;
        const std::uint64_t end = first + w->size / 512;
        if (s >= end) {   // a carved file reached past this window
            ring.release(w);
            w = after;
            continue;
        }
        if (after) {
            // The reader tested the last unit with zeros after the window.
            std::memcpy(w->bytes.get() + w->size, after->bytes.get(), 512);
            const std::uint64_t last = w->size / 512 - 1;
            const std::uint64_t bit = std::uint64_t{1} << (last % 64);
            if (matcher.MayMatch(w->bytes.get() + last * 512, SignatureMatcher::kUnitBytes))
                w->mayMatch[last / 64] |= bit;
            else
                w->mayMatch[last / 64] &= ~bit;
        }
        const bool afterHeld = after && after->readable;
        // An unreadable window is not held: the routines read (and fail) on
        // their own.
        if (w->readable)
            HoldScannedSectors(0x80, first, w->bytes.get(), w->size, afterHeld ? after->bytes.get() : nullptr,
                               afterHeld ? after->size : 0);
        else
            ReleaseScannedSectors();
        for (; s < end; ++s) {
            const std::uint64_t u = s - first;
            if (!((w->mayMatch[u / 64] >> (u % 64)) & 1))
                continue;
            const std::uint8_t* unit = w->bytes.get() + u * 512;
            CarveResult result;
            QString ext;
            SkipCoveredClusters skip = 0;
            if (!matcher.MatchSignature(unit, 526, &ext, nullptr, true, &result, s, s, &skip))
                continue;
            const qint64 t1 = timer.nsecsElapsed();
            ++counts.accepted;
            const std::uint64_t n = std::min<std::uint64_t>(result.size, 64ull << 20);
            CarvedFileWriter::Job job;
            job.path = dir + QByteArray::number(static_cast<qulonglong>(s)) + '.' + ext.toUtf8();
            job.window = w;
            job.offset = static_cast<std::uint32_t>((s - first) * 512);
            job.inWindow = std::min<std::uint64_t>(n, (end - s) * 512);
            if (n > job.inWindow && afterHeld) {
                job.following = after;
                job.inFollowing = std::min<std::uint64_t>(n - job.inWindow, after->size);
            }
            job.restSector = s + (job.inWindow + job.inFollowing) / 512;
            job.rest = n - job.inWindow - job.inFollowing;
            writer.write(std::move(job));
            handNs += timer.nsecsElapsed() - t1;
            if (skip)
                s += (result.size + 511) / 512 - 1;   // the loop's step adds the last one
        }
        ReleaseScannedSectors();
        ring.release(w);
        w = after;
    }
    const qint64 scanned = timer.nsecsElapsed();
    const double cpuLoop = threadSeconds() - cpuStart;
    if (const int failed = writer.finish())
        std::fprintf(stderr, "ours: %d carved files could not be written\n", failed);
    const qint64 total = timer.nsecsElapsed();
    counts.routineBytes = bench::bytesRead() - ring.bytesRead() - writer.bytesRead();
    std::printf("ours: %.3f s waiting for windows, %.3f s handing carved files to the writer, %.3f s matching and "
                "carving, %.3f s waiting for the last writes; processor time: loop %.3f s, reader %.3f s, "
                "writer %.3f s\n",
                waitNs / 1e9, handNs / 1e9, (scanned - waitNs - handNs) / 1e9, (total - scanned) / 1e9, cpuLoop,
                ring.readerSeconds(), writer.writerSeconds());
    return static_cast<double>(total) / 1e9;
}

// TIFF variants written by ImageMagick and tagged by exiftool; every fifth
// and sixth file gets DNGVersion and the SubIFDs of the test builder (a
// preview JPEG and the raw image's directory).
QStringList makeTiffs(const QString& dir, int count)
{
    QDir().mkpath(dir);
    QStringList made;
    const QString preview = dir + QStringLiteral("/preview.jpg");
    bench::runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("160x120"),
                                               QStringLiteral("gradient:red-blue"), preview});
    QFile previewFile(preview);
    const QByteArray jpeg = previewFile.open(QIODevice::ReadOnly) ? previewFile.readAll() : QByteArray();
    for (int i = 0; i < count; ++i) {
        const int kind = i % 6;
        const bool dng = kind >= 4;
        const QString out = QStringLiteral("%1/t%2.%3").arg(dir).arg(i, 4, 10, QLatin1Char('0'))
                                .arg(dng ? QStringLiteral("dng") : QStringLiteral("tif"));
        const QString tif = dng ? out + QStringLiteral(".tif") : out;
        QStringList args{QStringLiteral("-size"), QStringLiteral("%1x%2").arg(160 + 32 * (i % 7)).arg(120 + 16 * (i % 5)),
                         QStringLiteral("-seed"), QString::number(i + 1), QStringLiteral("plasma:fractal"),
                         QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("-endian"),
                         i % 2 ? QStringLiteral("MSB") : QStringLiteral("LSB")};
        if (kind == 1 || kind == 2)
            args << QStringLiteral("-define") << QStringLiteral("tiff:rows-per-strip=16");
        if (kind == 3)
            args << QStringLiteral("-define") << QStringLiteral("tiff:tile-geometry=64x64");
        if (!bench::runTool(QStringLiteral("convert"), args << tif))
            continue;
        QStringList tags{QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Make=Acme"),
                         QStringLiteral("-Model=XY-%1").arg(i), QStringLiteral("-IFD0:ModifyDate=2014:03:04 05:06:07")};
        if (dng)
            tags << QStringLiteral("-DNGVersion=1.4.0.0");
        if (!bench::runTool(QStringLiteral("exiftool"), tags << tif))
            continue;
        if (dng) {
            QFile in(tif);
            QFile file(out);
            if (!in.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
                continue;
            file.write(tiffbuild::AddSubIfds(in.readAll(), jpeg, nullptr));
            file.close();
            QFile::remove(tif);
        }
        made << out;
    }
    return made;
}

// Photoshop documents made by ImageMagick and files of the builder's
// layouts, `perKind` of each, each around a distinct JPEG of `jpegs`.
QStringList makePhotoRawFiles(const QString& dir, int perKind, const QStringList& jpegs)
{
    using namespace photobuild;
    QStringList made;
    if (jpegs.isEmpty())
        return made;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
            made << f.fileName();
    };
    const auto jpegAt = [&](int k) {
        QFile f(jpegs[k % jpegs.size()]);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray date("2015:06:07 08:09:10");
    for (int k = 0; k < perKind; ++k) {
        const QString base = QStringLiteral("%1/r%2.ppm").arg(dir).arg(k);
        runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(200 + 7 * k).arg(150 + 3 * k),
                                            QStringLiteral("-seed"), QString::number(1000 + k), QStringLiteral("plasma:fractal"), base});
        static const char* variants[][2] = {{"8", "RLE"}, {"8", "None"}, {"16", "RLE"}, {"16", "None"}};
        const auto* v = variants[k % 4];
        const QString psd = QStringLiteral("%1/r%2.psd").arg(dir).arg(k);
        if (runTool(QStringLiteral("convert"), {base, QStringLiteral("-depth"), QLatin1String(v[0]),
                                                QStringLiteral("-compress"), QLatin1String(v[1]), psd}))
            made << psd;
        QFile::remove(base);

        const QByteArray jpeg = jpegAt(k);
        const QByteArray thumb = jpegAt(k + 1).left(2000);
        if (jpeg.isEmpty())
            continue;
        write(QStringLiteral("r%1.psp").arg(k), buildPaintShopPro({filler(100 + k, k), jpeg, filler(3000, k)}));
        write(QStringLiteral("r%1.pct").arg(k), buildPictJpeg(jpeg));
        if (jpeg.size() <= 8192 - 4 && jpeg.startsWith(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)))
            write(QStringLiteral("r%1.cache").arg(k), buildSegmentCache(k % 2 == 0, 512, {jpeg, jpeg, jpeg}));
        write(QStringLiteral("r%1.x3f").arg(k),
              buildX3f(jpegWithExif(jpeg, x3fExif("SIGMA", "SD14", date, thumb)), 640 + k, 480, 5).bytes);
        write(QStringLiteral("r%1.mrw").arg(k), buildMrw(600 + k, 400, 12, 65536, "MINOLTA", date, jpeg.left(30000)).bytes);
        write(QStringLiteral("r%1.crw").arg(k), buildCrw(jpeg, thumb, "CRW_0001.CRW", "Canon", 640 + k, 480).bytes);
        write(QStringLiteral("r%1.raf").arg(k),
              buildRaf(jpegWithExif(jpeg, rafExif(k % 2 == 0, "FUJIFILM", "X-T1", date, thumb)), k % 2 == 0,
                       200000 + 16 * static_cast<std::uint32_t>(k))
                  .bytes);
    }
    return made;
}

// Documents and archives for the corpus: ZIP archives (with and without
// comments) by zip, PDFs by ghostscript (and linearized by qpdf), Office
// files by LibreOffice (packages zipped again without data descriptors),
// and RAR 4, StuffIt and BinHex files written here. About `count` files.
QStringList makeDocuments(const QString& dir, int count)
{
    QDir().mkpath(dir);
    std::mt19937 rng(7474);
    const auto text = [&](int i) {
        QByteArray t;
        for (int n = 0; n < 200 + i * 37; ++n)
            t += "line " + QByteArray::number(static_cast<qulonglong>(rng() % 100000)) + " of document " + QByteArray::number(i) + "\n";
        return t;
    };
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return dir + QLatin1Char('/') + name;
    };
    QStringList files;
    const int each = std::max(1, count / 10);
    QStringList texts, sheets;
    for (int i = 0; i < each; ++i) {
        const QString t = write(QStringLiteral("t%1.txt").arg(i), text(i));
        write(QStringLiteral("c%1.csv").arg(i), "a,b,c\n" + QByteArray::number(i) + ",2,3\n" + text(i).replace(' ', ','));
        texts << t;
        sheets << dir + QStringLiteral("/c%1.csv").arg(i);
        const QString zip = QStringLiteral("z%1.zip").arg(i);
        if (bench::runTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), zip, QFileInfo(t).fileName()}, dir))
            files << dir + QLatin1Char('/') + zip;
        const QString pdf = dir + QStringLiteral("/g%1.pdf").arg(i);
        if (bench::runTool(QStringLiteral("gs"),
                           {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
                            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sOutputFile=") + pdf, QStringLiteral("-c"),
                            QStringLiteral("/Helvetica findfont 20 scalefont setfont 72 700 moveto (Document %1) show showpage "
                                           "[ /Title (Bench Document %1) /DOCINFO pdfmark").arg(i)})) {
            files << pdf;
            const QString lin = dir + QStringLiteral("/l%1.pdf").arg(i);
            if (bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--linearize"), pdf, lin}))
                files << lin;
        }
        std::vector<doctest::RarMember> members{{"a.txt", text(i)}, {"b.txt", text(i + 1)}};
        files << write(QStringLiteral("r%1.rar").arg(i), doctest::buildRar4(members));
        QByteArray payload = text(i);
        files << write(QStringLiteral("s%1.sit").arg(i),
                       doctest::buildStuffIt5(static_cast<std::uint32_t>(payload.size() + 100), payload));
        QByteArray encoded;
        for (int n = 0; n < 64 * (40 + i) + 11; ++n)
            encoded += "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr"[rng() % 64];
        files << write(QStringLiteral("h%1.hqx").arg(i), doctest::buildBinHex(encoded, "\r\n"));
    }
    // LibreOffice converts all texts in one run per format.
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + dir + QStringLiteral("/profile");
    qputenv("HOME", dir.toLocal8Bit());
    for (const QString& format : {QStringLiteral("doc"), QStringLiteral("docx")})
        bench::runTool(QStringLiteral("soffice"),
                       QStringList{profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                                   QStringLiteral("--outdir"), dir} + texts);
    for (const QString& format : {QStringLiteral("xls"), QStringLiteral("xlsx")})
        bench::runTool(QStringLiteral("soffice"),
                       QStringList{profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                                   QStringLiteral("--outdir"), dir} + sheets);
    for (int i = 0; i < each; ++i)
        for (const QString& name : {QStringLiteral("t%1.doc"), QStringLiteral("t%1.docx"), QStringLiteral("c%1.xls"),
                                    QStringLiteral("c%1.xlsx")}) {
            const QString f = dir + QLatin1Char('/') + name.arg(i);
            if (!QFileInfo::exists(f))
                continue;
            if (f.endsWith(QLatin1Char('x'))) {
                // Zipped again so that the sizes stand in the local headers.
                const QString unpacked = f + QStringLiteral(".d");
                bench::runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), f, QStringLiteral("-d"), unpacked});
                QFile::remove(f);
                bench::runTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-r"), f, QStringLiteral(".")},
                               unpacked);
            }
            files << f;
        }
    return files;
}

// Text formats and PostScript for the corpus: HTML pages, iCalendar files,
// compiled AppleScript written here, and PostScript and EPS written by
// ghostscript, `count` of each.
QStringList makeTextFiles(const QString& dir, int count)
{
    QDir().mkpath(dir);
    QStringList files;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
            files << f.fileName();
    };
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        write(QStringLiteral("p%1.html").arg(i), "<!DOCTYPE HTML PUBLIC>\r\n<html><head><title>Page " + n +
                                                     "</title></head><body>" + QByteArray(2000 + 97 * i, 'w') +
                                                     "</body></html>\r\n");
        write(QStringLiteral("c%1.ics").arg(i), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\n"
                                                "UID:" + n + "@bench\r\nSUMMARY:Event " + n +
                                                    "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        write(QStringLiteral("s%1.scpt").arg(i), "FasdUAS 1.101.10\x0e" + QByteArray(3000 + 31 * i, 'a') +
                                                     QByteArray("\xFA\xDE\xDE\xAD", 4));
        const QString source = dir + QStringLiteral("/in%1.ps").arg(i);
        QFile in(source);
        if (in.open(QIODevice::WriteOnly))
            in.write("%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (Bench page " + n + ") show showpage\n");
        in.close();
        for (const auto& [device, suffix] : {std::pair{QStringLiteral("ps2write"), QStringLiteral("ps")},
                                             std::pair{QStringLiteral("eps2write"), QStringLiteral("eps")}}) {
            const QString out = dir + QStringLiteral("/g%1.%2").arg(i).arg(suffix);
            if (runTool(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                                QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=") + device,
                                                QStringLiteral("-sOutputFile=") + out, source}))
                files << out;
        }
        QFile::remove(source);
    }
    return files;
}

// Publishing, design, database, music and accounting documents written by
// the application builder, `count` of each kind whose carved length is the
// whole file.
QStringList makeApplicationFiles(const QString& dir, int count)
{
    using namespace appbuild;
    QDir().mkpath(dir);
    QStringList files;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
            files << f.fileName();
    };
    for (int i = 0; i < count; ++i) {
        std::uint64_t s = 0;
        const auto n = static_cast<std::uint32_t>(i);
        write(QStringLiteral("a%1.qxd").arg(i), quarkMmEarly(i % 2, s));
        write(QStringLiteral("b%1.qxd").arg(i), quarkIiEarly(s));
        write(QStringLiteral("c%1.qxd").arg(i), quarkPages(i % 2, i % 2 ? 'C' : 'D', 983, 3 + n, true, s));
        write(QStringLiteral("f%1.fh3").arg(i), freeHand("FH31", 2000 + n, hex("FF FF FF FF"), 3000 + n, 3004 + n));
        write(QStringLiteral("f%1.fh7").arg(i),
              freeHand(hex("41 47 44 33 BE B8 BB CC"), 100 + n, "PRVW", 15000 + n, 15016 + n));
        write(QStringLiteral("f%1.fh").arg(i), freeHandOther(false, true, s));
        write(QStringLiteral("i%1.indd").arg(i), inDesign(i % 2, 106 * 512 + 10 + n, true, s));
        write(QStringLiteral("w%1.cwk").arg(i), clarisWorks(s).left(static_cast<qsizetype>(s)));
        write(QStringLiteral("v%1.vwx").arg(i), vectorWorks(3000 + 512 * n));
        QByteArray fm = fileMaker(i % 2 ? 7 : 5, 10 + n);
        fm.resize(static_cast<qsizetype>(i % 2 ? (11 + n) * 4096 : (12 + n) * 1024), '\0');
        write(QStringLiteral("m%1.fp%2").arg(i).arg(i % 2 ? 7 : 5), fm);
        write(QStringLiteral("e%1.enc").arg(i), encore(true, true, s).left(static_cast<qsizetype>(s)));
        write(QStringLiteral("n%1.nsf").arg(i), lotusNotes(5000 + 100 * n));
        write(QStringLiteral("p%1.ptf").arg(i), proTools(2, 3, s).left(static_cast<qsizetype>(s)));
        write(QStringLiteral("q%1.qbb").arg(i),
              quickBooksBackup("C:\\Books\\Shop" + QByteArray::number(i) + ".QBW", true, s));
        write(QStringLiteral("q%1.qbw").arg(i), quickBooksCompany("Company " + QByteArray::number(i), s));
        write(QStringLiteral("r%1.rps").arg(i), rps(992 + 8 * n));
    }
    return files;
}

// Camera raw files built on TIFF, every kind in turn, each embedding JPEGs
// of its own made by ImageMagick.
QStringList makeRaws(const QString& dir, int count)
{
    QDir().mkpath(dir);
    QStringList made;
    for (int i = 0; i < count; ++i) {
        const QString large = dir + QStringLiteral("/large.jpg");
        const QString small = dir + QStringLiteral("/small.jpg");
        if (!bench::runTool(QStringLiteral("convert"),
                            {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(160 + 16 * (i % 9)).arg(120 + 8 * (i % 5)),
                             QStringLiteral("-seed"), QString::number(i + 101), QStringLiteral("plasma:fractal"), large}) ||
            !bench::runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("-seed"),
                                                        QString::number(i + 201), QStringLiteral("plasma:fractal"), small}))
            continue;
        QFile l(large), s(small);
        if (!l.open(QIODevice::ReadOnly) || !s.open(QIODevice::ReadOnly))
            continue;
        using namespace rawbuild;
        const Jpegs j{l.readAll(), s.readAll()};
        Options mm;
        mm.bigEndian = true;
        Options mode2, mode3;
        mode2.kodakMode = 2;
        mode3.kodakMode = 3;
        mode3.subIfdCount = 3;
        const std::vector<std::function<RawFile()>> kinds = {
            [&] { return Nef(j, i % 2 ? mm : Options{}); }, [&] { return Cr2(j); }, [&] { return Orf(j); },
            [&] { return Sr2(j); }, [&] { return Srf(j); }, [&] { return Arw(j); }, [&] { return Pef(j); },
            [&] { return Erf(j); }, [&] { return Mef(j); }, [&] { return KodakRaw(j); },
            [&] { return KodakRaw(j, mode3); }, [&] { return KodakRaw(j, mode2); }, [&] { return KodakTiff(j); },
            [&] { return Panasonic(j); }, [&] { return Leaf(j, mm); }};
        const RawFile raw = kinds[static_cast<std::size_t>(i) % kinds.size()]();
        const QString out = QStringLiteral("%1/r%2.%3").arg(dir).arg(i, 4, 10, QLatin1Char('0')).arg(raw.suffix);
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly) || file.write(raw.bytes) != raw.bytes.size())
            continue;
        made << out;
    }
    return made;
}

// Twenty signatures of the user's own, at offsets spread over the sector,
// with headers that random data holds only by chance (6 bytes).
std::vector<SignatureRecord> twentyUserSignatures()
{
    std::vector<SignatureRecord> out;
    for (int i = 0; i < 20; ++i) {
        SignatureRecord r;
        r.typeName = "User type " + QByteArray::number(i);
        r.typeNameLength = static_cast<std::uint32_t>(r.typeName.size());
        r.extension = "U" + QByteArray::number(i);
        r.extensionLength = static_cast<std::uint32_t>(r.extension.size());
        r.headerOffset = static_cast<std::uint32_t>(i % 4 == 0 ? 0 : i * 25);
        r.headerLength = 6;
        const std::uint8_t header[6] = {'Q', 'D', 'R', 'U', static_cast<std::uint8_t>('A' + i), 0x7F};
        std::copy(std::begin(header), std::end(header), r.headerBytes.begin());
        r.selected = 1;
        r.reserved313 = 1;
        r.typeId = static_cast<std::uint8_t>(236 + i);
        r.maxSizeKb = 1024;
        r.group = 8;
        r.isMainEntry = 1;
        out.push_back(r);
    }
    return out;
}

// Wall time of `cat image` with its output to /dev/null; -1 when it failed.
double timeCat(const QString& image)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("cat"), {image});
    if (!p.waitForStarted(10000) || !p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Songs lying back to back on a FAT32 card: a 64 MiB volume of 512-byte
// clusters (mkfs.fat) filled by mcopy with MP3 songs of 50 seconds (more
// than the 512 KiB the MP3 carver asks for) made by ffmpeg, five of
// constant bit rate with ID3v2 tags (as a player or phone writes them) and
// six of constant and variable bit rate with and without ID3v2 and ID3v1
// tags, then deleted, both FATs and the root folder zeroed. Our deep-scan
// loop and PhotoRec carve the image; prints how many songs each gives back
// byte-identical. Returns false when the image cannot be made.
bool backToBackSongs(const QString& work, const QString& catalogue, bool peers)
{
    const QString dir = work + QStringLiteral("/songs");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QStringList quiet = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                               QStringLiteral("-y")};
    const QStringList cbr = {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                             QStringLiteral("128k")};
    const QStringList vbr = {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"),
                             QStringLiteral("1")};
    const QStringList noId3v2 = {QStringLiteral("-id3v2_version"), QStringLiteral("0")};
    const QStringList id3v1 = {QStringLiteral("-write_id3v1"), QStringLiteral("1"), QStringLiteral("-metadata"),
                               QStringLiteral("title=Song")};
    const std::vector<QStringList> encoders = {cbr, cbr, cbr, cbr, cbr, vbr, cbr + id3v1, cbr + noId3v2,
                                               vbr + noId3v2 + id3v1, vbr + noId3v2, cbr + noId3v2 + id3v1};
    const QString image = dir + QStringLiteral("/fat32.img");
    std::vector<QByteArray> wanted;
    QStringList files;
    for (std::size_t i = 0; i < encoders.size(); ++i) {
        const QString file = dir + QStringLiteral("/S%1.MP3").arg(i);
        if (!runTool(QStringLiteral("ffmpeg"),
                     quiet + QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                         QStringLiteral("anoisesrc=d=50:c=pink:r=44100:a=0.3:s=%1").arg(i + 1)} +
                         encoders[i] + QStringList{file}))
            return false;
        wanted.push_back(bench::fileSha1(file));
        files << file;
    }
    if (const QString failed = carvetest::MakeBackToBackFat32(image, files); !failed.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failed));
        return false;
    }

    const QString oursDir = dir + QStringLiteral("/ours");
    QDir().mkpath(oursDir);
    ScanCounts counts;
    const double ours = scanOurs(image, 64ull << 20, oursDir, catalogue, counts);
    int oursFiles = 0;
    const int oursSame = countIdentical(oursDir, wanted, &oursFiles);
    std::printf("\nsongs back to back on FAT32 (64 MiB, 512-byte clusters, FATs zeroed): %zu MP3 songs\n",
                wanted.size());
    std::printf("ours        %8.2f s  (%d files, %d of %zu songs byte-identical)\n", ours, oursFiles, oursSame,
                wanted.size());
    if (!peers)
        return true;
    bench::printPhotorecBeside(image, dir, 64.0, ours, wanted, oursSame);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    bench::PictureBenchSetup setup;
    if (!bench::SetUpPictureBench(app.arguments(), 1024, temp, setup))
        return 1;
    const std::uint64_t sizeMib = setup.sizeMib;
    const int pictures = setup.pictures;
    const QString work = setup.work;
    const QString catalogue = setup.catalogue;

    // --reuse takes the image from an earlier run in the same work folder
    // and its list of files when there is one (without it, nothing is
    // counted byte-identical).
    const bool reuse = app.arguments().contains(QStringLiteral("--reuse"));
    const bool peers = !app.arguments().contains(QStringLiteral("--no-peers"));
    if (app.arguments().contains(QStringLiteral("--songs-only")))
        return backToBackSongs(work, catalogue, peers) ? 0 : 1;
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--readers")); at >= 0 && at + 1 < app.arguments().size())
        g_readers = std::clamp(app.arguments().at(at + 1).toInt(), 1, 8);
    const QString image = work + QStringLiteral("/carve.img");
    const QString manifest = image + QStringLiteral(".files");
    const std::uint64_t size = sizeMib << 20;
    std::vector<Embedded> embedded;
    if (reuse && QFileInfo(image).size() == static_cast<qint64>(size)) {
        if (!readManifest(manifest, embedded)) {
            embedded.clear();
            std::printf("no list of the image's files: nothing is counted byte-identical\n");
        }
    } else {
        std::printf("making %d pictures with ImageMagick...\n", pictures);
        std::fflush(stdout);
        QStringList pics = makePictures(work + QStringLiteral("/pics"), pictures);
        std::printf("making %d TIFF and DNG files with ImageMagick and exiftool...\n", std::max(6, pictures / 4));
        std::fflush(stdout);
        pics += makeTiffs(work + QStringLiteral("/tiffs"), std::max(6, pictures / 4));
        std::printf("making %d camera raw files with the raw builder...\n", std::max(15, pictures / 4));
        std::fflush(stdout);
        pics += makeRaws(work + QStringLiteral("/raws"), std::max(15, pictures / 4));
        QStringList jpegs;
        for (const QString& p : pics)
            if (p.endsWith(QLatin1String(".jpg")) && QFileInfo(p).size() < 60000)
                jpegs << p;
        pics += makePhotoRawFiles(work + QStringLiteral("/pics"), std::max(2, pictures / 30), jpegs);
        std::printf("making audio files with sox, lame and ffmpeg...\n");
        std::fflush(stdout);
        pics += makeAudio(work + QStringLiteral("/audio"), 2);
        std::printf("making video files with ffmpeg...\n");
        std::fflush(stdout);
        pics += makeVideo(work + QStringLiteral("/video"), 2);
        pics += makeStreamVideo(work + QStringLiteral("/streams"), 2);
        std::printf("making documents and archives with zip, gs, qpdf and LibreOffice...\n");
        std::fflush(stdout);
        pics += makeDocuments(work + QStringLiteral("/docs"), std::max(10, pictures / 4));
        pics += makeTextFiles(work + QStringLiteral("/text"), std::max(2, pictures / 20));
        pics += makeApplicationFiles(work + QStringLiteral("/apps"), std::max(2, pictures / 20));
        if (!makeImage(image, size, pics, embedded)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(image));
            return 1;
        }
        writeManifest(manifest, embedded);
    }
    std::map<QString, int> kinds;
    for (const Embedded& e : embedded)
        ++kinds[formatOf(e.file)];
    std::printf("image: %llu MiB of random data with %zu files (", static_cast<unsigned long long>(sizeMib),
                embedded.size());
    for (const auto& [k, n] : kinds)
        std::printf(" %s %d", qPrintable(k), n);
    std::printf(" )\n\n");

    // The page cache holds the image for every run alike (one warm-up
    // read); each tool runs three times on a fresh output folder and its
    // best time counts, which keeps other load on the machine out of the
    // ratios.
    timeTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
    const auto best = [&](const QString& outDir, const std::function<double()>& run) {
        double t = -1;
        for (int i = 0; i < 3; ++i) {
            if (!outDir.isEmpty()) {
                QDir(outDir).removeRecursively();
                QDir().mkpath(outDir);
            }
            const double r = run();
            if (r > 0 && (t < 0 || r < t))
                t = r;
        }
        return t;
    };
    const double dd = best(QString(), [&] {
        return timeTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
    });
    const double cat = best(QString(), [&] { return timeCat(image); });
    ScanCounts counts;
    ScanCounts fiveCounts;
    const double five = best(work + QStringLiteral("/five"), [&] {
        return scanOurs(image, size, work + QStringLiteral("/five"), catalogue, fiveCounts, {14, 19, 74, 112, 99});
    });
    const double ours = best(work + QStringLiteral("/ours"),
                             [&] { return scanOurs(image, size, work + QStringLiteral("/ours"), catalogue, counts); });
    ScanCounts userCounts;
    const std::vector<SignatureRecord> user = twentyUserSignatures();
    const double withUser = best(work + QStringLiteral("/user"), [&] {
        return scanOurs(image, size, work + QStringLiteral("/user"), catalogue, userCounts, {}, user);
    });

    // The peers, on the same warm image.
    const double photorec =
        peers ? best(QString(), [&] { return bench::timePhotorec(image, work + QStringLiteral("/photorec")); }) : -1;
    const double foremost =
        peers ? best(QString(), [&] { return bench::timeForemost(image, work + QStringLiteral("/foremost")); }) : -1;

    const double mib = static_cast<double>(sizeMib);
    struct Row {
        const char* name;
        double seconds;
        QString dir;
    };
    const Row rows[] = {{"dd (raw read)", dd, QString()},
                        {"cat (raw read)", cat, QString()},
                        {"ours", ours, work + QStringLiteral("/ours")},
                        {"ours, 5 types", five, work + QStringLiteral("/five")},
                        {"ours, +20 user", withUser, work + QStringLiteral("/user")},
                        {"photorec", photorec, work + QStringLiteral("/photorec")},
                        {"foremost", foremost, work + QStringLiteral("/foremost")}};
    std::map<QString, int> identicalOf;
    std::printf("%-14s %9s %10s %14s %8s %16s\n", "tool", "seconds", "MiB/s", "ours faster by", "files", "byte-identical");
    for (const Row& r : rows) {
        if (r.seconds <= 0) {
            std::printf("%-14s %9s\n", r.name, peers || r.dir.isEmpty() ? "failed" : "not run");
            continue;
        }
        int files = 0;
        const int identical = r.dir.isEmpty() ? 0 : countIdentical(r.dir, hashesOf(embedded), &files);
        identicalOf[QLatin1String(r.name)] = identical;
        const QString ratio = QString::number(r.seconds / ours, 'f', 2) + QLatin1Char('x');
        std::printf("%-14s %9.2f %10.1f %14s %8s %16s\n", r.name, r.seconds, mib / r.seconds, qPrintable(ratio),
                    r.dir.isEmpty() ? "-" : qPrintable(QString::number(files)),
                    r.dir.isEmpty() ? "-" : qPrintable(QStringLiteral("%1/%2").arg(identical).arg(embedded.size())));
    }
    std::printf("\nours reads at %.0f%% of the raw read rate of dd and %.0f%% of cat's (aim >= 90%% of dd: %s)\n",
                100.0 * dd / ours, 100.0 * cat / ours, dd / ours >= 0.9 ? "met" : "NOT met");
    std::printf("ours, 5 types, at %.0f%% of dd; ours, +20 user, at %.0f%% of dd\n", 100.0 * dd / five,
                100.0 * dd / withUser);
    std::printf("\nwhole catalogue: ours %.3f s, dd %.3f s, ours at %.0f%% of dd's rate\n", ours, dd, 100.0 * dd / ours);
    std::printf("five types:      ours %.3f s, dd %.3f s, ours at %.0f%% of dd's rate\n", five, dd, 100.0 * dd / five);
    for (const auto& [name, seconds] : {std::pair{"photorec", photorec}, std::pair{"foremost", foremost}}) {
        if (seconds > 0)
            std::printf("%-16s %d/%zu byte-identical (ours %d), %.2fx our time\n", name,
                        identicalOf[QLatin1String(name)], embedded.size(), identicalOf[QStringLiteral("ours")],
                        seconds / ours);
    }

    // Byte-identical files per format.
    std::map<QString, std::vector<QByteArray>> byFormat;
    for (const Embedded& e : embedded)
        byFormat[formatOf(e.file)].push_back(e.hash);
    std::printf("\n%-10s %16s\n", "format", "byte-identical");
    for (const auto& [format, hashes] : byFormat) {
        int files = 0;
        const int identical = countIdentical(work + QStringLiteral("/ours"), hashes, &files);
        std::printf("%-10s %16s\n", qPrintable(format),
                    qPrintable(QStringLiteral("%1/%2").arg(identical).arg(hashes.size())));
    }
    std::printf("\ncarve routines read %.1f KiB per accepted file (%llu files accepted)\n",
                counts.accepted ? static_cast<double>(counts.routineBytes) / 1024.0 / static_cast<double>(counts.accepted)
                                : 0.0,
                static_cast<unsigned long long>(counts.accepted));
    if (!backToBackSongs(work, catalogue, peers))
        std::printf("\nsongs back to back on FAT32: the image could not be made (ffmpeg, mkfs.fat, mtools)\n");
    return 0;
}
