#include "test_helpers.h"
#include "textselection/vb_file_details.h"

#include "runtime/globals.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb::textselection;
using vb::textselection::test::WriteFile;

// The chosen-texts file in the temporary folder is never reached through a link: saving puts
// a file of its own in the link's place, loading refuses the link.
TEST(Favourites, TempFileIsNeverReachedThroughALink)
{
    QTemporaryDir temp;
    QTemporaryDir elsewhere;
    vb::runtime::SetTempFolderForTesting(temp.path());
    WriteFile(temp.path() + "/a.txt", "a");
    TVBFileDetails set(false, 1);
    set.ToolAddAFile(temp.path() + "/a.txt");

    // A valid list elsewhere, so that following the link would load it.
    const QString target = elsewhere.filePath("list.dat");
    ASSERT_TRUE(set.SaveAllChosenToFile(target));
    const QByteArray before = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ASSERT_TRUE(QFile::link(target, set.TempFilename()));
    TVBFileDetails back(false, 1);
    EXPECT_FALSE(back.LoadedChosenFromTempFile());
    EXPECT_EQ(back.Count(), 0);

    TVBFileDetails other(false, 1);
    ASSERT_TRUE(other.SavedToTempFile()); // an empty set, in the link's place
    EXPECT_FALSE(QFileInfo(set.TempFilename()).isSymLink());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(back.LoadedChosenFromTempFile());
    EXPECT_EQ(back.Count(), 0);
    vb::runtime::SetTempFolderForTesting({});
}
