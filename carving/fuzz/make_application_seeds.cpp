// make_application_seeds OUTDIR: writes one file of each publishing,
// design, database, music and accounting format the application builder of
// the tests knows (cut to 64 KiB, the fuzz target's largest input), and the
// crafted walks that must end, as seeds of the carving fuzz target.
#include "carving/tests/application_builder.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <utility>
#include <vector>

// Every seed is built in memory before the first one is written. A wrong argument count ends with
// 2 and a file that cannot be written with 1; the loop stops at that file, and the seeds written
// before it stay in the folder.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_application_seeds OUTDIR\n");
        return 2;
    }
    using namespace appbuild;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Used here only to hand to the builders that take it. The braces of the list below fix the
    // order of evaluation, so those builders run from the top of the table to the bottom.
    std::uint64_t s = 0;
    // The counts 2 and 1 given to finale() in the table are the lengths of these two arrays;
    // change an array and its count together.
    const std::uint32_t finaleLengths[] = {100, 200};
    const std::uint32_t finaleZero[] = {0};
    const std::vector<std::pair<const char*, QByteArray>> seeds = {
        {"quark-mm-early.qxd", quarkMmEarly(false, s)},
        {"quark-mm-early-ff.qxd", quarkMmEarly(true, s)},
        {"quark-mm-39.qxd", quarkMmEarly39(true, s)},
        {"quark-ii-early.qxd", quarkIiEarly(s)},
        {"quark-mm-c.qxd", quarkPages(true, 'C', 983, 3, true, s)},
        {"quark-ii-d.qxd", quarkPages(false, 'D', 983, 3, true, s)},
        {"quark-ii-back.qxd", quarkPages(false, 'C', 983, 3, false, s, 1)},
        {"freehand3.fh3", freeHand("FH31", 2000, hex("FF FF FF FF"), 3000, 4096)},
        {"freehand-agd2.fh5", freeHand(hex("41 47 44 32 BE B8 BB CD"), 100, "PRVW", 15000, 16384)},
        {"freehand-other.fh", freeHandOther(true, true, s)},
        {"indesign.indd", inDesign(true, 106 * 512 + 10, true, s)},
        {"clarisworks.cwk", clarisWorks(s)},
        {"clarisworks-back.cwk", clarisWorksNoEnd(2)},
        {"minicad.mcd", miniCad(false, true, s)},
        {"vectorworks.vwx", vectorWorks(3000)},
        {"filemaker5.fp5", fileMaker(5, 10)},
        {"filemaker7.fp7", fileMaker(7, 5)},
        {"finale.mus", finale(true, finaleLengths, 2, s)},
        {"finale-zero.mus", finale(true, finaleZero, 1, s)},
        {"encore.enc", encore(true, true, s)},
        {"notes.nsf", lotusNotes(5000)},
        {"protools.ptf", proTools(2, 3, s)},
        {"quickbooks.qbb", quickBooksBackup("C:\\Data\\Shop.QBW", true, s)},
        {"quickbooks.qbw", quickBooksCompany("Acme Corp", s)},
        {"quickbooks-data.qbw", quickBooksData(s)},
        {"seed.rps", rps(992)},
    };
    for (const auto& [name, bytes] : seeds) {
        // filePath() only joins the names and creates nothing, so OUTDIR has to exist already or
        // the open below fails.
        QFile f(out.filePath(QString::fromLatin1(name)));
        // left() gives back the whole array when it is shorter than the limit, so small seeds go
        // out unchanged. The write is checked against the size of the cut, not of the full seed.
        const QByteArray cut = bytes.left(65536);
        if (!f.open(QIODevice::WriteOnly) || f.write(cut) != cut.size()) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
