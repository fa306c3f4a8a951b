// A type turned off on the File List page is left out of the next deep scan,
// also after a restart: the page over the build's shipped catalogue (the
// user's copy in a scratch folder), pictures made by ImageMagick laid out in
// noise, and the carving the deep scans do with the active list's snapshot.
#include "settings/file_list_settings.h"
#include "settings/tests/active_list_fixture.h"
#include "widget_fixture.h"

#include <QCheckBox>
#include <QTableWidget>
#include <set>
#include <memory>

using namespace activelist;

namespace {

class FileListScan : public ActiveListScan {
protected:
    void SetUp() override
    {
        ActiveListScan::SetUp();
        ui::installFontSubstitutions();
        GlobalAppInstance().ui.DpiScale = 1.0f;
        ASSERT_TRUE(ui::setUiLanguage(ui::Language::English));
    }

    std::multiset<QString> carvedExtensions(const QString& image) const
    {
        std::multiset<QString> out;
        for (const carvetest::Carved& c : carvetest::scanImage(image, app.store.ActiveSignatureList))
            out.insert(c.extension.toLower());
        return out;
    }
};

} // namespace

TEST_F(FileListScan, ATypeTurnedOffIsLeftOutOfTheNextDeepScanAlsoAfterARestart)
{
    QDR_REQUIRE_TOOL("convert");
    std::vector<Item> items;
    for (const auto& [name, bytes] : pictures(2))
        items.push_back({bytes, 0});
    std::mt19937 rng(11);
    const QString image = path(QStringLiteral("pictures.img"));
    ASSERT_TRUE(testutil::writeFile(image, carvetest::layOutInNoise(items, rng)));
    ASSERT_EQ(carvedExtensions(image), (std::multiset<QString>{QStringLiteral("jpeg"), QStringLiteral("jpeg"),
                                                                QStringLiteral("png"), QStringLiteral("png")}));

    {
        auto page = std::make_unique<FileListSettings>();
        page->RefreshLists();
        const FileListSettings::Group g = FileListSettings::GroupOfCode(app.store.SignatureList[kJpegTypeId].group);
        ASSERT_NE(g, FileListSettings::GroupCount);
        QTableWidget* t = page->table(g);
        int row = -1;
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 3)->text().toInt() == kJpegTypeId)
                row = r;
        ASSERT_GE(row, 0);
        // The user's click on the row's check box.
        t->item(row, 0)->setCheckState(Qt::Unchecked);
        Q_EMIT t->itemClicked(t->item(row, 0));
        Q_EMIT t->cellClicked(row, 0);
        EXPECT_EQ(page->checkBox(g)->checkState(), Qt::PartiallyChecked);
        // Until the dialog closes, the scans keep the list they had.
        EXPECT_EQ(carvedExtensions(image).count(QStringLiteral("jpeg")), 2u);
        const SignatureEditResult kept = page->BuildActiveSignatureList();
        ASSERT_TRUE(kept.ok()) << kept.message().toStdString();
    }
    EXPECT_EQ(carvedExtensions(image), (std::multiset<QString>{QStringLiteral("png"), QStringLiteral("png")}));

    // A restart: everything read again from the user's catalogue.
    app.store.SignatureList.clear();
    app.store.ActiveSignatureList = nullptr;
    ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
    EXPECT_EQ(carvedExtensions(image), (std::multiset<QString>{QStringLiteral("png"), QStringLiteral("png")}));
    FileListSettings page;
    page.RefreshLists();
    const FileListSettings::Group g = FileListSettings::GroupOfCode(app.store.SignatureList[kJpegTypeId].group);
    QTableWidget* t = page.table(g);
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 3)->text().toInt() == kJpegTypeId) {
            EXPECT_EQ(t->item(r, 0)->checkState(), Qt::Unchecked);
        }
}
