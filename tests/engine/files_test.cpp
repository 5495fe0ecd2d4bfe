// Result files, exports and list files.
#include "engine/exports.h"
#include "engine/lemmatiser.h"
#include "engine/result_files.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace vb::engine;
using namespace vb::engine::test;

namespace {

WordListResult SampleList()
{
    WordListResult r;
    r.header.settings = {{"case sensitive", "no"}};
    r.header.texts = {"a.txt", "b.txt"};
    r.header.created = "2024-01-01T00:00:00";
    // Five tokens overall is the base for the percentage column in the exports: "word" with
    // frequency 3 gives 3 / 5 = 60%.
    r.overall.tokens = r.overall.tokensUsed = 5;
    r.overall.types = 2;
    // perText gets one copy of the overall statistics, so the round trip below can check that
    // per-text records survive (size 1).
    r.perText = {r.overall};
    // In the fields' order: word, frequency, texts, dispersion, set flag, lemmas. The second
    // entry's word is two ASCII letters followed by a two-byte UTF-8 letter, so the round trip and
    // the exports carry non-ASCII text; it also has no lemmas and its flag is off.
    r.entries = {{"word", 3, 2, 0.5, true, "word(2) words(1)"}, {"caf\xc3\xa9", 2, 1, 0.25, false, ""}};
    return r;
}

} // namespace

TEST(ResultFiles, RoundTripsAndDamage)
{
    // QTemporaryDir removes the folder and everything in it when the test ends, so every file
    // written below goes into a fresh, empty folder.
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::string error;
    const WordListResult list = SampleList();
    // Each result kind is written and then read back from its own file. Only the fields checked
    // here are compared, not whole structs.
    ASSERT_TRUE(WriteWordListFile(list, d + "/l.lst", error));
    WordListResult back;
    ASSERT_TRUE(ReadWordListFile(d + "/l.lst", back, error)) << error;
    EXPECT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[1].word, "caf\xc3\xa9");
    EXPECT_EQ(back.entries[0].lemmas, "word(2) words(1)");
    EXPECT_EQ(back.header.Setting("case sensitive"), "no");
    EXPECT_EQ(back.perText.size(), 1u);

    ConcResult conc;
    conc.searchWords = {"w"};
    conc.lines = {{0, 0, 3, 1, 1, 50.f, "a w b", 2, 1}};
    conc.collocates = {{"a", 1, 1, 0, {1, 0}, 4, {}}};
    conc.clusters = {{"a w", 1}};
    ASSERT_TRUE(WriteConcFile(conc, d + "/c.cnc", error));
    ConcResult cback;
    ASSERT_TRUE(ReadConcFile(d + "/c.cnc", cback, error)) << error;
    EXPECT_EQ(cback.lines[0].context, "a w b");
    EXPECT_EQ(cback.collocates[0].byPosition.size(), 2u);

    KeywordResult kw;
    kw.entries = {{"k", 5, 1, 1, 1.0, 0.1, 12.5, 0.001, {}}};
    ASSERT_TRUE(WriteKeywordFile(kw, d + "/k.kws", error));
    KeywordResult kback;
    ASSERT_TRUE(ReadKeywordFile(d + "/k.kws", kback, error));
    EXPECT_DOUBLE_EQ(kback.entries[0].keyness, 12.5);

    // A file of another kind, a foreign file and every truncation fail cleanly.
    EXPECT_FALSE(ReadKeywordFile(d + "/l.lst", kback, error));
    EXPECT_NE(error.find("another kind"), std::string::npos);
    // A plain tab-separated text under a result file's extension is not a result file and must be
    // refused.
    WriteFile(d + "/foreign.lst", "word\t3\n");
    EXPECT_FALSE(ReadWordListFile(d + "/foreign.lst", back, error));
    EXPECT_FALSE(ReadWordListFile(d + "/missing.lst", back, error));
    const std::string bytes = ReadFile(d + "/l.lst");
    // Every proper prefix of a valid file, the empty one included, must fail to parse. So the
    // parser needs the whole of each section and never accepts a file that stops at a boundary.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        WordListResult part;
        EXPECT_FALSE(ParseWordList(std::string_view(bytes).substr(0, cut), part, error)) << cut;
    }
    // The rest of the copy stays valid, so only the check on that count can stop this parse.
    std::string huge = bytes;
    std::memset(huge.data() + 16, 0xFF, 4); // an absurd count of settings
    EXPECT_FALSE(ParseWordList(huge, back, error));
}

TEST(Exports, EachFormat)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const WordListResult list = SampleList();
    std::string error;
    ASSERT_TRUE(ExportTables(TablesOf(list), list.header, "wordlist", d + "/w.txt", kPlainText, error));
    const std::string txt = ReadFile(d + "/w.txt");
    // The plain-text export starts with a header row. The Set column comes after Lemmas even
    // though the set flag comes before the lemmas in the entry.
    EXPECT_EQ(txt.substr(0, txt.find('\n')), "N\tWord\tFreq.\t%\tTexts\t% Texts\tDispersion\tLemmas\tSet");
    // Traced from SampleList: N 1, frequency 3, 3 / 5 tokens = 60.0000, in 2 of the 2 header texts
    // = 100.0000, dispersion 0.5000, the lemmas as given, and "*" because the set flag is true.
    // Numbers are written with four decimals.
    EXPECT_NE(txt.find("1\tword\t3\t60.0000\t2\t100.0000\t0.5000\tword(2) words(1)\t*\n"), std::string::npos);
    // The statistics table goes to a second file whose name adds "_statistics" before the
    // extension of the given path.
    EXPECT_NE(ReadFile(d + "/w_statistics.txt").find("Overall\t"), std::string::npos);

    ASSERT_TRUE(ExportTables(TablesOf(list), list.header, "wordlist", d + "/w.xml", kXml, error));
    const std::string xml = ReadFile(d + "/w.xml");
    EXPECT_NE(xml.find("<cell name=\"Word\">caf\xc3\xa9</cell>"), std::string::npos);
    EXPECT_NE(xml.find("<setting name=\"case sensitive\">no</setting>"), std::string::npos);

    ASSERT_TRUE(ExportTables(TablesOf(list), list.header, "wordlist", d + "/w.rtf", kRichText, error));
    const std::string rtf = ReadFile(d + "/w.rtf");
    EXPECT_EQ(rtf.substr(0, 6), "{\\rtf1");
    // In the RTF export the non-ASCII letter becomes an RTF Unicode escape with "?" as its
    // fallback character, so the file stays ASCII.
    EXPECT_NE(rtf.find("caf\\u233?"), std::string::npos);

    ASSERT_TRUE(ExportTables(TablesOf(list), list.header, "wordlist", d + "/w.xlsx", kExcel, error));
    int err = 0;
    // An .xlsx export is a zip archive, and it must hold the first worksheet part.
    zip_t *z = zip_open((d + "/w.xlsx").c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    EXPECT_GE(zip_name_locate(z, "xl/worksheets/sheet1.xml", 0), 0);
    zip_close(z);

    // The parent folder does not exist, so the export must report failure rather than create
    // folders.
    EXPECT_FALSE(ExportTables(TablesOf(list), list.header, "wordlist", d + "/no/such/w.txt", kPlainText, error));
}

namespace {

// The names in `dir` that hold ".part" (temporary files left behind).
std::vector<std::string> PartFiles(const std::string &dir)
{
    // Only the folder's direct entries are scanned. Sorting the names makes comparisons against a
    // fixed vector independent of directory order.
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".part") != std::string::npos)
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// In a folder others can write to, links planted at the output's name or at the temporary
// names a run used to take ("<output>.part<pid>") never lead a write to another file: the
// output's link is replaced by the result, the planted names are left alone, and no
// temporary file stays behind.
TEST(ResultFiles, PlantedLinksAreNeverFollowed)
{
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    // The writes go into a subfolder so that the victim file outside it is only reachable through
    // the planted links.
    fs::create_directory(d + "/shared");
    const std::string victim = d + "/victim.txt";
    WriteFile(victim, "precious");
    // The process id builds the temporary names that writers once took, which are planted below as
    // links.
    const std::string pid = std::to_string(::getpid());
    const WordListResult list = SampleList();
    // Each case pairs an output name with the call that writes it. It also lists the suffixes
    // that, added to the output path, give the temporary names planted as links.
    struct Case {
        std::string name;
        std::function<bool(const std::string &, std::string &)> write;
        std::vector<std::string> plantedTemporaries;
    } cases[] = {
        {"l.lst", [&](const std::string &p, std::string &e) { return WriteWordListFile(list, p, e); },
         {".part" + pid}},
        {"w.txt",
         [&](const std::string &p, std::string &e) {
             return ExportTables(TablesOf(list), list.header, "wordlist", p, kPlainText, e);
         },
         {".part" + pid}},
        {"w.xml",
         [&](const std::string &p, std::string &e) {
             return ExportTables(TablesOf(list), list.header, "wordlist", p, kXml, e);
         },
         {".part" + pid}},
        {"w.xlsx",
         [&](const std::string &p, std::string &e) {
             return ExportTables(TablesOf(list), list.header, "wordlist", p, kExcel, e);
         },
         {".part" + pid + ".xlsx", ".part" + pid}},
        {"raw.bin", [](const std::string &p, std::string &e) { return WriteFileAtomically(p, "bytes", e); },
         {".part" + pid}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = d + "/shared/" + c.name;
        // The link at the output's own name points at the victim. A writer that opened the output
        // path directly would overwrite "precious".
        fs::create_symlink(victim, out);
        for (const auto &t : c.plantedTemporaries)
            fs::create_symlink(victim, out + t);
        std::string error;
        ASSERT_TRUE(c.write(out, error)) << error;
        // The victim unchanged and the output now a regular file mean the write replaced the link
        // itself instead of writing through it.
        EXPECT_EQ(ReadFile(victim), "precious");
        EXPECT_FALSE(fs::is_symlink(out));
        EXPECT_TRUE(fs::is_regular_file(out));
        EXPECT_NE(ReadFile(out), "precious");
        for (const auto &t : c.plantedTemporaries)
            EXPECT_TRUE(fs::is_symlink(out + t)) << t;
        // The planted links are removed first because their names contain ".part" and would
        // otherwise count as leftovers.
        for (const auto &t : c.plantedTemporaries)
            fs::remove(out + t);
        EXPECT_EQ(PartFiles(d + "/shared"), std::vector<std::string>{});
    }
    WordListResult back;
    std::string error;
    // The word list written through the planted link must read back as a valid file.
    EXPECT_TRUE(ReadWordListFile(d + "/shared/l.lst", back, error)) << error;
}

// A write that fails, and a writer that ends without committing, leave no temporary file
// and the old result in place; two writers of one name never share a temporary file.
TEST(ResultFiles, FailedWritesLeaveNothingBehind)
{
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const WordListResult list = SampleList();
    std::string error;
    // A folder where the result should go: nothing can replace it.
    for (const char *name : {"l.lst", "w.txt", "w.xml", "w.rtf", "w.xlsx"}) {
        SCOPED_TRACE(name);
        const std::string out = d + "/" + name;
        // A non-empty folder sits at the output's name, so no rename can put a file there and
        // every format's write must fail.
        fs::create_directory(out);
        WriteFile(out + "/inside", "kept");
        const bool ok = std::string(name) == "l.lst"
                            ? WriteWordListFile(list, out, error)
                            : ExportTables(TablesOf(list), list.header, "wordlist", out,
                                           ExportFormat(std::string(name) == "w.txt"  ? kPlainText
                                                        : std::string(name) == "w.xml" ? kXml
                                                        : std::string(name) == "w.rtf" ? kRichText
                                                                                       : kExcel),
                                           error);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty());
        // The folder's content must survive the failed write, so failure never deletes what was at
        // the target.
        EXPECT_EQ(ReadFile(out + "/inside"), "kept");
    }
    EXPECT_EQ(PartFiles(d), std::vector<std::string>{});

    WriteFile(d + "/old.lst", "old");
    {
        // Two writers aimed at one target each get their own temporary file. Neither commits, so
        // both are discarded when they go out of scope at the closing brace.
        AtomicFileWriter a(d + "/old.lst"), b(d + "/old.lst");
        ASSERT_TRUE(a.Ok() && b.Ok());
        EXPECT_NE(a.TemporaryName(), b.TemporaryName());
        a.Append("new");
        // Both temporary files exist while the writers live: the one that got "new" and the empty
        // one.
        EXPECT_EQ(PartFiles(d).size(), 2u);
    }
    // Writers destroyed without committing leave the old content and remove their temporary files.
    EXPECT_EQ(ReadFile(d + "/old.lst"), "old");
    EXPECT_EQ(PartFiles(d), std::vector<std::string>{});

    // A name at the length limit still gets a temporary file of its own.
    const std::string longName = d + "/" + std::string(250, 'n') + ".lst";
    EXPECT_TRUE(WriteFileAtomically(longName, "long", error)) << error;
    EXPECT_EQ(ReadFile(longName), "long");
    EXPECT_EQ(PartFiles(d), std::vector<std::string>{});
}

TEST(ListFiles, SyntaxCountsAndQueries)
{
    const std::string text = "; comment line, with a comma\n"
                             "The, and ,  of\n"
                             "*ing\n"
                             "\n"
                             "THE\n";
    auto stop = ParseListText(text, kStopList, false);
    EXPECT_EQ(stop->Count(), 4u); // the, and, of, *ing ("THE" repeats "the")
    EXPECT_TRUE(stop->Contains("the"));
    // A leading "*" is a wildcard, so "*ing" matches any word ending in "ing". "singer" does not
    // end that way.
    EXPECT_TRUE(stop->Contains("singing"));
    EXPECT_FALSE(stop->Contains("singer"));
    auto cs = ParseListText(text, kStopList, true);
    // Case-sensitive, "THE" stays as its own entry (The, and, of, *ing, THE = 5), and lower-case
    // "the" was never listed.
    EXPECT_EQ(cs->Count(), 5u);
    EXPECT_FALSE(cs->Contains("the"));

    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    // The list starts with a UTF-8 byte order mark and a comment line. "be" is the head of two
    // lines, and "lonely" has no arrow.
    WriteFile(d + "/lemmas.txt", "\xEF\xBB\xBF; lemma list\nGo -> goes, went, gone\nbe -> is, was\nbe -> were\nlonely\n");
    Lemmatiser lem;
    int lastCount = -1;
    // The callback receives a count while the list loads, and lastCount keeps the last value it
    // was given.
    ASSERT_TRUE(lem.LoadedOne(1, d + "/lemmas.txt", kLemmaList, [&](int n) { lastCount = n; }, {}, 0, false));
    EXPECT_EQ(lastCount, 3);
    EXPECT_EQ(lem.LemmaPairEntriesAltogether(1), 3);
    // Lists live in numbered slots, and slot 0 was never loaded.
    EXPECT_EQ(lem.LemmaPairEntriesAltogether(0), 0);
    EXPECT_EQ(lem.LemmaHeadWords(1, 0), "Go");
    EXPECT_EQ(lem.LemmaVariantsOf(1, "go", ","), "goes,went,gone");
    // The variants of both "be" lines are merged under one head word, in file order.
    EXPECT_EQ(lem.LemmaVariantsOf(1, "be", ","), "is,was,were");
    WriteFile(d + "/stop.txt", "a,b,c\n");
    // A stop list loaded into slot 1 does not disturb the lemma list in that slot, since lists of
    // each kind have slots of their own.
    ASSERT_TRUE(lem.LoadedOne(1, d + "/stop.txt", kStopList, {}, {}, 0, false));
    EXPECT_EQ(lem.StopListWordsCount(1), 3);
    // Traversal with the largest int as its limit visits all three stop words.
    EXPECT_EQ(lem.TraversedOne(1, 2147483647, kStopList), 3);
    // After the traversal, index 2 gives the third word, and index 3, one past the end, gives an
    // empty string.
    EXPECT_EQ(lem.GetAString(2, true, 0), "c");
    EXPECT_EQ(lem.GetAString(3, true, 0), "");
    EXPECT_FALSE(lem.LoadedOne(1, d + "/missing.txt", kStopList, {}, {}, 0, false));
    EXPECT_EQ(lem.StopListWordsCount(1), 3); // a failed load keeps the list
    lem.Clear(1, kStopList);
    EXPECT_EQ(lem.StopListWordsCount(1), 0);
    // A match template set directly counts as one entry in the match list of slot 2.
    lem.SetMatchTemplate(2, "*ing", false);
    EXPECT_EQ(lem.MatchListWordsCount(2), 1);
}
