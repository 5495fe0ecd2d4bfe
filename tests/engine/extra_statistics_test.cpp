// The statistics a result shows when asked beyond its usual set, each against its published
// formula: the expected values were worked out from the textbook formulas on small tables
// (exact fractions for Fisher's test), not by this program.
#include "engine/compute.h"
#include "engine/exports.h"
#include "engine/result_files.h"
#include "engine/statistics.h"
#include "engine_test_util.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vb::engine;
using namespace vb::engine::test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectClose(double actual, double expected, const char *what)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
        return;
    }
    EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

// The word's frequency in the study (f1 of n1) and reference (f2 of n2) corpus.
struct KeyWordCase {
    double f1, n1, f2, n2, k;
    double ciLow, ciHigh, odds, yates, fisher, ell, simpleMaths;
};

} // namespace

// Log ratio 95% CI: log2 ratio -+ 1.959964 sqrt(1/f1 - 1/n1 + 1/f2 - 1/n2) / ln 2 (zeros as
// 0.5); odds ratio a d / (b c), Haldane-Anscombe when a cell is 0; Yates: sum of
// (|O-E| - 0.5)^2 / E; Fisher: two-sided sum of the tables no more probable than the one seen;
// ELL: G2 / (N ln Emin); Simple Maths: (pm1 + k) / (pm2 + k).
TEST(ExtraStatistics, KeyWordFormulasOnSmallTables)
{
    const KeyWordCase cases[] = {
        {100, 10000, 20, 20000, 1, 2.6301692713892386, 4.013686918385486, 10.090909090909092,
         133.29254518072287, 1.4572776625916907e-29, 0.0011597838766863884, 9.991008991008991},
        {5, 1000, 0, 2000, 100, 0.12930458820326152, 8.514551601571464, 22.104972375690608,
         7.237061769616027, 0.004087828105477801, 0.007179766883975213, 51.0},
        {3, 50, 9, 60, 10, -3.12758156719518, 0.4837253774204555, 0.3617021276595745,
         1.4412556689342397, 0.2185534335058554, 0.012820640295980774, 0.4000399973335111},
        {40, 5000, 35, 5000, 1, -0.4593762386081125, 0.8446663944929041, 1.1440092165898617,
         0.2149454240134341, 0.6432111481850289, 9.273398527585167e-06, 1.142836737608913},
        // The smaller expected frequency is 1/3: ELL is undefined.
        {1, 1000, 0, 2000, 1, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.f1 << "/" << c.n1 << " vs " << c.f2 << "/" << c.n2);
        stats::Keyness k = stats::KeyWord(c.f1, c.n1, c.f2, c.n2);
        stats::KeyWordExtras(k, c.f1, c.n1, c.f2, c.n2, stats::kAllKeynessExtras, c.k);
        if (std::isnan(c.odds)) {
            EXPECT_TRUE(std::isnan(k.ell));
            continue;
        }
        ExpectClose(k.logRatioLow, c.ciLow, "CI low");
        ExpectClose(k.logRatioHigh, c.ciHigh, "CI high");
        ExpectClose(k.oddsRatio, c.odds, "odds ratio");
        ExpectClose(k.yatesChiSquare, c.yates, "Yates");
        EXPECT_NEAR(k.fisherP, c.fisher, 1e-7 * c.fisher) << "Fisher";
        ExpectClose(k.ell, c.ell, "ELL");
        ExpectClose(k.simpleMaths, c.simpleMaths, "Simple Maths");
    }
    // Nothing asked, nothing computed.
    stats::Keyness none = stats::KeyWord(100, 10000, 20, 20000);
    stats::KeyWordExtras(none, 100, 10000, 20, 20000, 0, 1);
    EXPECT_TRUE(std::isnan(none.oddsRatio) && std::isnan(none.fisherP) && std::isnan(none.logRatioLow));
}

// Fisher's two-sided p of published tables: the tea-tasting table (3 1 / 1 3) is 34/70; the
// table (1 9 / 11 3) 0.0027594561852; a table far beyond the double range comes out as 0.
TEST(ExtraStatistics, FisherExactAgainstPublishedTables)
{
    EXPECT_NEAR(stats::FisherExactP(3, 1, 1, 3), 34.0 / 70.0, 1e-12);
    EXPECT_NEAR(stats::FisherExactP(1, 9, 11, 3), 0.0027594561852200836, 1e-12);
    EXPECT_NEAR(stats::FisherExactP(0, 50, 50, 0), 1.9823306042836678e-29, 1e-36);
    EXPECT_NEAR(stats::FisherExactP(2, 2, 2, 2), 1.0, 1e-12);
    EXPECT_EQ(stats::FisherExactP(2000, 0, 0, 2000), 0.0);
    EXPECT_EQ(stats::FisherExactP(0, 0, 5, 7), 1.0); // no draw: one possible table
}

// Collocation on the table a = O, b = R - O, c = f(coll) - O, d = N - R - f(coll) + O with
// R = f(node) span: delta P both ways, MI2 = log2(O^2/E), ln odds ratio (Haldane-Anscombe when
// a cell is 0), minimum sensitivity min(a/(a+b), a/(a+c)).
TEST(ExtraStatistics, CollocationFormulasOnSmallTables)
{
    struct Case {
        double o, fNode, fCol, n, span;
        double dpCollocate, dpNode, mi2, logOdds, minSensitivity;
    };
    const Case cases[] = {
        {10, 50, 200, 100000, 10, 0.018090452261306532, 0.045090180360721446, 6.643856189774724,
         2.3671571796262914, 0.02},
        {3, 4, 3, 100, 2, 0.375, 0.9484536082474226, 5.22881869049588, 4.768370701335267, 0.375},
        {7, 20, 7, 1000, 4, 0.0875, 0.9264853977844915, 6.451211111832329, 5.235681795556552, 0.0875},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "O = " << c.o << ", node " << c.fNode << ", collocate " << c.fCol);
        const auto a = stats::Collocation(c.o, c.fNode, c.fCol, c.n, c.span);
        ExpectClose(a.deltaPCollocateGivenNode, c.dpCollocate, "delta P collocate|node");
        ExpectClose(a.deltaPNodeGivenCollocate, c.dpNode, "delta P node|collocate");
        ExpectClose(a.mi2, c.mi2, "MI2");
        ExpectClose(a.logOddsRatio, c.logOdds, "log odds ratio");
        ExpectClose(a.minSensitivity, c.minSensitivity, "minimum sensitivity");
    }
}

// DP: 0.5 * sum |v_i - s_i| (Gries's example of five equal parts and occurrences 1..5: 0.2);
// ARF: (1/v) sum min(d_i, v), v = N/f, the first distance counted round from the last.
TEST(ExtraStatistics, DeviationOfProportionsAndReducedFrequency)
{
    const uint32_t spread[5] = {1, 2, 3, 4, 5};
    const uint64_t equal[5] = {100, 100, 100, 100, 100};
    EXPECT_NEAR(stats::DeviationOfProportions(spread, equal, 5), 0.2, 1e-12);
    const uint32_t even[2] = {3, 2};
    const uint64_t sizes[2] = {6, 4};
    EXPECT_NEAR(stats::DeviationOfProportions(even, sizes, 2), 0.0, 1e-12);
    const uint32_t one[3] = {0, 4, 0};
    const uint64_t parts[3] = {50, 25, 25};
    EXPECT_NEAR(stats::DeviationOfProportions(one, parts, 3), 0.75, 1e-12);

    // Ten running words "a b a c a b c c d a": a at 0 2 4 9 (v = 2.5; distances 1 2 2 5),
    // b at 1 5 (v = 5: 6 -> 5, 4), c at 3 6 7 (v = 10/3: 6, 3, 1), d once (ARF 1).
    const uint32_t stream[10] = {0, 1, 0, 2, 0, 1, 2, 2, 3, 0};
    stats::ReducedFrequency arf({4, 2, 3, 1}, 10);
    for (uint32_t w : stream)
        arf.Add(w);
    EXPECT_NEAR(arf.Arf(0), (1 + 2 + 2 + 2.5) / 2.5, 1e-12);
    EXPECT_NEAR(arf.Arf(1), (5 + 4) / 5.0, 1e-12);
    EXPECT_NEAR(arf.Arf(2), (10.0 / 3 + 3 + 1) / (10.0 / 3), 1e-12);
    EXPECT_NEAR(arf.Arf(3), 1.0, 1e-12);
}

// Word lists with DP and ARF: two texts "a b a c a" and "b c c d a" in two divisions each
// (the first division of a 5-word text holds 3 words): the parts are "a b a" + "b c c" (6
// words) and "c a" + "d a" (4). ARF runs over the texts in order, the stream of the test
// above.
TEST(ExtraStatistics, WordListColumnsSavedAndExported)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    WriteFile(d + "/t1.txt", "a b a c a\n");
    WriteFile(d + "/t2.txt", "b c c d a\n");
    Library lib(nullptr);
    lib.SetThreads(2);
    lib.AddAllFiles(d + "/t*.txt", "", false);
    lib.Settings().wordlist.dispersionDivisions = 2;
    lib.Settings().wordlist.extraColumns = stats::kDP | stats::kARF;
    ASSERT_TRUE(lib.ComputeTallier(false, 4, "unused"));
    const WordListResult &r = *lib.Wordlist();
    EXPECT_EQ(r.extraColumns, stats::kDP | stats::kARF);
    EXPECT_NEAR(Find(r, "a")->dp, 0.1, 1e-12);  // v (.5, .5), s (.6, .4)
    EXPECT_NEAR(Find(r, "c")->dp, 1.0 / 15, 1e-12); // "b c c" 2, "c a" 1: v (2/3, 1/3)
    EXPECT_NEAR(Find(r, "d")->dp, 0.6, 1e-12);  // all in the second part
    EXPECT_NEAR(Find(r, "a")->arf, 3.0, 1e-12);
    EXPECT_NEAR(Find(r, "c")->arf, 2.2, 1e-12);
    EXPECT_FALSE(r.header.Setting("DP").empty());
    EXPECT_EQ(r.header.Setting("extra columns"), "DP, ARF");

    // The .lst keeps them after everything an older reader reads: the same list written
    // without them is a prefix of the file.
    std::string error;
    ASSERT_TRUE(WriteWordListFile(r, d + "/with.lst", error)) << error;
    WordListResult plain = r;
    plain.extraColumns = 0;
    ASSERT_TRUE(WriteWordListFile(plain, d + "/plain.lst", error)) << error;
    const std::string with = ReadFile(d + "/with.lst"), without = ReadFile(d + "/plain.lst");
    ASSERT_GT(with.size(), without.size());
    EXPECT_EQ(with.substr(0, without.size()), without);
    WordListResult back;
    ASSERT_TRUE(ReadWordListFile(d + "/with.lst", back, error)) << error;
    EXPECT_EQ(back.extraColumns, r.extraColumns);
    EXPECT_DOUBLE_EQ(Find(back, "c")->arf, 2.2);
    ASSERT_TRUE(ReadWordListFile(d + "/plain.lst", back, error)) << error;
    EXPECT_EQ(back.extraColumns, 0u);

    // Exports: the new columns come last, after every usual one.
    const Table t = TablesOf(r).at(0);
    ASSERT_EQ(t.headings.size(), 11u);
    EXPECT_EQ(t.headings[8], "Set");
    EXPECT_EQ(t.headings[9], "DP");
    EXPECT_EQ(t.headings[10], "ARF");
    ASSERT_TRUE(lib.SaveTallier(d + "/list.txt", kPlainText));
    const std::string txt = ReadFile(d + "/list.txt");
    EXPECT_EQ(txt.substr(0, txt.find('\n')), "N\tWord\tFreq.\t%\tTexts\t% Texts\tDispersion\tLemmas\tSet\tDP\tARF");
}

// Key words: the p threshold corrected for the words tested, and the columns asked for. Ten
// words tested (n1 = n2 = 10,000), max. p 0.05: A (60 vs 20, p 4.6e-6), B (40/20, 0.0090),
// C (33/18, 0.034), D (28/15, 0.045) and six words of equal frequency (p 1). Bonferroni keeps
// p <= 0.005: A; Benjamini-Hochberg the largest k with p_(k) <= 0.005 k: A and B.
TEST(ExtraStatistics, KeyWordsCorrectedThresholdAndColumns)
{
    WordListResult study, ref;
    study.overall.tokensUsed = ref.overall.tokensUsed = 10000;
    study.header.texts = {"s"};
    auto add = [&](const std::string &w, uint64_t f1, uint64_t f2) {
        study.entries.push_back({w, f1, 1, 1, false, ""});
        ref.entries.push_back({w, f2, 1, 1, false, ""});
    };
    add("a", 60, 20);
    add("b", 40, 20);
    add("c", 33, 18);
    add("d", 28, 15);
    for (const char *w : {"n1", "n2", "n3", "n4", "n5", "n6"})
        add(w, 10, 10);
    KeywordSettings ks;
    ks.maxP = 0.05;
    ks.minPercentTexts = 0;
    auto keyWords = [&](int correction) {
        ks.pCorrection = correction;
        KeywordResult r;
        ComputeKeywords(study, ref, ks, r);
        std::string words;
        for (const auto &e : r.entries)
            words += e.word;
        return std::make_pair(words, r);
    };
    EXPECT_EQ(keyWords(kNoPCorrection).first, "abcd");
    const auto [bonferroni, rb] = keyWords(kBonferroni);
    EXPECT_EQ(bonferroni, "a");
    EXPECT_EQ(rb.header.Setting("words tested"), "10");
    EXPECT_EQ(rb.header.Setting("corrected max. p value"), "0.005");
    const auto [bh, rh] = keyWords(kBenjaminiHochberg);
    EXPECT_EQ(bh, "ab");
    EXPECT_NE(rh.header.Setting("p correction").find("Benjamini-Hochberg"), std::string::npos);

    ks.extraColumns = stats::kAllKeynessExtras;
    ks.simpleMathsK = 10;
    const KeywordResult r = keyWords(kNoPCorrection).second;
    ASSERT_EQ(r.extraColumns, stats::kAllKeynessExtras);
    const KeywordEntry &a = r.entries.at(0);
    stats::Keyness expected = stats::KeyWord(60, 10000, 20, 10000);
    stats::KeyWordExtras(expected, 60, 10000, 20, 10000, stats::kAllKeynessExtras, 10);
    EXPECT_DOUBLE_EQ(a.k.fisherP, expected.fisherP);
    EXPECT_DOUBLE_EQ(a.k.simpleMaths, (6000 + 10) / (2000 + 10.0));
    EXPECT_NE(r.header.Setting("Simple Maths").find("k = 10"), std::string::npos);
    for (const char *variant : {"log ratio 95% CI", "odds ratio", "chi-square (Yates)", "Fisher's exact p", "ELL"})
        EXPECT_FALSE(r.header.Setting(variant).empty()) << variant;

    // Export: the seven new columns after %DIFF; the .kws keeps them and stays readable
    // to a reader that stops after the entries.
    const Table t = TablesOf(r).at(0);
    ASSERT_EQ(t.headings.size(), 14u + 7u);
    EXPECT_EQ(t.headings[13], "%DIFF");
    EXPECT_EQ(t.headings[14], "Log ratio 95% CI low");
    EXPECT_EQ(t.headings[17], "Chi-square (Yates)");
    EXPECT_EQ(t.headings[18], "Fisher's exact p");
    EXPECT_EQ(t.headings[20], "Simple Maths");
    EXPECT_DOUBLE_EQ(std::get<double>(t.rows.at(0).at(20)), a.k.simpleMaths);
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::string error;
    ASSERT_TRUE(WriteKeywordFile(r, d + "/k.kws", error)) << error;
    KeywordResult plain = r;
    plain.extraColumns = 0;
    ASSERT_TRUE(WriteKeywordFile(plain, d + "/p.kws", error)) << error;
    const std::string with = ReadFile(d + "/k.kws"), without = ReadFile(d + "/p.kws");
    EXPECT_EQ(with.substr(0, without.size()), without);
    KeywordResult back;
    ASSERT_TRUE(ReadKeywordFile(d + "/k.kws", back, error)) << error;
    EXPECT_EQ(back.extraColumns, stats::kAllKeynessExtras);
    EXPECT_DOUBLE_EQ(back.entries.at(0).k.ell, a.k.ell);
}

// Collocates of a dazazevance: the columns asked for come after the position columns, in the
// export and the .cnc, and are the formulas' values for the counts shown.
TEST(ExtraStatistics, CollocateColumnsOfADazazevance)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    Library lib(nullptr);
    lib.SetThreads(1);
    lib.AddAllFiles(DataDir() + "/corpus/*.txt", "", false);
    lib.Settings().conc.collocateColumns = stats::kAllAssociationExtras;
    lib.Settings().conc.collocateLeft = lib.Settings().conc.collocateRight = 2;
    lib.SetupSearchWords(0);
    lib.ClearSearchWords(0);
    lib.AddASearchWord("cat", 0);
    ASSERT_TRUE(lib.ComputeDazazevance(false, 4));
    const ConcResult &r = *lib.Conc();
    ASSERT_FALSE(r.collocates.empty());
    EXPECT_EQ(r.collocateColumns, stats::kAllAssociationExtras);
    const CollocateEntry &c = r.collocates.front();
    const auto expected = stats::Collocation(double(c.total), double(r.hitsFound), double(c.corpusFreq),
                                             double(r.corpusTokens), 4.0);
    EXPECT_DOUBLE_EQ(c.stats.minSensitivity, expected.minSensitivity);
    EXPECT_FALSE(r.header.Setting("delta P").empty());
    const Table t = TablesOf(r, 80).at(1);
    ASSERT_EQ(t.headings.size(), 13u + 4u + 5u);
    EXPECT_EQ(t.headings[16], "R2");
    EXPECT_EQ(t.headings[17], "Delta P (collocate|node)");
    EXPECT_EQ(t.headings[21], "Min. sensitivity");
    EXPECT_DOUBLE_EQ(std::get<double>(t.rows.at(0).at(21)), expected.minSensitivity);
    std::string error;
    ASSERT_TRUE(WriteConcFile(r, d + "/c.cnc", error)) << error;
    ConcResult back;
    ASSERT_TRUE(ReadConcFile(d + "/c.cnc", back, error)) << error;
    EXPECT_EQ(back.collocateColumns, stats::kAllAssociationExtras);
    EXPECT_DOUBLE_EQ(back.collocates.front().stats.deltaPNodeGivenCollocate, c.stats.deltaPNodeGivenCollocate);
}

// Whole-list collocates take the dazazevance's collocate columns, after their usual ones: in
// "x y x z" + "y x w" with a span of one word each side, x (3 times) has y (twice in the
// corpus) 3 times within its 6 window places: minimum sensitivity min(3/6, 3/3) = 0.5.
TEST(ExtraStatistics, WholeListCollocateColumns)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    WriteFile(d + "/texts/a.txt", "x y x z");
    WriteFile(d + "/texts/b.txt", "y x w");
    Library lib;
    lib.AddAllFiles(d + "/texts/*.txt", "", false);
    ASSERT_TRUE(lib.ComputeTallier(false, 4, ""));
    ASSERT_TRUE(lib.SaveTallier(d + "/l.lst", 4));
    lib.Settings().index.span = 1;
    lib.Settings().conc.collocateColumns = stats::kMinSensitivity;
    int results = 0, outOf = 0;
    ASSERT_TRUE(lib.ComputeAndSaveCollocatesForWholeTallier(results, outOf, d + "/c.txt", d + "/l.lst"));
    const std::string text = ReadFile(d + "/c.txt");
    const std::string heading = text.substr(0, text.find('\n'));
    EXPECT_TRUE(heading.ends_with("\tLog Dice\tMin. sensitivity")) << heading;
    const size_t row = text.find("\nx\ty\t3\t");
    ASSERT_NE(row, std::string::npos) << text;
    const std::string line = text.substr(row + 1, text.find('\n', row + 1) - row - 1);
    EXPECT_TRUE(line.ends_with("\t0.5000")) << line;
}
