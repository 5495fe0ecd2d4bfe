// Reading texts: encodings, mark-up and the tokenizer.
#include "engine/binary_io.h"
#include "engine/tag_end.h"
#include "engine/text_source.h"
#include "engine/tokenizer.h"
#include "engine/word_table.h"
#include "engine_test_util.h"

#include <atomic>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

using namespace vb::engine;
using namespace vb::engine::test;

namespace {

// Collect is the sink that Tokenize calls back: Word for each token, SentenceEnd, and LineEnd with
// whether the line was empty. Each word is folded through the table with a reused scratch buffer.
struct Collect {
    const CharTable &table;
    bool caseSensitive = false;
    std::vector<std::string> words;
    int sentences = 0;
    ParagraphCounter paragraphs;
    std::string scratch;
    void Word(const Token &t) { words.emplace_back(FoldToken(t, table, caseSensitive, scratch)); }
    void SentenceEnd() { ++sentences; }
    void LineEnd(bool empty) { paragraphs.Line(empty); }
};

Collect Scan(const std::string &text, LanguageRules rules = {}, bool numbers = true, bool cs = false)
{
    // The returned Collect holds a reference to the table, so the table must outlive this call.
    // Each call replaces the pointer, so only the latest Scan result is backed by this holder.
    static std::shared_ptr<const CharTable> keep;
    keep = CharTableFor(rules);
    Collect c{*keep, cs, {}, 0, {}, {}};
    Tokenize(text, *keep, numbers, rules, c);
    return c;
}

// Words are joined with "|", and an empty vector gives "".
std::string Join(const std::vector<std::string> &v)
{
    std::string s;
    for (const auto &w : v)
        s += (s.empty() ? "" : "|") + w;
    return s;
}

struct ZipMember {
    std::string name;
    std::string data;
    bool stored = false; // kept uncompressed
};

// ASSERT macros in a void helper only return from the helper, so the calling test goes on after a
// failure here.
void MakeZip(const std::string &path, const std::vector<ZipMember> &members)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto &m : members) {
        const zip_int64_t i =
            zip_file_add(z, m.name.c_str(), zip_source_buffer(z, m.data.data(), m.data.size(), 0), 0);
        ASSERT_GE(i, 0);
        if (m.stored)
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(Tokenizer, WordsOfTable)
{
    LanguageRules hyphenBreaks;
    hyphenBreaks.hyphenBreaksWord = true;
    LanguageRules edges;
    edges.extraSymbolsWithin = U"'#";
    edges.allowSymbolsAtStart = true;
    edges.allowSymbolsAtEnd = true;
    struct Case {
        std::string text;
        LanguageRules rules;
        bool numbers;
        std::string words;
    } cases[] = {
        {"Don't stop, well-known!", {}, true, "don't|stop|well-known"},
        {"well-known", hyphenBreaks, true, "well|known"},
        {"Straße ÉCOLE Ωμέγα", {}, true, "straße|école|ωμέγα"},
        {"in 1990 we paid 3,500.25 for mp3s", {}, true, "in|1990|we|paid|3,500.25|for|mp3s"},
        {"in 1990 we paid 3,500.25 for mp3s", {}, false, "in|we|paid|for|mp3s"},
        {"'quoted' dogs'", {}, true, "quoted|dogs"},
        {"#tag and it's' end", edges, true, "#tag|and|it's'|end"},
        {"日本語のテキスト", {}, true, "日本語のテキスト"},
        {"nai\xcc\x88ve caf\xc3\xa9", {}, true, "nai\xcc\x88ve|caf\xc3\xa9"},
        {"", {}, true, ""},
        {"--- ... !!!", {}, true, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Join(Scan(c.text, c.rules, c.numbers).words), c.words) << c.text;
    EXPECT_EQ(Join(Scan("The THE the", {}, true, true).words), "The|THE|the");
}

// The sentence count in this test follows the existing note: a full stop followed by a lower-case
// letter does not end a sentence.
TEST(Tokenizer, SentencesAndParagraphs)
{
    auto c = Scan("Mr. smith went home. He ran! Did he? Yes. e.g. this one\n");
    EXPECT_EQ(c.sentences, 4); // "Mr. smith" and "Yes. e.g." go on: a lower-case letter follows
    auto lines = Scan("one line\nsecond line\nthird\n");
    // Without blank lines each line ends a paragraph, so three lines give three paragraphs.
    EXPECT_EQ(lines.paragraphs.Paragraphs(), 3u);
    auto blocks = Scan("one line\nsame paragraph\n\nnew one\n\n\nlast\n");
    // Blank lines separate paragraphs, and a run of several counts once: three blocks give 3.
    EXPECT_EQ(blocks.paragraphs.Paragraphs(), 3u);
}

// Splitting plain stretches 64 bytes at a time gives the same words, upper-case flags,
// sentences and line events as the byte-by-byte scan, for texts of every kind of character.
TEST(Tokenizer, BlocksOfPlainLettersChangeNothing)
{
    // Record writes every event into one string so the two scans can be compared exactly: the
    // token's bytes, "^" if upper-case, "#" if a number, then its character count.
    struct Record {
        const CharTable &table;
        std::string events;
        void Word(const Token &t)
        {
            events += std::string(t.start, t.bytes) + (t.upper ? "^" : "") + (t.number ? "#" : "") +
                      std::to_string(t.chars) + " ";
        }
        void SentenceEnd() { events += "| "; }
        void LineEnd(bool empty) { events += empty ? "[] " : "[-] "; }
    };
    // The first five pieces are plain ASCII words, and the first sixteen add the common
    // separators. The rest bring punctuation, digits, non-ASCII letters and tag characters.
    const char *pieces[] = {"a", "river", "Word", "THE", "abcdefghijklmnopqrstuvwxyzabcdefghij",
                            " ", " ", " ", "  ", ", ", "\n", "\n\n", ";", ":", "\r\n", "\t",
                            ". ", "! ", "? ", ",", "'", "-", "3", "1990", "3.5", "\xc3\xa9",
                            "\xce\xa9", "\"", "(", "#", "\n  \n", "<", ">", "<b>", "</i>"};
    LanguageRules hyphenBreaks;
    hyphenBreaks.hyphenBreaksWord = true;
    LanguageRules edges;
    edges.extraSymbolsWithin = U"'#";
    edges.allowSymbolsAtStart = edges.allowSymbolsAtEnd = true;
    LanguageRules commaInWords; // a comma that joins words: no blocks at all
    commaInWords.extraSymbolsWithin = U"',";
    LanguageRules byMarks;
    byMarks.paragraphsByMarks = byMarks.structureMarks = true;
    std::mt19937 rng(11);
    const LanguageRules plainRules;
    const LanguageRules *const all[] = {&plainRules, &hyphenBreaks, &edges, &commaInWords, &byMarks};
    for (const LanguageRules *each : all) {
        const LanguageRules &rules = *each;
        const auto table = CharTableFor(rules);
        // Every rule set except commaInWords lets the table treat plain ASCII letters as a block.
        // This confirms which path each run tests.
        EXPECT_EQ(table->PlainAsciiLetters(), each != &commaInWords);
        for (int round = 0; round < 400; ++round) {
            // Mostly words and separators, as running text is, with the rest sprinkled in.
            const size_t plainOnly = rng() % 3 == 0 ? 5 : std::size(pieces);
            std::string text;
            const size_t length = rng() % 900;
            while (text.size() < length)
                text += pieces[rng() % (rng() % 4 ? 16 : plainOnly)];
            // As it comes, and with its tags taken out (openers that start no tag stay).
            std::string cleaned = text;
            // The same text is also scanned after markup cleaning, which adds the spaces and
            // leftover openers that cleaning produces.
            CleanMarkup(cleaned, TextSettings{}, MarkupLists{}, nullptr);
            for (bool numbers : {true, false}) {
                for (const std::string *each : {&text, &cleaned}) {
                    Record bytewise{*table, {}}, blockwise{*table, {}};
                    // The last argument chooses the scan: false goes byte by byte, true goes
                    // through 64-byte blocks.
                    Tokenize(*each, *table, numbers, rules, bytewise, false);
                    Tokenize(*each, *table, numbers, rules, blockwise, true);
                    // ASSERT stops at the first mismatch, so a difference is reported once with
                    // the text that caused it.
                    ASSERT_EQ(blockwise.events, bytewise.events) << *each;
                }
            }
        }
        // And the bundled sample texts, real prose in three languages.
        for (const char *name : {"sample_english.txt", "sample_german.txt", "sample_french.txt"}) {
            // VB_SOURCE_DATA_DIR must be defined at build time to the folder that holds the
            // samples.
            const std::string text = ReadFile(std::string(VB_SOURCE_DATA_DIR) + "/" + name);
            // The size check makes sure the sample actually loaded, since an empty read would make
            // the comparison pass trivially.
            ASSERT_GT(text.size(), 1000u);
            Record bytewise{*table, {}}, blockwise{*table, {}};
            Tokenize(text, *table, true, rules, bytewise, false);
            Tokenize(text, *table, true, rules, blockwise, true);
            EXPECT_EQ(blockwise.events, bytewise.events) << name;
        }
    }
}

// A stop asked for while a long text is scanned ends the scan within about a megabyte.
TEST(Tokenizer, StopEndsALongScan)
{
    // The text has a million words of five or six bytes, about five megabytes. Every thirteenth is
    // "Word." so the text also holds sentence ends.
    const std::string text = [] {
        std::string t;
        for (int i = 0; i < 1000000; ++i)
            t += i % 13 ? "word " : "Word. ";
        return t;
    }();
    std::atomic<bool> stop{false};
    struct Counter {
        std::atomic<bool> &stop;
        size_t words = 0;
        // The first word reported, by either callback, sets the stop flag. How many words arrive
        // after that shows how soon the scan notices.
        void Word(const Token &)
        {
            ++words;
            stop = true;
        }
        void PlainWords(const char *, uint64_t starts, uint64_t, uint64_t)
        {
            // In block mode whole blocks arrive through PlainWords, and the set bits of starts
            // mark where words begin, so counting them counts the words.
            words += CountBits(starts);
            stop = true;
        }
        void SentenceEnd() {}
        void LineEnd(bool) {}
    } counter{stop};
    const auto table = CharTableFor({});
    Tokenize(text, *table, true, {}, counter, true, &stop);
    EXPECT_GT(counter.words, 0u);
    EXPECT_LT(counter.words, size_t(300000)); // a megabyte holds about 200,000 of these words
    Counter all{stop};
    // The flag is cleared, though this run passes nullptr and so never checks it. With no flag the
    // scan must reach all million words.
    stop = false;
    Tokenize(text, *table, true, {}, all, true, nullptr);
    EXPECT_EQ(all.words, 1000000u);
}

TEST(Decoding, EncodingsAndBinary)
{
    std::string reason;
    // The length is given because the bytes hold NULs. A leading FF FE marks UTF-16 little-endian,
    // and the windows-1252 fallback applies only when no mark is found.
    std::string utf16le("\xFF\xFE" "c\0a\0f\0\xE9\0", 10);
    ASSERT_TRUE(DecodeToUtf8(utf16le, "windows-1252", reason));
    EXPECT_EQ(utf16le, "caf\xc3\xa9");
    // Big-endian UTF-16 after FE FF, where a surrogate pair must become one four-byte UTF-8
    // character.
    std::string utf16be("\xFE\xFF\0c\0a\xD8\x3D\xDE\x00", 10);
    ASSERT_TRUE(DecodeToUtf8(utf16be, "windows-1252", reason));
    EXPECT_EQ(utf16be, "ca\xF0\x9F\x98\x80");
    // A UTF-8 byte order mark is removed and the rest is kept as it is.
    std::string bom("\xEF\xBB\xBFword");
    ASSERT_TRUE(DecodeToUtf8(bom, "windows-1252", reason));
    EXPECT_EQ(bom, "word");
    // Without any mark the fallback code page decodes the bytes above 0x7F, each becoming a
    // multi-byte UTF-8 character.
    std::string ansi("caf\xE9 \x93quoted\x94");
    ASSERT_TRUE(DecodeToUtf8(ansi, "windows-1252", reason));
    EXPECT_EQ(ansi, "caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d");
    const char elf[] = "\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0";
    // sizeof minus one drops the literal's final NUL. The bytes start like an executable header,
    // full of NULs, and must be refused with a reason that says "binary".
    std::string binary(elf, sizeof elf - 1);
    EXPECT_FALSE(DecodeToUtf8(binary, "windows-1252", reason));
    EXPECT_NE(reason.find("binary"), std::string::npos);
}

TEST(Markup, HeaderTagsEndMarkerAndSections)
{
    TextSettings s;
    s.headerEnd = "</header>";
    s.endOfTextMarker = "[EOT]";
    s.sectionMarker = "<chapter";
    MarkupLists none;
    std::vector<SectionMark> sections;
    std::string text = "<header>title words</header><chapter n=1>One two <b>three</b>"
                       "<chapter n=2>four a < b [EOT] after";
    // The header up to its end tag goes, tags become spaces, and everything from the end-of-text
    // marker on is cut. The "<" with no closing ">" before the cut stays as text.
    CleanMarkup(text, s, none, &sections);
    EXPECT_EQ(text, " One two  three  four a < b ");
    ASSERT_EQ(sections.size(), 2u);
    // Each section is recorded with the whole opening tag as its name and its offset in the
    // cleaned text, and the first is at 0.
    EXPECT_EQ(sections[0].name, "<chapter n=1>");
    EXPECT_EQ(sections[0].offset, 0u);
    EXPECT_EQ(sections[1].name, "<chapter n=2>");
    // With header cutting and tag removal both turned off, the text comes through untouched.
    s.cutHeader = false;
    s.ignoreTagsActive = false;
    std::string kept = "<header>x</header> y";
    CleanMarkup(kept, s, none, nullptr);
    EXPECT_EQ(kept, "<header>x</header> y");
}

// A tag holds no second opener, no blank line and no structure mark, and ends within the tag
// span counted in characters; any other opener is text, so no word is ever lost.
TEST(Markup, OpenersThatStartNoTagAreText)
{
    struct Case {
        std::string text;
        int span;
        std::string words;
    } cases[] = {
        {"< unclosed here\nx <a\nb> y", 200, "unclosed|here|x|y"},
        {"a <b\n\nc> d", 200, "a|b|c|d"},             // a blank line
        {"a <b\r\n \t\r\nc> d", 200, "a|b|c|d"},     // a blank line of blanks, CR LF
        {"a <b\r\rc> d", 200, "a|b|c|d"},             // CR line ends
        {"a <b\nc> d", 200, "a|d"},                    // one line end is allowed
        {"a <b <i>c</i> d", 200, "a|b|c|d"},            // a second opener
        {"a \x1E<b c> d", 200, "a|d"},
        {"a <b \x1E c> d", 200, "a|b|c|d"},            // a sentence mark
        {"x <12345678> y", 10, "x|y"},                  // ten characters: a tag
        {"x <123456789> y", 10, "x|123456789|y"},       // eleven: text
        {"x <\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9> y", 10, "x|y"},
        {"x <\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9> y", 10,
         "x|\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9|y"},
        {"x <never closed", 200, "x|never|closed"},
        {"a \u00abb \u00abc\u00bb d", 200, "a|b|d"}, // an opener of two bytes
    };
    for (const auto &c : cases) {
        TextSettings s;
        // There are two tag pairs, and the second opener is two bytes in UTF-8, so tag finding
        // must work on characters, not single bytes.
        s.ignoreTags = {{U'<', U'>'}, {U'\u00ab', U'\u00bb'}};
        // The span counts characters including both brackets: "<12345678>" is ten and still a tag,
        // while eleven is too many.
        s.tagSearchSpan = c.span;
        std::string text = c.text;
        CleanMarkup(text, s, MarkupLists{}, nullptr);
        EXPECT_EQ(Join(Scan(text).words), c.words) << c.text;
    }
    // TagEnd returns the offset just past the closer, 3 for "<a>" within a span of 3. "<ab>" needs
    // 4 characters, so it gives npos.
    EXPECT_EQ(TagEnd("<a>", 0, "<", ">", 3), 3u);
    EXPECT_EQ(TagEnd("<ab>", 0, "<", ">", 3), std::string_view::npos);
}

TEST(Markup, SwapFilesExcludeStretchesAndTranslateEntities)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    BinaryWriter ex;
    // The loader reads this layout: a leading marker, a count of one, a fixed 84-byte record, then
    // the pattern to exclude and a name.
    ex.I32(-1);
    ex.I32(1);
    std::string rec(84, '\0');
    ex.Raw(rec.data(), rec.size());
    ex.AString("<note>*</note>");
    ex.AString("notes");
    WriteFile(d + "/tags_to_exclude.dat", ex.Data());
    BinaryWriter en;
    // The entity file has a marker of its own and a count, then for each entity a UTF-16
    // character, a zero, and the entity text.
    en.I32(-2);
    en.I32(1);
    en.U16(u'&');
    en.U16(0);
    en.AString("&amp;");
    en.U16(0x00E9);
    en.U16(0);
    en.AString("&eacute;");
    WriteFile(d + "/entity_tags.dat", en.Data());
    TextSettings s;
    s.tagsToExcludeFile = d + "/tags_to_exclude.dat";
    s.entitiesFile = d + "/entity_tags.dat";
    MarkupLists lists;
    std::string reason;
    ASSERT_TRUE(lists.Load(s, reason)) << reason;
    std::string text = "caf&eacute; <note>drop this</note>salt &amp; pepper";
    CleanMarkup(text, s, lists, nullptr);
    // Both entities are translated, and the excluded stretch from <note> to </note> is removed,
    // leaving its spaces.
    EXPECT_EQ(text, "caf\xc3\xa9  salt & pepper");
    // A damaged swap file loads what it can and says so.
    WriteFile(d + "/bad.dat", std::string("\xFF\xFF\xFF\x7F", 4));
    s.tagsToExcludeFile = d + "/bad.dat";
    EXPECT_FALSE(lists.Load(s, reason));
}

TEST(Files, SpecificationsSubfoldersAndZipMembers)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    WriteFile(d + "/a.txt", "a");
    WriteFile(d + "/b.TXT", "b");
    WriteFile(d + "/c.dat", "c");
    WriteFile(d + "/sub/d.txt", "d");
    WriteFile(d + "/skip/e.txt", "e");
    // The extension match ignores case, so b.TXT counts: 2 files in the top folder only.
    EXPECT_EQ(ExpandFileSpecification(d + "/*.txt", "", false).size(), 2u);
    // Searched recursively with the "skip" folder excluded: a, b and sub/d make 3, and with
    // nothing excluded all 4 match.
    EXPECT_EQ(ExpandFileSpecification(d + "/*.txt", "skip", true).size(), 3u);
    EXPECT_EQ(ExpandFileSpecification(d + "/*.txt", "", true).size(), 4u);
    // Paths separated by ";" are taken one by one, whatever their extension.
    EXPECT_EQ(ExpandFileSpecification(d + "/a.txt;" + d + "/c.dat", "", false).size(), 2u);
    EXPECT_EQ(ExpandFileSpecification(d + "/none/*.txt", "", false).size(), 0u);

    const std::string zipPath = d + "/arch/texts.zip";
    std::filesystem::create_directories(d + "/arch");
    int err = 0;
    zip_t *z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    static const char one[] = "zipped words here";
    zip_file_add(z, "one.txt", zip_source_buffer(z, one, sizeof one - 1, 0), 0);
    zip_file_add(z, "dir/two.txt", zip_source_buffer(z, one, 6, 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    // An archive expands into one item per member. items[1] holds the full text, so it is one.txt,
    // while dir/two.txt holds only the first six bytes.
    auto items = ExpandFileSpecification(d + "/arch/*.zip", "", false);
    ASSERT_EQ(items.size(), 2u);
    std::string text, reason;
    ASSERT_TRUE(ReadTextBytes(items[1], text, reason));
    EXPECT_EQ(text, "zipped words here");
    // The folder holds only the zip, yet "*.txt" finds two items, so the pattern is matched
    // against the archive's members too.
    EXPECT_EQ(ExpandFileSpecification(d + "/arch/*.txt", "", false).size(), 2u);

    // The file starts with a zip signature but is not an archive. It is still listed, as one item,
    // and reading it fails with a reason that mentions zip.
    WriteFile(d + "/broken/bad.zip", "PK\x03\x04 this is not really a zip archive");
    auto bad = ExpandFileSpecification(d + "/broken/*.zip", "", false);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_FALSE(ReadTextBytes(bad[0], text, reason));
    EXPECT_NE(reason.find("zip"), std::string::npos);
}

// Keys that share their first eight bytes, differ only in length, or are longer than a slot
// can record the length of, keep distinct ids through the table's growth.
TEST(WordTableKeys, SharedPrefixesLengthsAndLongKeys)
{
    // The keys include the empty key, keys sharing an eight-byte prefix, and "abcdefgh" again with
    // a trailing NUL so it differs only in length. Keys of 254 to 300 bytes come in pairs that
    // differ only in the last byte.
    std::vector<std::string> keys = {"", "a", "abcdefgh", "abcdefghi", "abcdefghj", "abcdefgh"};
    keys.back().push_back('\0');
    for (size_t n : {254, 255, 256, 300})
        for (char last : {'x', 'y'})
            keys.push_back(std::string(n - 1, 'q') + last);
    for (int i = 0; i < 5000; ++i)
        keys.push_back("word" + std::to_string(i * 7919));
    WordTable table;
    for (size_t k = 0; k < keys.size(); ++k) {
        bool inserted = false;
        // Ids are handed out in insertion order from 0, so a new key's id equals its index.
        ASSERT_EQ(table.FindOrInsert(keys[k], inserted), k) << k;
        ASSERT_TRUE(inserted) << k;
    }
    ASSERT_EQ(table.Size(), keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        bool inserted = true;
        EXPECT_EQ(table.FindOrInsert(keys[k], inserted), k);
        EXPECT_FALSE(inserted);
        EXPECT_EQ(table.Find(keys[k]), k);
        EXPECT_EQ(table.Key(uint32_t(k)), keys[k]);
    }
    EXPECT_EQ(table.Find("abcdefghk"), WordTable::kNone);
    // 255 q's shares length and prefix with "q…x" and "q…y" but was never inserted. Likewise 299
    // q's plus "z" matches the 300-byte keys except in its last byte.
    EXPECT_EQ(table.Find(std::string(255, 'q')), WordTable::kNone);
    EXPECT_EQ(table.Find(std::string(299, 'q') + "z"), WordTable::kNone);
}

TEST(Utf8, LengthCountsCharactersAtEveryAlignment)
{
    const std::string pieces[] = {"a", "\xC3\xA9", "\xE2\x80\x9C", "\xF0\x9F\x98\x80", "\x80", "\xBF"};
    // A lone continuation byte counts as no character.
    const size_t chars[] = {1, 1, 1, 1, 0, 0}; // lone continuation bytes count as none
    uint32_t seed = 7;
    for (int len = 0; len < 60; ++len) {
        std::string s;
        size_t expected = 0;
        for (int k = 0; k < len; ++k) {
            // A linear congruential step gives the same mix of pieces on every run. Lengths 0 to
            // 59 pieces, up to 236 bytes, put each piece at many alignments.
            seed = seed * 1103515245u + 12345u;
            const size_t which = (seed >> 16) % 6;
            s += pieces[which];
            expected += chars[which];
        }
        EXPECT_EQ(Utf8Length(s), expected) << len;
    }
}

// Only regular files are read, and never more than the cap, whatever the file states.
TEST(Files, KindsAndCapsAreCheckedBeforeReading)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    WriteFile(d + "/a.txt", std::string(100, 'a'));
    const std::string fifo = d + "/pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        uint64_t cap;
        const char *reason; // "" when read
    } cases[] = {
        {d + "/a.txt", 100, ""},
        {d + "/a.txt", 99, "too large"},
        {d + "/none.txt", 100, "no such file"},
        {d, 100, "not a regular file"},
        {fifo, 100, "FIFO"}, // an ordinary open would wait for a writer for ever
        {"/dev/zero", uint64_t(1) << 31, "not a regular file"},
        {"/proc/self/status", 16, "too large"}, // states no size
    };
    for (const auto &c : cases) {
        std::string text = "old", reason;
        // The read must succeed exactly when no reason is expected, and the reason must contain
        // the expected text.
        EXPECT_EQ(ReadTextBytes(TextItem{c.path, ""}, text, reason, c.cap), *c.reason == 0) << c.path;
        EXPECT_TRUE(Contains(reason, c.reason)) << c.path << ": " << reason;
        if (*c.reason) {
            // On failure the old content "old" is cleared, so no stale text is left in the output.
            EXPECT_TRUE(text.empty()) << c.path;
        }
    }
    // The run's texts and lists alike: a FIFO among them is named, not waited for.
    TextSettings settings;
    MarkupLists none;
    std::string text, reason;
    // LoadText, which goes through the same reading path, must also name the FIFO instead of
    // waiting on it.
    EXPECT_FALSE(LoadText(TextItem{fifo, ""}, settings, none, text, nullptr, reason));
    EXPECT_TRUE(Contains(reason, "FIFO")) << reason;
}

TEST(Files, UnreadableFileNamesPermission)
{
    QTemporaryDir dir;
    // QTemporaryDir creates its folder for its owner only, so it is opened to others so that the
    // unprivileged child can reach the file.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    const std::string secret = dir.path().toStdString() + "/secret.txt";
    WriteFile(secret, "words");
    // Mode 0 takes every permission away, so opening the file must be denied to anyone but root.
    ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
    // Root reads every file: the reading runs in a child process as an unprivileged user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because once the user id is dropped the process may no
        // longer change its group. Exit code 2 marks a failed drop.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(2);
        std::string text, reason;
        const bool read = ReadTextBytes(TextItem{secret, ""}, text, reason);
        // _exit ends the child without running the test framework's exit handlers. Status 0 means
        // the read failed with a "permission denied" reason.
        _exit(!read && Contains(reason, "permission denied") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Binary data is refused from its first kilobytes, so a large binary member is never unpacked
// whole: the member below is damaged near its end (its check sum fails), which only a whole
// read would notice.
TEST(Files, BinaryMembersAreRefusedFromTheirFirstBytes)
{
    QTemporaryDir dir;
    const std::string zipPath = dir.path().toStdString() + "/bin.zip";
    // One MiB of zeros is stored uncompressed, so its bytes appear as they are inside the archive.
    std::string zeros(1 << 20, '\0');
    MakeZip(zipPath, {{"zeros.txt", zeros, true}, {"text.txt", "plain words", false}});
    std::string archive = ReadFile(zipPath);
    // The first run of 4096 zeros is the start of the stored member, because the headers before it
    // hold no such run.
    const size_t at = archive.find(std::string(4096, '\0'));
    ASSERT_NE(at, std::string::npos);
    // One byte, ten bytes before the member's end, is changed, so only a read that reaches the end
    // sees the check sum fail.
    archive[at + zeros.size() - 10] = 'x';
    WriteFile(zipPath, archive);

    TextSettings settings;
    MarkupLists none;
    std::string text, reason;
    // LoadText refuses the member from its first bytes, before it reaches the damage, so the
    // reason is the binary one and not "damaged".
    EXPECT_FALSE(LoadText(TextItem{zipPath, "zeros.txt"}, settings, none, text, nullptr, reason));
    EXPECT_EQ(reason, "binary file (not a text)");
    // A whole read finds the damage.
    EXPECT_FALSE(ReadTextBytes(TextItem{zipPath, "zeros.txt"}, text, reason));
    EXPECT_TRUE(Contains(reason, "damaged")) << reason;
    // The damaged member does not keep the archive's other member from being read.
    ASSERT_TRUE(LoadText(TextItem{zipPath, "text.txt"}, settings, none, text, nullptr, reason)) << reason;
    EXPECT_EQ(text, "plain words");
}

TEST(Files, ZipLimitsComeFromTheSettings)
{
    QTemporaryDir dir;
    const std::string zipPath = dir.path().toStdString() + "/a.zip";
    // Two members of 2000 bytes each, 4000 together. Runs of one letter compress well, so the
    // archive file itself is far smaller than 4000 bytes.
    MakeZip(zipPath, {{"1.txt", std::string(2000, 'w')}, {"2.txt", std::string(2000, 'v')}});
    MarkupLists none;
    std::string text, reason;
    TextSettings defaults;
    EXPECT_EQ(defaults.zipMemberLimit, kDefaultZipMemberLimit);
    EXPECT_EQ(defaults.zipArchiveLimit, kDefaultZipArchiveLimit);
    ASSERT_TRUE(LoadText(TextItem{zipPath, "2.txt"}, defaults, none, text, nullptr, reason));
    EXPECT_EQ(text.size(), 2000u);

    TextSettings small = defaults;
    // A member limit of 1999 is one byte below the member's 2000.
    small.zipMemberLimit = 1999;
    EXPECT_FALSE(LoadText(TextItem{zipPath, "1.txt"}, small, none, text, nullptr, reason));
    EXPECT_TRUE(Contains(reason, "zip member too large")) << reason;
    small = defaults;
    // 3999 is below the members' 4000 together but far above the file's size on disk, so the
    // archive limit is checked against the members' uncompressed sizes.
    small.zipArchiveLimit = 3999;
    EXPECT_FALSE(LoadText(TextItem{zipPath, "1.txt"}, small, none, text, nullptr, reason));
    EXPECT_TRUE(Contains(reason, "zip archive too large")) << reason;
}

// Archives stay open between reads of their members; the open one is never taken for
// another archive, nor for a new file written under its name.
TEST(Files, MembersOfAlternatingAndRewrittenArchives)
{
    QTemporaryDir dir;
    const std::string a = dir.path().toStdString() + "/a.zip";
    const std::string b = dir.path().toStdString() + "/b.zip";
    MakeZip(a, {{"t.txt", "from a"}, {"u.txt", "u of a"}});
    MakeZip(b, {{"t.txt", "from b"}});
    std::string text, reason;
    // Two rounds alternate between the archives, so an archive kept open from an earlier read must
    // never answer for the other one.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ReadTextBytes(TextItem{a, "t.txt"}, text, reason)) << reason;
        EXPECT_EQ(text, "from a");
        ASSERT_TRUE(ReadTextBytes(TextItem{b, "t.txt"}, text, reason)) << reason;
        EXPECT_EQ(text, "from b");
    }
    ASSERT_TRUE(ReadTextBytes(TextItem{a, "u.txt"}, text, reason)) << reason;
    // The archive is rewritten under the same name with different members, and the open handle
    // must be noticed as stale.
    MakeZip(a, {{"t.txt", "rewritten, longer text of a"}});
    ASSERT_TRUE(ReadTextBytes(TextItem{a, "t.txt"}, text, reason)) << reason;
    EXPECT_EQ(text, "rewritten, longer text of a");
    // u.txt is not in the rewritten archive, so it can no longer be read from it.
    EXPECT_FALSE(ReadTextBytes(TextItem{a, "u.txt"}, text, reason));
    std::filesystem::remove(a);
    EXPECT_FALSE(ReadTextBytes(TextItem{a, "t.txt"}, text, reason));
    EXPECT_TRUE(Contains(reason, "no such file")) << reason;
}

// A list the run reads (here the search words) that is a FIFO fails at once with its cause.
TEST(Files, ListsThatAreNotRegularFilesFailWithTheirCause)
{
    QTemporaryDir dir;
    const std::string fifo = dir.path().toStdString() + "/words.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Library library;
    EXPECT_FALSE(library.LoadSearchWordsFromFile(fifo, 0));
    // The failure message names the path followed by the cause.
    EXPECT_TRUE(Contains(library.FailureMessage(), fifo + ": not a regular file"))
        << library.FailureMessage();
    // Named among the texts, it is listed and then refused by name.
    const auto items = ExpandFileSpecification(dir.path().toStdString() + "/*.txt", "", false);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path, fifo);
}
