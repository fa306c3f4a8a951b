// The imaging worker and the RAID build under each of the program's
// languages, with the language's compiled-in catalogue installed as start-up
// installs it. What the English run reports is the reference: every progress
// line and refusal of an imaging run (numbers aside), and every message and
// volume name of a RAID build, must differ from all of the English run in
// every other language.
//
// Imaging: a FAT32 volume made by mkfs.fat, presented as a physical disk, is
// copied into an image file, then to a folder that cannot be made and with
// no source chosen. RAID: a disk partitioned by sfdisk holding a FAT32 volume is striped
// by mkraid into a RAID 5 of three members; the given layout lists its
// volume, the virtual drive is added to the drive list, and a search without
// a candidate tells the user so.
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/tests/raid_fixtures.h"
#include "imaging/create_image_thread.h"
#include "platform/block_device_providers.h"
#include "raid/raid_parameters.h"
#include "raid/raid_search.h"
#include "resources/resources.h"
#include "tests/support/test_util.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>

namespace {

const char* const kLanguages[] = {"de", "fr", "it", "es", "ja", "zh"};
constexpr std::uint64_t kSector = 512;

// The program's catalogue of `code` while alive; nothing for English (empty).
class Catalogue {
public:
    explicit Catalogue(const QString& code)
    {
        if (code.isEmpty())
            return;
        loaded = translator.load(resources::translationFile(code));
        if (loaded)
            QCoreApplication::installTranslator(&translator);
    }
    ~Catalogue()
    {
        if (loaded)
            QCoreApplication::removeTranslator(&translator);
    }
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    QTranslator translator;
    bool loaded = false;
};

// What a run shows: its texts with their numbers written "#" (texts
// without a letter say nothing in a language).
struct Shown {
    QSet<QString> texts;
    int count = 0; // texts with a letter, repeats included

    void add(QString text)
    {
        static const QRegularExpression digits(QStringLiteral("[0-9]+"));
        static const QRegularExpression letter(QStringLiteral("\\p{L}"));
        text = text.trimmed();
        if (!text.contains(letter))
            return;
        texts.insert(text.replace(digits, QStringLiteral("#")));
        ++count;
    }
};

// Runs `run` in English and then in each language and fails on any text of
// a language's run that is also one of the English run's.
void expectNoEnglish(const std::function<Shown()>& run)
{
    Shown english;
    {
        Catalogue none{QString()};
        english = run();
    }
    ASSERT_FALSE(english.texts.isEmpty());
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        Catalogue catalogue{QLatin1String(language)};
        ASSERT_TRUE(catalogue.loaded) << "no catalogue for " << language;
        const Shown shown = run();
        EXPECT_EQ(shown.count, english.count) << "the run shows as many texts as the English one";
        for (const QString& text : shown.texts)
            EXPECT_FALSE(english.texts.contains(text)) << "English text: " << qPrintable(text);
    }
}

class WorkerLanguages : public raidfixtures::RaidDiskTest {};

TEST_F(WorkerLanguages, AnImagingRunReportsInEveryLanguage)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    constexpr std::uint64_t kSectors = 40000;
    const QString volume = raidfixtures::makeFat(path(QStringLiteral("volume.img")), kSectors, true,
                                                 QStringLiteral("IMAGING"));
    ASSERT_FALSE(volume.isEmpty());
    provider->setPhysicalDisk(0, volume);
    DriveListNode node;
    node.kind = kFixedDisk;
    node.name = QStringLiteral("volume.img");
    DiskRecord disk;
    disk.driveNumber = 0x80;
    disk.totalSectors = kSectors;
    node.disk = disk;
    GlobalApp& app = GlobalAppInstance();
    app.scan.StopRequested = 0;

    // One whole copy, a copy to a folder that cannot be made (a file has
    // its name), and a copy with no source chosen.
    struct Run {
        QString target;
        bool source;
    };
    const Run runs[] = {{path(QStringLiteral("copy.img")), true},
                        {path(QStringLiteral("volume.img/copy.img")), true},
                        {path(QStringLiteral("copy.img")), false}};
    expectNoEnglish([&] {
        Shown shown;
        int failures = 0;
        for (const Run& r : runs) {
            const QString& target = r.target;
            QFile::remove(target);
            app.drives.setCurrentDrive(nullptr, r.source ? &node : nullptr);
            QCreateImageThread thread;
            QObject context;
            bool finished = false;
            QObject::connect(&thread, &QCreateImageThread::CreateImageSectorRead, &context,
                             [&](const QString& sectors, const QString& megabytes) {
                                 shown.add(sectors);
                                 shown.add(megabytes);
                             });
            QObject::connect(&thread, &QCreateImageThread::OnCreateImageFailed, &context, [&](const QString& reason) {
                shown.add(reason);
                ++failures;
            });
            QObject::connect(&thread, &QThread::finished, &context, [&] { finished = true; });
            EXPECT_TRUE(thread.SetRange(QStringLiteral("0"), QString::number(kSectors)));
            if (!thread.StartImaging(target, true)) {
                ADD_FAILURE() << "the run did not start: " << qPrintable(target);
                continue;
            }
            EXPECT_TRUE(testutil::spinUntil([&] { return finished; }, 120000));
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(failures, 2) << "the copies without a folder or a source fail";
        return shown;
    });
    app.drives.setCurrentDrive(nullptr, nullptr);
}

TEST_F(WorkerLanguages, ARaidBuildNamesItsVolumesInEveryLanguage)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("sfdisk");
    const QString fat = raidfixtures::makeFat(path(QStringLiteral("f.vol")), 70000, true, QStringLiteral("LANGUAGES"));
    ASSERT_FALSE(fat.isEmpty());
    const QString flat = path(QStringLiteral("flat.img"));
    ASSERT_FALSE(raidfixtures::partitionedDisk(flat, testutil::readFile(fat), 2048, 0x0c).isEmpty());
    raidfixtures::RaidShape shape;
    shape.level = 5;
    shape.members = 3;
    shape.order = 3;
    shape.blockSectors = 128;
    const QString prefix = path(QStringLiteral("m"));
    ASSERT_TRUE(raidfixtures::stripe(flat, prefix, shape));
    for (int i = 0; i < 3; ++i)
        provider->setPhysicalDisk(i, prefix + QString::number(i));
    const std::uint64_t memberSectors = static_cast<std::uint64_t>(QFile(prefix + QLatin1Char('0')).size()) / kSector;

    GlobalApp& app = GlobalAppInstance();
    expectNoEnglish([&] {
        Shown shown;
        const auto message = [&](const QString& text, int) { shown.add(text); };
        app.drives.list = std::make_shared<DriveList>();
        {
            // The build dialog's input: every parameter given.
            RaidParameterBuilder builder(raid(), message);
            builder.input.level = kRaidLevel5;
            for (std::int32_t d = 0; d < 3; ++d)
                builder.input.members.push_back({d, memberSectors, QStringLiteral("0")});
            builder.input.blockSize = QStringLiteral("64 KB");
            builder.input.parityOrderIndex = 3;
            EXPECT_TRUE(builder.SetSearchMode(false));
            RaidSearch search(app, message);
            search.mode = 0;
            EXPECT_TRUE(search.StartRaidProcess());
            EXPECT_TRUE(search.waitForFinished());
            EXPECT_EQ(search.outcome(), RaidSearchOutcome::VolumesListed);
            EXPECT_TRUE(search.AddVirtualRaidNodes(false));
            int volumes = 0;
            app.drives.list->forEach([&](const DriveListNode& n) {
                if (n.kind == kRaidVolume && n.volume) {
                    shown.add(n.volume->rootPath);
                    ++volumes;
                }
            });
            EXPECT_EQ(volumes, 1);
            QCoreApplication::processEvents();
        }
        {
            // A search with no candidate to try.
            clearModel();
            RaidSearch search(app, message);
            search.mode = 2;
            EXPECT_TRUE(search.StartRaidProcess());
            EXPECT_TRUE(search.waitForFinished());
            EXPECT_EQ(search.outcome(), RaidSearchOutcome::Failed);
            QCoreApplication::processEvents();
        }
        clearModel();
        app.drives.list = std::make_shared<DriveList>();
        return shown;
    });
}

} // namespace
