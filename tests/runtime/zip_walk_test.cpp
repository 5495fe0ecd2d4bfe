/*
 * Builds small archives with libzip and folder trees in temporary folders, then checks the
 * runtime's archive helpers against them. It covers splitting "archive/member" paths, refusing
 * unsafe member names, extracting and reading members by 1-based number, and spotting result
 * archives. It also covers walking folders with TPeruseDir and reading through ZipArchive under
 * size caps. MakeZip writes member names unchanged, so hostile names reach the code under test.
 * The Walker fixture builds one shared tree in SetUp and resets global_cancel_flag, which the
 * cancel test raises; Walk records each callback's report relative to that tree's root.
 */
#include "runtime/globals.h"
#include "runtime/julian.h"
#include "runtime/list_types.h"
#include "runtime/peruse_dir.h"
#include "runtime/zip_utils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

using namespace vb::runtime;

namespace
{

// One archive entry to write: folder entries carry no data, and link marks a file entry as a Unix
// symbolic link whose target is its data.
struct Member {
    QByteArray name;
    QByteArray data;
    bool link = false;
    bool folder = false;
};

// Writes an archive with members exactly as named (hostile names included).
bool MakeZip(const QString &path, const std::vector<Member> &members)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const Member &m : members) {
        zip_int64_t idx;
        if (m.folder) {
            idx = zip_dir_add(z, m.name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument 0 makes the source borrow the caller's bytes without freeing them;
            // libzip reads them only at zip_close, so members must stay alive until then, which
            // the const reference parameter ensures.
            zip_source_t *src = zip_source_buffer(z, m.data.constData(), m.data.size(), 0);
            idx = zip_file_add(z, m.name.constData(), src, ZIP_FL_ENC_UTF_8);
        }
        if (idx < 0)
            return false;
        // Unix mode bits sit in the upper 16 bits of the external attributes; a link type set here
        // is what ListZipMembers later reports as is_link.
        if (m.link)
            zip_file_set_external_attributes(
                z, idx, 0, ZIP_OPSYS_UNIX, (zip_uint32_t(S_IFLNK | 0777)) << 16);
    }
    // Nothing reaches disk until zip_close, so its result decides whether the archive was written.
    return zip_close(z) == 0;
}

void WriteFile(const QString &path, const QByteArray &data)
{
    // Missing parent folders are created first, so nested paths such as sub/deeper/e.htm can be
    // written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_TRUE only returns from this helper; the calling test goes on after a failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(ZipNames, SplitFullNames)
{
    const QString full = "/home/ann/corpus/texts.zip/d/b.txt";
    EXPECT_TRUE(IsWithinAZipFile(full));
    // The archive part keeps its own extension and the member part comes without a leading slash.
    EXPECT_EQ(
        ZipFileFullFileName(full, global_current_zip_ext_slash), "/home/ann/corpus/texts.zip");
    EXPECT_EQ(ZipFileWantedFileNameWithin(full, global_current_zip_ext_slash), "d/b.txt");
    // Extension matching ignores case.
    EXPECT_EQ(ZipFileFullFileName("/x/A.ZIP/b.txt"), "/x/A.ZIP");
    // A path that ends at the archive is not within it, yet ZipFileFullFileName still returns it;
    // a non-archive path gives empty strings for both parts.
    EXPECT_FALSE(IsWithinAZipFile("/x/a.zip"));
    EXPECT_FALSE(IsWithinAZipFile("/x/a.txt"));
    EXPECT_EQ(ZipFileFullFileName("/x/a.zip"), "/x/a.zip");
    EXPECT_EQ(ZipFileFullFileName("/x/a.txt"), "");
    EXPECT_EQ(ZipFileWantedFileNameWithin("/x/a.txt"), "");
    EXPECT_TRUE(IsAZipFile("a.Zip"));
    // Only an exact .zip extension counts; .zipx does not.
    EXPECT_FALSE(IsAZipFile("a.zipx"));
}

TEST(ZipNames, FolderNamedLikeAnArchive)
{
    // A folder called "old.zip" holding a real archive: the existing file wins.
    QTemporaryDir dir;
    // For .../old.zip/real.zip/a.txt the split lands after real.zip, because old.zip exists as a
    // folder rather than a file, leaving a.txt as the member.
    const QString archive = dir.path() + "/old.zip/real.zip";
    QDir().mkpath(dir.path() + "/old.zip");
    ASSERT_TRUE(MakeZip(archive, { { "a.txt", "x" } }));
    const QString full = archive + "/a.txt";
    EXPECT_EQ(ZipFileFullFileName(full), archive);
    EXPECT_EQ(ZipFileWantedFileNameWithin(full), "a.txt");
}

TEST(ZipNames, Sanitising)
{
    struct Case {
        const char *stored;
        const char *safe; // nullptr = refused
    } cases[] = {
        { "a.txt", "a.txt" },
        { "d/b.txt", "d/b.txt" },
        { "d\\b.txt", "d/b.txt" },
        { "d//b.txt", "d/b.txt" },
        { "../x", nullptr },
        { "d/../../x", nullptr },
        { "/abs", nullptr },
        { "\\abs", nullptr },
        { "C:/x", nullptr },
        { "./x", nullptr },
        { "", nullptr },
        { "a\nb", nullptr },
        { "..\\x", nullptr },
        { "dir/", "dir" },
    };
    for (const Case &c : cases) {
        // Refused cases show the rules: parent steps, absolute or drive-rooted paths, a leading
        // ./, empty names and control characters give no value. Backslashes become slashes,
        // doubled slashes collapse and a trailing slash is dropped.
        const auto got = SanitisedZipMemberPath(QString::fromUtf8(c.stored));
        if (c.safe) {
            ASSERT_TRUE(got.has_value()) << c.stored;
            EXPECT_EQ(*got, c.safe);
        } else {
            EXPECT_FALSE(got.has_value()) << c.stored;
        }
    }
}

TEST(ZipExtraction, ExtractsInsideTempOnly)
{
    QTemporaryDir dir, temp;
    const QString zip = dir.filePath("t.zip");
    // Six members numbered 1 to 6 in this order: two safe files, two escaping names, a link
    // pointing at an absolute path, and a folder; the numbers used below follow this order.
    ASSERT_TRUE(MakeZip(zip,
        { { "a.txt", "alpha" }, { "d/b.txt", "beta" }, { "../evil.txt", "evil" },
            { "/abs.txt", "abs" }, { "link.txt", "/etc/passwd", true },
            { "d/", "", false, true } }));
    // Listing is 0-based and keeps unsafe members, so index 4 is member 5 (the link) and index 5
    // is member 6 (the folder).
    const auto members = ListZipMembers(zip);
    ASSERT_TRUE(members.has_value());
    ASSERT_EQ(members->size(), 6u);
    EXPECT_TRUE((*members)[4].is_link);
    EXPECT_TRUE((*members)[5].is_folder);

    // The member is chosen by its number, here 1; the result is the extracted file's path inside
    // the canonical temp folder.
    const QString a = OpenedAZipFileToTempDir(zip + "/a.txt", 1, temp.path());
    ASSERT_FALSE(a.isEmpty());
    EXPECT_TRUE(a.startsWith(QFileInfo(temp.path()).canonicalFilePath() + "/"));
    QFile fa(a);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), "alpha");

    const QString b = OpenedAZipFileToTempDir(zip + "/d/b.txt", 2, temp.path());
    EXPECT_TRUE(b.endsWith("/d/b.txt"));

    // Members 3 and 4 have unsafe names, 5 is a link, 6 a folder, 7 is past the last and 0 below
    // the first; each gives an empty path.
    EXPECT_EQ(OpenedAZipFileToTempDir(zip, 3, temp.path()), ""); // ../evil.txt
    EXPECT_EQ(OpenedAZipFileToTempDir(zip, 4, temp.path()), ""); // /abs.txt
    EXPECT_EQ(OpenedAZipFileToTempDir(zip, 5, temp.path()), ""); // link
    EXPECT_EQ(OpenedAZipFileToTempDir(zip, 6, temp.path()), ""); // folder
    EXPECT_EQ(OpenedAZipFileToTempDir(zip, 7, temp.path()), ""); // no such member
    EXPECT_EQ(OpenedAZipFileToTempDir(zip, 0, temp.path()), "");
    // Checks that no escaping write landed beside the temp folder or beside a possible unzipped
    // subfolder of it.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(temp.path()).absolutePath() + "/evil.txt"));
    EXPECT_FALSE(
        QFileInfo::exists(QFileInfo(temp.path() + "/unzipped").absolutePath() + "/evil.txt"));
    // An archive that does not exist also gives an empty path.
    EXPECT_EQ(OpenedAZipFileToTempDir(dir.filePath("missing.zip") + "/a.txt", 1, temp.path()), "");

    // Into memory, with the size cap.
    EXPECT_EQ(ReadZipMember(zip, 2).value_or("?"), "beta");
    // The third argument caps the bytes read: beta is 4 bytes, over a cap of 3, so nothing is
    // returned.
    EXPECT_FALSE(ReadZipMember(zip, 2, 3).has_value());
    EXPECT_FALSE(ReadZipMember(zip, 5).has_value());
    EXPECT_TRUE(ZipHasMember(zip, "d/b.txt"));
    // Lookup by name accepts backslashes but needs the full member path; a bare b.txt does not
    // match d/b.txt.
    EXPECT_TRUE(ZipHasMember(zip, "d\\b.txt"));
    EXPECT_FALSE(ZipHasMember(zip, "b.txt"));
    EXPECT_EQ(ZipMemberNumber(zip, "d/b.txt"), 2);
}

TEST(ZipExtraction, DamagedArchiveIsRefused)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("bad.zip");
    // Bytes that are not a readable archive: listing fails and extraction gives an empty path.
    WriteFile(zip, QByteArray("PK\x03\x04 this is not really an archive"));
    EXPECT_FALSE(ListZipMembers(zip).has_value());
    EXPECT_EQ(OpenedAZipFileToTempDir(zip, 1, dir.path()), "");
}

TEST(BatchZip, ListTypeOfResultArchives)
{
    QTemporaryDir dir;
    const QString results = dir.filePath("results.zip");
    ASSERT_TRUE(MakeZip(results, { { "one.cnc", "x" }, { "two.cnc", "y" } }));
    int lt = -1;
    // All members share the .cnc extension, and the test expects list type 10 in lt; one .lst
    // member among them makes the archive no batch result.
    EXPECT_TRUE(IsABatchZipFileForListType(results, lt));
    EXPECT_EQ(lt, 10);
    const QString mixed = dir.filePath("mixed.zip");
    ASSERT_TRUE(MakeZip(mixed, { { "one.cnc", "x" }, { "two.lst", "y" } }));
    EXPECT_FALSE(IsABatchZipFileForListType(mixed, lt));
    const QString texts = dir.filePath("texts.zip");
    ASSERT_TRUE(MakeZip(texts, { { "a.txt", "x" } }));
    // Plain-text members and a missing archive both give no list type.
    EXPECT_FALSE(BatchZipListType(texts).has_value());
    EXPECT_FALSE(BatchZipListType(dir.filePath("none.zip")).has_value());
}

class Walker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        global_cancel_flag = false;
        const QString r = m_dir.path();
        WriteFile(r + "/a.txt", "a");
        WriteFile(r + "/b.htm", "bb");
        WriteFile(r + "/c.doc", "ccc");
        WriteFile(r + "/.hidden.txt", "h");
        WriteFile(r + "/sub/d.TXT", "dddd");
        WriteFile(r + "/sub/deeper/e.htm", "eeeee");
        WriteFile(r + "/other/f.txt", "f");
        ASSERT_TRUE(MakeZip(r + "/arch.zip",
            { { "g.txt", "g" }, { "in/h.htm", "hh" }, { "i.doc", "i" }, { "../bad.txt", "x" },
                { "inner.zip", "PK" } }));
    }
    struct Found {
        QStringList folders;
        QStringList names;
        QList<int> zip_numbers;
    };
    // Runs one walk of the shared tree and collects every callback's report; folders are stored
    // relative to the root, so the root itself appears as an empty string. Each file's date_time
    // must equal its converted modified time.
    Found Walk(const QString &specs, bool subs, bool zips, const QString &folder_mask = "*.*")
    {
        Found f;
        // The third argument turns on walking into archives; the folder mask filters which
        // subfolders are entered.
        TPeruseDir walker(specs, folder_mask, zips);
        walker.on_folder
            = [&](const QString &folder) { f.folders << folder.mid(m_dir.path().size()); };
        walker.on_file = [&](const PerusedFile &file) {
            QString n = file.name;
            if (n.startsWith(m_dir.path()))
                n = n.mid(m_dir.path().size());
            f.names << n;
            f.zip_numbers << file.zip_number;
            EXPECT_GT(file.date_time, 0);
            EXPECT_EQ(file.date_time, DateTimeFromQDateTime(file.modified)) << qPrintable(file.name);
        };
        // A no-op yield; CancelFlagStopsTheWalk instead uses this hook to raise the cancel flag
        // mid-walk.
        walker.on_yield = [] {};
        EXPECT_TRUE(walker.Peruse(m_dir.path(), subs));
        return f;
    }
    QTemporaryDir m_dir;
};

TEST_F(Walker, TopFolderOnly)
{
    // Only the root: c.doc fails both patterns, .hidden.txt is not reported, and sub and other are
    // not entered.
    const Found f = Walk("*.txt;*.htm", false, false);
    EXPECT_EQ(f.folders, QStringList { "" });
    EXPECT_EQ(f.names, (QStringList { "a.txt", "b.htm" }));
}

TEST_F(Walker, SubFoldersInNameOrder)
{
    // Depth-first in name order: a folder's own files come before its subfolders, and d.TXT
    // matches *.txt regardless of case.
    const Found f = Walk("*.txt;*.htm", true, false);
    EXPECT_EQ(f.folders, (QStringList { "", "/other", "/sub", "/sub/deeper" }));
    EXPECT_EQ(f.names, (QStringList { "a.txt", "b.htm", "f.txt", "d.TXT", "e.htm" }));
    // The mask s* keeps sub but drops other, and it applies at every level, so deeper inside sub
    // is dropped too.
    const Found only_sub = Walk("*.*", true, false, "s*");
    EXPECT_EQ(only_sub.folders, (QStringList { "", "/sub" })); // "deeper" does not match "s*"
}

TEST_F(Walker, ZipMembersWithInnerPathAndNumber)
{
    const Found f = Walk("*.txt;*.htm", false, true);
    // arch.zip sorts between a.txt and b.htm and its members are reported in its place as g.txt
    // (1) and in/h.htm (2); i.doc and inner.zip fail the patterns and ../bad.txt (member 4) is
    // unsafe.
    EXPECT_EQ(f.names, (QStringList { "a.txt", "/arch.zip/g.txt", "/arch.zip/in/h.htm", "b.htm" }));
    EXPECT_EQ(f.zip_numbers, (QList<int> { 0, 1, 2, 0 }));
    // The reported full name splits back into the archive and the member.
    const QString full = m_dir.path() + f.names[2];
    EXPECT_EQ(ZipFileFullFileName(full), m_dir.path() + "/arch.zip");
    EXPECT_EQ(ZipFileWantedFileNameWithin(full), "in/h.htm");
    EXPECT_EQ(ZipMemberNumber(ZipFileFullFileName(full), ZipFileWantedFileNameWithin(full)), 2);
}

TEST_F(Walker, CancelFlagStopsTheWalk)
{
    // Raising the flag from on_yield stops the walk: Peruse returns false, cancelled() turns true
    // and only one file was reported before the stop.
    TPeruseDir walker("*.*", "*.*", false);
    int files = 0;
    walker.on_file = [&](const PerusedFile &) { ++files; };
    walker.on_yield = [] { global_cancel_flag = true; };
    EXPECT_FALSE(walker.Peruse(m_dir.path(), true));
    EXPECT_TRUE(walker.cancelled());
    EXPECT_EQ(files, 1);
    // The flag is reset so later tests start uncancelled; a folder that does not exist also makes
    // Peruse return false.
    global_cancel_flag = false;
    TPeruseDir missing("*.*");
    EXPECT_FALSE(missing.Peruse(m_dir.path() + "/nope", true));
}

TEST_F(Walker, LinkedFoldersAreNotFollowed)
{
    // A link inside sub pointing back at the root would loop if followed; the folder list stays as
    // it is without the link.
    ASSERT_TRUE(QFile::link(m_dir.path(), m_dir.path() + "/sub/loop"));
    const Found f = Walk("*.txt", true, false);
    EXPECT_EQ(f.folders, (QStringList { "", "/other", "/sub", "/sub/deeper" }));
}

TEST_F(Walker, DamagedArchivesAreReported)
{
    // A file that is not a readable archive and an empty file both count as damaged; each is
    // reported once, in walk order, and the walk itself still succeeds.
    WriteFile(m_dir.path() + "/broken.zip", "PK\x03\x04 not really an archive");
    WriteFile(m_dir.path() + "/sub/empty.zip", "");
    TPeruseDir walker("*.txt", "*.*", true);
    QStringList damaged;
    walker.on_damaged_archive = [&](const QString &archive) { damaged << archive; };
    walker.on_yield = [] {};
    ASSERT_TRUE(walker.Peruse(m_dir.path(), true));
    EXPECT_EQ(damaged,
        (QStringList { m_dir.path() + "/broken.zip", m_dir.path() + "/sub/empty.zip" }));
    EXPECT_EQ(walker.damaged_archives(), 2);
}

TEST(ZipArchiveReader, FindsMembersByPathAndStreamsThem)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("a.zip");
    // 4 MiB of zero bytes, large enough that unpacking it whole would show in BytesHandedOut.
    const QByteArray zeros(4 * 1024 * 1024, '\0');
    ASSERT_TRUE(MakeZip(zip,
        { { "d/", "", false, true }, { "d/b.txt", "bee" }, { "c.txt", "caf\xC3\xA9" },
            { "zeros.txt", zeros } }));
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(zip));
    EXPECT_EQ(archive.Members().size(), 4u);
    // NumberOf is 1-based over all entries, folder included, so d/b.txt is 2; a leading slash and
    // backslashes are normalised, and 0 means no readable member.
    EXPECT_EQ(archive.NumberOf("d/b.txt"), 2);
    EXPECT_EQ(archive.NumberOf("/d\\b.txt"), 2);
    EXPECT_EQ(archive.NumberOf("d/"), 0); // folders are not members to read
    EXPECT_EQ(archive.NumberOf("none.txt"), 0);
    EXPECT_EQ(archive.Read(2).value_or("?"), "bee");
    EXPECT_FALSE(archive.Read(1).has_value()); // a folder
    EXPECT_EQ(archive.ContentsType(3, false), FcBit(fc_utf8));
    // Binary data is told from its first chunk: a quick test does not unpack 4 MB of zeros.
    const qint64 before = archive.BytesHandedOut();
    EXPECT_EQ(archive.ContentsType(4, false), FcBit(fc_binary));
    // At most 256 KiB may be handed out to classify the zeros, against 4 MiB in the member.
    EXPECT_LE(archive.BytesHandedOut() - before, 256 * 1024);
    EXPECT_FALSE(ZipArchive().IsOpen());
    ZipArchive damaged;
    // Bytes that are not an archive make Open fail.
    WriteFile(dir.filePath("bad.zip"), "PK\x05\x06 broken");
    EXPECT_FALSE(damaged.Open(dir.filePath("bad.zip")));
}

TEST(ZipArchiveReader, MemberAndArchiveCaps)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("a.zip");
    const QByteArray text(40000, 'w');
    ASSERT_TRUE(MakeZip(zip, { { "1.txt", text }, { "2.txt", text }, { "3.txt", text } }));
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(zip));
    // SetLimits takes a per-member cap and an archive total; each member holds 40000 bytes, over
    // this member cap of 30000.
    archive.SetLimits(30000, 1000000);
    EXPECT_FALSE(archive.Read(1).has_value()); // one member over the member cap
    // With caps applied, an oversized member also cannot be classified and gives kFcUnknown.
    EXPECT_EQ(archive.ContentsType(1, true), kFcUnknown);
    // Now 40000 + 40000 = 80000 fits the 100000 total, but a third member would bring it to
    // 120000.
    archive.SetLimits(50000, 100000);
    EXPECT_TRUE(archive.Read(1).has_value());
    EXPECT_TRUE(archive.Read(2).has_value());
    // The third would take the archive's total beyond its cap.
    EXPECT_FALSE(archive.Read(3).has_value());
    EXPECT_LE(archive.BytesHandedOut(), 100000);
}
