// What the FAT benchmarks set up before their deep scans: the image file read
// once so that every timed run finds it in the page cache, and the image as
// disk 0 (drive 0x80) with its volume chosen, so that the carving routines
// read the same bytes as the engine, with every file type of the catalogue on.
// The reads of disk 0 are counted (bench::bytesRead()).
#pragma once

#include "bench/common/counting_provider.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "engines/fat/image_volume.h"
#include "platform/block_device_providers.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <memory>

namespace bench {

inline void warmUp(const QString& image)
{
    QFile f(image);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray block(8 << 20, Qt::Uninitialized);
    while (f.read(block.data(), block.size()) > 0) {
    }
}

inline DriveListNode& selectFatImageVolume(const QString& image, const QString& signatureFile)
{
    GlobalApp& g = GlobalAppInstance();
    platform::installBlockDeviceProvider(std::make_unique<CountingProvider>(image));
    DriveListNode& node = SelectImageFileVolume(image, static_cast<std::uint64_t>(QFileInfo(image).size()) / 512);
    node.volume->diskId = 0x80;
    g.scan.RecoverAllTypes = 1;
    g.scan.StopRequested = 0;
    const SignatureLists lists = LoadSignatureFile(signatureFile);
    g.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(lists.active);
    return node;
}

} // namespace bench
