/*
 * Tests a set of chosen text files: its binary stream, checked field by field at fixed byte
 * offsets and for an exact round trip, and how it reads empty, foreign, cut, oversized and damaged
 * streams. It also covers adding files by extension, duplicate removal, and sorting compared entry
 * for entry with a plain reference quicksort. The remaining tests use real folders and zip
 * archives for folder walks, member extraction, existence checks, file times and Unicode
 * detection. The helpers build records and move bytes through in-memory QBuffers.
 */
#include "test_helpers.h"
#include "textselection/shared_chosen_files.h"

#include "runtime/file_contents.h"
#include "runtime/julian.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace vb::textselection;
using vb::textselection::test::MakeZip;
using vb::textselection::test::WriteFile;

namespace
{

// A record without a folder (-1), with the given name, size and file time. Its text date is
// derived from the file time, and its word count is -1, which shows up as -1 in the stream.
TChosenFile_BaseRec Rec(const QString &name, int64_t size, double time = 1000.5)
{
    TChosenFile_BaseRec r = TChosenFile_BaseRec::Zero();
    r.folder_index = -1;
    r.filename = name;
    r.byte_size = size;
    r.file_time = time;
    r.text_date = vb::runtime::DateTimeToJulianAddingConst(time);
    r.word_count = -1;
    return r;
}

// Saves the set into an in-memory buffer. A failing save records a test failure, and the bytes
// written are still returned.
QByteArray Saved(TSharedChosenFilesClass &set)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(set.SaveToStream(buf));
    return buf.data();
}

// Reads the set from the given bytes and returns whether reading succeeded.
bool ReadInto(TSharedChosenFilesClass &set, const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    return set.ReadFromStream(buf);
}

// memcpy avoids a misaligned read and gives the value in the machine's byte order. The offset must
// leave sizeof(T) bytes in the array.
template <typename T> T At(const QByteArray &b, int offset)
{
    T v;
    memcpy(&v, b.constData() + offset, sizeof v);
    return v;
}

QStringList Names(const TSharedChosenFilesClass &set)
{
    QStringList out;
    for (int i = 0; i < set.Count(); ++i)
        out << set.Entry(i).filename;
    return out;
}

} // namespace

TEST(ChosenStream, HeaderAndEntryLayoutAndRoundTrip)
{
    TSharedChosenFilesClass set(false, 1);
    set.format_tag = 3;
    auto a = Rec("a.txt", 10);
    a.jumps.items = { 5, 7 };
    a.further[3] = 9; // carried unchanged
    ASSERT_TRUE(set.AddedAFile(a, "/corpus/one"));
    ASSERT_TRUE(set.AddedAFile(Rec("b.txt", 20), "/corpus/two"));
    set.Notes() << "first note"
                << "second";
    set.SetExtraCount(4);

    const QByteArray b = Saved(set);
    // Header: int32 7, int32 0 and the format tag at offset 8. At 16 comes a length byte of 26,
    // then 26 identification bytes (17 to 42), then zeros up to 56.
    EXPECT_EQ(At<int32_t>(b, 0), 7);
    EXPECT_EQ(At<int32_t>(b, 4), 0);
    EXPECT_EQ(At<int32_t>(b, 8), 3);
    EXPECT_EQ(uint8_t(b[16]), 26);
    EXPECT_EQ(b.mid(17, 26), QByteArray("VERBARIUM_CHOSEN_TEXTS_(7)"));
    EXPECT_EQ(b.mid(43, 14), QByteArray(14, '\0'));
    // Extra statistics at 57: total bytes, extra count, version raised to 2.
    EXPECT_EQ(At<int64_t>(b, 57), 30);
    EXPECT_EQ(At<int32_t>(b, 65), 4);
    EXPECT_EQ(At<int32_t>(b, 69), 2);
    EXPECT_EQ(At<int32_t>(b, 97), 2); // entry count
    // First entry: folder 0 stored as -1, record version 2, then the name and the jumps.
    const int e = 101;
    EXPECT_EQ(At<int32_t>(b, e + 0), -1);
    EXPECT_EQ(At<int64_t>(b, e + 16), 10);
    EXPECT_EQ(At<int32_t>(b, e + 24), -1);
    EXPECT_EQ(At<int32_t>(b, e + 36), 2);
    // The name length at +64 counts UTF-16 units: 5 units are 10 bytes at +68. So the jumps count
    // sits at 64 + 4 + 10 = 78, and the two jumps make this entry 90 bytes long.
    EXPECT_EQ(At<int32_t>(b, e + 64), 5); // "a.txt"
    EXPECT_EQ(At<int32_t>(b, e + 78), 2); // jumps count
    EXPECT_EQ(At<int32_t>(b, e + 82), 5);
    // Second entry: folder 1 stored as -2.
    EXPECT_EQ(At<int32_t>(b, e + 90), -2);
    // Folders: both names, each ended by CR LF, as UTF-16.
    const QString folders = "/corpus/one\r\n/corpus/two\r\n";
    // The second entry has no jumps, so it is 64 + 4 + 10 + 4 = 82 bytes long and the folder block
    // starts right after it. The block's length counts UTF-16 units (26 here).
    const int f = e + 90 + 64 + 4 + 10 + 4;
    EXPECT_EQ(At<int32_t>(b, f), folders.size());
    EXPECT_EQ(QString::fromUtf16(
                  reinterpret_cast<const char16_t *>(b.constData() + f + 4), folders.size()),
        folders);

    // Reading restores the folder indices 0 and 1, the jumps, the untouched `further` value, the
    // notes and the statistics. Saving again gives the same bytes.
    TSharedChosenFilesClass back(false, 1);
    ASSERT_TRUE(ReadInto(back, b));
    EXPECT_EQ(back.format_tag, 3);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Folders(), QStringList({ "/corpus/one", "/corpus/two" }));
    EXPECT_EQ(back.Entry(0).folder_index, 0);
    EXPECT_EQ(back.Entry(1).folder_index, 1);
    EXPECT_EQ(back.Entry(0).jumps.items, (std::vector<int32_t> { 5, 7 }));
    EXPECT_EQ(back.Entry(0).further[3], 9);
    EXPECT_EQ(back.FullFilename(1), "/corpus/two/b.txt");
    EXPECT_EQ(back.Notes(), QStringList({ "first note", "second" }));
    EXPECT_EQ(back.TotalBytes(), 30);
    EXPECT_EQ(back.ExtraCount(), 4);
    EXPECT_EQ(Saved(back), b);
}

TEST(ChosenStream, EmptySetWritesOnlyCounts)
{
    TSharedChosenFilesClass set(false, 0);
    const QByteArray b = Saved(set);
    // An empty set is 109 bytes: 57 of header, 40 of statistics and three zero 32-bit counts.
    EXPECT_EQ(b.size(), 57 + 40 + 4 + 4 + 4);
    EXPECT_EQ(b.right(12), QByteArray(12, '\0'));
}

TEST(ChosenStream, ForeignHeadersLoadNothingAndSucceed)
{
    TSharedChosenFilesClass good(false, 0);
    good.AddedAFile(Rec("a.txt", 1), "/x");
    const QByteArray valid = Saved(good);
    QByteArray other_sig = valid;
    other_sig[0] = 6;
    QByteArray other_ident = valid;
    // Offset 17 + 24 is a digit inside the identification text, so only that character changes.
    other_ident[17 + 24] = '8'; // "(8)"
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = { { "empty", {} }, { "short", valid.left(56) }, { "signature", other_sig },
        { "identification", other_ident } };
    // Each stream is empty, shorter than the 57-byte header, or differs in signature or
    // identification. Reading reports success and leaves the entry already in the set untouched.
    for (const auto &c : cases) {
        TSharedChosenFilesClass set(false, 0);
        set.AddedAFile(Rec("keep.txt", 3), "/k");
        EXPECT_TRUE(ReadInto(set, c.bytes)) << c.what;
        EXPECT_EQ(Names(set), QStringList { "keep.txt" }) << c.what;
    }
}

TEST(ChosenStream, StreamCutShortFailsAtEveryLength)
{
    TSharedChosenFilesClass set(false, 0);
    auto r = Rec("a.txt", 1);
    // Jumps and a note put data in every section, so every cut from a whole header to one byte
    // short falls inside some field and must fail.
    r.jumps.items = { 1, 2, 3 };
    set.AddedAFile(r, "/x");
    set.Notes() << "n";
    const QByteArray b = Saved(set);
    for (int len = 57; len < b.size(); ++len) {
        TSharedChosenFilesClass back(false, 0);
        EXPECT_FALSE(ReadInto(back, b.left(len))) << len;
    }
}

TEST(ChosenStream, HugeClaimedCountsAreRefused)
{
    TSharedChosenFilesClass set(false, 0);
    QByteArray b = Saved(set);
    const int32_t huge = 0x7fffffff;
    // The entry count is set to the largest int32 with no entries behind it; reading fails and no
    // entry is kept.
    memcpy(b.data() + 97, &huge, 4); // entry count
    TSharedChosenFilesClass back(false, 0);
    EXPECT_FALSE(ReadInto(back, b));
    EXPECT_EQ(back.Count(), 0);
}

// A stream from the fuzzer: entries of the older record layout whose folder field holds the
// lowest 32-bit number.
const char kOldLayoutLowestFolder[]
    = "\x07\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x21"
      "\x1a\x56\x45\x52\x42\x41\x52\x49\x55\x4d\x5f\x43\x48\x4f\x53\x45"
      "\x4e\x5f\x54\x45\x58\x54\x53\x5f\x28\x37\x29\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xd2\x00\x00\x00\xe7"
      "\x00\x00\x00\x00\x00\x01\x80\x00\x00\xff\xff\xff\xff\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x1a\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x0b\x00\x00\x5b\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\xd2\x00\x00\x00\xe7\x00\x00\x00\x00"
      "\x00\x01\x80\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x1a\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0b\x00\x00"
      "\x5b\x00\x00\x00\x80\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\xd2\x00\x00\x00\xe7\x00\x00\x00\x00\x00\x01\x80\x00\x00\xff\xff"
      "\xff\xff\x00\x00\x00\x00\x00\x00\x00\x29\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x08\x6f\x00\x72\x00"
      "\x70\x00\x75\x07\x00\x00\x63\x00\x00\x2f\x00\x00";

TEST(ChosenStream, DamagedFolderFieldsMeanNoFolder)
{
    // Older layout with the lowest number; current layout with fields that are not negative.
    TSharedChosenFilesClass good(false, 0);
    good.AddedAFile(Rec("a.txt", 1), "/x");
    good.AddedAFile(Rec("b.txt", 2), "/y");
    QByteArray current = Saved(good);
    const int32_t positive = 5, zero = 0;
    // The first entry's folder field becomes 5, and the second entry's field, at 101 + 82 because
    // the first entry has no jumps, becomes 0. Neither is negative, so neither names a folder.
    memcpy(current.data() + 101, &positive, 4);
    memcpy(current.data() + 101 + 64 + 4 + 10 + 4, &zero, 4);
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        { "older layout", QByteArray(kOldLayoutLowestFolder, sizeof kOldLayoutLowestFolder - 1) },
        { "current layout", current },
    };
    for (const auto &c : cases) {
        TSharedChosenFilesClass set(false, 1);
        // Only the entries that were read are checked; at least one is required.
        ReadInto(set, c.bytes);
        ASSERT_GE(set.Count(), 1) << c.what;
        for (int i = 0; i < set.Count(); ++i) {
            // A damaged folder field reads as -1, with an empty folder name in both lookups.
            EXPECT_EQ(set.Entry(i).folder_index, -1) << c.what << " " << i;
            EXPECT_TRUE(set.GetFullFileDetails(i).folder_name.isEmpty()) << c.what;
            EXPECT_TRUE(set.FolderName(i).isEmpty()) << c.what;
        }
        // Written again, an entry without a folder stays without one.
        const QByteArray again = Saved(set);
        TSharedChosenFilesClass back(false, 1);
        ASSERT_TRUE(ReadInto(back, again)) << c.what;
        ASSERT_EQ(back.Count(), set.Count()) << c.what;
        for (int i = 0; i < back.Count(); ++i)
            EXPECT_EQ(back.Entry(i).folder_index, -1) << c.what << " " << i;
        EXPECT_EQ(Saved(back), again) << c.what;
    }
}

// Restricted sets refuse .docx, .VBpreparsed is refused either way, and .VBencrypted is accepted
// in any letter case and marks the entry encrypted.
TEST(ChosenFiles, ExtensionRules)
{
    const struct {
        const char *name;
        bool restrict3;
        bool added;
        bool encrypted;
    } cases[] = {
        { "report.docx", true, false, false },
        { "report.docx", false, true, false },
        { "a.txt", true, true, false },
        { "a.VBpreparsed", false, false, false },
        { "a.VBpreparsed", true, false, false },
        { "page.html", true, true, false },
        { "page.html", false, true, false },
        { "x.VBencrypted", true, true, true },
        { "x.vbENCRYPTED", false, true, true },
        { "noext", true, true, false },
    };
    for (const auto &c : cases) {
        TSharedChosenFilesClass set(c.restrict3, 0);
        EXPECT_EQ(set.AddedAFile(Rec(c.name, 5), "/f"), c.added) << c.name << c.restrict3;
        // The encrypted flag is only checked for names that were added.
        if (c.added) {
            EXPECT_EQ(bool(set.Entry(0).is_encrypted), c.encrypted) << c.name;
        }
    }
}

TEST(ChosenFiles, AddIfNotInAlreadyAndFolderLookup)
{
    TSharedChosenFilesClass set(false, 0);
    // A repeat of the same name, size and folder is refused. A different size or a folder
    // differing only in letter case is a new entry.
    EXPECT_TRUE(set.AddIfNotInAlready(Rec("a.txt", 5), "/d"));
    EXPECT_FALSE(set.AddIfNotInAlready(Rec("a.txt", 5), "/d"));
    EXPECT_TRUE(set.AddIfNotInAlready(Rec("a.txt", 6), "/d"));
    // Folders differ by letter case on this file system.
    EXPECT_TRUE(set.AddIfNotInAlready(Rec("a.txt", 5), "/D"));
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(set.FolderCount(), 2);
    // FileIndex matches name, size and folder exactly and is case-sensitive; "A.txt" is not found.
    EXPECT_EQ(set.FileIndex(6, "/d", "a.txt"), 1);
    EXPECT_EQ(set.FileIndex(6, "/d", "A.txt"), -1);
    // The total is 5 + 6 + 5 = 16.
    EXPECT_EQ(set.TotalBytes(), 16);
    set.Delete(0);
    // An index past the end is ignored. After Delete(0), the size-6 entry moves to index 0.
    set.Delete(7); // ignored
    EXPECT_EQ(set.TotalBytes(), 16); // removing never reduces the total
    EXPECT_EQ(set.FileIndex(6, "/d", "a.txt"), 0);
}

TEST(ChosenFiles, CheckDuplicatesKeepsOneOfEachInKeyOrder)
{
    TSharedChosenFilesClass set(false, 0);
    set.SetSortTo(sk_filename, sk_size);
    // The three "A.txt" entries (size 50) are equal; "B.txt" is 10 bytes long.
    for (auto n : { "A.txt", "B.txt", "A.txt", "A.txt" })
        set.AddedAFile(Rec(n, QString(n).startsWith('A') ? 50 : 10), "/f");
    // One of each is kept, back in filename order, and the primary key is restored afterwards.
    set.CheckDuplicates();
    EXPECT_EQ(Names(set), QStringList({ "A.txt", "B.txt" }));
    EXPECT_EQ(set.sort_keys[0], sk_filename);
    // Same name and size but another date is not a duplicate for CheckDuplicates...
    set.AddedAFile(Rec("B.txt", 10, 2000), "/f");
    set.CheckDuplicates();
    EXPECT_EQ(set.Count(), 3);
    // ...but is for RemoveDuplicates.
    set.RemoveDuplicates();
    EXPECT_EQ(set.Count(), 2);
}

TEST(ChosenFiles, SortLevelsAndDirections)
{
    TSharedChosenFilesClass set(false, 0);
    set.AddedAFile(Rec("b.txt", 3), "/f");
    set.AddedAFile(Rec("C.txt", 1), "/f");
    set.AddedAFile(Rec("a.txt", 3), "/f");
    set.AddedAFile(Rec("d.txt", 2), "/f");
    // Names compare without regard to letter case, so "C.txt" falls between b and d.
    set.SetSortTo(sk_filename, sk_filename);
    set.DoASort(true);
    EXPECT_EQ(Names(set), QStringList({ "a.txt", "b.txt", "C.txt", "d.txt" }));
    set.DoASort(false);
    EXPECT_EQ(Names(set), QStringList({ "d.txt", "C.txt", "b.txt", "a.txt" }));
    // Size descending; equal sizes by name ascending.
    set.SetSortTo(sk_size, sk_filename);
    // Descending by size (3, 3, 2, 1), with entries of equal size ordered by name ascending even
    // though the sort is descending.
    set.DoASort(false);
    EXPECT_EQ(Names(set), QStringList({ "a.txt", "b.txt", "d.txt", "C.txt" }));
    EXPECT_FALSE(set.sorting_now);

    set.SetSortTo(sk_random, sk_filename);
    set.SetRandomSeed(42);
    // A random order still holds every entry exactly once.
    set.DoASort(true);
    QStringList shuffled = Names(set);
    shuffled.sort(Qt::CaseInsensitive);
    EXPECT_EQ(shuffled, QStringList({ "a.txt", "b.txt", "C.txt", "d.txt" }));

    TSharedChosenFilesClass one(false, 0);
    // Sorting an empty set and a one-entry set changes nothing, and a one-entry set is not marked
    // sorted.
    one.DoASort(true);
    one.AddedAFile(Rec("z", 1), "/f");
    one.DoASort(false);
    EXPECT_EQ(Names(one), QStringList { "z" });
    EXPECT_FALSE(one.is_sorted);
}

TEST(ChosenFiles, ManyEqualKeysSortWithoutDeepRecursion)
{
    TSharedChosenFilesClass set(false, 0);
    // 200000 entries with only 3 sizes and 7 names, so most keys are equal. The sort must finish
    // and order entries by size, then by name.
    for (int i = 0; i < 200000; ++i)
        set.AddedAFile(Rec(QString::number(i % 7), i % 3), "/f");
    set.SetSortTo(sk_size, sk_filename);
    set.DoASort(true);
    for (int i = 1; i < set.Count(); ++i) {
        const auto &p = set.Entry(i - 1), &c = set.Entry(i);
        ASSERT_TRUE(
            p.byte_size < c.byte_size || (p.byte_size == c.byte_size && p.filename <= c.filename));
    }
}

namespace
{

// The set's sorts written out plainly, record by record: keys compared field by field, the
// quicksort with the middle entry as pivot and Hoare partitioning, then every run of equal
// primary keys by the secondary key.
int ReferenceCompare(uint8_t key, const TChosenFile_BaseRec &a, const TChosenFile_BaseRec &b)
{
    // Returns -1, 0 or 1. Folder, word count and date are compared as whole integers, so dates on
    // the same whole day (2400000.25 and 2400000.75) are equal.
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (key) {
    case sk_folder:
        return cmp(int64_t(a.folder_index), int64_t(b.folder_index));
    case sk_filename:
        return cmp(a.filename.toCaseFolded(), b.filename.toCaseFolded());
    case sk_size:
        return cmp(a.byte_size, b.byte_size);
    case sk_words:
        return cmp(int64_t(a.word_count), int64_t(b.word_count));
    case sk_kind:
        return vb::runtime::FileContentsComparison(a.contents_kind, b.contents_kind);
    case sk_date:
        return cmp(int64_t(a.text_date), int64_t(b.text_date));
    case sk_wanted:
        return cmp(a.wanted_state, b.wanted_state);
    // Any other key, such as 9, makes every pair equal.
    default:
        return 0;
    }
}

void ReferenceQuickSort(std::vector<TChosenFile_BaseRec> &v, int lo, int hi, uint8_t key, bool up)
{
    // The right part is handled by the loop instead of a recursive call, so recursion goes only
    // into the left part.
    while (lo < hi) {
        int i = lo, j = hi;
        // The pivot is copied because the swaps below may move the middle entry.
        const TChosenFile_BaseRec pivot = v[size_t((lo + hi) / 2)];
        auto c = [&](const TChosenFile_BaseRec &a) {
            const int r = ReferenceCompare(key, a, pivot);
            return up ? r : -r;
        };
        do {
            while (c(v[size_t(i)]) < 0)
                ++i;
            while (c(v[size_t(j)]) > 0)
                --j;
            if (i <= j)
                std::swap(v[size_t(i++)], v[size_t(j--)]);
        } while (i <= j);
        if (lo < j)
            ReferenceQuickSort(v, lo, j, key, up);
        lo = i;
    }
}

// The secondary sort always runs ascending, whatever the primary direction, and is skipped when
// both keys are the same.
void ReferenceSort(std::vector<TChosenFile_BaseRec> &v, uint8_t primary, uint8_t secondary, bool up)
{
    const int n = int(v.size());
    if (n < 2)
        return;
    ReferenceQuickSort(v, 0, n - 1, primary, up);
    if (secondary == primary)
        return;
    for (int start = 0; start < n;) {
        int end = start + 1;
        // A run continues while entries compare equal to its first entry under the primary key.
        while (end < n && ReferenceCompare(primary, v[size_t(start)], v[size_t(end)]) == 0)
            ++end;
        if (end - start > 1)
            ReferenceQuickSort(v, start, end - 1, secondary, true);
        start = end;
    }
}

// Entries with many equal keys: names that differ only in case, share long beginnings, go
// beyond ASCII or end in a zero unit; sizes, folders, dates and kinds from small ranges.
void FillForSorting(TSharedChosenFilesClass &set, int n, uint32_t seed)
{
    const QStringList names = { "a.txt", "A.TXT", "b.txt", "ab", "AB", QString::fromUtf8("ab\0", 3),
        QString::fromUtf8("\xC3\xA9t\xC3\xA9.txt"), QString::fromUtf8("\xC3\x89T\xC3\x89.txt"),
        QString::fromUtf8("stra\xC3\x9F"
                          "e"),
        "chapter_one_of_the_book_part_1.txt", "Chapter_One_of_the_book_part_2.txt",
        "chapter_one_of_the_book_part_10.txt", "chapter_one_of", "Z", "_", "0" };
    std::mt19937 gen(seed);
    for (int i = 0; i < n; ++i) {
        TChosenFile_BaseRec r = TChosenFile_BaseRec::Zero();
        r.folder_index = -1;
        r.filename = names[int(gen() % names.size())];
        // Sizes run from -1 to 4, word counts from 0 to 3, and dates in quarter days over three
        // whole days. Contents kinds are single bits out of seven, and folders are one of five.
        r.byte_size = int64_t(gen() % 6) - 1;
        r.word_count = int32_t(gen() % 4);
        r.file_time = 40000 + gen() % 2;
        r.text_date = 2400000 + (gen() % 12) / 4.0;
        r.contents_kind = uint8_t(1u << (gen() % 7));
        r.wanted_state = uint8_t(gen() % 3);
        r.zip_number = int32_t(gen() % 2);
        // The jumps hold the entry's position, so Ids can follow each entry through any
        // reordering.
        r.jumps.items = { i }; // identifies the entry
        set.AddedAFile(std::move(r), QString("/f%1").arg(gen() % 5));
    }
}

std::vector<int32_t> Ids(const std::vector<TChosenFile_BaseRec> &v)
{
    // at(0) throws if an entry has no jumps.
    std::vector<int32_t> out;
    for (const auto &r : v)
        out.push_back(r.jumps.items.at(0));
    return out;
}

std::vector<TChosenFile_BaseRec> Entries(const TSharedChosenFilesClass &set)
{
    std::vector<TChosenFile_BaseRec> out;
    for (int i = 0; i < set.Count(); ++i)
        out.push_back(set.Entry(i));
    return out;
}

std::vector<int32_t> Ids(const TSharedChosenFilesClass &set)
{
    return Ids(Entries(set));
}

} // namespace

TEST(ChosenFiles, SortsLeaveEntriesInTheOrderOfThePlainQuicksort)
{
    const uint8_t keys[]
        = { sk_folder, sk_filename, sk_size, sk_words, sk_kind, sk_date, sk_wanted, 9 };
    for (uint8_t primary : keys) {
        for (uint8_t secondary : { sk_filename, sk_size, sk_folder }) {
            for (bool up : { true, false }) {
                TSharedChosenFilesClass set(false, 0);
                // Each combination gets its own seed. The set's order must match the reference
                // entry by entry, including the order of equal keys.
                FillForSorting(set, 1500, primary * 31u + secondary * 7u + up);
                std::vector<TChosenFile_BaseRec> expected = Entries(set);
                ReferenceSort(expected, primary, secondary, up);
                set.SetSortTo(primary, secondary);
                set.DoASort(up);
                // The comparison includes key 9, for which every entry is equal.
                ASSERT_EQ(Ids(set), Ids(expected))
                    << int(primary) << " then " << int(secondary) << (up ? " up" : " down");
            }
        }
    }
}

TEST(ChosenFiles, DuplicateChecksKeepTheEntriesThePlainWalkKeeps)
{
    // The reference keeps the first of each group matching in size, file time, zip number, folder
    // and exact name, in size-then-name order.
    for (uint8_t primary : { sk_filename, sk_size, sk_folder }) {
        TSharedChosenFilesClass set(false, 0);
        FillForSorting(set, 3000, 11u + primary);
        set.SetSortTo(primary, sk_filename);
        std::vector<TChosenFile_BaseRec> expected = Entries(set);
        // Sorted by size (unless size comes first), every later equal entry removed, then
        // sorted back by the remembered keys.
        if (primary != sk_size)
            ReferenceSort(expected, sk_size, sk_filename, true);
        std::vector<TChosenFile_BaseRec> kept;
        for (const auto &r : expected) {
            bool seen = false;
            for (const auto &k : kept)
                seen = seen
                    || (k.byte_size == r.byte_size && k.file_time == r.file_time
                        && k.zip_number == r.zip_number && k.folder_index == r.folder_index
                        && k.filename == r.filename);
            if (!seen)
                kept.push_back(r);
        }
        if (primary != sk_size)
            ReferenceSort(kept, primary, sk_filename, true);
        set.CheckDuplicates();
        // The seeded data must hold duplicates, or the check would prove nothing.
        ASSERT_LT(kept.size(), expected.size());
        EXPECT_EQ(Ids(set), Ids(kept)) << int(primary);
    }
}

TEST(ChosenFiles, FullDetailsAndBadIndex)
{
    int bad = 0;
    // The callback counts each bad index passed to the set.
    TSharedChosenFilesClass set(false, 0, [&](int) { ++bad; });
    set.AddedAFile(Rec("a", 1), "/one");
    set.AddedAFile(Rec("b", 1), "/one");
    set.AddedAFile(Rec("c", 1), "/two");
    // Entry 1 is the second of two in "/one": last in its folder but not first. Entry 2 is alone
    // in "/two": both first and last.
    auto d = set.GetFullFileDetails(1);
    EXPECT_EQ(d.folder_name, "/one");
    EXPECT_FALSE(set.first_in_folder);
    EXPECT_TRUE(set.last_in_folder);
    d = set.GetFullFileDetails(2);
    EXPECT_TRUE(set.first_in_folder && set.last_in_folder);
    // Index 3 is past the end. The callback runs once and the details come back empty.
    d = set.GetFullFileDetails(3);
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(d.byte_size, 0);
    EXPECT_TRUE(d.filename.isEmpty());
}

TEST(ChosenFiles, FoldersFilesAndZipMembersOnDisk)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/corpus";
    WriteFile(root + "/a.txt", "alpha");
    WriteFile(root + "/b.htm", "<p>b</p>");
    WriteFile(root + "/sub/c.txt", "gamma text");
    WriteFile(root + "/.hidden.txt", "not walked");
    ASSERT_TRUE(MakeZip(root + "/arch.zip",
        { { "a.txt", "zip a" }, { "d/", {} }, { "d/b.txt", "zip b" }, { "inner.zip", "PK" } }));

    TSharedChosenFilesClass set(false, 0);
    // A walk without subfolders or archives adds only a.txt. The hidden file and b.htm are not
    // taken.
    EXPECT_EQ(set.AddedFolderContents(root, "*.txt", false, false), 1);
    // With subfolders and archives, sub/c.txt and the two .txt members are added. a.txt is not
    // added again, and inner.zip does not match "*.txt".
    EXPECT_EQ(set.AddedFolderContents(root, "*.txt", true, true), 3); // sub/c.txt + 2 members
    EXPECT_EQ(set.Count(), 4); // the revisited top folder added nothing twice
    QStringList full;
    for (int i = 0; i < set.Count(); ++i)
        full << set.FullFilename(i);
    full.sort();
    // A member's full name is the archive path followed by its path inside the archive.
    EXPECT_EQ(full,
        QStringList({ root + "/a.txt", root + "/arch.zip/a.txt", root + "/arch.zip/d/b.txt",
            root + "/sub/c.txt" }));

    // The member's file comes back through the temporary folder.
    for (int i = 0; i < set.Count(); ++i) {
        if (set.ZipNumber(i) == 0)
            continue;
        // A member is extracted to a temporary file whose content is the member's text.
        const QString tmp = set.TempFilewithZipOpened(i);
        QFile f(tmp);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << tmp;
        EXPECT_TRUE(f.readAll().startsWith("zip "));
    }

    // A repeated file and an empty file are both refused.
    EXPECT_TRUE(set.ToolAddAFile(root + "/b.htm"));
    EXPECT_FALSE(set.ToolAddAFile(root + "/b.htm"));
    WriteFile(root + "/empty.txt", "");
    EXPECT_FALSE(set.ToolAddAFile(root + "/empty.txt"));

    // Existence: remove one file and rewrite the archive without a member.
    QFile::remove(root + "/sub/c.txt");
    // c.txt is gone and the rebuilt archive keeps only a.txt. Three entries remain (a.txt,
    // arch.zip/a.txt and b.htm), all marked found.
    ASSERT_TRUE(MakeZip(root + "/arch.zip", { { "a.txt", "zip a" } }));
    EXPECT_EQ(set.CheckFilesExist(), 3);
    for (int i = 0; i < set.Count(); ++i)
        EXPECT_EQ(set.Entry(i).wanted_state, ws_found);
}

TEST(ChosenFiles, ZipMembersAreFoundByPathWhenTheArchiveIsRewritten)
{
    QTemporaryDir dir;
    const QString zip = dir.path() + "/c.zip";
    ASSERT_TRUE(MakeZip(zip, { { "a.txt", "text a" }, { "d/b.txt", "text b" } }));
    TSharedChosenFilesClass set(false, 0);
    // Archives are taken, subfolders are not, so both members are added.
    ASSERT_EQ(set.AddedFolderContents(dir.path(), "*.txt", false, true), 2);
    auto text_of = [&](int i) {
        QFile f(set.TempFilewithZipOpened(i));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    EXPECT_EQ(text_of(0), "text a");
    // The members change places: a recorded number now names the other member, whose text
    // must not be handed out.
    ASSERT_TRUE(MakeZip(zip, { { "d/b.txt", "text b" }, { "a.txt", "text a" } }));
    EXPECT_EQ(text_of(0), "text a");
    EXPECT_EQ(text_of(1), "text b");
    EXPECT_EQ(set.CheckFilesExist(), 2);
    // d/b.txt is replaced by x.txt, so only a.txt remains.
    ASSERT_TRUE(MakeZip(zip, { { "x.txt", "text x" }, { "a.txt", "text a" } }));
    EXPECT_EQ(set.CheckFilesExist(), 1);
    EXPECT_EQ(set.FullFilename(0), zip + "/a.txt");
}

TEST(ChosenFiles, FileDatesKeepTwoSecondsWhicheverRouteAddsThem)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + "/a.txt", "a");
    WriteFile(dir.path() + "/b.txt", "b");
    // The modification time is set to 10:00:03.700. Both the folder walk and ToolAddAFile record
    // 10:00:02, the even second below it.
    const QDateTime odd(QDate(2020, 5, 5), QTime(10, 0, 3, 700));
    for (const char *n : { "/a.txt", "/b.txt" }) {
        QFile f(dir.path() + n);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(odd, QFileDevice::FileModificationTime));
    }
    const double even
        = vb::runtime::DateTimeFromQDateTime(QDateTime(QDate(2020, 5, 5), QTime(10, 0, 2)));
    TSharedChosenFilesClass set(false, 0);
    ASSERT_EQ(set.AddedFolderContents(dir.path(), "a.txt", false, false), 1);
    ASSERT_TRUE(set.ToolAddAFile(dir.path() + "/b.txt"));
    EXPECT_EQ(set.Entry(0).file_time, even);
    EXPECT_EQ(set.Entry(1).file_time, even);
    // The text date is derived from the rounded file time.
    EXPECT_EQ(set.Entry(1).text_date, vb::runtime::DateTimeToJulianAddingConst(even));
}

TEST(ChosenFiles, CheckFilesExistMissingMissingPresent)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + "/here.txt", "x");
    TSharedChosenFilesClass set(false, 0);
    set.AddedAFile(Rec("gone1.txt", 1), dir.path());
    set.AddedAFile(Rec("gone2.txt", 1), dir.path());
    set.AddedAFile(Rec("here.txt", 1), dir.path());
    // The two files that do not exist are removed; only here.txt stays.
    EXPECT_EQ(set.CheckFilesExist(), 1);
    EXPECT_EQ(Names(set), QStringList { "here.txt" });
}

TEST(ChosenFiles, UnicodeCheckAndConversion)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + "/ascii.txt", "plain");
    WriteFile(dir.path() + "/utf8.txt", "caf\xC3\xA9\n");
    WriteFile(dir.path() + "/ansi.txt", "caf\xE9\n");
    WriteFile(dir.path() + "/u16.txt",
        QByteArray("\xFF\xFE"
                   "a\0",
            4));
    TSharedChosenFilesClass set(false, 0);
    for (auto n : { "u16.txt", "utf8.txt", "ansi.txt", "ascii.txt", "missing.txt" })
        set.AddedAFile(Rec(n, 1), dir.path());
    // The kinds found are UTF-16LE, UTF-8 and ANSI. The file that does not exist is skipped with
    // kind 0, and the result reports mixed kinds and some UTF-8.
    const auto r = set.CheckForUnicode(true);
    EXPECT_TRUE(r.mixed_kinds);
    EXPECT_TRUE(r.any_utf8);
    EXPECT_EQ(set.ContentsKind(0), fc_utf16le);
    EXPECT_EQ(set.ContentsKind(1), fc_utf8);
    EXPECT_EQ(set.ContentsKind(2), fc_ansi);
    EXPECT_EQ(set.ContentsKind(4), 0); // missing: skipped
    // Conversion leaves the first four files as UTF-16LE, the plain ASCII file included.
    set.ConvertUTF8sToUnicode();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(set.ContentsKind(i), fc_utf16le) << i;
    QFile f(dir.path() + "/utf8.txt");
    f.open(QIODevice::ReadOnly);
    const QByteArray b = f.readAll();
    // Each converted file starts with a two-byte mark, followed by the same text as UTF-16. The
    // ANSI byte 0xE9 comes back as the same accented letter.
    EXPECT_EQ(QString::fromUtf16(
                  reinterpret_cast<const char16_t *>(b.constData() + 2), (b.size() - 2) / 2),
        QString::fromUtf8("caf\xC3\xA9\n"));
    QFile g(dir.path() + "/ansi.txt");
    g.open(QIODevice::ReadOnly);
    const QByteArray c = g.readAll();
    EXPECT_EQ(QString::fromUtf16(
                  reinterpret_cast<const char16_t *>(c.constData() + 2), (c.size() - 2) / 2),
        QString::fromUtf8("caf\xC3\xA9\n"));
}

TEST(ChosenFiles, UnicodeCheckOfZipMembersAndDamagedArchives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(MakeZip(dir.path() + "/c.zip",
        { { "ascii.txt", "plain" }, { "utf8.txt", "caf\xC3\xA9" },
            { "zeros.txt", QByteArray(2 * 1024 * 1024, '\0') } }));
    // The damaged archive starts like a zip but is not one; the walk reports it once through the
    // callback and still adds the three good members.
    WriteFile(dir.path() + "/damaged.zip", "PK\x03\x04 not an archive");
    TSharedChosenFilesClass set(false, 0);
    QStringList damaged;
    set.on_damaged_archive = [&](const QString &archive) { damaged << archive; };
    ASSERT_EQ(set.AddedFolderContents(dir.path(), "*.txt", false, true), 3);
    EXPECT_EQ(damaged, QStringList { dir.path() + "/damaged.zip" });
    // Quick and thorough checks agree: ASCII reads as ANSI, and 2 MB of zero bytes reads as
    // binary.
    for (const bool thorough : { false, true }) {
        const auto r = set.CheckForUnicode(thorough);
        EXPECT_TRUE(r.mixed_kinds);
        EXPECT_TRUE(r.any_utf8);
        EXPECT_EQ(set.ContentsKind(0), fc_ansi);
        EXPECT_EQ(set.ContentsKind(1), fc_utf8);
        EXPECT_EQ(set.ContentsKind(2), fc_binary);
    }
}
