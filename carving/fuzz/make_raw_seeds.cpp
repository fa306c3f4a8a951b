// make_raw_seeds LARGE.jpg SMALL.jpg OUTDIR: writes one camera raw file of
// each kind the raw builder of the tests knows, embedding the two JPEGs, as
// seeds of the carving fuzz target.
#include "carving/tests/raw_builder.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Gives an empty array both for a file that cannot be opened and for an empty one, so the caller
// needs a single test for either case.
QByteArray readAll(const char* path)
{
    QFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_raw_seeds LARGE.jpg SMALL.jpg OUTDIR\n");
        return 2;
    }
    using namespace rawbuild;
    Jpegs j{readAll(argv[1]), readAll(argv[2])};
    // The builders below get both JPEGs in one struct, so nothing is written unless both could be
    // read and hold data.
    if (j.large.isEmpty() || j.small.isEmpty()) {
        std::fprintf(stderr, "cannot read the JPEGs\n");
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[3]));
    Options mm;
    mm.bigEndian = true;
    // A copy, so strips is big-endian as well; a field set on mm after this line would not reach
    // it. The mode2 and mode3 options start from the defaults instead.
    Options strips = mm;
    strips.strips = true;
    Options mode2, mode3;
    mode2.kodakMode = 2;
    mode3.kodakMode = 3;
    mode3.subIfdCount = 3;
    // All files are built before the first is written, so a failed write leaves only whole earlier
    // seeds and perhaps one incomplete file.
    const std::vector<std::pair<const char*, RawFile>> files = {
        {"seed.nef", Nef(j)},          {"seed-mm.nef", Nef(j, strips)}, {"seed.cr2", Cr2(j)},
        {"seed.orf", Orf(j)},          {"seed.sr2", Sr2(j)},            {"seed.srf", Srf(j)},
        {"seed.arw", Arw(j)},          {"seed.pef", Pef(j)},            {"seed.erf", Erf(j)},
        {"seed.mef", Mef(j)},          {"seed.k25", KodakRaw(j)},       {"seed.kdc", KodakRaw(j, mode3)},
        {"seed.dcr", KodakRaw(j, mode2)}, {"seed-kodak.tif", KodakTiff(j)}, {"seed.rw2", Panasonic(j)},
        {"seed.mos", Leaf(j, mm)},
    };
    for (const auto& [name, file] : files) {
        QFile f(out.filePath(QString::fromLatin1(name)));
        // Only the bytes member goes to disk. A short write counts as a failure and ends the run
        // with 1.
        if (!f.open(QIODevice::WriteOnly) || f.write(file.bytes) != file.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
