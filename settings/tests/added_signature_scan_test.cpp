// A file type added through the sample-based form is carved by the deep
// scan of a new process: ten files of a made-up format on a FAT32 volume,
// deleted and their folder wiped, come back under "Raw Data" with the sizes
// that the growth of a user signature gives.
#include "core/global_app.h"
#include "scratch_catalogue.h"
#include "settings/sample_header_form.h"
#include "tests/support/test_util.h"
#include "widget_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The made-up format: an 8-byte header, then lines of text.
const QByteArray kHeader("QXF\x1A\x02\x00\x9C\x7E", 8);

QByteArray madeUpFile(int index, int size)
{
    QByteArray bytes = kHeader;
    for (int line = 0; bytes.size() < size; ++line)
        bytes += QStringLiteral("quorvex sample %1 line %2\n").arg(index).arg(line).toLatin1();
    bytes.truncate(size);
    return bytes;
}

std::uint32_t le32(const QByteArray& b, int at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

class AddedSignatureScan : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        catalogue = std::make_unique<ScratchCatalogue>();
        ASSERT_TRUE(catalogue->loaded);
    }
    void TearDown() override
    {
        catalogue.reset();
        WidgetTest::TearDown();
    }
    QString path(const QString& name) const { return catalogue->path(name); }

    GlobalApp& app = GlobalAppInstance();
    std::unique_ptr<ScratchCatalogue> catalogue;
};

} // namespace

TEST_F(AddedSignatureScan, TheDeepScanCarvesTheAddedType)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");

    // Ten samples of 1000 to 9100 bytes.
    QStringList samples;
    QDir().mkpath(path(QStringLiteral("files")));
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("S%1.QXF").arg(i);
        const QString p = path(QStringLiteral("files/") + name);
        const QByteArray bytes = madeUpFile(i, 1000 + 900 * i);
        ASSERT_TRUE(testutil::writeFile(p, bytes));
        samples.append(p);
    }

    // The type is added from the samples, 16 KB at most.
    AddHeaderAdvancedWdgt form;
    form.AddChosenFiles(samples);
    ASSERT_EQ(form.SampleFiles.size(), 10);
    form.lineEdit->setText(QStringLiteral("16"));
    form.comboBox->setCurrentIndex(0);
    form.GroupComboBox->setCurrentIndex(7);
    QStringList shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown.append(w->objectName());
            if (auto* ok = w->findChild<QPushButton*>(QStringLiteral("OkButton")))
                ok->click();
        }
    });
    answer.start(5);
    std::optional<bool> written;
    form.AddSampleHeader([&written](bool ok) { written = ok; });
    ASSERT_TRUE(testutil::spinUntil([&] { return written.has_value(); }));
    ASSERT_TRUE(*written) << shown.join(u',').toStdString();
    answer.stop();
    const SignatureRecord& added = app.store.SignatureList.back();
    ASSERT_EQ(added.extension, QByteArray("QXF"));
    ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(added.headerBytes.data()), added.headerLength), kHeader);
    ASSERT_EQ(added.maxSizeKb, 16u);

    // A FAT32 volume of 512-byte clusters holding the ten files, which are
    // then deleted, and whose root folder cluster is wiped.
    const QString image = path(QStringLiteral("fat32.img"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"),
                            {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"), QStringLiteral("1"),
                             QStringLiteral("-C"), image, QStringLiteral("73728")},
                            &log),
              0)
        << log.constData();
    for (const QString& s : samples)
        ASSERT_EQ(testutil::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), image, s, QStringLiteral("::")}, &log),
                  0)
            << log.constData();
    for (const QString& s : samples)
        ASSERT_EQ(testutil::run(QStringLiteral("mdel"),
                                {QStringLiteral("-i"), image, QStringLiteral("::") + QFileInfo(s).fileName()}, &log),
                  0)
            << log.constData();
    QByteArray volume = testutil::readFile(image);
    ASSERT_GT(volume.size(), 1024 * 1024);
    const int reserved = static_cast<std::uint8_t>(volume[14]) | (static_cast<std::uint8_t>(volume[15]) << 8);
    const std::uint32_t perFat = le32(volume, 36);
    const std::uint32_t rootCluster = le32(volume, 44);
    const qint64 dataStart = (reserved + 2 * static_cast<qint64>(perFat)) * 512;
    const qint64 root = dataStart + (static_cast<qint64>(rootCluster) - 2) * 512;
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(root));
        ASSERT_EQ(f.write(QByteArray(512, '\0')), 512);
    }
    volume = testutil::readFile(image);

    // Where the files start, and what growth gives each: it starts with the
    // header's cluster and adds free clusters until the next cluster that
    // begins with a signature or until the 16 KB of the record are reached.
    // Every cluster after the first file is free, so a file's carved size is
    // the distance to the next header, and the last one's is 16 KB.
    std::vector<qint64> starts;
    for (qint64 at = dataStart; at + 512 <= volume.size(); at += 512)
        if (volume.mid(at, kHeader.size()) == kHeader)
            starts.push_back(at);
    ASSERT_EQ(starts.size(), 10u);
    std::vector<qint64> expected;
    for (std::size_t i = 0; i < starts.size(); ++i)
        expected.push_back(i + 1 < starts.size() ? std::min<qint64>(starts[i + 1] - starts[i], 16384) : 16384);
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
        EXPECT_EQ(expected[i], (1000 + 900 * static_cast<qint64>(i) + 511) / 512 * 512)
            << "the files were written one after the other";

    ASSERT_EQ(
        testutil::run(QStringLiteral(QDR_SCANPROBE),
                      {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                       QStringLiteral("--user-signatures"), app.product.UserSignatureFilePath, image},
                      &log),
        0)
        << log.constData();
    const QStringList lines = QString::fromUtf8(log).split(u'\n');
    const QStringList carved = lines.filter(QRegularExpression(QStringLiteral("^F\t0\t\\d+\tRaw Data/QXF/")));
    ASSERT_EQ(carved.size(), 10) << log.constData();
    std::vector<qint64> sizes;
    for (const QString& line : carved)
        sizes.push_back(line.section(u'\t', 2, 2).toLongLong());
    std::vector<qint64> sortedSizes = sizes, sortedExpected = expected;
    std::sort(sortedSizes.begin(), sortedSizes.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedSizes, sortedExpected) << log.constData();
}
