// The disk image of the lost-volume search tests (FAT32, NTFS, ext4 and
// exFAT made by their own tools, the partition table wiped), made by
// lostpartition/tests/fixtures/make_lost_images.sh (QDR_LOST_IMAGES_SCRIPT)
// once per test program into `folder` of the test's build folder. Each test
// program passes its own folder, so programs run side by side never share
// one; and the search of that image on the lost-partition page.
#pragma once

#include "results/tests/scan_window_fixture.h"

#include "pages/lost_partition_page.h"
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
        const int rc = testutil::runFixtureScript(QStringLiteral(QDR_LOST_IMAGES_SCRIPT), dir, {}, &out);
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

// The quick search of disk 0 (the image) on a shown page, to its end with
// the image's four partitions found.
void searchFirstDisk(SearchLostPartition& lost)
{
    lost.ResetSearchPage();
    lost.SetImageSource(false);
    lost.show();
    ASSERT_GE(lost.diskTree->topLevelItemCount(), 1);
    lost.diskTree->setCurrentItem(lost.diskTree->topLevelItem(0));
    lost.GetDiskForSearch(lost.diskTree->topLevelItem(0), 0);
    ASSERT_TRUE(lost.searchButton->isEnabled());
    lost.searchButton->click();
    ASSERT_TRUE(waitFor([&] { return !lost.searchRunning() && lost.partitionHeadingKind == 3; }, 120000));
    ASSERT_EQ(lost.foundVolumeTree->topLevelItemCount(), 4);
}

} // namespace
