// The program as `cmake --install` lays it out, installed under a scratch
// DESTDIR: everything it reads beside itself is there (the signature
// catalogue as the build wrote it, the translations, the help pages and the
// licence documents), the installed program starts offscreen without a word
// about its catalogue, and a deep scan with the catalogue loaded from the
// installed folder, the way the program loads it at start-up, carves a file
// whose folder entry is gone: through scanprobe, and inside the program
// itself, walked from its home page to the deep scan's results by a driver
// linked with the program's own start-up and placed beside the installed
// program.
#include "carving/tests/carve_test_support.h"
#include "tests/support/program_environment.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class InstalledTree : public ::testing::Test {
protected:
    // One install for all the cases. Under DESTDIR even the polkit policy,
    // whose folder is absolute, stays inside the scratch folder.
    static void SetUpTestSuite()
    {
        root = new QTemporaryDir;
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), root->path());
        install.setProcessEnvironment(env);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(QDR_CMAKE), {QStringLiteral("--install"), QStringLiteral(QDR_BUILD_DIR)});
        if (!install.waitForFinished(300000) || install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0)
            installFailure = "cmake --install failed:\n" + install.readAll();
    }
    static void TearDownTestSuite()
    {
        delete root;
        root = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(root->isValid());
        ASSERT_TRUE(installFailure.isEmpty()) << installFailure.constData();
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("data"))));
        program = root->path() + QStringLiteral(QDR_INSTALLED_PROGRAM);
        folder = QFileInfo(program).absolutePath();
    }

    // `volume`: a page titled "Installed" (of pageSize bytes), deleted from a
    // FAT16 volume whose root folder was wiped after: only its contents tell
    // what it was. The test is skipped (or fails under CI) without the
    // tools; callers go on only when HasFatalFailure() and IsSkipped() are
    // false.
    void makeVolumeWithADeletedPage()
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("mdel");
        const QByteArray html = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n<html><head><title>Installed"
                                "</title></head>\r\n<body><p>" +
                                QByteArray(3000, 'w') + "</p></body></html>\r\n";
        pageSize = html.size();
        volume = tmp.filePath(QStringLiteral("fat.img"));
        const QString failed = carvetest::makeWipedFatVolume(volume, tmp.filePath(QStringLiteral("files")),
                                                             {{QStringLiteral("PAGE.HTM"), html}});
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }
    qsizetype pageSize = 0;
    QString volume;

    static inline QTemporaryDir* root = nullptr;
    static inline QByteArray installFailure;
    QTemporaryDir tmp;
    QString program;
    QString folder;
};

TEST_F(InstalledTree, HoldsWhatTheProgramReadsBesideItself)
{
    EXPECT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    const QByteArray installed = testutil::readFile(QDir(folder).filePath(QStringLiteral("FileSignatures.cfg")));
    EXPECT_FALSE(installed.isEmpty());
    EXPECT_EQ(installed, testutil::readFile(QStringLiteral(QDR_BUILD_DIR "/carving/FileSignatures.cfg")));
    for (const char* file : {"Translation/DE/Marlune_DE.qm", "Translation/JA/Marlune_JA.qm", "Eula_EN.pdf",
                             "Eula_CN.pdf"})
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QLatin1String(file))).isFile()) << file;
    EXPECT_FALSE(QDir(QDir(folder).filePath(QStringLiteral("help"))).isEmpty());
}

TEST_F(InstalledTree, TheInstalledProgramStartsWithItsCatalogue)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString disk = tmp.filePath(QStringLiteral("disk.img"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-C"), disk, QStringLiteral("8192")}, &log), 0)
        << log.constData();
    const QString product = tmp.filePath(QStringLiteral("product.conf"));
    ASSERT_TRUE(testutil::writeFile(product, "[General]\nLanguageType=1\n"));
    QProcessEnvironment env = testutil::programEnvironment(tmp.path(), product, disk);
    // No copy of the user's own: the shipped catalogue is the one read.
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QDR_TEST_QUIT_AFTER_MS"), QStringLiteral("100"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << err.constData();
    EXPECT_EQ(err.count("startup: main window created"), 1) << err.constData();
    // A missing, unreadable or empty catalogue is a message at start-up.
    EXPECT_FALSE(err.contains("startup: message:")) << err.constData();
}

TEST_F(InstalledTree, ADeepScanCarvesWithTheInstalledCatalogue)
{
    makeVolumeWithADeletedPage();
    if (HasFatalFailure() || IsSkipped())
        return;

    // The shipped catalogue from the installed folder, and no user's copy,
    // as the program reads them at start-up.
    const QString catalogue = QDir(folder).filePath(QStringLiteral("FileSignatures.cfg"));
    const QString usersCopy = tmp.filePath(QStringLiteral("data/FileSignatures.cfg"));
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--deep"), QStringLiteral("--signatures"), catalogue,
                             QStringLiteral("--user-signatures"), usersCopy, volume},
                            &listing),
              0)
        << listing.constData();
    EXPECT_TRUE(listing.contains("F\t0\t" + QByteArray::number(pageSize) + "\tRaw Data/HTML/Installed"))
        << listing.constData();
}

TEST_F(InstalledTree, TheInstalledProgramCarvesInADeepScan)
{
    makeVolumeWithADeletedPage();
    if (HasFatalFailure() || IsSkipped())
        return;

    // The driver runs as the program does from the installed folder: what
    // the program finds beside itself, it finds there.
    const QString driver = QDir(folder).filePath(QStringLiteral("installed_program_driver"));
    QFile::remove(driver);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QDR_PROGRAM_DRIVER), driver));
    const QString product = tmp.filePath(QStringLiteral("product.conf"));
    ASSERT_TRUE(testutil::writeFile(product, "[General]\nLanguageType=0\nDeepScanSlider=1\n"));
    QProcessEnvironment env = testutil::programEnvironment(tmp.path(), product, volume);
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.filePath(QStringLiteral("data")));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(driver, {});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForFinished(180000));
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << out.constData() << err.constData();
    EXPECT_FALSE(err.contains("startup: message:")) << err.constData();
    EXPECT_TRUE(out.contains("\nfolder Raw Data/HTML\n")) << out.constData();
    EXPECT_TRUE(out.contains("\nfile Raw Data/HTML/Installed")) << out.constData();
}

} // namespace
