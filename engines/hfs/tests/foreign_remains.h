// Remains of earlier FAT and NTFS volumes for the HFS folder-pass tests: the
// images fixtures/make_foreign_images.sh makes, and the walk over an
// image's sectors that keeps what the deep scan keeps.
#pragma once

#include "engines/hfs/mac_file_sys.h"
#include "engines/hfs/tests/hfs_test_support.h"

#include "engines/common/foreign_ntfs.h"
#include "engines/common/fat_format.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <cstring>
#include <memory>

namespace hfstest {

struct ForeignFixtures {
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QByteArray source(const QString& name) const { return testutil::readFile(dir.filePath(QStringLiteral("src/")) + name); }
};

inline const ForeignFixtures* foreignFixtures() { return scriptFixtures<ForeignFixtures>("make_foreign_images.sh"); }

#define FOREIGN_FIXTURES_OR_SKIP(f)                                                            \
    const hfstest::ForeignFixtures* f = hfstest::foreignFixtures();                       \
    if (!f) {                                                                                  \
        if (testutil::toolMissingIsFailure())                                                  \
            FAIL() << "the foreign-volume fixtures could not be made";                         \
        GTEST_SKIP() << "the foreign-volume fixtures need dosfstools, mtools, ntfs-3g, hfsutils and ImageMagick"; \
    }

// What the deep scan keeps of an image's sectors: every FAT directory start
// (the "." and ".." entries) and every NTFS file record.
inline void walkSectors(MacFileSys& engine, const QByteArray& image)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(image.constData());
    const std::uint64_t sectors = static_cast<std::uint64_t>(image.size()) / 512;
    for (std::uint64_t s = 0; s < sectors; ++s) {
        const std::uint8_t* p = data + s * 512;
        if (foreign_ntfs::LooksLikeFileRecord(p) && s + 2 <= sectors) {
            foreign_ntfs::CollectRecord(s, p, engine.NtfsRecordTable, [&](std::uint32_t own, std::uint32_t parent) {
                for (const MacFileSys::DirectoryRecord& d : engine.DirectoryRecords)
                    if (!d.fat && d.ownReference == own)
                        return false;
                engine.DirectoryRecords.push_back({parent, s, false, own, false});
                return true;
            });
            continue;
        }
        if (std::memcmp(p, ".       ", 8) == 0 && std::memcmp(p + 32, "..      ", 8) == 0)
            engine.DirectoryRecords.push_back({fat::EntryFirstCluster(p + 32), s, false, fat::EntryFirstCluster(p), true});
    }
}

} // namespace hfstest
