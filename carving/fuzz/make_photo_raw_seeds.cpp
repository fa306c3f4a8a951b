// Writes carve-fuzzer seeds in the layouts of Photoshop documents, Paint
// Shop Pro images, PICT files, photo-library segment caches and the camera
// RAW formats X3F, MRW, CRW and RAF, around a JPEG made by ImageMagick.
//
//   make_photo_raw_seeds JPEG OUT_DIR
#include "../tests/photo_raw_builder.h"

#include <QFile>
#include <cstdio>

using namespace photobuild;

namespace {

// Replaces a file of the same name. A failed open and a short write both give false, and the
// folder must exist, since opening a file does not create it.
bool write(const QString& dir, const char* name, const QByteArray& bytes)
{
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// The JPEG is read once and goes whole or as a prefix into most of the seeds. The exit code is 2
// for a wrong argument count and 1 when the JPEG cannot be opened or at least one seed was not
// written.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_photo_raw_seeds JPEG OUT_DIR\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray jpeg = in.readAll();
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QByteArray date("2014:03:05 06:07:08");

    PsdSpec psd;
    psd.resources = psdResource({1005, QByteArray(), filler(16)}) +
                    psdResource({1050, QByteArray(), psdSlicesData(QStringLiteral("Slices"))});
    // In a PSD, compression 1 means run-length coded rows, so this value and the data from
    // psdRleData() belong together.
    psd.compression = 1;
    psd.imageData = psdRleData(12, {3, 9, 4});
    bool ok = write(out, "seed-rle.psd", buildPsd(psd));
    // The write stands left of && so that it runs even when an earlier seed failed; with ok first,
    // one failure would skip all later seeds.
    ok = write(out, "seed.psp", buildPaintShopPro({filler(40), filler(300)})) && ok;
    ok = write(out, "seed.pct", buildPictJpeg(jpeg)) && ok;
    ok = write(out, "seed.cache", buildSegmentCache(true, 512, {jpeg.left(4000), exifFormSegment(jpeg.left(2000))})) && ok;
    ok = write(out, "seed.x3f",
               buildX3f(jpegWithExif(jpeg, x3fExif("SIGMA", "SD14", date, jpeg.left(500))), 96, 64, 5).bytes) && ok;
    ok = write(out, "seed.mrw", buildMrw(40, 30, 12, 8192, "MINOLTA", date, jpeg.left(3000)).bytes) && ok;
    ok = write(out, "seed.crw", buildCrw(jpeg, jpeg.left(800), "CRW_0001.CRW", "Canon", 96, 64).bytes) && ok;
    // The same flag goes to rafExif() and to buildRaf(), true in this seed and false in the next;
    // keep the two in step.
    ok = write(out, "seed-mm.raf",
               buildRaf(jpegWithExif(jpeg, rafExif(true, "FUJIFILM", "X-T1", date, jpeg.left(600))), true, 2000).bytes) && ok;
    ok = write(out, "seed-ii.raf",
               buildRaf(jpegWithExif(jpeg, rafExif(false, "FUJIFILM", "X-T1", date, jpeg.left(600))), false, 2000).bytes) && ok;
    return ok ? 0 : 1;
}
