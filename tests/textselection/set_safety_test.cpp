// Sets read from favourites files that others made: entries never point outside their folders,
// and nothing rewrites a file the set does not name.
#include "test_helpers.h"
#include "textselection/shared_chosen_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb::textselection;
using vb::textselection::test::WriteFile;

namespace
{

TChosenFile_BaseRec Rec(const QString &name, int folder_index = -1)
{
    TChosenFile_BaseRec r = TChosenFile_BaseRec::Zero();
    r.folder_index = folder_index;
    r.filename = name;
    r.byte_size = 5;
    r.word_count = -1;
    return r;
}

QByteArray Saved(TSharedChosenFilesClass &set)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(set.SaveToStream(buf));
    return buf.data();
}

QByteArray Contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SetSafety, NamesWithPathsAreLeftOutAndFolderNumbersPastTheListMeanNoFolder)
{
    // A set made in memory without checks stands for a crafted favourites file.
    TSharedChosenFilesClass crafted(false, 1);
    for (const char *name : { "../escape.txt", "a/b.txt", "..", ".", "ok.txt" })
        crafted.AddedAFile(Rec(name), "/texts");
    crafted.AddedAFile(Rec("far.txt", 0), "/texts");
    const QByteArray bytes = Saved(crafted);
    // The last entry's folder number becomes 7 (stored -8) with one folder in the list.
    const int32_t past = -8;
    QByteArray damaged = bytes;
    // Find the last entry's record: entries are 64 bytes + name record + jumps (4 bytes).
    int offset = 97 + 4;
    for (int i = 0; i < crafted.Count(); ++i) {
        if (i == crafted.Count() - 1)
            memcpy(damaged.data() + offset, &past, 4);
        offset += 64 + 4 + 2 * int(crafted.Entry(i).filename.size()) + 4;
    }

    TSharedChosenFilesClass set(false, 1);
    QBuffer buf(&damaged);
    buf.open(QIODevice::ReadOnly);
    ASSERT_TRUE(set.ReadFromStream(buf));
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(set.Entry(0).filename, "ok.txt");
    EXPECT_EQ(set.FullFilename(0), "/texts/ok.txt");
    EXPECT_EQ(set.Entry(1).filename, "far.txt");
    EXPECT_EQ(set.Entry(1).folder_index, -1);
    EXPECT_TRUE(set.FullFilename(1).isEmpty());
    // Folders added later do not take the entry over.
    for (int i = 0; i < 8; ++i)
        set.AddedAFile(Rec(QStringLiteral("n%1.txt").arg(i)), QStringLiteral("/f%1").arg(i));
    EXPECT_TRUE(set.FullFilename(1).isEmpty());
    for (int i = 0; i < set.Count(); ++i)
        EXPECT_FALSE(set.FullFilename(i).contains(QStringLiteral(".."))) << i;
}

TEST(SetSafety, ConversionRewritesOnlyTheFilesTheSetNames)
{
    QTemporaryDir dir;
    const QByteArray utf8("caf\xC3\xA9\n");
    WriteFile(dir.path() + "/victim.txt", utf8);
    WriteFile(dir.path() + "/target.txt", utf8);
    WriteFile(dir.path() + "/sub/own.txt", utf8);
    ASSERT_TRUE(QFile::link(dir.path() + "/target.txt", dir.path() + "/sub/link.txt"));
    WriteFile(dir.path() + "/sub/nofolder.txt", utf8);

    TSharedChosenFilesClass set(false, 1);
    set.AddedAFile(Rec("../victim.txt"), dir.path() + "/sub"); // a name with a path
    set.AddedAFile(Rec("link.txt"), dir.path() + "/sub"); // a link to another file
    set.AddedAFile(Rec("own.txt"), dir.path() + "/sub");
    set.AddedAFile(Rec("nofolder.txt"), QString()); // an empty folder: a relative name
    for (int i = 0; i < set.Count(); ++i)
        set.SetContentsKind(i, fc_utf8);
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path() + "/sub");
    set.ConvertUTF8sToUnicode();
    QDir::setCurrent(cwd);

    EXPECT_EQ(Contents(dir.path() + "/victim.txt"), utf8);
    EXPECT_EQ(Contents(dir.path() + "/target.txt"), utf8);
    EXPECT_EQ(Contents(dir.path() + "/sub/nofolder.txt"), utf8);
    EXPECT_TRUE(QFileInfo(dir.path() + "/sub/link.txt").isSymLink());
    EXPECT_TRUE(Contents(dir.path() + "/sub/own.txt").startsWith("\xFF\xFE"));
    EXPECT_EQ(set.ContentsKind(2), fc_utf16le);
}

TEST(SetSafety, EntryOutsideTheSetIsAZeroRecordAndReported)
{
    QList<int> bad;
    TSharedChosenFilesClass set(false, 1, [&bad](int index) { bad << index; });
    set.AddedAFile(Rec("a.txt"), "/t");
    EXPECT_EQ(set.Entry(0).filename, "a.txt");
    for (int index : { -1, 1, 1000 }) {
        const TChosenFile_BaseRec &r = set.Entry(index);
        EXPECT_TRUE(r.filename.isEmpty()) << index;
        EXPECT_EQ(r.byte_size, 0) << index;
    }
    EXPECT_EQ(bad, (QList<int> { -1, 1, 1000 }));
}
