// Writes carve-fuzzer seeds of the video layouts no tool writes on demand: a
// QuickTime movie with a Canon camera EXIF block and a title, one with a
// 64-bit mdat length, a MOI index file, AVI and DivX chunk walks and ASF
// files with a content description.
//
//   make_video_seeds OUT_DIR
#include "../tests/video_builder.h"

#include <QFile>
#include <cstdio>

using namespace videotest;

namespace {

bool write(const QString& dir, const char* name, const QByteArray& bytes)
{
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_video_seeds OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QByteArray qt = Ftyp("qt  ", {"qt  "});
    const QByteArray mdat = Box("mdat", QByteArray(600, '\x21'));
    const QByteArray camera =
        Box("moov", Mvhd(600, 6000) + CndaAtom("Canon EOS 70D", "2013:05:07 14:03:07") + TitleAtom("Seed"));
    const QByteArray movi = Chunk("LIST", QByteArray("movi") + Chunk("00dc", QByteArray(301, '\x10')));
    const QByteArray idx1 = Chunk("idx1", QByteArray(32, '\x01'));
    const bool ok = write(out, "seed-camera.mov", qt + camera + mdat) &&
                    write(out, "seed-large.mov", qt + Box("moov", Mvhd(1000, 5000)) + LargeBoxHeader("mdat", 16 + 600) +
                                                     QByteArray(600, '\x22')) &&
                    write(out, "seed-large.mp4", Ftyp("isom", {"isom", "avc1"}) + LargeBoxHeader("mdat", 16 + 600) +
                                                     QByteArray(600, '\x23') + Box("moov", Mvhd(1000, 5000))) &&
                    write(out, "seed-camcorder.moi", Moi(640, 2013, 5, 7, 14, 3, 7250)) &&
                    write(out, "seed-built.avi", Avi(320, 240, "mp4v", movi + idx1)) &&
                    write(out, "seed-built-divx.avi", Avi(320, 240, "DIVX", movi + idx1 + Chunk("MTDA", QByteArray(8, 'm')))) &&
                    write(out, "seed-titled.wmv", Asf(2, "Seed", "Someone", 400)) &&
                    write(out, "seed-authored.wma", Asf(1, {}, "Someone", 400));
    return ok ? 0 : 1;
}
