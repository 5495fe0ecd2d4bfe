/*
 * Acting as a second user, checks that the engine settings send the mark-up swap lists and the
 * temporary folder to the suite's private folder under XDG_CACHE_HOME. This holds even though the
 * other user first made a world-writable folder of the usual name in TMPDIR, with a list inside
 * it.
 */
#include "env_guard.h"
#include "other_user.h"
#include "test_session.h"

#include "batch/settings_bridge.h"
#include "vbbuf/vbbuf.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

// A run reads the mark-up swap lists from the suite's private temporary folder, never from the
// usual name when another user prepared it first.
TEST(OtherUser, RunsReadTheMarkupListsFromThePrivateFolderOnly)
{
    const QString why = vb::test::CannotActAsOtherUser();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    vb::test::TestSession session;
    vb::test::SharedTempDir shared;
    QTemporaryDir cache;
    vb::test::EnvGuard tmp("TMPDIR", shared.path());
    vb::test::EnvGuard cacheHome("XDG_CACHE_HOME", cache.path());
    const QString planted = shared.filePath("verbarium7-" + QString::number(::getuid()));
    ASSERT_EQ(vb::test::RunAsOtherUser(
                  QStringLiteral("mkdir -m 777 '%1' && echo '<x>' > '%1/tags_to_exclude.dat'")
                      .arg(planted)),
        0);
    // Sharing is set up again only after both environment variables are changed, so the buffer is
    // made with them in place.
    vb::vbbuf::DetachVbbufSharing();
    vb::vbbuf::SetupVbbufSharing();
    vb::vbbuf::SetTagsExcludeWanted(1);
    vb::vbbuf::SetTagsTranslateWanted(1);

    const auto settings = vb::batch::EngineSettingsFromBuffer(0);
    // For user id 1000 this is <cache>/verbarium7/temp-1000, not the planted verbarium7-1000 in
    // TMPDIR.
    const QString base = cache.path() + "/verbarium7/temp-" + QString::number(::getuid());
    EXPECT_EQ(QString::fromStdString(settings.text.tagsToExcludeFile),
        base + "/tags_to_exclude.dat");
    EXPECT_EQ(QString::fromStdString(settings.text.entitiesFile), base + "/entity_tags.dat");
    EXPECT_EQ(QString::fromStdString(settings.text.tempFolder), base + "/");
    vb::vbbuf::UnlinkVbbuf();
    vb::vbbuf::DetachVbbufSharing();
}
