// libFuzzer target of the camera-clip reader: the atom sizes, the media
// atom's size field and the probes all come from the input. Input: the
// camera code, the header sector (u16 little-endian), the clip's size in
// sectors (u16 little-endian), then the source's bytes.
#include "core/global_app.h"
#include "core/source_drive.h"
#include "engines/common/fuzz/memory_volume.h"
#include "preview/preview_readers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "camera_clip_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir out;
    if (size < 5 || !out.isValid())
        return 0;
    fuzzvolume::MemorySource& source = fuzzvolume::source();
    source.view(data + 5, size - 5);

    FoundEntryRecord entry;
    entry.id = 1;
    entry.flags = kEntryCarved;
    entry.kindBits = 0x40;
    entry.cameraCode = data[0];
    entry.size = (std::uint64_t{data[3]} | (std::uint64_t{data[4]} << 8)) * 512;
    const std::uint64_t header = std::uint64_t{data[1]} | (std::uint64_t{data[2]} << 8);
    SourceDrive drive;
    drive.image = true;
    drive.imagePath = fuzzvolume::kImageName;
    std::atomic<std::uint32_t> counter{0};
    preview::ReaderHooks hooks;
    hooks.folder = out.path();
    const preview::Extraction x = preview::ExtractCameraClip({entry, QStringLiteral("c.mov")}, header, drive, counter, hooks);
    // Never more than the source holds, twice over (header and media atom).
    if (x.written > 2 * static_cast<std::uint64_t>(size) + 8192)
        __builtin_trap();
    if (!x.path.isEmpty())
        QFile::remove(x.path);
    return 0;
}
