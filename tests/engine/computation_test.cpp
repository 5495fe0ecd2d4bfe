// Word lists, dazazevances, key words, indexes and statistics on small corpora whose counts
// were worked out by hand.
#include "engine/compute.h"
#include "engine/exports.h"
#include "engine/result_files.h"
#include "engine/statistics.h"
#include "engine_test_util.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <cctype>

#include <map>

using namespace vb::engine;
using namespace vb::engine::test;

namespace {

// Adds every .txt file of the test data's corpus folder on two threads, so the hand counts below
// are also checked with the work split. The tests that use it expect two texts (a.txt first), 19
// tokens and 13 types, so a change to those files changes every count here.
void UseSmallCorpus(Library &lib)
{
    lib.SetThreads(2);
    lib.AddAllFiles(DataDir() + "/corpus/*.txt", "", false);
}

} // namespace

TEST(Statistics, FormulasAgainstKnownValues)
{
    // Study frequency 100 of 10000 against reference 20 of 20000, so the relative rates are 0.01
    // and 0.001. Log ratio is log2(0.01/0.001) = log2(10) = 3.3219, % difference is
    // (0.01-0.001)/0.001*100 = 900, and BIC is the log likelihood less ln(30000) = 10.309, giving
    // 118.040.
    auto k = stats::KeyWord(100, 10000, 20, 20000);
    EXPECT_NEAR(k.logLikelihood, 128.34908741763087, 1e-9);
    // Expected counts are 40 and 80 for the hits and 9960 and 19920 for the rest of each corpus.
    // 60²/40 + 60²/80 + 60²/9960 + 60²/19920 = 90 + 45 + 0.361 + 0.181 = 135.542, so all four
    // cells of the 2x2 table count.
    EXPECT_NEAR(k.chiSquare, 135.5421686746988, 1e-9);
    // This is the chi-square tail of the log likelihood with one degree of freedom. It is near
    // 1e-29, so the tolerance has to be absolute and tiny.
    EXPECT_NEAR(k.pLogLikelihood, 9.413979900491955e-30, 1e-38);
    EXPECT_NEAR(k.logRatio, 3.321928094887362, 1e-12);
    EXPECT_NEAR(k.bic, 118.04013475698657, 1e-9);
    EXPECT_NEAR(k.percentDiff, 900.0, 1e-9);
    EXPECT_TRUE(k.positive);
    // Expected co-occurrence is 50*200*10/100000 = 1 against 10 observed. This gives MI = log2(10)
    // = 3.32, MI3 = log2(10³) = 9.97, t = (10-1)/√10 = 2.85 and z = (10-1)/√1 = 9.
    auto a = stats::Collocation(10, 50, 200, 100000, 10);
    EXPECT_NEAR(a.mi, 3.321928094887362, 1e-12);
    EXPECT_NEAR(a.mi3, 9.965784284662087, 1e-12);
    EXPECT_NEAR(a.t, 2.846049894151541, 1e-12);
    EXPECT_NEAR(a.z, 9.0, 1e-12);
    EXPECT_NEAR(a.logLikelihood, 28.629141008760083, 1e-9);
    // Dice is 2*10/(50+200) = 0.08, and log Dice is 14 + log2(0.08) = 10.356.
    EXPECT_NEAR(a.dice, 0.08, 1e-12);
    EXPECT_NEAR(a.logDice, 10.356143810225275, 1e-12);
    const uint32_t v[8] = {1, 2, 3, 4, 0, 0, 0, 2};
    // The eight parts have a mean of 1.5 and a population SD of √2. D = 1 - (√2/1.5)/√7 = 0.64365.
    EXPECT_NEAR(stats::JuillandD(v, 8), 0.6436516774501009, 1e-12);
    const uint32_t even[4] = {5, 5, 5, 5};
    // Equal parts give an SD of 0, so D reaches its maximum of 1.
    EXPECT_DOUBLE_EQ(stats::JuillandD(even, 4), 1.0);
    // 3.8415 is the 5% critical value of chi-square with one degree of freedom.
    EXPECT_NEAR(stats::PValueChi1(3.841458820694124), 0.05, 1e-12);
}

TEST(WordList, HandCountedCorpus)
{
    // The constructor takes the lemmatiser used by the lists (see the next test); nullptr runs
    // with none.
    Library lib(nullptr);
    UseSmallCorpus(lib);
    ASSERT_EQ(lib.GetFilesToProcessCount(), 2);
    // With false, one list is made for the whole corpus. The path is not checked in this mode;
    // with true (next test but one), one list is made per text.
    ASSERT_TRUE(lib.ComputeTallier(false, 4, "unused"));
    EXPECT_TRUE(lib.FailureMessage().empty());
    const auto &r = *lib.Wordlist();
    EXPECT_EQ(r.overall.tokens, 19u);
    EXPECT_EQ(lib.WordsRead(), 19u); // what a progress line's words per second count
    EXPECT_EQ(r.overall.types, 13u);
    EXPECT_EQ(r.overall.sentences, 4u);
    EXPECT_EQ(r.overall.paragraphs, 3u); // one line in a.txt, two blocks in b.txt
    ASSERT_EQ(r.entries.size(), 13u);
    // Entries come by frequency, highest first. "the" has 3 and all three are in one text, which
    // is why the minTexts filter below drops it.
    EXPECT_EQ(r.entries[0].word, "the");
    EXPECT_EQ(r.entries[0].freq, 3u);
    EXPECT_EQ(r.entries[0].texts, 1u);
    // Find returns nullptr for a word not in the list, so each pointer is checked before use.
    const auto *cat = Find(r, "cat");
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->freq, 2u);
    EXPECT_EQ(cat->texts, 2u);
    // Percent is freq*100/tokens, so 2*100/19 = 10.53.
    EXPECT_NEAR(r.Percent(cat->freq), 200.0 / 19, 1e-9);
    EXPECT_EQ(Find(r, "don't")->freq, 1u);
    // The ratio is a percentage: 13*100/19 = 68.42.
    EXPECT_NEAR(r.overall.TypeTokenRatio(), 1300.0 / 19, 1e-9);
    // Twelve words of 3 letters, one of 2, two of 1, three of 4 and one of 5 sum to 57, so the
    // mean is 57/19 = 3.0. The apostrophe of "don't" counts in its length.
    EXPECT_NEAR(r.overall.MeanWordLength(), (3 + 3 + 3 + 2 + 3 + 3 + 3 + 3 + 3 + 3 + 1 + 3 + 3 + 1 + 3 + 4 + 5 + 4 + 4) / 19.0, 1e-9);
    EXPECT_EQ(r.overall.lengths[3], 12u);
    EXPECT_EQ(r.overall.lengths[5], 1u); // don't
    EXPECT_EQ(r.perText.size(), 2u);
    // This is a.txt, "The cat sat on the mat. The dog sat too": 10 tokens and 7 types once "The"
    // is folded into "the".
    EXPECT_EQ(r.perText[0].tokens, 10u);
    EXPECT_EQ(r.perText[0].types, 7u);
    // Case is not kept by default, which is why "The" and "the" make one entry.
    EXPECT_EQ(r.header.Setting("case sensitive"), "no");
}

TEST(WordList, FiltersStopLemmaAndMatchLists)
{
    Lemmatiser lem;
    ASSERT_TRUE(lem.LoadedOne(0, DataDir() + "/stop.txt", kStopList, {}, {}, 0, false));
    ASSERT_TRUE(lem.LoadedOne(0, DataDir() + "/lemma.txt", kLemmaList, {}, {}, 0, false));
    // The template "*at" marks mat, sat and cat, but not on.
    lem.SetMatchTemplate(0, "*at", false);
    Library lib(&lem);
    UseSmallCorpus(lib);
    lib.Settings().lists.useStopList = true;
    lib.Settings().lists.useLemmaList = true;
    lib.Settings().lists.useMatchList = true;
    // With subtraction, stop words are taken out of the token total as well as the entries, as
    // tokensUsed shows below.
    lib.Settings().wordlist.subtractStopList = true;
    ASSERT_TRUE(lib.ComputeTallier(false, 4, "x"));
    const auto &r = *lib.Wordlist();
    EXPECT_EQ(Find(r, "the"), nullptr);
    EXPECT_EQ(Find(r, "a"), nullptr);
    EXPECT_EQ(r.overall.tokensUsed, 19u - 6u); // the x3, a x2, and x1
    const auto *dog = Find(r, "dog");
    ASSERT_TRUE(dog);
    EXPECT_EQ(dog->freq, 3u); // dog x2 + dogs
    EXPECT_EQ(dog->texts, 2u);
    // Lemma forms are listed with their own counts in one string.
    EXPECT_EQ(dog->lemmas, "dog(2) dogs(1)");
    EXPECT_EQ(Find(r, "dogs"), nullptr);
    // This is 3 here against 2 in the plain list above, so the lemma list adds a form to cat.
    EXPECT_EQ(Find(r, "cat")->freq, 3u);
    EXPECT_TRUE(Find(r, "mat")->matched);
    EXPECT_TRUE(Find(r, "sat")->matched);
    EXPECT_FALSE(Find(r, "on")->matched);

    Library filtered(nullptr);
    UseSmallCorpus(filtered);
    // All three minimums must hold. "the" (freq 3, length 3) fails minTexts because its three uses
    // are in one text, and only cat and dog pass.
    filtered.Settings().wordlist.minFreq = 2;
    filtered.Settings().wordlist.minWordLength = 3;
    filtered.Settings().wordlist.minTexts = 2;
    ASSERT_TRUE(filtered.ComputeTallier(false, 4, "x"));
    ASSERT_EQ(filtered.Wordlist()->entries.size(), 2u); // cat, dog
}

TEST(WordList, OneListPerTextAndSavedFiles)
{
    // Each test that writes files does so in a fresh temporary folder, which is removed when dir
    // goes out of scope.
    QTemporaryDir dir;
    const std::string out = dir.path().toStdString();
    Library lib(nullptr);
    UseSmallCorpus(lib);
    // In per-text mode the files are named after each text in the folder of the given path, so
    // a.lst comes from a.txt.
    ASSERT_TRUE(lib.ComputeTallier(true, 4, out + "/lists.lst"));
    EXPECT_EQ(lib.GetWordlistCount(), 2);
    WordListResult a;
    std::string error;
    ASSERT_TRUE(ReadWordListFile(out + "/a.lst", a, error)) << error;
    EXPECT_EQ(a.overall.tokens, 10u);
    EXPECT_EQ(Find(a, "the")->freq, 3u);
    // A missing output folder fails the whole call and sets the failure message.
    EXPECT_FALSE(lib.ComputeTallier(true, 0, out + "/missing/x.lst"));
    EXPECT_NE(lib.FailureMessage().find("folder not found"), std::string::npos);
}

TEST(WordList, UnreadableTextsAreSkippedAndReported)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    WriteFile(d + "/good.txt", "fine words");
    // The length 12 is passed because the bytes start with a NUL, which would end a plain char*
    // string at once.
    WriteFile(d + "/bin.txt", std::string("\0\x01\x02\x03binary\0\0", 12));
    Library lib;
    lib.AddAllFiles(d + "/*.txt", "", false);
    ASSERT_TRUE(lib.ComputeTallier(false, 4, d + "/x.lst"));
    // A text that can't be read is left out with its name and reason, and the rest of the
    // computation goes on.
    ASSERT_EQ(lib.SkippedTexts().size(), 1u);
    EXPECT_NE(lib.SkippedTexts()[0].find("bin.txt: binary"), std::string::npos);
    // "fine words" gives 2 entries, so none of the binary bytes became words.
    EXPECT_EQ(lib.Wordlist()->entries.size(), 2u);

    Library none;
    none.AddAllFiles(d + "/bin.txt", "", false);
    // When every text is skipped, nothing is counted and the call fails with a message.
    EXPECT_FALSE(none.ComputeTallier(false, 4, d + "/x.lst"));
    EXPECT_FALSE(none.FailureMessage().empty());
}

TEST(Dazazevance, SearchSyntaxContextAndLimits)
{
    struct Case {
        std::string node, context, excluding;
        int64_t wanted;
        size_t lines;
    } cases[] = {
        {"cat", "", "", 1000, 2},
        {"CAT", "", "", 1000, 2},
        {"cat*", "", "", 1000, 3},
        {"?at", "", "", 1000, 5},      // cat x2, sat x2, mat
        {"cat/dog*", "", "", 1000, 5},  // cat x2, dog x2, dogs
        {"the dog", "", "", 1000, 1},
        {"a * dog", "", "", 1000, 0},   // "a cat and a dog": "and a dog" is not "a * dog"
        {"cat and", "", "", 1000, 1},
        {"cat", "and", "", 1000, 1},    // only the cat of b.txt has "and" within 5 words
        {"sat", "", "too", 1000, 1},
        {"cat*", "", "", 2, 2},
        {"nothing", "", "", 1000, 0},
    };
    // Each case gets a fresh library, so settings and search words don't carry over from the case
    // before.
    for (const auto &c : cases) {
        Library lib(nullptr);
    UseSmallCorpus(lib);
        lib.Settings().conc.contextWord = c.context;
        lib.Settings().conc.excludingWord = c.excluding;
        lib.Settings().conc.entriesWanted = c.wanted;
        // Called before the search word is added.
        lib.SetupSearchWords(0);
        lib.AddASearchWord(c.node, 0);
        const bool ok = lib.ComputeDazazevance(false, 4);
        // The call returns false when no line is found, as the "nothing" and "a * dog" cases
        // check.
        EXPECT_EQ(ok, c.lines > 0) << c.node;
        EXPECT_EQ(size_t(lib.GetDazazevanceCount()), c.lines) << c.node << " " << c.context;
    }
}

TEST(Dazazevance, LinesCollocatesAndClusters)
{
    Library lib(nullptr);
    UseSmallCorpus(lib);
    // A cluster minimum of 1 keeps clusters met once, such as "cat sat on".
    lib.Settings().conc.clusterMinFreq = 1;
    lib.AddASearchWord("sat", 0);
    ASSERT_TRUE(lib.ComputeDazazevance(false, 4));
    EXPECT_EQ(lib.WordsRead(), 19u);
    const auto &r = *lib.Conc();
    ASSERT_EQ(r.lines.size(), 2u);
    const auto &l = r.lines[0];
    // hitStart and hitLength are offsets of the hit inside the saved context string.
    EXPECT_EQ(l.context.substr(l.hitStart, l.hitLength), "sat");
    // Word and sentence numbers start at 1: "The cat sat" makes sat word 3, and the second sat is
    // word 9, in sentence 2.
    EXPECT_EQ(l.wordNumber, 3u);
    EXPECT_EQ(l.sentence, 1u);
    EXPECT_EQ(r.lines[1].wordNumber, 9u);
    EXPECT_EQ(r.lines[1].sentence, 2u);
    EXPECT_EQ(r.hitsFound, 2u);
    EXPECT_EQ(r.corpusTokens, 19u);
    const CollocateEntry *the = nullptr;
    for (const auto &c : r.collocates)
        if (c.word == "the")
            the = &c;
    ASSERT_TRUE(the);
    // "The cat sat on the mat. The dog sat too": the at L2, R2 and R3 of the first hit,
    // at L5? no: second hit (word 9) has the at L2 (word 7) and L4 (word 5).
    EXPECT_EQ(the->left, 3u);
    EXPECT_EQ(the->right, 2u);
    // corpusFreq is the word's frequency in the whole corpus, not near the hits.
    EXPECT_EQ(the->corpusFreq, 3u);
    bool found = false;
    for (const auto &c : r.clusters)
        found |= c.words == "cat sat on" && c.freq == 1;
    EXPECT_TRUE(found);
}

TEST(KeyWords, AgainstReferenceList)
{
    WordListResult study, ref;
    study.overall.tokensUsed = 10000;
    study.header.texts = {"a", "b"};
    // Entry fields are given in order: word, frequency, texts, a count of 1, the matched flag and
    // the lemma string.
    study.entries = {{"cat", 100, 2, 1, false, ""}, {"rare", 2, 1, 1, false, ""}, {"the", 500, 2, 1, false, ""}};
    ref.overall.tokensUsed = 20000;
    ref.entries = {{"cat", 20, 1, 1, false, ""}, {"the", 1000, 1, 1, false, ""}, {"dog", 300, 1, 1, false, ""}};
    KeywordSettings ks;
    KeywordResult r;
    // "cat" has the figures of the formula test above, so its keyness is that log likelihood.
    // "the" has the same rate in both lists (500/10000 and 1000/20000) and is not key.
    ComputeKeywords(study, ref, ks, r);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].word, "cat");
    EXPECT_NEAR(r.entries[0].keyness, 128.34908741763087, 1e-9);
    // Negative key words follow the positive ones. dog has 300 in the reference and 0 in the study
    // list.
    EXPECT_EQ(r.entries[1].word, "dog"); // negative: absent from the study list
    EXPECT_LT(r.entries[1].keyness, 0);
    ks.excludeNegative = true;
    ComputeKeywords(study, ref, ks, r);
    EXPECT_EQ(r.entries.size(), 1u);
    // Statistic 1 ranks by chi-square, which gives the 135.54 of the formula test.
    ks.statistic = 1;
    ComputeKeywords(study, ref, ks, r);
    EXPECT_NEAR(r.entries[0].keyness, 135.5421686746988, 1e-9);
    // excludeNegative is still set, so dog stays out. With four texts, cat's 2 texts are 50%,
    // under 60, so nothing is left.
    ks.minPercentTexts = 60;
    study.header.texts = {"a", "b", "c", "d"};
    ComputeKeywords(study, ref, ks, r);
    EXPECT_TRUE(r.entries.empty()); // cat is in 2 of 4 texts
}

// Words tied at the "max. wanted" cut: the alphabetically first are kept on both sides, and
// the result's header says so with the number of tied words left out. A p value too small for
// a double is shown as "< 1e-300", never as 0.
TEST(KeyWords, TiesAtTheCutAndTinyPValues)
{
    WordListResult study, ref;
    study.overall.tokensUsed = 10000;
    ref.overall.tokensUsed = 10000;
    // The four tied words are added out of alphabetical order, so the kept ones show that the
    // alphabet decides ties, not input order.
    for (const char *w : {"dd", "bb", "cc", "aa"})
        study.entries.push_back({w, 50, 1, 1, false, ""});
    // "huge" ranks first among the positives and is too key for its p value to fit in a double.
    study.entries.push_back({"huge", 4000, 1, 1, false, ""});
    // Each of these has 80 in the reference and 0 in the study list, so all four tie as negative
    // key words.
    for (const char *w : {"nd", "nb", "nc", "na"})
        ref.entries.push_back({w, 80, 1, 1, false, ""});
    KeywordSettings ks;
    ks.maxWanted = 3;
    KeywordResult r;
    ComputeKeywords(study, ref, ks, r);
    std::vector<std::string> words;
    for (const auto &e : r.entries)
        words.push_back(e.word);
    // maxWanted applies to each side separately: "huge" plus aa and bb make three positives, and
    // na, nb and nc make three negatives.
    EXPECT_EQ(words, (std::vector<std::string>{"huge", "aa", "bb", "na", "nb", "nc"}));
    std::string ties;
    for (const auto &[k, v] : r.header.settings)
        if (k == "ties at the max. wanted cut")
            ties = v;
    EXPECT_EQ(ties, "alphabetically first kept; left out: 2 positive, 1 negative");

    // The stored value underflows to 0.0; only the exported table shows it as a string.
    ASSERT_EQ(r.entries[0].p, 0.0); // beyond the range of a double
    const Table table = TablesOf(r).at(0);
    // Column 8 of the exported table is P. Its cells hold either a string or a double.
    ASSERT_EQ(table.headings.at(8), "P");
    EXPECT_EQ(std::get<std::string>(table.rows.at(0).at(8)), "< 1e-300");
    EXPECT_GT(std::get<double>(table.rows.at(1).at(8)), 0.0);
}

TEST(Index, TokensTypesClustersAndMovingWindow)
{
    QTemporaryDir dir;
    const std::string out = dir.path().toStdString();
    Library lib(nullptr);
    UseSmallCorpus(lib);
    // This writes the token index under the given base name, which the next reads load back.
    ASSERT_TRUE(lib.ComputeTallierIndex(out + "/corpus.tokens"));
    EXPECT_EQ(lib.WordsRead(), 19u);
    CorpusIndex index;
    std::string error;
    ASSERT_TRUE(ReadIndexFiles(out + "/corpus.tokens", index, error)) << error;
    EXPECT_EQ(index.totalTokens, 19u);
    EXPECT_EQ(index.types.size(), 13u);
    // Types are stored in sorted order, and tokens refer to them by position.
    EXPECT_TRUE(std::is_sorted(index.types.begin(), index.types.end()));
    lib.Settings().index.minToShow = 1;
    // These are two-word clusters counted from the saved index, and the result also becomes the
    // library's current word list.
    ASSERT_TRUE(lib.ComputeTallierClusters(2, out + "/corpus.tokens", out + "/clusters.lst"));
    WordListResult clusters;
    ASSERT_TRUE(ReadWordListFile(out + "/clusters.lst", clusters, error));
    // 5 + 3 pairs in a.txt, 4 + 3 in b.txt, none across a sentence end ("mat the").
    ASSERT_EQ(clusters.entries.size(), 15u);
    EXPECT_TRUE(Find(clusters, "the cat"));
    EXPECT_FALSE(Find(clusters, "mat the"));
    // 15 pairs give 15 entries, so each pair occurs once, and a minimum of 2 leaves the list
    // empty.
    lib.Settings().index.minToShow = 2;
    ASSERT_TRUE(lib.ComputeTallierClusters(2, out + "/corpus.tokens", out + "/clusters.lst"));
    EXPECT_TRUE(lib.Wordlist()->entries.empty());
    // The first two fields are the window size (4) and the number of runs (2), as read back below.
    lib.Settings().movingWindow = {4, 2, 1, 0};
    ASSERT_TRUE(lib.ComputeAndSaveIndexMovingWindow(out + "/corpus.tokens"));
    // The plot file takes the index's base name plus "_moving_window.plotdata".
    EXPECT_EQ(lib.GetSavedWordlistIndexMovingWindowFilename(), out + "/corpus_moving_window.plotdata");
    MovingWindowData d;
    ASSERT_TRUE(ReadPlotData(ReadFile(lib.GetSavedWordlistIndexMovingWindowFilename()), d));
    EXPECT_EQ(d.plannedRuns, 2);
    EXPECT_EQ(d.windowSize, 4);
    EXPECT_EQ(d.totalTokens, 19);
    ASSERT_EQ(d.overlapValues.size(), 2u);
    EXPECT_EQ(d.overlapValues[0].size(), 4u); // windows at 0, 4, 8, 12 (16+4 > 19)
    ASSERT_EQ(d.sections.size(), 2u);         // one per text
    // The second text starts at token 10, right after the 10 tokens of a.txt.
    EXPECT_EQ(d.sections[1].second, 10);
}

TEST(MovingWindow, PlotStreamLayout)
{
    MovingWindowData d;
    d.plannedRuns = 1;
    d.windowSize = 10;
    d.totalTokens = 30;
    d.meanNear = 0.25f;
    d.overlapSD = {0.1f};
    d.overlapMean = {0.2f};
    d.overlapMax = {0.3f};
    d.overlapMin = {0.05f};
    d.overlapValues = {{0.1f, 0.3f}};
    d.sections = {{"<ch>", 7}};
    // The stream is a flat binary layout: int32 fields, counted arrays and length-prefixed
    // strings.
    const std::string s = PlotDataStream(d);
    // 7 fixed fields, 4 arrays of one, one run of two, sections: count, string (4 + 2*4), int.
    ASSERT_EQ(s.size(), 7 * 4 + 4 * 8 + (4 + 8) + 4 + (4 + 8) + 4);
    int32_t runs;
    // The first four bytes hold plannedRuns in the machine's byte order.
    std::memcpy(&runs, s.data(), 4);
    EXPECT_EQ(runs, 1);
    MovingWindowData back;
    ASSERT_TRUE(ReadPlotData(s, back));
    EXPECT_EQ(back.sections[0].first, "<ch>");
    EXPECT_EQ(back.sections[0].second, 7);
    EXPECT_FLOAT_EQ(back.overlapValues[0][1], 0.3f);
    // Every truncated prefix is parsed. The return value is ignored, since only the lack of a
    // crash is checked.
    for (size_t cut = 0; cut < s.size(); ++cut) {
        MovingWindowData part;
        ReadPlotData(std::string_view(s).substr(0, cut), part); // never crashes
    }
}

// Long runs of plain words in mixed case (taken 64 bytes at a time) count exactly as a plain
// split into lower-cased letter runs counts them, word lengths included.
TEST(WordList, PlainRunsCountAsASimpleSplitDoes)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const char *words[] = {"a", "Ab", "river", "RIVER", "River", "cat", "Cats", "ox", "longerwordhere",
                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"};
    std::string text;
    uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        // A fixed seed and a fixed linear congruential step make the same 20000-word text on every
        // run.
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % std::size(words)];
        // Roughly 1 word in 97 is followed by ".\n" and 1 in 89 by ", ", which mixes sentence ends
        // and commas into the plain runs.
        text += (seed >> 8) % 97 == 0 ? ".\n" : (seed >> 8) % 89 == 0 ? ", " : " ";
    }
    WriteFile(d + "/plain.txt", text);
    std::map<std::string, uint64_t> expected;
    uint64_t tokens = 0, lengthSum = 0;
    std::string word;
    // The trailing space flushes the last word into the reference counts.
    for (char c : text + " ") {
        // The reference is a split at any non-letter, with each run lower-cased. The engine must
        // give the same tokens, frequencies and length sum.
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            ++expected[word];
            ++tokens;
            lengthSum += word.size();
            word.clear();
        }
    }
    Library lib;
    lib.AddAllFiles(d + "/*.txt", "", false);
    ASSERT_TRUE(lib.ComputeTallier(false, 4, ""));
    const auto &r = *lib.Wordlist();
    EXPECT_EQ(r.overall.tokens, tokens);
    // The engine keeps the length sum as a double, so the integer sum is converted to compare
    // exactly.
    EXPECT_EQ(r.overall.sumLength, double(lengthSum));
    std::map<std::string, uint64_t> got;
    for (const auto &e : r.entries)
        got[e.word] = e.freq;
    EXPECT_EQ(got, expected);
}

// Key words of many study lists at once: the same as one list at a time, in the lists' order
// on one thread or two, a damaged list skipped in its place.
TEST(KeyWords, ManyStudyListsAgainstOneReference)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    WordListResult ref;
    ref.overall.tokensUsed = 50000;
    for (int w = 0; w < 300; ++w)
        ref.entries.push_back({"w" + std::to_string(w), uint64_t(1000 / (w + 1) + 1), 1, 1, false, ""});
    std::string error;
    ASSERT_TRUE(WriteWordListFile(ref, d + "/ref.lst", error)) << error;
    std::vector<WordListResult> studies(7);
    for (size_t i = 0; i < studies.size(); ++i) {
        auto &st = studies[i];
        st.overall.tokensUsed = 3000 + 500 * i;
        st.header.texts = {"t" + std::to_string(i)};
        // Study list i takes every (i+1)th word, with frequencies from 1 to 90, plus its own word
        // "only<i>", which the reference lacks.
        for (int w = 0; w < 300; w += int(i) + 1)
            st.entries.push_back({"w" + std::to_string(w), uint64_t((w * 7 + i * 13) % 90 + 1), 1, 1, false, ""});
        st.entries.push_back({"only" + std::to_string(i), 40, 1, 1, false, ""});
        ASSERT_TRUE(WriteWordListFile(st, d + "/s" + std::to_string(i) + ".lst", error)) << error;
    }
    // This matches the "s*.lst" pattern (ref.lst does not). It must be skipped without moving the
    // seven good lists out of their order.
    WriteFile(d + "/s3b.lst", "VBRESULT damaged");
    KeywordSettings ks;
    ks.maxP = 0.5;
    ks.minFreq = 1;
    ks.minPercentTexts = 0;
    std::string got[2];
    for (int threads = 1; threads <= 2; ++threads) {
        Library lib;
        lib.SetThreads(threads);
        lib.Settings().keywords = ks;
        // With true, each list matching the pattern is compared with the reference on its own,
        // giving one result per readable list.
        ASSERT_TRUE(lib.ComputeSalient(true, 4, d + "/s*.lst", d + "/ref.lst"));
        ASSERT_EQ(lib.Keywords().size(), studies.size());
        ASSERT_EQ(lib.SkippedTexts().size(), 1u);
        EXPECT_NE(lib.SkippedTexts()[0].find("s3b.lst"), std::string::npos);
        std::string &s = got[threads - 1];
        for (size_t i = 0; i < studies.size(); ++i) {
            const KeywordResult &k = lib.Keywords()[i];
            // Results keep the order of the file names, whichever thread made them.
            EXPECT_EQ(k.studyList, d + "/s" + std::to_string(i) + ".lst");
            KeywordResult alone;
            // Each result must equal a direct ComputeKeywords call on the same list and settings,
            // entry by entry.
            ComputeKeywords(studies[i], ref, ks, alone);
            ASSERT_EQ(k.entries.size(), alone.entries.size()) << i;
            EXPECT_GT(k.entries.size(), 2u);
            for (size_t e = 0; e < k.entries.size(); ++e) {
                EXPECT_EQ(k.entries[e].word, alone.entries[e].word);
                EXPECT_DOUBLE_EQ(k.entries[e].keyness, alone.entries[e].keyness);
                s += k.entries[e].word + " ";
            }
            s += "\n";
        }
    }
    // The words written in order must be identical on one and two threads.
    EXPECT_EQ(got[0], got[1]);
}

// Sentences and paragraphs by the text format's markers: punctuation and line breaks stop
// counting, markers that look like tags are still seen, and no marker shows in a context.
TEST(TextStructure, SentencesAndParagraphsByMarkers)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    // "<p>" and "<s>" open paragraphs and sentences when set as markers. The two control
    // characters must not show up in contexts.
    WriteFile(d + "/m.txt", "<p><s>Mr. Smith came. He sat</s><s>down here</s>\n\n"
                            "<p><s>Again. yes\nno</s>\x1e");
    struct Case {
        bool markers;
        uint64_t sentences, paragraphs;
        uint64_t hereSentence, noSentence, noParagraph;
    } cases[] = {
        {true, 3, 2, 2, 3, 2},
        // "Mr." and "came." end sentences, "Again." does not (a lower-case letter follows);
        // "no" is on the second line of the second block of lines.
        {false, 3, 2, 3, 3, 2},
    };
    for (const auto &c : cases) {
        Library lib;
        lib.AddAllFiles(d + "/*.txt", "", false);
        auto &t = lib.Settings().text;
        if (c.markers) {
            t.sentenceMarkers = {"<s>"};
            t.paragraphMarkers = {"<p>"};
            // With detection off, only the "<s>" markers start sentences, so "Mr." and "came." no
            // longer split.
            t.autoSentenceDetection = false;
        }
        ASSERT_TRUE(lib.ComputeTallier(false, 4, ""));
        const auto &w = *lib.Wordlist();
        // The tags are not counted as words in either case: there are ten words of text.
        EXPECT_EQ(w.overall.tokens, 10u) << c.markers;
        EXPECT_EQ(w.overall.sentences, c.sentences) << c.markers;
        EXPECT_EQ(w.overall.paragraphs, c.paragraphs) << c.markers;
        // The word list run above does not stop the library from running a concordance next with
        // the same texts.
        lib.AddASearchWord("here/no", 0);
        ASSERT_TRUE(lib.ComputeDazazevance(false, 4));
        const auto &lines = lib.Conc()->lines;
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].sentence, c.hereSentence) << c.markers;
        EXPECT_EQ(lines[1].sentence, c.noSentence) << c.markers;
        EXPECT_EQ(lines[1].paragraph, c.noParagraph) << c.markers;
        for (const auto &l : lines)
            EXPECT_EQ(l.context.find_first_of("\x1d\x1e"), std::string::npos);
    }
}

// Clusters with a minimum frequency (counted after a first pass that drops the clusters
// that cannot reach it) are exactly the clusters of no minimum that reach it.
TEST(Clusters, MinimumFrequencyKeepsExactlyTheFrequentClusters)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    Library lib;
    MakeGeneratedCorpus(d + "/gen", 12);
    std::string rare; // clusters that occur once
    for (int i = 0; i < 400; ++i)
        rare += std::string{'q', char('a' + i % 26), char('a' + i / 26 % 26)} + (i % 9 == 8 ? ". " : " ");
    WriteFile(d + "/gen/rare.txt", rare);
    lib.AddAllFiles(d + "/gen/*.txt", "", false);
    ASSERT_TRUE(lib.ComputeTallierIndex(d + "/c.tokens"));
    CorpusIndex index;
    std::string error;
    ASSERT_TRUE(ReadIndexFiles(d + "/c.tokens", index, error)) << error;
    for (int size : {2, 3}) {
        for (int minFreq : {2, 3, 300}) {
            WordListResult all, frequent;
            // A minimum of 1 keeps everything and serves as the reference for the filtered run.
            ASSERT_TRUE(ComputeClustersFromIndex(index, size, 1, all, nullptr));
            ASSERT_TRUE(ComputeClustersFromIndex(index, size, minFreq, frequent, nullptr));
            std::vector<std::string> expected, got;
            for (const auto &e : all.entries)
                if (int64_t(e.freq) >= minFreq)
                    expected.push_back(e.word + " " + std::to_string(e.freq) + " " + std::to_string(e.texts));
            for (const auto &e : frequent.entries)
                got.push_back(e.word + " " + std::to_string(e.freq) + " " + std::to_string(e.texts));
            EXPECT_EQ(got, expected) << size << " " << minFreq;
            // The one-off clusters of rare.txt make sure every minimum drops something.
            EXPECT_GT(all.entries.size(), frequent.entries.size());
        }
    }
}

// Collocates of a whole word list, counted by hand: span 1, two texts on one or two threads
// (the same pair met by both is summed), nodes in the list's order, then by total and word; a
// node whose list total is under the minimum is left out.
TEST(Collocates, WholeWordListCountedByHand)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::filesystem::create_directories(d + "/texts");
    WriteFile(d + "/texts/a.txt", "x y x z");
    WriteFile(d + "/texts/b.txt", "y x w");
    // Pairs (node, collocate): x-y left 2 right 1, x-z right 1, x-w right 1, y-x left 1 right 2,
    // z-x left 1, w-x left 1. List totals: x 5, y 3, z 1, w 1.
    const std::vector<std::string> expected = {"x\ty\t3\t2\t1", "x\tw\t1\t0\t1", "x\tz\t1\t0\t1",
                                               "y\tx\t3\t1\t2"};
    for (int threads = 1; threads <= 2; ++threads) {
        Library lib;
        lib.SetThreads(threads);
        lib.AddAllFiles(d + "/texts/*.txt", "", false);
        ASSERT_TRUE(lib.ComputeTallier(false, 4, ""));
        // The saved list is read back as the list of nodes, so it must be written before the
        // collocates are computed.
        ASSERT_TRUE(lib.SaveTallier(d + "/l.lst", 4));
        lib.Settings().index.span = 1;
        lib.Settings().collocateScript.MinCollocList = 2;
        int results = 0, outOf = 0;
        // results and outOf are filled by the call. Six pairs were found and four rows were
        // written.
        ASSERT_TRUE(lib.ComputeAndSaveCollocatesForWholeTallier(results, outOf, d + "/c.txt", d + "/l.lst"));
        EXPECT_EQ(outOf, 6);
        EXPECT_EQ(results, 4);
        std::istringstream in(ReadFile(d + "/c.txt"));
        std::string line;
        std::getline(in, line); // headings
        std::vector<std::string> rows;
        while (std::getline(in, line)) {
            size_t cut = 0;
            // Only the first five tab fields (node, collocate, total, left, right) are kept, and
            // the statistics after them are dropped.
            for (int field = 0; field < 5; ++field)
                cut = line.find('\t', cut) + 1;
            rows.push_back(line.substr(0, cut - 1));
        }
        EXPECT_EQ(rows, expected) << threads;
    }
}

TEST(Threads, OneAndTwoThreadsGiveIdenticalResults)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const std::string spec = MakeGeneratedCorpus(d + "/gen", 23);
    std::string files[2];
    for (int threads = 1; threads <= 2; ++threads) {
        Library lib;
        lib.SetThreads(threads);
        lib.AddAllFiles(spec, "", false);
        ASSERT_TRUE(lib.ComputeTallier(false, 4, ""));
        const std::string base = d + "/t" + std::to_string(threads);
        // Format 0 writes text files; the files read below are found by the names these saves
        // produce.
        ASSERT_TRUE(lib.SaveTallier(base + ".lst", 0));
        lib.AddASearchWord("*ta/omicron", 0);
        ASSERT_TRUE(lib.ComputeDazazevance(false, 4));
        ASSERT_TRUE(lib.SaveDazazevance(base + ".cnc", 0));
        ASSERT_TRUE(lib.ComputeTallierIndex(base + ".tokens"));
        files[threads - 1] = ReadFile(base + ".txt") + ReadFile(base + "_statistics.txt") +
                             ReadFile(base + "_collocates.txt") + ReadFile(base + "_clusters.txt");
        CorpusIndex index;
        std::string error;
        ASSERT_TRUE(ReadIndexFiles(base + ".tokens", index, error));
        for (const auto &t : index.texts)
            for (uint32_t id : t.tokens)
                files[threads - 1] += id == CorpusIndex::kSentenceBreak ? std::string(".") : index.types[id] + " ";
    }
    // The comparison only counts if a large amount of output was written.
    EXPECT_GT(files[0].size(), 1000u);
    EXPECT_EQ(files[0], files[1]);
}

TEST(Library, StopEndsComputationAndFailuresAreReported)
{
    Library lib(nullptr);
    UseSmallCorpus(lib);
    // Both lists are missing, and the message names the reference path.
    EXPECT_FALSE(lib.ComputeSalient(false, 4, "/no/such.lst", "/no/ref.lst"));
    EXPECT_NE(lib.FailureMessage().find("/no/ref.lst"), std::string::npos);
    EXPECT_FALSE(lib.ComputeDazazevance(false, 4));
    // The failure message of the previous call is replaced, not added to.
    EXPECT_EQ(lib.FailureMessage(), "no search word");
    // The next call starts with an empty message.
    ASSERT_TRUE(lib.ComputeTallier(false, 4, "x"));
    EXPECT_TRUE(lib.FailureMessage().empty());
    // Format 0 replaces ".lst" with ".txt", format 2 adds ".xlsx" to a bare name, an existing
    // ".csv" is kept, and format 4 adds the given ".lst".
    EXPECT_EQ(Library::OutputName("/o/list.lst", 0, ".lst"), "/o/list.txt");
    EXPECT_EQ(Library::OutputName("/o/list", 2, ".lst"), "/o/list.xlsx");
    EXPECT_EQ(Library::OutputName("/o/list.csv", 0, ".lst"), "/o/list.csv");
    EXPECT_EQ(Library::OutputName("/o/list", 4, ".lst"), "/o/list.lst");
}

TEST(Library, StopProcessingEndsTheComputation)
{
    QTemporaryDir dir;
    const std::string spec = MakeGeneratedCorpus(dir.path().toStdString() + "/gen", 40);
    Library lib(nullptr);
    // On one thread, the first progress call comes from the same thread that counts.
    lib.SetThreads(1);
    lib.AddAllFiles(spec, "", false);
    int calls = 0;
    lib.SetProgressBarPositionProc([&](int) {
        if (++calls == 1)
            lib.StopProcessing(); // as a Stop button would, from within the callback
    });
    // A stopped computation returns false but leaves no failure message and no word list.
    EXPECT_FALSE(lib.ComputeTallier(false, 4, ""));
    EXPECT_TRUE(lib.FailureMessage().empty());
    EXPECT_EQ(lib.Wordlist(), nullptr);
    // The next computation runs again.
    lib.SetProgressBarPositionProc({});
    EXPECT_TRUE(lib.ComputeTallier(false, 4, ""));
}

// Single literal words without collocates take the scan that hashes nothing; its lines must be
// those of the full scan, field by field.
TEST(Dazazevance, LiteralScanGivesTheFullScansLines)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    MakeGeneratedCorpus(d + "/mix", 9);
    // Capitals outside ASCII, a hyphen, an apostrophe and different line breaks check that both
    // scans fold case and split words alike.
    WriteFile(d + "/mix/u.txt", "Über den Fluss. über ÜBER-all\n\nDer Fluss, über alles! "
                                "Zeta zeta ZETA.\nzeta's end\n");
    WriteFile(d + "/mix/lines.txt", "alpha beta\nBeta gamma\nalpha. Alpha\n");
    struct Case {
        std::vector<std::string> words; // search words, each may hold "/" alternatives
        int avoid;
        int64_t perSw;
    } cases[] = {
        {{"alpha"}, -1, 2147483647},
        {{"Epsilon/zeta", "über"}, -1, 2147483647},
        {{"beta/alpha"}, 3, 2147483647},
        {{"zeta", "ÜBER"}, -1, 4},
        {{"fluss", "theta"}, -1, 2147483647},
    };
    for (const auto &c : cases) {
        std::string got[2];
        for (int literal = 0; literal < 2; ++literal) {
            Library lib;
            lib.SetThreads(2);
            lib.AddAllFiles(d + "/mix/*.txt", "", false);
            auto &cs = lib.Settings().conc;
            cs.computeCollocates = false;
            // Only this flag differs between the two runs of each case.
            cs.literalScan = literal == 1;
            cs.avoidHitsWithin = c.avoid;
            cs.entriesWantedPerSw = c.perSw;
            // A short saved context puts many hits near the edges of the context.
            cs.charactersToSave = 30;
            for (const auto &w : c.words)
                lib.AddASearchWord(w, 0);
            ASSERT_TRUE(lib.ComputeDazazevance(false, 4)) << c.words[0];
            const auto &r = *lib.Conc();
            std::string &s = got[literal];
            // Hit totals and every field of every line are written into one string, so any
            // difference fails the comparison below.
            s = std::to_string(r.hitsFound) + " " + std::to_string(r.corpusTokens) + "\n";
            for (const auto &l : r.lines)
                s += std::to_string(l.text) + " " + std::to_string(l.searchWord) + " " +
                     std::to_string(l.wordNumber) + " " + std::to_string(l.sentence) + " " +
                     std::to_string(l.paragraph) + " " + std::to_string(l.position) + " " +
                     std::to_string(l.hitStart) + " " + std::to_string(l.hitLength) + " [" +
                     l.context + "]\n";
        }
        // Rules out the case where both runs found nothing and so compare equal.
        EXPECT_GT(got[0].size(), 20u) << c.words[0];
        EXPECT_EQ(got[0], got[1]) << c.words[0];
    }
}

// The lines kept under the entries-wanted limits (altogether and per search word) are the
// first hits in text order that pass the limits, with the same contexts as an unlimited run,
// whichever scan and thread count made them.
TEST(Dazazevance, LimitedLinesMatchTheUnlimitedRunsFirstHits)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const std::string spec = MakeGeneratedCorpus(d + "/gen", 40);
    auto run = [&](int threads, bool collocates, int64_t wanted, int64_t perSw) {
        Library lib;
        lib.SetThreads(threads);
        lib.AddAllFiles(spec, "", false);
        auto &cs = lib.Settings().conc;
        cs.computeCollocates = collocates;
        cs.entriesWanted = wanted;
        cs.entriesWantedPerSw = perSw;
        cs.charactersToSave = 24;
        lib.AddASearchWord("zeta", 0);
        lib.AddASearchWord("mu", 0);
        EXPECT_TRUE(lib.ComputeDazazevance(false, 4));
        return *lib.Conc();
    };
    // The unlimited run on one thread with collocates is the reference for every limited run.
    const auto all = run(1, true, 2147483647, 2147483647);
    ASSERT_GT(all.lines.size(), 100u);
    auto line = [](const ConcLine &l) {
        return std::to_string(l.text) + ":" + std::to_string(l.wordNumber) + ":" +
               std::to_string(l.searchWord) + ":" + l.context + ":" + std::to_string(l.hitStart) +
               ":" + std::to_string(l.hitLength);
    };
    const int64_t limits[][2] = {{5, 2147483647}, {400, 70}, {2147483647, 300}, {1, 1}};
    for (const auto &lim : limits) {
        std::vector<std::string> expected;
        std::vector<int64_t> perSw(2, 0);
        for (const auto &l : all.lines) {
            // The reference keeps walking lines in text order, stopping once the total limit is
            // reached.
            if (int64_t(expected.size()) >= lim[0])
                break;
            // A hit whose search word is already at its limit is passed over, and later hits of
            // the other word can still be kept.
            if (perSw[l.searchWord] >= lim[1])
                continue;
            ++perSw[l.searchWord];
            expected.push_back(line(l));
        }
        for (int threads = 1; threads <= 2; ++threads)
            for (bool collocates : {false, true}) {
                const auto r = run(threads, collocates, lim[0], lim[1]);
                std::vector<std::string> got;
                for (const auto &l : r.lines)
                    got.push_back(line(l));
                EXPECT_EQ(got, expected) << lim[0] << "/" << lim[1] << " threads " << threads;
                // Limits cut the lines kept, not the count of hits found.
                EXPECT_EQ(r.hitsFound, all.hitsFound);
            }
    }
}

// A collocate's corpus frequency is its frequency in the whole corpus, also when the texts
// holding it near a hit and those holding it elsewhere went to different threads.
TEST(Dazazevance, CollocateCorpusFrequenciesCountEveryText)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const int n = 24;
    for (int k = 0; k < n; ++k) {
        // w<k> stands next to the node here; w<k+1> only far from it.
        std::string s = "xnode w";
        s += std::to_string(k);
        s += ".\n";
        for (int i = 0; i < 30; ++i)
            s += "filler ";
        std::string far = "w";
        far += std::to_string((k + 1) % n);
        for (int i = 0; i <= k % 3; ++i) {
            s += far;
            s += ' ';
        }
        // Numbering from 100 keeps the names the same length, so they sort in numeric order.
        WriteFile(d + "/c" + std::to_string(100 + k) + ".txt", s + "\n");
    }
    Library lib;
    lib.SetThreads(2);
    lib.AddAllFiles(d + "/*.txt", "", false);
    ASSERT_TRUE(lib.ComputeTallier(false, 4, ""));
    std::map<std::string, uint64_t> listFreq;
    // The word list's frequencies are the reference for each collocate's corpus frequency.
    for (const auto &e : lib.Wordlist()->entries)
        listFreq[e.word] = e.freq;
    lib.AddASearchWord("xnode", 0);
    ASSERT_TRUE(lib.ComputeDazazevance(false, 4));
    size_t checked = 0;
    for (const auto &c : lib.Conc()->collocates) {
        EXPECT_EQ(c.corpusFreq, listFreq[c.word]) << c.word;
        ++checked;
    }
    // All 24 w words must be among the collocates checked.
    EXPECT_GE(checked, size_t(n));
}
