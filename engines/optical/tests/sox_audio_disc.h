// An audio CD for tests: three tracks of sox sine tones (3, 2 and 1
// seconds: 225, 150 and 75 frames of 44.1 kHz 16-bit stereo PCM) one after
// the other, and an emulated drive that presents them.
#pragma once

#include "core/optical_drives.h"
#include "platform/emulated_mmc_device.h"
#include "tests/support/test_util.h"

#include <QByteArray>
#include <QDir>
#include <gtest/gtest.h>
#include <vector>

namespace soxdisc {

struct AudioDisc {
    QByteArray image;                 // every track's frames
    std::vector<QByteArray> pcm;      // per track
    std::vector<platform::EmulatedTrack> tracks;
};

// Makes the tones in `dir` (a gtest failure when sox fails).
inline void makeTones(const QString& dir, AudioDisc& disc)
{
    for (int t = 1; t <= 3; ++t) {
        const QString raw = QDir(dir).filePath(QStringLiteral("t%1.raw").arg(t));
        QByteArray log;
        ASSERT_EQ(testutil::run(QStringLiteral("sox"),
                                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                                 QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"),
                                 QStringLiteral("signed"), raw, QStringLiteral("synth"), QString::number(4 - t),
                                 QStringLiteral("sine"), QString::number(220 * t)},
                                &log),
                  0)
            << log.constData();
        disc.pcm.push_back(testutil::readFile(raw));
        ASSERT_EQ(disc.pcm.back().size() % 2352, 0);
        const auto frames = std::uint32_t(disc.pcm.back().size() / 2352);
        disc.tracks.push_back(platform::emulatedTrack(1, std::uint32_t(disc.image.size() / 2352), frames,
                                                      platform::EmulatedFrame::Audio, 0));
        disc.image += disc.pcm.back();
    }
}

// One drive, /dev/sr-audio, holding the disc (a CD-ROM profile).
inline OpticalDriveSource audioDriveSource(const AudioDisc& disc)
{
    OpticalDriveSource source;
    source.list = [] {
        OpticalDriveSource::Drive d;
        d.devicePath = QStringLiteral("/dev/sr-audio");
        return std::vector<OpticalDriveSource::Drive>{d};
    };
    source.open = [image = disc.image, tracks = disc.tracks](const QString& path) -> std::unique_ptr<platform::MmcDevice> {
        platform::EmulatedDisc d;
        d.imageData = image;
        d.profile = 0x08;   // CD-ROM
        d.tracks = tracks;
        return std::make_unique<platform::EmulatedMmcDevice>(std::move(d), path);
    };
    return source;
}

} // namespace soxdisc
