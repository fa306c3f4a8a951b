/*
 * Checks how file names are sorted into type groups by extension, and how the list of extensions
 * to recover is built. The group tables are tested for size and overlap, then used through
 * GetTypeGroupCode and the stricter GetViewableImageGroupCode on sample names. The last test sets
 * category switches on a GlobalApp, lets BuildRecoveryExtensionList fill the list in app.store,
 * and ties the mail and audio lists back to the groups.
 */
#include "core/global_app.h"
#include "found/file_type_groups.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(FileTypeGroups, ListsHoldTwoHundredFortyDistinctExtensions)
{
    // The sizes add up to the total checked below: 60 + 26 + 36 + 72 + 2 + 12 + 32 = 240. The set
    // drops repeats, so it reaches 240 just when no extension stands twice, in one list or in two.
    const std::pair<TypeGroupCode, qsizetype> sizes[] = {
        {kTypeGroupPhotos, 60}, {kTypeGroupAudio, 26},    {kTypeGroupVideo, 36},        {kTypeGroupDocuments, 72},
        {kTypeGroupText, 2},    {kTypeGroupArchives, 12}, {kTypeGroupApplications, 32},
    };
    QSet<QString> all;
    for (const auto& [group, size] : sizes) {
        EXPECT_EQ(static_cast<qsizetype>(typeGroupExtensions(group).size()), size) << group;
        for (const char* extension : typeGroupExtensions(group)) {
            all.insert(QString::fromLatin1(extension));
            // Every listed extension, in any letter case, files under its own group.
            const QString lower = QStringLiteral("file.") + QString::fromLatin1(extension).toLower();
            EXPECT_EQ(GetTypeGroupCode(lower), group) << extension;
        }
    }
    EXPECT_EQ(all.size(), 240);
    EXPECT_TRUE(typeGroupExtensions(kTypeGroupMiscellaneous).empty());
    EXPECT_STREQ(typeGroupSourceName(kTypeGroupDocuments), "Document");
    EXPECT_STREQ(typeGroupSourceName(kTypeGroupMiscellaneous), "Miscellaneous");
    EXPECT_EQ(typeGroupSourceName(kTypeGroupNone), nullptr);
}

TEST(FileTypeGroups, GroupOfFileNames)
{
    // The last dot decides: backup.tar.gz is judged by gz, backup.tar by tar. A name without a dot
    // has no group, while a dot with nothing after it still gives Miscellaneous. Blanks, tabs and
    // line ends around the name are ignored.
    const struct {
        const char* name;
        TypeGroupCode group;
    } cases[] = {
        {"Holiday.JPG", kTypeGroupPhotos},       {"holiday.jpg", kTypeGroupPhotos},
        {"Holiday.Jpg", kTypeGroupPhotos},       {"  report.docx  ", kTypeGroupDocuments},
        {"Makefile", kTypeGroupNone},            {"notes.", kTypeGroupMiscellaneous},
        {".profile", kTypeGroupMiscellaneous},   {"backup.tar.gz", kTypeGroupMiscellaneous},
        {"backup.tar", kTypeGroupArchives},      {"clip.ani", kTypeGroupPhotos},
        {"page.html", kTypeGroupApplications},   {"letter.eml", kTypeGroupApplications},
        {"main.c", kTypeGroupApplications},      {"song.rns", kTypeGroupAudio},
        {"x.llaccdb", kTypeGroupDocuments},      {"\tsong.aac\n", kTypeGroupAudio},
        {"notes.txt", kTypeGroupText},           {"pay.acc", kTypeGroupMiscellaneous},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTypeGroupCode(QString::fromLatin1(c.name)), c.group) << c.name;
}

TEST(FileTypeGroups, DirectlyViewableImages)
{
    // A trailing blank stays part of the extension and spoils the match; a leading one does no
    // harm because it stands before the dot.
    const struct {
        const char* name;
        TypeGroupCode group;
    } cases[] = {
        {"scan.Tif", kTypeGroupPhotos}, {"a.JPEG", kTypeGroupPhotos}, {"b.gif", kTypeGroupPhotos},
        {"raw.nef", kTypeGroupNone},    {"photo.jpg ", kTypeGroupNone},   // not trimmed
        {"image", kTypeGroupNone},      {" photo.png", kTypeGroupPhotos},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetViewableImageGroupCode(QString::fromLatin1(c.name)), c.group) << c.name;
}

TEST(FileTypeGroups, RecoveryListFromTheGroups)
{
    GlobalApp app;
    // All seven switches are written on each call, so no setting carries over from the build
    // before. The list is returned by value, so the sets kept below do not change with later
    // builds.
    const auto build = [&](RecoveryCategories c) {
        app.scan.RecoverAllTypes = c.allTypes;
        app.scan.RecoverDocuments = c.documents;
        app.scan.RecoverFolders = c.folders;
        app.scan.RecoverEmails = c.emails;
        app.scan.RecoverPhotos = c.photos;
        app.scan.RecoverVideos = c.videos;
        app.scan.RecoverAudio = c.audio;
        BuildRecoveryExtensionList(app);
        return app.store.RecoveryExtensionList;
    };
    EXPECT_EQ(build({1, 1, 1, 1, 1, 1, 1}).size(), 0);   // "All Data"
    EXPECT_EQ(build({0, 0, 1, 0, 0, 0, 0}).size(), 0);   // only "Folders"
    // 86 is the 60 photo extensions plus the 26 audio ones.
    EXPECT_EQ(build({0, 0, 0, 0, 1, 0, 1}).size(), 86);  // photos and audio
    EXPECT_EQ(build({0, 1, 0, 1, 1, 1, 1}).size(), 205);
    EXPECT_EQ(build({0, 2, 0, 2, 2, 2, 2}).size(), 0);   // 2 is not "set"

    const RecoveryExtensionSet videos = build({0, 0, 0, 0, 0, 1, 0});
    EXPECT_TRUE(HasRecoveryExtension(QStringLiteral("a.mpg"), videos));
    EXPECT_TRUE(HasRecoveryExtension(QStringLiteral("a.FLV"), videos));
    EXPECT_FALSE(HasRecoveryExtension(QStringLiteral("a.ani"), videos));
    const RecoveryExtensionSet mail = build({0, 0, 0, 1, 0, 0, 0});
    EXPECT_TRUE(HasRecoveryExtension(QStringLiteral("a.eml"), mail));
    EXPECT_TRUE(HasRecoveryExtension(QStringLiteral("a.pst"), mail));
    // html shares the Applications group with eml but is not accepted as mail: a category can be
    // narrower than the group it is filed under.
    EXPECT_FALSE(HasRecoveryExtension(QStringLiteral("a.html"), mail));

    // What a category accepts is filed under the group of the same name.
    for (const QString& extension : mail.extensions())
        EXPECT_EQ(typeGroupOfExtension(extension), kTypeGroupApplications) << extension.toStdString();
    const RecoveryExtensionSet audio = build({0, 0, 0, 0, 0, 0, 1});
    for (const QString& extension : audio.extensions())
        EXPECT_EQ(typeGroupOfExtension(extension), kTypeGroupAudio) << extension.toStdString();
}
