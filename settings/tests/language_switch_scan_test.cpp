// A language switch while a scan runs on its worker thread: the scan runs to
// its end and finds the same entries as without the switch.
#include "engines/fat/tests/fat_fixture.h"
#include "settings/language_menu.h"
#include "tests/support/test_util.h"
#include "widget_fixture.h"
#include "widgets/tests/settings_fixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

using namespace fattest;

namespace {

// Holds the scan after its fifth entry until the test lets it go on.
class GatedSink : public RecordingSink {
public:
    // Runs on the worker thread. The base class stores the entry first, so the hold begins with
    // the fifth entry already recorded, and a scan with fewer than five never stops here.
    void AddFoundEntry(FoundEntryRecord& record, const QString& name, int scannerCode) override
    {
        RecordingSink::AddFoundEntry(record, name, scannerCode);
        if (entries.size() == 5) {
            // Raised before the spin, because the test thread waits for it before it switches
            // languages.
            held = true;
            while (!released)
                std::this_thread::yield();
        }
    }
    // Atomic because two threads share them: the scan sets held and the test sets released.
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
};

class LanguageSwitchScanTest : public WidgetTest {};

TEST_F(LanguageSwitchScanTest, ScanRunsToItsEndWithTheSameEntries)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedSettings settings{QByteArray()};
    const QString image = dir.filePath(QStringLiteral("fat16.img"));
    ASSERT_TRUE(Tool(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-C"), image,
                                                  QStringLiteral("20480")}));
    ASSERT_TRUE(Mtools(QStringLiteral("mmd"), image, {QStringLiteral("::/Folder")}));
    for (int i = 0; i < 60; ++i) {
        const QString host = dir.filePath(QStringLiteral("host%1").arg(i));
        // Sizes grow with i, from 1000 bytes for file0 to 3183 for file59.
        ASSERT_TRUE(testutil::writeFile(host, Bytes(1000 + 37 * i, std::uint32_t(i))));
        // Odd numbers go into Folder and even ones into the root, which is why file10 is deleted
        // from the root below.
        const QString target = QString::fromLatin1(i % 2 ? "::/Folder/file%1.bin" : "::/file%1.bin").arg(i);
        ASSERT_TRUE(Mtools(QStringLiteral("mcopy"), image, {host, target}));
    }
    ASSERT_TRUE(Mtools(QStringLiteral("mdel"), image, {QStringLiteral("::/file10.bin")}));

    SelectImageVolume(image);
    // The reference scan runs on this thread with its own sink and engine, before any language
    // switch.
    RecordingSink quietSink;
    CDosPartition quiet;
    const std::vector<Listed> expected = QuickScanImage(quiet, quietSink, image);
    ASSERT_GT(expected.size(), 60u);

    GlobalAppInstance().ui.LanguageMenuOffered = {1, 1, 1, 1, 1, 0, 0};
    PreferencesLanguageMenu menu;
    menu.CreateLanguageMenu(nullptr);
    SelectImageVolume(image);
    GatedSink sink;
    CDosPartition engine;
    std::vector<Listed> listed;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        listed = QuickScanImage(engine, sink, image);
        done = true;
    });
    // Watching done as well ends the wait if the scan finishes without reaching a fifth entry.
    while (!sink.held && !done)
        std::this_thread::yield();
    // Not an ASSERT: returning here would destroy a joinable std::thread, which terminates the
    // process.
    EXPECT_TRUE(sink.held) << "the scan is held in its middle";
    // Switches while the scan is held, then on until it ends.
    using Load = void (PreferencesLanguageMenu::*)();
    const Load loads[] = {&PreferencesLanguageMenu::LoadGermanLanguages, &PreferencesLanguageMenu::LoadSpanishLanguages,
                          &PreferencesLanguageMenu::LoadEnglishLanguages, &PreferencesLanguageMenu::LoadGermanLanguages};
    int switches = 0;
    for (Load load : loads) {
        (menu.*load)();
        QCoreApplication::processEvents();
        ++switches;
    }
    sink.released = true;
    // Starts at loads[4 % 4], German, and cycles on. It may run zero times, so only the four
    // switches made during the hold are certain.
    while (!done) {
        (menu.*loads[switches % 4])();
        QCoreApplication::processEvents();
        ++switches;
    }
    // The join comes before listed is read, since the worker writes it.
    worker.join();
    EXPECT_GE(switches, 4);
    EXPECT_EQ(Describe(listed), Describe(expected));
    menu.LoadEnglishLanguages();
}

} // namespace
