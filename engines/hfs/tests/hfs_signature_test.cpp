// The HFS deep scan's signature matcher on a disk image: a built-in type is
// sized by its routine, a type the user added is carved at its record's
// maximum size (there is no growth path), and nothing matches before the
// matcher is prepared or on a sector without a signature.
#include "engines/hfs/mac_file_sys.h"

#include "core/global_app.h"
#include "core/signature_file.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

SignatureRecord userRecord()
{
    SignatureRecord r;
    r.typeName = "QXF Files";
    r.typeNameLength = 9;
    r.extension = "QXF";
    r.extensionLength = 3;
    r.headerLength = 8;
    std::memcpy(r.headerBytes.data(), "QXFMAGIC", 8);
    r.selected = 1;
    r.typeId = 236;
    r.maxSizeKb = 24;
    return r;
}

} // namespace

TEST(HfsSignatureMatch, RoutinesSizeBuiltInTypesAndOthersTakeTheirMaximumSize)
{
    // A JPEG written by Qt's image writer at sector 16, a file of the user's
    // type at sector 0, zeros elsewhere.
    QImage picture(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "JPEG", 90));
    QByteArray disk(4 * 1024 * 1024, '\0');
    std::memcpy(disk.data(), "QXFMAGIC", 8);
    std::memcpy(disk.data() + 16 * 512, jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(image, disk));
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, image);
    auto previous = platform::installBlockDeviceProvider(std::move(provider));

    GlobalApp& app = GlobalAppInstance();
    const SignatureSnapshot::Ptr saved = app.store.ActiveSignatureList.load();
    auto list = std::make_shared<std::vector<SignatureRecord>>(LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE)).active);
    ASSERT_FALSE(list->empty());
    list->push_back(userRecord());
    app.store.ActiveSignatureList = list;

    MacFileSys engine;
    engine.DriveNumber = 0x80;
    CarveResult result;
    QString extension;
    SkipCoveredClusters skip = 0;
    const auto sector = [&](std::uint64_t n) { return reinterpret_cast<const std::uint8_t*>(disk.constData()) + n * 512; };
    EXPECT_FALSE(engine.MatchSignature(sector(0), &extension, true, &result, 0, &skip)) << "no matcher yet";

    engine.PrepareSignatureMatch();
    // The active list changing afterwards does not reach this scan.
    app.store.ActiveSignatureList = saved;

    EXPECT_TRUE(engine.MatchSignature(sector(0), nullptr, false, nullptr, 0, nullptr)) << "detection";
    result = CarveResult{};
    ASSERT_TRUE(engine.MatchSignature(sector(0), &extension, true, &result, 0, &skip));
    EXPECT_EQ(result.size, 24u * 1024);
    EXPECT_EQ(extension, QStringLiteral("QXF"));

    result = CarveResult{};
    extension.clear();
    ASSERT_TRUE(engine.MatchSignature(sector(16), &extension, true, &result, 16, &skip));
    EXPECT_EQ(extension, QStringLiteral("JPEG"));
    EXPECT_EQ(result.size, static_cast<std::uint64_t>(jpeg.size())) << "the JPEG routine sizes the picture";

    result = CarveResult{};
    EXPECT_FALSE(engine.MatchSignature(sector(100), &extension, true, &result, 100, &skip));
    EXPECT_EQ(result.size, 0u);

    platform::installBlockDeviceProvider(std::move(previous));
}
