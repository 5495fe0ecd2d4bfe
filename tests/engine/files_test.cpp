// Result files, exports and list files.
#include "engine/exports.h"
#include "engine/lemmatiser.h"
#include "engine/result_files.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>
#include <zip.h>

using namespace vb::engine;
using namespace vb::engine::test;

namespace {

WordListResult SampleList()
{
    WordListResult r;
    r.header.settings = {{"case sensitive", "no"}};
    r.header.texts = {"a.txt", "b.txt"};
    r.header.created = "2024-01-01T00:00:00";
    r.overall.tokens = r.overall.tokensUsed = 5;
    r.overall.types = 2;
    r.perText = {r.overall};
    r.entries = {{"word", 3, 2, 0.5, true, "word(2) words(1)"}, {"caf\xc3\xa9", 2, 1, 0.25, false, ""}};
    return r;
}

} // namespace

TEST(ResultFiles, RoundTripsAndDamage)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::string error;
    const WordListResult list = SampleList();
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
    WriteFile(d + "/foreign.lst", "word\t3\n");
    EXPECT_FALSE(ReadWordListFile(d + "/foreign.lst", back, error));
    EXPECT_FALSE(ReadWordListFile(d + "/missing.lst", back, error));
    const std::string bytes = ReadFile(d + "/l.lst");
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        WordListResult part;
        EXPECT_FALSE(ParseWordList(std::string_view(bytes).substr(0, cut), part, error)) << cut;
    }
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
    EXPECT_EQ(txt.substr(0, txt.find('\n')), "N\tWord\tFreq.\t%\tTexts\t% Texts\tDispersion\tLemmas\tSet");
    EXPECT_NE(txt.find("1\tword\t3\t60.0000\t2\t100.0000\t0.5000\tword(2) words(1)\t*\n"), std::string::npos);
    EXPECT_NE(ReadFile(d + "/w_statistics.txt").find("Overall\t"), std::string::npos);

    ASSERT_TRUE(ExportTables(TablesOf(list), list.header, "wordlist", d + "/w.xml", kXml, error));
    const std::string xml = ReadFile(d + "/w.xml");
    EXPECT_NE(xml.find("<cell name=\"Word\">caf\xc3\xa9</cell>"), std::string::npos);
    EXPECT_NE(xml.find("<setting name=\"case sensitive\">no</setting>"), std::string::npos);

    ASSERT_TRUE(ExportTables(TablesOf(list), list.header, "wordlist", d + "/w.rtf", kRichText, error));
    const std::string rtf = ReadFile(d + "/w.rtf");
    EXPECT_EQ(rtf.substr(0, 6), "{\\rtf1");
    EXPECT_NE(rtf.find("caf\\u233?"), std::string::npos);

    ASSERT_TRUE(ExportTables(TablesOf(list), list.header, "wordlist", d + "/w.xlsx", kExcel, error));
    int err = 0;
    zip_t *z = zip_open((d + "/w.xlsx").c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    EXPECT_GE(zip_name_locate(z, "xl/worksheets/sheet1.xml", 0), 0);
    zip_close(z);

    EXPECT_FALSE(ExportTables(TablesOf(list), list.header, "wordlist", d + "/no/such/w.txt", kPlainText, error));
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
    EXPECT_TRUE(stop->Contains("singing"));
    EXPECT_FALSE(stop->Contains("singer"));
    auto cs = ParseListText(text, kStopList, true);
    EXPECT_EQ(cs->Count(), 5u);
    EXPECT_FALSE(cs->Contains("the"));

    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    WriteFile(d + "/lemmas.txt", "\xEF\xBB\xBF; lemma list\nGo -> goes, went, gone\nbe -> is, was\nbe -> were\nlonely\n");
    Lemmatiser lem;
    int lastCount = -1;
    ASSERT_TRUE(lem.LoadedOne(1, d + "/lemmas.txt", kLemmaList, [&](int n) { lastCount = n; }, {}, 0, false));
    EXPECT_EQ(lastCount, 3);
    EXPECT_EQ(lem.LemmaPairEntriesAltogether(1), 3);
    EXPECT_EQ(lem.LemmaPairEntriesAltogether(0), 0);
    EXPECT_EQ(lem.LemmaHeadWords(1, 0), "Go");
    EXPECT_EQ(lem.LemmaVariantsOf(1, "go", ","), "goes,went,gone");
    EXPECT_EQ(lem.LemmaVariantsOf(1, "be", ","), "is,was,were");
    WriteFile(d + "/stop.txt", "a,b,c\n");
    ASSERT_TRUE(lem.LoadedOne(1, d + "/stop.txt", kStopList, {}, {}, 0, false));
    EXPECT_EQ(lem.StopListWordsCount(1), 3);
    EXPECT_EQ(lem.TraversedOne(1, 2147483647, kStopList), 3);
    EXPECT_EQ(lem.GetAString(2, true, 0), "c");
    EXPECT_EQ(lem.GetAString(3, true, 0), "");
    EXPECT_FALSE(lem.LoadedOne(1, d + "/missing.txt", kStopList, {}, {}, 0, false));
    EXPECT_EQ(lem.StopListWordsCount(1), 3); // a failed load keeps the list
    lem.Clear(1, kStopList);
    EXPECT_EQ(lem.StopListWordsCount(1), 0);
    lem.SetMatchTemplate(2, "*ing", false);
    EXPECT_EQ(lem.MatchListWordsCount(2), 1);
}
