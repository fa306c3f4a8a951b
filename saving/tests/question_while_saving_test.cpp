// A question of a running saving pass, offscreen: the file-exists dialog is
// open while the saving thread waits for it, the GUI thread goes on (a
// 100 ms timer ticks, the pass's queued progress arrives), and the answer
// clicked in the dialog reaches the pass. The volume is a FAT32 image made by
// mkfs.fat and mtools.
#include "core/global_app.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/tests/fat_fixture.h"
#include "found/found_entry_store.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"
#include "saving/tests/fat_scan.h"
#include "tests/support/test_util.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class QuestionWhileSaving : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The image lies on another file system than the destination: a pass
    // refuses a destination on its source's file system.
    QTemporaryDir imageDir{QStringLiteral("/dev/shm/qdr-question-XXXXXX")};
    QString image;
    QByteArray data = fattest::Bytes(9000, 7);
    std::unique_ptr<CDosPartition> fat;
    std::shared_ptr<FoundEntryStore> store;

    GlobalApp& app() { return GlobalAppInstance(); }

    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        ASSERT_TRUE(imageDir.isValid()) << "no tmpfs at /dev/shm for the image";
        const QString file = dir.filePath(QStringLiteral("report.txt"));
        ASSERT_TRUE(testutil::writeFile(file, data));
        image = imageDir.filePath(QStringLiteral("fat32.img"));
        QFile img(image);
        ASSERT_TRUE(img.open(QIODevice::WriteOnly) && img.resize(40 << 20));
        img.close();
        ASSERT_TRUE(fattest::Tool(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), image}));
        ASSERT_TRUE(fattest::Mtools(QStringLiteral("mcopy"), image, {file, QStringLiteral("::/")}));

        fat = savetest::quickScanFat(app(), image, store);
    }

    void TearDown() override
    {
        app().pages.FatScanner.reset();
        app().scan.StopRequested = 0;
    }

    SaveRequest everything(const QString& destination)
    {
        std::uint32_t count = 0;
        store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
            h->record.treeMark = kMarked;
            count += h->record.isFolder() ? 0 : 1;
        });
        app().scan.MarkedFileCount = count;
        SaveRequest request;
        request.Destination = destination;
        request.FirstEntry = store->handle(store->resultRootNode());
        request.ItemCount = count;
        return request;
    }

    // A first pass that saves every file into `destination` unasked, so that
    // the next pass finds their names taken.
    void saveEverythingOnce(const QString& destination)
    {
        DefaultSavingAnswers defaults;
        QSavingFilesThread first(app());
        first.setQuestions(&defaults);
        first.SetRequest(everything(destination));
        ASSERT_TRUE(testutil::spinUntil([&] { return first.isFinished(); }, 60000));
        first.wait();
    }
};

TEST_F(QuestionWhileSaving, TheGuiRunsWhileTheQuestionIsOpenAndTheAnswerReachesThePass)
{
    const QString dest = dir.filePath(QStringLiteral("out"));
    const QString root = dest + QStringLiteral("/#Root/");
    saveEverythingOnce(dest);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(testutil::readFile(root + QStringLiteral("report.txt")), data);

    // The same file again: its name is taken, and the pass asks.
    DialogSavingAnswers answers;
    QSavingFilesThread pass(app());
    pass.setQuestions(&answers);
    int progress = 0;
    for (auto signal : {&QSavingFilesThread::ProcessStart, &QSavingFilesThread::StepPrgValue})
        QObject::connect(&pass, signal, &answers, [&progress] { ++progress; });
    QObject::connect(&pass, &QSavingFilesThread::SetProgressMsg3, &answers, [&progress] { ++progress; });
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);
    pass.SetRequest(everything(dest));

    QPointer<FileExistDlg> question;
    ASSERT_TRUE(testutil::spinUntil([&] {
        question = qobject_cast<FileExistDlg*>(QApplication::activeModalWidget());
        return question && question->isVisible();
    }, 60000));
    EXPECT_GT(progress, 0) << "the pass's progress before the question arrived";
    const int ticksAtOpen = ticks;
    testutil::spinFor(550);
    EXPECT_GE(ticks - ticksAtOpen, 4) << "a 100 ms timer ticks while the question is open";
    EXPECT_TRUE(pass.isRunning()) << "the pass waits for the answer";
    EXPECT_TRUE(question && question->isVisible());

    question->RenameToValueLabel->setText(QStringLiteral("mine.txt"));
    question->RenameBtn->click();
    ASSERT_TRUE(testutil::spinUntil([&] { return pass.isFinished(); }, 60000));
    pass.wait();
    EXPECT_TRUE(testutil::spinUntil([&] { return !question; })) << "the question is deleted once answered";
    EXPECT_EQ(testutil::readFile(root + QStringLiteral("mine.txt")), data);
    EXPECT_EQ(testutil::readFile(root + QStringLiteral("report.txt")), data);
    EXPECT_EQ(pass.summary().saved, 1u);
}

// A pass torn down while its question is open stops waiting at once; the
// answer given later goes nowhere.
TEST_F(QuestionWhileSaving, TearingDownWhileAskedDoesNotWaitForTheAnswer)
{
    const QString dest = dir.filePath(QStringLiteral("out"));
    saveEverythingOnce(dest);
    if (HasFatalFailure())
        return;
    DialogSavingAnswers answers;
    QPointer<FileExistDlg> question;
    {
        QSavingFilesThread pass(app());
        pass.setQuestions(&answers);
        pass.SetRequest(everything(dest));
        ASSERT_TRUE(testutil::spinUntil([&] {
            question = qobject_cast<FileExistDlg*>(QApplication::activeModalWidget());
            return question && question->isVisible();
        }, 60000));
    }
    ASSERT_TRUE(question);
    question->RenameToValueLabel->setText(QStringLiteral("late.txt"));
    question->RenameBtn->click();
    EXPECT_TRUE(testutil::spinUntil([&] { return !question; }));
    EXPECT_FALSE(QFile::exists(dest + QStringLiteral("/#Root/late.txt")));
}

} // namespace
