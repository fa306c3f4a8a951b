/*
 * Turns seven category flags into one ordered list of file extensions and tests file names against
 * it. The category arrays are short enough to count positions by hand, but the e-mail group is the
 * shared kEmailRecoveryExtensions, so a change to its 11 entries shifts the sizes and indexes
 * expected here.
 */
#include "core/global_app.h"
#include "core/recovery_extensions.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kDocs[] = {"DOC", "PDF"};
constexpr const char* kPhotos[] = {"JPG", "ANI"};
constexpr const char* kAudio[] = {"MP3"};
constexpr const char* kVideos[] = {"MPG"};

RecoveryCategoryLists smallLists() { return {kDocs, kEmailRecoveryExtensions, kPhotos, kAudio, kVideos}; }

} // namespace

TEST(RecoveryExtensions, BuildOrderAndFlags)
{
    RecoveryExtensionSet list;
    RecoveryCategories all{1, 1, 1, 1, 1, 1, 1};
    BuildRecoveryExtensionList(list, all, smallLists());
    EXPECT_TRUE(list.isEmpty());   // "All Data" keeps the list empty whatever else is set

    RecoveryCategories five{0, 1, 1, 1, 1, 1, 1};
    BuildRecoveryExtensionList(list, five, smallLists());
    EXPECT_EQ(list.size(), 2 + 11 + 2 + 1 + 1);
    // Documents, e-mails, photos, audio, then videos.
    EXPECT_EQ(list.extensions().first(2), (QStringList{QStringLiteral("DOC"), QStringLiteral("PDF")}));
    // Documents take indexes 0 and 1 and the e-mail types 2 to 12, which puts photos at 13 and 14,
    // audio at 15 and video at 16.
    EXPECT_EQ(list.extensions().at(13), QStringLiteral("JPG"));
    EXPECT_EQ(list.extensions().at(15), QStringLiteral("MP3"));
    EXPECT_EQ(list.extensions().last(), QStringLiteral("MPG"));

    // A flag counts only when it is exactly 1; a rebuild replaces the list.
    RecoveryCategories odd{2, 2, 0, 2, 1, 2, 0};
    BuildRecoveryExtensionList(list, odd, smallLists());
    EXPECT_EQ(list.extensions(), (QStringList{QStringLiteral("JPG"), QStringLiteral("ANI")}));

    // The third flag adds no extensions of its own, so the JPG and ANI of the build before must be
    // gone.
    RecoveryCategories folders{0, 0, 1, 0, 0, 0, 0};
    BuildRecoveryExtensionList(list, folders, smallLists());
    EXPECT_TRUE(list.isEmpty());
}

TEST(RecoveryExtensions, MembershipOfFileNames)
{
    RecoveryExtensionSet list;
    BuildRecoveryExtensionList(list, RecoveryCategories{0, 0, 0, 1, 0, 0, 0}, smallLists());
    ASSERT_EQ(list.size(), 11);
    const struct {
        const char* name;
        bool member;
    } cases[] = {
        {"letter.eml", true}, {"Outlook.PsT", true}, {"archive.tar.eml", true}, {"page.html", false},
        {"EML", false},       {"eml.", false},       {".vcf", true},            {"mail.eml ", false},
    };
    // The text after the last dot is compared without regard to case; a name without a dot has no
    // extension, and a trailing space makes a different one.
    for (const auto& c : cases)
        EXPECT_EQ(HasRecoveryExtension(QString::fromLatin1(c.name), list), c.member) << c.name;
}

TEST(RecoveryExtensions, CategoriesFromTheScanState)
{
    GlobalApp app;
    app.scan.RecoverPhotos = 1;
    app.scan.RecoverAudio = 2;
    // Values pass through unchanged: audio stays 2, and only the list build ignores it for not
    // being 1.
    const RecoveryCategories c = recoveryCategoriesOf(app.scan);
    EXPECT_EQ(c.photos, 1);
    EXPECT_EQ(c.audio, 2);
    EXPECT_EQ(c.allTypes, 0);
    app.store.RecoveryExtensionList.append(QStringLiteral("X"));
    EXPECT_TRUE(app.store.RecoveryExtensionList.contains(QStringLiteral("X")));
}
