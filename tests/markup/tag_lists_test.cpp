/*
 * Tests the tag lists read from user tag files: the keep, delete and translate lists, their entry
 * syntax and options, colour names, consent prompts for unusual entries, file encodings, pairing
 * of opening and closing tags, and the binary swap file each list saves and loads. A list reads
 * text through ReadFromUserBytes or from a file and reports through TagListHooks. CheckTagPartners
 * then pairs the tags, and SavedToTempfile and LoadFromTempFile move the records through a .dat
 * file in the list's folder.
 */
#include "markup/tag_swap_lists.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <random>

using namespace vb::markup;

namespace
{

// Colours are in blue-green-red order, so red has its low byte set.
constexpr int32_t kRed = 0x0000FF, kYellow = 0x00FFFF, kBlue = 0xFF0000;

struct Fixture {
    QTemporaryDir dir;
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("list.tag"))
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
};

std::vector<QString> Tags(const TTagRecList &list)
{
    std::vector<QString> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Rec(i).tag);
    return out;
}

// Builds UTF-16 bytes with the byte-order mark of the chosen order, one unit per QChar.
QByteArray Utf16(const QString &s, bool little)
{
    QByteArray b = little ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : s) {
        char u[2];
        if (little)
            qToLittleEndian<uint16_t>(c.unicode(), u);
        else
            qToBigEndian<uint16_t>(c.unicode(), u);
        b.append(u, 2);
    }
    return b;
}

} // namespace

TEST(KeepList, EntriesOptionsAndColours)
{
    Fixture fx;
    TTagsToKeepList list(0, 0, fx.dir.path());
    TagColourStyle style { 0x112233, 0x445566, 0x778899 };
    list.setColourStyle(style);
    // Commas split entries on one line. <x> names the same colour twice and gets black on white; a
    // lone colour sets only the foreground; <i>, with no option, takes the style's tag colours.
    // The comment line, the empty <> and <u> with its unclosed colour are dropped.
    const QString file = fx.write("<b> /colour=\"red on yellow\", <i>\r\n"
                                  "<x> /color=\"Blue on BLUE\"\r\n"
                                  "<y> /colour=\"blue\"\n"
                                  "<d> /description \"one, two\" /play media\n"
                                  "<t> /tagstring_only\n"
                                  "; comment, <c>, <e>\n"
                                  "<>\n"
                                  "<u> /colour=\"red\n");
    ASSERT_TRUE(list.ReadFromUserSpecifiedFile(file));
    ASSERT_EQ(Tags(list), (std::vector<QString> { "<b>", "<i>", "<x>", "<y>", "<d>", "<t>" }));
    EXPECT_EQ(list.Rec(0).foreground_colour, kRed);
    EXPECT_EQ(list.Rec(0).background_colour, kYellow);
    EXPECT_EQ(list.Rec(1).foreground_colour, style.tagText);
    EXPECT_EQ(list.Rec(1).background_colour, style.tagBackground);
    EXPECT_EQ(list.Rec(2).foreground_colour, 0x000000); // same colours: black on white
    EXPECT_EQ(list.Rec(2).background_colour, 0xFFFFFF);
    EXPECT_EQ(list.Rec(3).foreground_colour, kBlue); // no " ON ": ordinary background
    EXPECT_EQ(list.Rec(3).background_colour, style.background);
    EXPECT_EQ(list.Rec(4).description, "one, two");
    EXPECT_TRUE(list.Rec(4).isMediaTag);
    EXPECT_TRUE(list.Rec(5).added.isTagForTagStringOnlyDisplay);
    EXPECT_EQ(list.Rec(0).partner, -1);
    // The unclosed colour value was counted and dropped; the quote it opened stays counted.
    EXPECT_EQ(list.unusual_count, 1);
    // Quotes: two on each of the first four lines and one on the last make 9.
    EXPECT_EQ(list.quote_count, 9);
}

TEST(KeepList, TagColourNames)
{
    const struct {
        const char *name;
        int32_t colour;
    } cases[] = {
        { "Cream", 0xF0FFFF },
        { "light blue", 0xE6D8AD },
        { "Sky Blue", 0xEBCE87 },
        { "Dollar Green", 0xC0DCC0 },
        { "Grey-Green", 0x8FBC8F },
        { "Light Purple", 0xD670DA },
        { "grey", 0x808080 },
        { "Dark Grey", 0xA9A9A9 },
        { "navy", 0x800000 },
        { "no such colour", -1 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TagColourFromName(QString::fromLatin1(c.name)), c.colour) << c.name;
}

TEST(KeepList, UnusualEntriesNeedConsent)
{
    for (const bool answer : { false, true }) {
        TTagsToKeepList list(0, 0, QString());
        int asked = 0;
        TagListHooks hooks;
        hooks.askYesNo = [&](const QString &, const QString &text, int help) {
            ++asked;
            EXPECT_TRUE(text.contains("abc"));
            EXPECT_EQ(help, 1850);
            return answer;
        };
        list.setHooks(hooks);
        // Only abc is counted as unusual and asked about; a yes keeps it as the one entry.
        list.ReadFromUserBytes("ab, abc", "f.tag");
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(list.unusual_count, 1);
        EXPECT_EQ(list.Count(), answer ? 1 : 0);
    }
    TTagsToKeepList silent(0, 0, QString());
    TagListHooks hooks;
    hooks.silent = true;
    hooks.askYesNo = [](const QString &, const QString &, int) -> bool {
        ADD_FAILURE() << "asked while silent";
        return true;
    };
    silent.setHooks(hooks);
    // In silent mode the unusual entry is dropped without asking.
    silent.ReadFromUserBytes("abc", "f.tag");
    EXPECT_EQ(silent.Count(), 0);
}

TEST(KeepList, PartnersPairOpeningAndClosingTags)
{
    TTagsToKeepList list(0, 0, QString());
    list.ReadFromUserBytes("<p>\n</p>\n<q>\n", "f.tag");
    list.CheckTagPartners();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Rec(0).tag_type, on_tag);
    EXPECT_EQ(list.Rec(0).partner, 1);
    EXPECT_EQ(list.Rec(1).tag_type, off_tag);
    EXPECT_EQ(list.Rec(1).partner, 0);
    EXPECT_EQ(list.Rec(2).tag_type, unique_tag);
    EXPECT_EQ(list.Rec(2).partner, -1);

    // Several of one name: each takes the first of the other kind; the first taken keeps it.
    TTagsToKeepList more(0, 0, QString());
    // Names are compared with spaces, asterisks and slashes removed, and a slash makes an off tag.
    // The three on forms of s all take </s> at 1, and both off forms take <s> at 0. The two <p>
    // have no off form, so they stay unpaired, yet they are on tags.
    more.ReadFromUserBytes("<s>, </s>, <s >, </ s>, <*s>, <p>, <p>", "f.tag");
    more.CheckTagPartners();
    const int16_t partners[] = { 1, 0, 1, 0, 1, -1, -1 };
    const TTag_OnOffUnique kinds[] = { on_tag, off_tag, on_tag, off_tag, on_tag, on_tag, on_tag };
    for (int i = 0; i < more.Count(); ++i) {
        EXPECT_EQ(more.Rec(i).partner, partners[i]) << i;
        EXPECT_EQ(more.Rec(i).tag_type, kinds[i]) << i;
    }
}

TEST(TagFileReading, EncodingsHolesAndLineEnds)
{
    Fixture fx;
    {
        TTagsToKeepList list(0, 0, QString());
        EXPECT_FALSE(list.ReadFromUserSpecifiedFile(fx.dir.filePath("missing.tag")));
        // An empty file and a lone < both read without error but give no entries.
        EXPECT_TRUE(list.ReadFromUserSpecifiedFile(fx.write("", "empty.tag")));
        EXPECT_TRUE(list.ReadFromUserSpecifiedFile(fx.write("<", "one.tag")));
        EXPECT_EQ(list.Count(), 0);
    }
    for (const bool little : { true, false }) {
        TTagsToKeepList list(0, 0, QString());
        // U+2029, a vertical tab and CRLF all end lines in UTF-16 input of either byte order.
        list.ReadFromUserSpecifiedFile(
            fx.write(Utf16(QString::fromUtf8("<ü>\u2029<a>\u000B<b>\r\n<c>"), little)));
        EXPECT_EQ(
            Tags(list), (std::vector<QString> { QString::fromUtf8("<ü>"), "<a>", "<b>", "<c>" }));
    }
    {
        // 8-bit text is read in the ANSI code page, so UTF-8 bytes are taken one by one.
        TTagsToKeepList list(0, 0, QString());
        // A CR before CRLF and a form feed also end lines here.
        list.ReadFromUserBytes("<\xE9>\r\r\n\x0c<\xC3\xA9>", "f.tag");
        EXPECT_EQ(Tags(list),
            (std::vector<QString> { QString::fromUtf8("<é>"), QString::fromUtf8("<Ã©>") }));
    }
    for (const bool answer : { false, true }) {
        TTagsToKeepList list(0, 0, QString());
        QString question;
        TagListHooks hooks;
        hooks.askYesNo = [&](const QString &, const QString &text, int) {
            question = text;
            return answer;
        };
        list.setHooks(hooks);
        // The NUL follows the 7 bytes <a>\n<b>; the question must name the file and contain 7, and
        // only a yes keeps the two entries.
        list.ReadFromUserBytes(QByteArray("<a>\n<b>\0<c>", 11), "holes.tag");
        EXPECT_TRUE(question.startsWith("holes.tag")) << question.toStdString();
        EXPECT_TRUE(question.contains("7"));
        EXPECT_EQ(list.Count(), answer ? 2 : 0);
    }
}

TEST(TagFileReading, UnbalancedQuoteCarriesCommasIntoLaterLines)
{
    TTagsToDeleteList list(0, 0, QString());
    list.ReadFromUserBytes("<a/> /description \"x\" \"\n<b/>, <c/>\n", "f.tag");
    // The third quote is never closed: the comma of the next line belongs to the entry.
    EXPECT_EQ(Tags(list), (std::vector<QString> { "<a/> \"", "<b/>, <c/>" }));
}

TEST(DeleteList, Entries)
{
    TTagsToDeleteList list(0, 0, QString());
    // <p> with no * part is dropped. <p>*</p> is kept as one on-middle-off entry with no partner
    // or colour, and the unclosed description drops <x>. Both dropped entries count as unusual.
    list.ReadFromUserBytes("<p>\n<p>*</p>\n<h1>*</h1> /description \"heading\"\n"
                           "<x>*</x> /description \"open\n",
        "f.tag");
    ASSERT_EQ(Tags(list), (std::vector<QString> { "<p>*</p>", "<h1>*</h1>" }));
    EXPECT_EQ(list.Rec(0).tag_type, on_middle_and_off_again_tag);
    EXPECT_EQ(list.Rec(0).partner, -1);
    EXPECT_EQ(list.Rec(0).foreground_colour, 0);
    EXPECT_EQ(list.Rec(1).description, "heading");
    EXPECT_EQ(list.unusual_count, 2);
}

TEST(EntityList, EntriesAndWarnings)
{
    TTagsToTranslateList list(0, 0, QString());
    std::vector<QString> warnings;
    TagListHooks hooks;
    hooks.warn = [&](const QString &, const QString &text) { warnings.push_back(text); };
    list.setHooks(hooks);
    // Each line gives an entity and its character: a plain character, #decimal, #x hex, {$hex} or
    // a lone #. The last six lines fail: bad digits, q and #12 with no leading &, a negative code,
    // a code over 65535 and an unknown form.
    list.ReadFromUserBytes("&amp; & ignored\n&eacute; #233\n&x41; #x41;\n&b; {$42}\n&hash; #\n"
                           "&bad; #zz\nq\n#12\n&no; #-1\n&big; #70000\n&six; #?\n",
        "ents.tag");
    ASSERT_EQ(list.Count(), 5);
    const struct {
        const char *long_form;
        char16_t short_form;
    } expected[] = { { "&amp;", u'&' }, { "&eacute;", 233 }, { "&x41;", 0x41 }, { "&b;", 0x42 },
        { "&hash;", u'#' } };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.Rec(i).long_form, QString::fromLatin1(expected[i].long_form));
        EXPECT_EQ(list.Rec(i).short_form, expected[i].short_form);
    }
    EXPECT_EQ(list.Rec(0).short_C1, 0x10); // punctuation
    EXPECT_EQ(list.Rec(1).short_C1, 0x102); // lower-case letter
    EXPECT_EQ(list.Rec(2).short_C1, 0x181); // upper-case letter and hex digit
    EXPECT_EQ(list.unusual_count, 6);
    // warnings_shown still counts all six.
    ASSERT_EQ(warnings.size(), 5u); // the sixth error is counted but not shown
    EXPECT_TRUE(warnings[0].contains("&bad; #zz"));
    EXPECT_TRUE(warnings[0].contains(list.list_name));
    EXPECT_EQ(list.warnings_shown, 6);
}

TEST(SwapFiles, LayoutAndRoundTrip)
{
    Fixture fx;
    TTagsToKeepList empty(0, 0, fx.dir.path());
    ASSERT_TRUE(empty.SavedToTempfile());
    QFile f(fx.dir.filePath("tags_to_keep.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An empty list writes count 0 and version 1, four bytes each, low byte first.
    EXPECT_EQ(f.readAll(), QByteArray("\0\0\0\0\1\0\0\0", 8));
    f.close();

    TTagsToKeepList keep(0, 0, fx.dir.path());
    keep.ReadFromUserBytes("<b> /colour=\"red on yellow\" /description \"bold\" /play media "
                           "/tagstring_only\n</b>",
        "f.tag");
    keep.CheckTagPartners();
    ASSERT_TRUE(keep.SavedToTempfile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    QByteArray first;
    // A negative count marks the versioned form, and -2 means two records. Each record holds four
    // bytes of type, partner and flags, then two colours, then a flag byte and 71 zero bytes, then
    // each string as a 32-bit length and UTF-16 units.
    first += QByteArray("\xFE\xFF\xFF\xFF", 4); // count -2
    first += QByteArray("\1\0\0\0", 4); // version 1
    first += QByteArray("\1\1\0\1", 4); // on_tag, partner 1, media
    first += QByteArray("\xFF\0\0\0\xFF\xFF\0\0", 8); // red, yellow
    first += QByteArray(1, '\1') + QByteArray(71, '\0');
    first += QByteArray("\3\0\0\0<\0b\0>\0", 10);
    first += QByteArray("\4\0\0\0b\0o\0l\0d\0", 12);
    EXPECT_EQ(bytes.left(first.size()), first);

    TTagsToKeepList back(0, 0, fx.dir.path());
    ASSERT_TRUE(back.LoadFromTempFile());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.swap_version, 1);
    for (int i = 0; i < 2; ++i) {
        // The round trip keeps the order and every stored byte.
        EXPECT_EQ(back.IndexOf(keep.Rec(i)), i);
        EXPECT_EQ(StoredTagPlainBytes(back.Rec(i)), StoredTagPlainBytes(keep.Rec(i)));
    }

    TTagsToTranslateList ents(0, 0, fx.dir.path());
    ents.ReadFromUserBytes("&gt; >\n&lt; <", "e.tag");
    ASSERT_TRUE(ents.SavedToTempfile());
    QFile ef(ents.TempFilename());
    ASSERT_TRUE(ents.TempFilename().endsWith("/entity_tags.dat"));
    ASSERT_TRUE(ef.open(QIODevice::ReadOnly));
    // An entity record starts with the short form > and its short_C1 value 0x10, then the long
    // form's length, 4.
    EXPECT_EQ(ef.readAll().mid(8, 8), QByteArray(">\0\x10\0\4\0\0\0", 8));
    TTagsToTranslateList entsBack(0, 0, fx.dir.path());
    ASSERT_TRUE(entsBack.LoadFromTempFile());
    ASSERT_EQ(entsBack.Count(), 2);
    EXPECT_EQ(entsBack.IndexOf(ents.Rec(1)), 1);
    EXPECT_EQ(entsBack.Rec(5).long_form, QString()); // beyond Count: an empty record
}

TEST(SwapFiles, UnversionedAndDamaged)
{
    // A positive count is the old form: 12-byte records, the rest zero.
    QByteArray old("\1\0\0\0", 4);
    old += QByteArray("\2\0\0\0\x10\0\0\0\x20\0\0\0", 12);
    // The tag is stored as length 2 in a 12-byte field, so only <p is read.
    old += QByteArray("\2\0\0\0<\0p\0\0\0\0\0", 12);
    vb::runtime::ByteReader buf(old);
    TTagsToDeleteList list(0, 0, QString());
    ASSERT_TRUE(list.LoadFromStream(buf));
    EXPECT_EQ(list.swap_version, 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Rec(0).tag_type, off_tag);
    EXPECT_EQ(list.Rec(0).foreground_colour, 0x10);
    EXPECT_EQ(list.Rec(0).background_colour, 0x20);
    EXPECT_EQ(list.Rec(0).tag, "<p");

    // The 84 zero bytes fill one record's fixed part: 4 bytes of type, partner and flags, 8 of
    // colours and 72 of flags, so the next 4 bytes are the tag's length.
    const QByteArray damaged[] = {
        QByteArray("\1\0", 2), // short count
        QByteArray("\x00\x00\x00\x80\1\0\0\0", 8), // huge count, no items
        QByteArray("\xFF\xFF\xFF\xFF\1\0\0\0", 8) + QByteArray(84, '\0')
            + QByteArray("\xFF\xFF\xFF\x7F", 4), // string longer than the file
        QByteArray("\xFF\xFF\xFF\xFF\1\0\0\0", 8) + QByteArray(84, '\0')
            + QByteArray("\xFF\xFF\xFF\xFF", 4), // negative string length
    };
    for (const QByteArray &bytes : damaged) {
        vb::runtime::ByteReader b(bytes);
        TTagsToKeepList l(0, 0, QString());
        EXPECT_FALSE(l.LoadFromStream(b));
        EXPECT_EQ(l.Count(), 0);
    }
    // The temporary folder is removed as soon as the list is built, so no swap file exists.
    TTagsToKeepList none(0, 0, QTemporaryDir().path());
    EXPECT_FALSE(none.LoadFromTempFile());
}

TEST(SwapLists, CompareWithBaseIsLocaleAware)
{
    // Comparison follows the locale's collation: in plain code order B (66) sorts before a (97),
    // but here a sorts first.
    TTagsToKeepList list(0x0409, 0, QString());
    list.ReadFromUserBytes("<a>, <B>", "f.tag");
    list.Item(1)->SetBase();
    EXPECT_LT(list.Item(0)->CompareWithBase(), 0); // "a" sorts before "B" in English
    EXPECT_EQ(list.Item(1)->CompareWithBase(), 0);
    TTagsToTranslateList ents(0x0409, 0, QString());
    ents.ReadFromUserBytes("&b; b, &a; a", "f.tag");
    // Translate lists compare long forms: &a; sorts before the base &b;.
    ents.Item(0)->SetBase();
    EXPECT_EQ(ents.comparison_base.long_form, "&b;");
    EXPECT_EQ(ents.Item(0)->CompareWithBase(), 0);
    EXPECT_LT(ents.Item(1)->CompareWithBase(), 0);
}

// The grouped pairing gives exactly what comparing every item with every other gives, also
// when a second file is read into a list that already holds paired tags.
TEST(KeepList, PairingMatchesTheItemByItemScan)
{
    // Reference pairing: for each item, scan all the others with the same bare name, and give both
    // their kind. At the first one of the other kind, each takes the other as partner if it has
    // none, and the scan stops.
    const auto reference = [](std::vector<TStoredTagRec> recs) {
        const auto bare = [](QString t) {
            t.remove(' ');
            t.remove('*');
            t.remove('/');
            return t;
        };
        const int n = int(recs.size());
        for (int i = 0; i < n; ++i) {
            const TTag_OnOffUnique ki = recs[i].tag.contains('/') ? off_tag : on_tag;
            for (int j = 0; j < n; ++j) {
                if (j == i || bare(recs[j].tag) != bare(recs[i].tag))
                    continue;
                const TTag_OnOffUnique kj = recs[j].tag.contains('/') ? off_tag : on_tag;
                recs[i].tag_type = ki;
                recs[j].tag_type = kj;
                if (ki != kj) {
                    if (recs[i].partner == -1)
                        recs[i].partner = int16_t(j);
                    if (recs[j].partner == -1)
                        recs[j].partner = int16_t(i);
                    break;
                }
            }
        }
        return recs;
    };
    // A fixed seed makes every run see the same 200 random lists.
    std::mt19937 rng(7);
    const char *names[]
        = { "<a>", "</a>", "<a >", "</ a>", "<*a>", "<b>", "</b>", "<c/>", "<c>", "<d>" };
    for (int round = 0; round < 200; ++round) {
        TTagsToKeepList list(0, 0, QString());
        // The second file is read into the already paired list, so partners from the first pass
        // must come out as the reference computes them from the current records.
        for (int file = 0; file < 2; ++file) {
            QByteArray text;
            const int count = int(rng() % 12);
            for (int k = 0; k < count; ++k)
                text += QByteArray(names[rng() % 10]) + "\n";
            std::vector<TStoredTagRec> before;
            list.ReadFromUserBytes(text, "f.tag");
            for (int i = 0; i < list.Count(); ++i)
                before.push_back(list.Rec(i));
            list.CheckTagPartners();
            const std::vector<TStoredTagRec> expected = reference(before);
            for (int i = 0; i < list.Count(); ++i) {
                ASSERT_EQ(list.Rec(i).partner, expected[size_t(i)].partner) << round << " " << i;
                ASSERT_EQ(list.Rec(i).tag_type, expected[size_t(i)].tag_type) << round << " " << i;
            }
        }
    }
}
