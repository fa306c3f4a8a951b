// The fixture of the active-list scan tests: GlobalApp with the build's
// shipped catalogue and the user's copy in a scratch folder, pictures made
// by ImageMagick, and the File List choice of one type kept as the
// preferences dialog keeps it.
#pragma once

#include "carving/tests/carve_test_support.h"
#include "core/global_app.h"
#include "settings/signature_catalogue.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace activelist {

constexpr std::uint8_t kJpegTypeId = 14;
constexpr std::uint8_t kPngTypeId = 19;

class ActiveListScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app.product.SignatureFilePath = QStringLiteral(QDR_SIGNATURE_FILE);
        app.product.UserSignatureFilePath = dir.filePath(QStringLiteral("data/FileSignatures.cfg"));
        ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
    }
    void TearDown() override
    {
        app.product.SignatureFilePath.clear();
        app.product.UserSignatureFilePath.clear();
        app.store.SignatureList.clear();
        app.store.ActiveSignatureList = nullptr;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Pictures made by ImageMagick: `count` JPEG and `count` PNG files.
    std::vector<std::pair<QString, QByteArray>> pictures(int count)
    {
        std::vector<std::pair<QString, QByteArray>> out;
        for (int i = 0; i < count; ++i) {
            const QString base = path(QStringLiteral("base%1.ppm").arg(i));
            QByteArray log;
            EXPECT_EQ(testutil::run(QStringLiteral("convert"),
                                    {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(120 + 8 * i).arg(90),
                                     QStringLiteral("-seed"), QString::number(40 + i), QStringLiteral("plasma:fractal"), base},
                                    &log),
                      0)
                << log.constData();
            for (const char* ext : {"JPG", "PNG"}) {
                const QString name = QStringLiteral("P%1.%2").arg(i).arg(QLatin1String(ext));
                EXPECT_EQ(testutil::run(QStringLiteral("convert"), {base, path(name)}, &log), 0) << log.constData();
                out.emplace_back(name, testutil::readFile(path(name)));
            }
        }
        return out;
    }

    void choose(std::uint8_t typeId, std::uint8_t selected)
    {
        app.store.SignatureList[typeId].selected = selected;
        const SignatureEditResult kept = BuildActiveSignatureList(app);
        ASSERT_TRUE(kept.ok()) << kept.message().toStdString();
    }

    GlobalApp& app = GlobalAppInstance();
    QTemporaryDir dir;
};

struct Item {
    QByteArray bytes;
    std::uint64_t sector = 0;
};

} // namespace activelist

