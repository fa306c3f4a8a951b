// The disk image of the lost-volume search tests (FAT32, NTFS, ext4 and
// exFAT made by their own tools, the partition table wiped), made by
// lostpartition/tests/fixtures/make_lost_images.sh (QDR_LOST_IMAGES_SCRIPT)
// once per test program into `folder` of the test's build folder. Each test
// program passes its own folder, so programs run side by side never share
// one.
#pragma once

#include "tests/support/test_util.h"

#include <QDir>
#include <QString>

namespace {

// The image's path; empty when it could not be made, with the script's
// output in `failure` and `skipped` set when a tool was missing.
const QString& lostImage(const QString& folder, QString* failure, bool* skipped)
{
    static QString log;
    static bool skip = false;
    static const QString image = [&folder] {
        const QString dir = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(folder);
        QByteArray out;
        const int rc = testutil::run(QStringLiteral("bash"), {QStringLiteral(QDR_LOST_IMAGES_SCRIPT), dir}, &out);
        if (rc != 0) {
            skip = testutil::fixtureSkipped(rc);
            log = QString::fromUtf8(out);
            return QString();
        }
        return QDir(dir).filePath(QStringLiteral("lost.img"));
    }();
    *failure = log;
    *skipped = skip;
    return image;
}

} // namespace
