// A large text counted on all threads in pieces gives the word list of the text counted whole.
#include "engine/compute.h"
#include "engine/statistics.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>

using namespace vb::engine;
using namespace vb::engine::test;

namespace
{

// A text with what a cut could disturb: sentence ends inside lines and at line ends,
// abbreviations, empty lines (or none), upper-case, non-ASCII, joined and very long words.
std::string MakeText(uint32_t seed, bool emptyLines)
{
    static const char *words[] = { "river", "River", "RIVER", "caf\xc3\xa9", "CAF\xc3\x89", "don't",
        "co-operate", "3.5", "1999", "a", "Ab", "stream", "banks", "the" };
    const std::string longLower(300, 'q'), longUpper = "X" + std::string(1500, 'y');
    std::string s;
    for (int i = 0; i < 30000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 8;
        s += r % 997 == 0  ? longUpper
            : r % 991 == 0 ? longLower
                           : words[(seed >> 16) % std::size(words)];
        switch (r % 23) {
        case 0:
            s += ".\n";
            break;
        case 1:
            s += ". ";
            break;
        case 2:
            s += "\n";
            break;
        case 3:
            s += emptyLines ? ".\n\n" : "!\n";
            break;
        case 4:
            s += ". e.g. ";
            break;
        case 5:
            s += ", ";
            break;
        case 6:
            s += " ? \r\n";
            break;
        default:
            s += " ";
        }
    }
    return s;
}

void ExpectSameStatistics(const TextStatistics &a, const TextStatistics &b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.characters, b.characters);
    EXPECT_EQ(a.tokens, b.tokens);
    EXPECT_EQ(a.tokensUsed, b.tokensUsed);
    EXPECT_EQ(a.types, b.types);
    EXPECT_EQ(a.sentences, b.sentences);
    EXPECT_EQ(a.paragraphs, b.paragraphs);
    EXPECT_EQ(a.sumLength, b.sumLength);
    EXPECT_EQ(a.sumLengthSq, b.sumLengthSq);
    EXPECT_EQ(a.sttrChunks, b.sttrChunks);
    EXPECT_EQ(a.sttrSum, b.sttrSum);
    EXPECT_EQ(a.sttrSqSum, b.sttrSqSum);
    EXPECT_EQ(a.lengths, b.lengths);
}

WordListResult Count(
    const std::string &spec, int threads, size_t splitTextBytes, int ttrBasis, int divisions)
{
    ComputeContext ctx;
    ctx.texts = ExpandFileSpecification(spec, "", false);
    ctx.threads = threads;
    ctx.splitTextBytes = splitTextBytes;
    ctx.settings.wordlist.ttrBasis = ttrBasis;
    ctx.settings.wordlist.dispersionDivisions = divisions;
    ctx.settings.wordlist.extraColumns = stats::kDP;
    WordListResult r;
    std::string error;
    EXPECT_TRUE(ComputeWordList(ctx, r, error)) << error;
    return r;
}

} // namespace

// Two large texts (one with empty lines, one without) and a small one, counted with the large
// ones cut into pieces of about 1 KB on two threads, and whole on one thread: the same words,
// frequencies, texts, dispersion and DP, and the same statistics of every text, with type/token
// chunks smaller and larger than the pieces.
TEST(WordList, ALargeTextCutAtSentenceEndsGivesTheListOfTheWholeText)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    WriteFile(d + "/a.txt", MakeText(11, true));
    WriteFile(d + "/b.txt", MakeText(23, false));
    WriteFile(d + "/c.txt", "River banks. The stream.\n");
    const struct {
        int ttrBasis, divisions;
    } cases[] = { { 1000, 8 }, { 50, 5 }, { 7, 1 }, { 100000, 3 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            "basis " + std::to_string(c.ttrBasis) + ", divisions " + std::to_string(c.divisions));
        const WordListResult whole
            = Count(d + "/*.txt", 1, size_t(1) << 40, c.ttrBasis, c.divisions);
        const WordListResult cut = Count(d + "/*.txt", 2, 4096, c.ttrBasis, c.divisions);
        ASSERT_EQ(whole.entries.size(), cut.entries.size());
        ASSERT_GT(whole.overall.tokens, 50000u);
        for (size_t i = 0; i < whole.entries.size(); ++i) {
            const WordEntry &a = whole.entries[i], &b = cut.entries[i];
            ASSERT_EQ(a.word, b.word) << i;
            EXPECT_EQ(a.freq, b.freq) << a.word;
            EXPECT_EQ(a.texts, b.texts) << a.word;
            EXPECT_EQ(a.dispersion, b.dispersion) << a.word;
            EXPECT_EQ(a.dp, b.dp) << a.word;
        }
        ASSERT_EQ(whole.perText.size(), 3u);
        ASSERT_EQ(cut.perText.size(), 3u);
        for (size_t t = 0; t < 3; ++t)
            ExpectSameStatistics(whole.perText[t], cut.perText[t]);
        ExpectSameStatistics(whole.overall, cut.overall);
    }
}
