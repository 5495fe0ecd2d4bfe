/*
 * Checks folder listing and zip browsing against real files made in temporary folders. ListAFolder
 * fills a TVBFileStringlist from a folder using a mask, kind flags and a sort order. An unzipper
 * must first succeed at BuildZipTree before ListAZipLevel, AddZipMembers and GetOnlyTextFiles read
 * its tree. Shortnames turns a list into its short names, so one expectation checks both contents
 * and order.
 */
#include "test_helpers.h"
#include "textselection/file_listing.h"
#include "textselection/shared_chosen_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb::textselection;
using vb::textselection::test::MakeZip;
using vb::textselection::test::WriteFile;

namespace
{
// Reads each item's Shortname in list order through Count and Item, so the order the listing chose
// is kept.
QStringList Shortnames(const TVBFileStringlist &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Item(i).Shortname;
    return out;
}
} // namespace

TEST(FolderListing, MasksDocumentsAndPreparsed)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    WriteFile(d + "/a.txt", "a");
    WriteFile(d + "/b.docx", "bb");
    WriteFile(d + "/c.pdf", "ccc");
    WriteFile(d + "/x.VBpreparsed", "x");
    WriteFile(d + "/.hid.txt", "h");
    QDir(d).mkdir("Zed");
    QDir(d).mkdir("alpha");

    TVBFileStringlist list;
    // The expected result puts folders first, with "alpha" before "Zed", so names compare without
    // regard to case. The hidden file appears because lk_hidden is set, and x.VBpreparsed is left
    // out even though the mask is *.*.
    ListAFolder(d, "*.*", lk_files | lk_folders | lk_hidden, &list, win_sort_nome, false, true);
    EXPECT_EQ(
        Shortnames(list), QStringList({ "alpha", "Zed", ".hid.txt", "a.txt", "b.docx", "c.pdf" }));
    // folders counts the two folder entries at the head of the list.
    EXPECT_EQ(list.folders, 2);
    // Name joins the listed folder and the short name with "/".
    EXPECT_EQ(list.Name(3), d + "/a.txt");
    EXPECT_TRUE(list.Item(4).WordDoc);
    EXPECT_TRUE(list.Item(5).PDFDoc);
    EXPECT_EQ(list.Item(2).Attributes & fa_hidden, fa_hidden);
    EXPECT_EQ(list.Item(0).ItemType, tf_folder);
    EXPECT_EQ(list.Item(3).Size, 1);
    EXPECT_FALSE(list.Item(3).TypeName.isEmpty());
    EXPECT_EQ(list.Item(99).Shortname, QString()); // outside: all-zero record

    // The same list object is reused and ends up holding only a.txt, so a new listing replaces the
    // old entries rather than adding to them.
    ListAFolder(d, "*.txt", lk_files, &list, win_sort_nome, false, false);
    EXPECT_EQ(Shortnames(list), QStringList({ "a.txt" }));

    // Size descending keeps folders first, in ascending name order.
    ListAFolder(d, "*.*", lk_files | lk_folders, &list, win_sort_tamanho, true, true);
    // Files follow by size, largest first: c.pdf has 3 bytes, b.docx 2 and a.txt 1.
    EXPECT_EQ(Shortnames(list), QStringList({ "alpha", "Zed", "c.pdf", "b.docx", "a.txt" }));

    // A folder that does not exist leaves the list empty instead of keeping the previous listing.
    ListAFolder(d + "/missing", "*.*", 7, &list, win_sort_nome, false, true);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ZipBrowsing, LevelsStoringAndArchivesInArchives)
{
    QTemporaryDir dir;
    const QString zip = dir.path() + "/c.zip";
    // The archive holds a root member, an explicit folder entry d/, and two members inside d, one
    // of them itself a zip.
    ASSERT_TRUE(MakeZip(
        zip, { { "a.txt", "aaa" }, { "d/", {} }, { "d/b.txt", "bbbb" }, { "d/in.zip", "PKxx" } }));
    TVBUnzipper unzipper;
    ASSERT_TRUE(unzipper.BuildZipTree(zip));
    // fDeepest is expected to be 2 for this archive, whose deepest names are d/b.txt and d/in.zip.
    EXPECT_EQ(unzipper.fDeepest, 2);

    TVBFileStringlist list;
    // Level 0 with an empty path lists the root; here the file a.txt comes before the folder d.
    ListAZipLevel({}, 0, unzipper, &list);
    EXPECT_EQ(Shortnames(list), QStringList({ "a.txt", "d" }));
    EXPECT_EQ(list.Item(0).ItemType, tf_file_in_zip);
    EXPECT_EQ(list.Item(0).Size, 3);
    EXPECT_EQ(list.Item(1).ItemType, tf_folder_in_zip);
    // A name inside an archive is the archive's path followed by the member path.
    EXPECT_EQ(list.Name(1), zip + "/d");
    // The path items together with the level select folder d, and its nested archive is typed
    // tf_zip_in_zip.
    ListAZipLevel({ "d" }, 1, unzipper, &list);
    EXPECT_EQ(Shortnames(list), QStringList({ "b.txt", "in.zip" }));
    EXPECT_EQ(list.Item(1).ItemType, tf_zip_in_zip);

    // Storing the archive adds a.txt and d/b.txt, not the archive inside it.
    TFileItemPlusLevel sel;
    // Only ParentFile is set here; AddZipMembers joins it to the folder it is given to name the
    // archive, as the full names below show.
    sel.item.ZipRec.ParentFile = "c.zip";
    TSharedChosenFilesClass set(false, 0);
    // The return value is the number of entries added: 2, because d/in.zip is skipped.
    EXPECT_EQ(AddZipMembers(set, dir.path(), sel, unzipper), 2);
    EXPECT_EQ(set.FullFilename(0), dir.path() + "/c.zip/a.txt");
    EXPECT_EQ(set.FullFilename(1), dir.path() + "/c.zip/d/b.txt");
    EXPECT_EQ(set.FolderName(1), dir.path() + "/c.zip/d/");
    EXPECT_EQ(set.ZipNumber(1), 3);
    EXPECT_EQ(set.CheckFilesExist(), 2); // both are found again through their archive

    // Storing the folder d adds only b.txt.
    TSharedChosenFilesClass only_d(false, 0);
    // Reusing the same selection record with a path and level narrows what is stored to folder d.
    sel.zippath_items = { "d" };
    sel.ziplevel = 1;
    EXPECT_EQ(AddZipMembers(only_d, dir.path(), sel, unzipper), 1);
    EXPECT_EQ(only_d.Entry(0).filename, "b.txt");

    // Matches the mask across every folder level of the archive and returns full names below the
    // archive path.
    const TVBFileStringlist texts = unzipper.GetOnlyTextFiles(zip, "*.txt");
    EXPECT_EQ(Shortnames(texts), QStringList({ "a.txt", "b.txt" }));
    EXPECT_EQ(texts.Name(1), zip + "/d/b.txt");
}

TEST(ZipBrowsing, FoldersWithoutEntriesAndDamagedArchives)
{
    QTemporaryDir dir;
    const QString zip = dir.path() + "/n.zip";
    // A name that would lead outside a folder is not offered.
    ASSERT_TRUE(MakeZip(zip, { { "x/y/z.txt", "zz" }, { "../up.txt", "u" }, { "top.txt", "t" } }));
    TVBUnzipper unzipper;
    ASSERT_TRUE(unzipper.BuildZipTree(zip));
    TVBFileStringlist list;
    ListAZipLevel({}, 0, unzipper, &list);
    // x is listed as a folder even though the archive has no x/ entry, and up.txt is absent.
    EXPECT_EQ(Shortnames(list), QStringList({ "top.txt", "x" }));
    ListAZipLevel({ "x", "y" }, 2, unzipper, &list);
    EXPECT_EQ(Shortnames(list), QStringList({ "z.txt" }));

    // This file begins like a zip archive but holds only text after that.
    WriteFile(dir.path() + "/bad.zip", "PK\x03\x04 this is not really an archive");
    // The same unzipper is reused: a failed build sets an error text and empties the details list,
    // so nothing from n.zip remains.
    EXPECT_FALSE(unzipper.BuildZipTree(dir.path() + "/bad.zip"));
    EXPECT_FALSE(unzipper.ErrorText().isEmpty());
    EXPECT_TRUE(unzipper.ZipDetailsList().empty());
}
