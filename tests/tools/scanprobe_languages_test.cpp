// Scans under each of the program's languages: a FAT32, NTFS and ext4 deep
// scan, an HFS+ quick scan and a lost-volume search run through scanprobe
// with the language's compiled-in catalogue, and no status line, phase text,
// folder the engine names or found volume's name is left in English. What the scan shows in English is the reference:
// every status line of the run in a language (numbers aside) and every node
// name that is not the volume's own must differ from all of the English run.
// Names of file types (the carved files' folders) and the carved files'
// own names are the short list of exceptions.
#include "tests/support/test_util.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ScanShown {
    QSet<QString> status;     // status lines with their numbers as "#"
    QSet<QString> engineNames; // node names that are not the volume's own
    int engineNodes = 0;       // how many path components those are
};

struct Scan {
    const char* image;
    bool deep;
    bool search = false; // the lost-volume search over the image as a disk
};

const Scan kScans[] = {{"fat32.img", true},
                       {"ntfs.img", true},
                       {"ext4.img", true},
                       {"hfsplus.img", false},
                       {"lost/lost.img", false, true}};
const char* const kLanguages[] = {"de", "fr", "it", "es", "ja", "zh"};

// The type folders of carved files: format names, the same in every language.
const QSet<QString> kTypeNames = {QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("GIF"),
                                  QStringLiteral("BMP"), QStringLiteral("MP3"), QStringLiteral("PDF")};

class ScanprobeLanguages : public ::testing::Test {
protected:
    static inline QTemporaryDir* dir = nullptr;
    static inline QString skip;
    // The names the volumes' own files and folders have.
    static inline QSet<QString> volumeNames;

    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        QByteArray out;
        const int rc = testutil::runFixtureScript(
            QStringLiteral(QDR_LANGUAGE_IMAGES_SCRIPT), dir->path(),
            {QStringLiteral(QDR_HFS_FIXTURES), QStringLiteral(QDR_NTFS_FIXTURES "/tree.img.qz")}, &out);
        if (testutil::fixtureSkipped(rc))
            skip = QString::fromUtf8(out);
        else if (rc != 0)
            skip = QStringLiteral("fixture failed: ") + QString::fromUtf8(out);
        if (skip.isEmpty()) {
            const int lost = testutil::runFixtureScript(QStringLiteral(QDR_LOST_FIXTURES "/make_lost_images.sh"),
                                                        dir->filePath(QStringLiteral("lost")), {}, &out);
            if (testutil::fixtureSkipped(lost))
                skip = QString::fromUtf8(out);
            else if (lost != 0)
                skip = QStringLiteral("fixture failed: ") + QString::fromUtf8(out);
        }
        for (const char* name : {"docs", "sub", "deeper", "photos", "top.txt", "holiday.jpg", "sunset.jpg",
                                 "lost+found", "note1.txt", "note2.txt", "note3.txt", "memo1.txt", "memo2.txt",
                                 "memo3.txt"})
            volumeNames.insert(QLatin1String(name));
        // The NTFS tree's paths: "path size sha256" lines, and deleted paths.
        for (const char* list : {"tree.manifest", "tree.deleted"}) {
            const QString text =
                QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/") + QLatin1String(list)));
            const bool manifest = QLatin1String(list) == QLatin1String("tree.manifest");
            for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                for (const QString& part : (manifest ? line.section(QLatin1Char(' '), 0, -3) : line).split(QLatin1Char('/')))
                    volumeNames.insert(part);
        }
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        if (!skip.isEmpty()) {
            if (skip.startsWith(QLatin1String("fixture failed")))
                FAIL() << qPrintable(skip);
            GTEST_SKIP() << qPrintable(skip);
        }
    }

    static bool ownName(const QString& name)
    {
        static const QRegularExpression carved(QStringLiteral("^[0-9x-]+\\.[A-Za-z0-9]+$"));
        // A deleted FAT entry has lost its first character, which the
        // listing stands in for.
        const auto deletedFat = [&] {
            for (const QString& v : volumeNames)
                if (name.size() == v.size() && name.size() > 1 && name.mid(1) == v.mid(1))
                    return true;
            return false;
        };
        return volumeNames.contains(name) || name.startsWith(QLatin1Char('$')) || kTypeNames.contains(name) ||
               carved.match(name).hasMatch() || deletedFat();
    }

    // One scan under `language` (empty: English, no catalogue).
    static ScanShown scan(const Scan& s, const QString& language)
    {
        QStringList args;
        if (!language.isEmpty())
            args << QStringLiteral("--language") << language;
        if (s.search)
            args << QStringLiteral("--search");
        if (s.deep)
            args << QStringLiteral("--deep") << QStringLiteral("--signatures") << QStringLiteral(QDR_SIGNATURE_FILE);
        args << QStringLiteral("--status") << dir->filePath(QLatin1String(s.image));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out, 600000), 0) << out.constData();
        static const QRegularExpression digits(QStringLiteral("[0-9]+"));
        static const QRegularExpression letter(QStringLiteral("\\p{L}"));
        ScanShown run;
        for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.value(0) == QLatin1String("status")) {
                QString text = fields.value(1).trimmed();
                if (text.contains(letter))
                    run.status.insert(text.replace(digits, QStringLiteral("#")));
            } else if (s.search && fields.size() == 6) {
                // A found volume: id, kind, start, count, file system, name.
                run.engineNames.insert(fields[5]);
                ++run.engineNodes;
            } else if (fields.size() >= 5 && (fields[0] == QLatin1String("F") || fields[0] == QLatin1String("D"))) {
                for (const QString& part : fields[3].split(QLatin1Char('/'))) {
                    if (ownName(part))
                        continue;
                    run.engineNames.insert(part);
                    ++run.engineNodes;
                }
            }
        }
        return run;
    }
};

TEST_F(ScanprobeLanguages, NoStatusLineOrEngineNamedNodeStaysEnglish)
{
    for (const Scan& s : kScans) {
        SCOPED_TRACE(s.image);
        const ScanShown english = scan(s, {});
        ASSERT_FALSE(english.status.isEmpty());
        // The deep scans of the damaged volumes name folders of their own
        // (lost folders, their placeholders, the carved files' folder); the
        // search names the volumes it finds.
        if (s.deep || s.search) {
            ASSERT_FALSE(english.engineNames.isEmpty());
        }
        for (const char* language : kLanguages) {
            SCOPED_TRACE(language);
            const ScanShown run = scan(s, QLatin1String(language));
            EXPECT_FALSE(run.status.isEmpty());
            for (const QString& line : run.status)
                EXPECT_FALSE(english.status.contains(line)) << "English status line: " << qPrintable(line);
            EXPECT_EQ(run.engineNodes, english.engineNodes);
            for (const QString& name : run.engineNames)
                EXPECT_FALSE(english.engineNames.contains(name)) << "English node name: " << qPrintable(name);
        }
    }
}

} // namespace
