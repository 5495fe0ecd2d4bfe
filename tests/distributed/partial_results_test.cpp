// Parts of a word list travel as a stream of pieces and add up on the merging side; texts are
// shared among processes by size, in order.
#include "distributed/distributed_runner.h"
#include "distributed/text_shares.h"
#include "engine/partial_results.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace vb::engine;

// The tables of WordCountTable, owned.
struct Counts {
    // Parallel arrays indexed by word id; disp holds two slots per word, matching the 2 passed to
    // WordCountTable.
    WordTable words;
    std::vector<uint64_t> freq;
    std::vector<uint32_t> texts, lemmaTexts, head;
    std::vector<uint8_t> flags;
    std::vector<uint32_t> disp;
    std::vector<TextStatistics> perText;
    std::vector<char> ok;
    std::vector<std::string> reasons;
    // Declared last so that every vector is built, and sized by the constructor's initialisers,
    // before the table is made from them.
    WordCountTable table{words, freq, texts, lemmaTexts, head, flags, disp, 2, perText, ok, reasons};
    explicit Counts(size_t textCount) : perText(textCount), ok(textCount, 0), reasons(textCount) {}
    uint32_t Add(const std::string &word, uint64_t f, uint32_t d0, uint32_t d1)
    {
        // As used here, Insert returns the word id and leaves freq, texts and disp long enough to
        // be indexed with it.
        const uint32_t g = table.Insert(word);
        freq[g] += f;
        texts[g] += 1;
        disp[g * 2] += d0;
        disp[g * 2 + 1] += d1;
        return g;
    }
    // Reports 0 for a word that was absent and the merged frequency otherwise.
    uint64_t Freq(const std::string &word)
    {
        bool inserted = false;
        const uint32_t g = words.FindOrInsert(word, inserted);
        return inserted ? 0 : freq[g];
    }
};

// Pieces sent, then received in the same order.
struct Pipe {
    std::deque<std::string> pieces;
    // Sending always succeeds and keeps each piece in order.
    SendPiece Send()
    {
        return [this](std::string_view p) {
            pieces.emplace_back(p);
            return true;
        };
    }
    ReceivePiece Receive()
    {
        // An empty queue stands for a sender that stopped, and is reported with this error.
        return [this](std::string &p, std::string &error) {
            if (pieces.empty()) {
                error = "the sender is gone";
                return false;
            }
            p = std::move(pieces.front());
            pieces.pop_front();
            return true;
        };
    }
};

TEST(PartialResults, PartsStreamedInSmallPiecesAddUpWordByWord)
{
    Counts sender(3), merger(3);
    // Words w0 to w199 get frequency i+1, one text and dispersion (1, i).
    for (int i = 0; i < 200; ++i)
        sender.Add("w" + std::to_string(i), uint64_t(i + 1), 1, uint32_t(i));
    // "went" becomes a variant headed by "go" with flag value 4, so links and flags are checked
    // after the trip.
    const uint32_t variant = sender.Add("went", 2, 2, 0);
    sender.head[variant] = sender.table.Insert("go");
    sender.flags[variant] = 4;
    sender.ok[1] = 1;
    sender.perText[1].name = "b.txt";
    sender.perText[1].tokens = 42;
    // 0.1+0.2 is not exactly 0.3, so exact equality after the trip shows that the double's bits
    // came through.
    sender.perText[1].sumLength = 0.1 + 0.2;
    sender.perText[1].lengths[3] = 7;
    sender.reasons[2] = "unreadable";
    // The merger already holds w5 and text 0, so the merge must add to them rather than overwrite
    // them.
    merger.Add("w5", 10, 3, 3);
    merger.ok[0] = 1;

    Pipe pipe;
    ASSERT_TRUE(SendWordCountPart(sender.table, 1, 3, pipe.Send(), 64));
    EXPECT_GT(pipe.pieces.size(), 20u); // many pieces: no piece holds the whole part
    std::string error;
    ASSERT_TRUE(MergeWordCountPart(merger.table, pipe.Receive(), error)) << error;

    // For w5, the merger's 10 plus the sender's 6 (i+1 with i=5) gives 16; texts 1+1 give 2;
    // dispersion gives 3+1=4 and 3+5=8.
    EXPECT_EQ(merger.Freq("w5"), 16u);
    EXPECT_EQ(merger.Freq("w199"), 200u);
    bool inserted = false;
    const uint32_t w5 = merger.words.FindOrInsert("w5", inserted);
    EXPECT_EQ(merger.texts[w5], 2u);
    EXPECT_EQ(merger.disp[w5 * 2], 4u);
    EXPECT_EQ(merger.disp[w5 * 2 + 1], 8u);
    const uint32_t went = merger.words.FindOrInsert("went", inserted);
    EXPECT_EQ(merger.words.Key(merger.head[went]), "go");
    EXPECT_EQ(merger.flags[went], 4);
    // The ok flags combine: text 0 from the merger, text 1 from the sender.
    EXPECT_EQ(merger.ok, (std::vector<char>{1, 1, 0}));
    EXPECT_EQ(merger.perText[1].name, "b.txt");
    EXPECT_EQ(merger.perText[1].tokens, 42u);
    EXPECT_EQ(merger.perText[1].sumLength, 0.1 + 0.2); // doubles travel unchanged
    EXPECT_EQ(merger.perText[1].lengths[3], 7u);
    EXPECT_EQ(merger.reasons[2], "unreadable");
}

TEST(PartialResults, FailedCutOrDamagedPartsAreRefused)
{
    {
        Pipe pipe;
        // A failed part carries only its message, which becomes the merger's error.
        ASSERT_TRUE(SendFailedPart("rank 2 on node7: out of memory", pipe.Send()));
        Counts merger(1);
        std::string error;
        EXPECT_FALSE(MergeWordCountPart(merger.table, pipe.Receive(), error));
        EXPECT_EQ(error, "rank 2 on node7: out of memory");
    }
    Counts sender(1);
    for (int i = 0; i < 50; ++i)
        sender.Add("w" + std::to_string(i), 1, 1, 0);
    {
        Pipe pipe;
        ASSERT_TRUE(SendWordCountPart(sender.table, 0, 1, pipe.Send(), 64));
        pipe.pieces.pop_back(); // the sender died before its last piece
        Counts merger(1);
        std::string error;
        EXPECT_FALSE(MergeWordCountPart(merger.table, pipe.Receive(), error));
        EXPECT_EQ(error, "the sender is gone");
    }
    {
        Pipe pipe;
        ASSERT_TRUE(SendWordCountPart(sender.table, 0, 1, pipe.Send(), 64));
        // The first byte of the second piece is overwritten; the merge must refuse the part with
        // some error.
        pipe.pieces[1][0] = char(99);
        Counts merger(1);
        std::string error;
        EXPECT_FALSE(MergeWordCountPart(merger.table, pipe.Receive(), error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(PartialResults, IndexPartsJoinTheirTypesAndRenumberTheirTokens)
{
    // Tokens are ids into the part's own types, and kSentenceBreak passes through unchanged.
    const auto B = CorpusIndex::kSentenceBreak;
    CorpusIndex first, second;
    first.types = {"apple", "pear"};
    first.texts = {{"a.txt", {0, 1, B, 0}, {{"<chapter 1>", 2}}}};
    second.types = {"fig", "pear", "plum"};
    second.texts = {{"b.txt", {2, 1}, {}}, {"c.txt", {0, 0}, {}}};
    Pipe pipe;
    ASSERT_TRUE(SendIndexPart(second, {"d.txt: binary file"}, pipe.Send(), 16));
    std::vector<CorpusIndex> parts(2);
    parts[0] = first;
    std::vector<std::string> skipped;
    std::string error;
    ASSERT_TRUE(ReceiveIndexPart(parts[1], skipped, pipe.Receive(), error)) << error;
    EXPECT_EQ(skipped, std::vector<std::string>{"d.txt: binary file"});
    CorpusIndex merged;
    MergeIndexParts(parts, merged);
    // Merged types are sorted and each part's tokens are renumbered into them: apple 0 and pear 1
    // of the first part become 0 and 2, and fig 0, pear 1, plum 2 of the second become 1, 2, 3.
    EXPECT_EQ(merged.types, (std::vector<std::string>{"apple", "fig", "pear", "plum"}));
    // a.txt has apple twice and pear once, b.txt has plum and pear, c.txt has fig twice; that
    // makes pear 2 in two texts and 7 tokens in all, the break not counted.
    EXPECT_EQ(merged.typeFreq, (std::vector<uint64_t>{2, 2, 2, 1}));
    EXPECT_EQ(merged.typeTexts, (std::vector<uint32_t>{1, 1, 2, 1}));
    EXPECT_EQ(merged.totalTokens, 7u);
    ASSERT_EQ(merged.texts.size(), 3u);
    EXPECT_EQ(merged.texts[0].tokens, (std::vector<uint32_t>{0, 2, B, 0}));
    EXPECT_EQ(merged.texts[0].sections, first.texts[0].sections);
    EXPECT_EQ(merged.texts[1].tokens, (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(merged.texts[2].tokens, (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(merged.header.texts, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

    // A token beyond the part's types is refused, not merged.
    second.texts[0].tokens[0] = 3;
    Pipe damaged;
    ASSERT_TRUE(SendIndexPart(second, {}, damaged.Send()));
    CorpusIndex refused;
    EXPECT_FALSE(ReceiveIndexPart(refused, skipped, damaged.Receive(), error));
}

TEST(TextShares, NeighbouringTextsOfAboutEqualBytesEachTextOnce)
{
    using Shares = std::vector<std::pair<size_t, size_t>>;
    struct Case {
        std::vector<uint64_t> sizes;
        int parts;
        Shares expected;
    };
    // Each share is a half-open range of neighbouring texts. A part may be empty, as when three
    // parts share two texts, and an empty corpus gives empty ranges.
    const std::vector<Case> cases = {
        {{100, 100, 100, 100}, 2, {{0, 2}, {2, 4}}},
        {{100, 100, 100, 100}, 1, {{0, 4}}},
        {{1000, 10, 10, 10, 10}, 2, {{0, 1}, {1, 5}}},
        {{10, 10, 10, 10, 1000}, 2, {{0, 4}, {4, 5}}},
        {{100, 100}, 3, {{0, 1}, {1, 1}, {1, 2}}},
        {{}, 2, {{0, 0}, {0, 0}}},
        {{0, 0, 0}, 3, {{0, 1}, {1, 2}, {2, 3}}},
    };
    for (const auto &c : cases) {
        const Shares shares = vb::distributed::ShareBySize(c.sizes, c.parts);
        EXPECT_EQ(shares, c.expected) << "texts " << c.sizes.size() << ", parts " << c.parts;
    }
}

TEST(TextShares, TasksTravelWhole)
{
    using vb::distributed::Task;
    Task task;
    task.kind = Task::kDazazevance;
    // The second text is a member inside an archive; Name joins the archive path and the member
    // path.
    task.texts = {{"/corpus/a.txt", ""}, {"/corpus/b.zip", "inner/c.txt"}};
    task.shares = {{0, 1}, {1, 2}};
    task.searchWords = {"river*"};
    task.entriesWanted = 500;
    task.entriesWantedPerSw = 7;
    Task back;
    ASSERT_TRUE(vb::distributed::ReadTask(vb::distributed::TaskBytes(task), back));
    EXPECT_EQ(back.kind, Task::kDazazevance);
    ASSERT_EQ(back.texts.size(), 2u);
    EXPECT_EQ(back.texts[1].Name(), "/corpus/b.zip/inner/c.txt");
    EXPECT_EQ(back.shares, task.shares);
    EXPECT_EQ(back.searchWords, task.searchWords);
    EXPECT_EQ(back.entriesWanted, 500);
    EXPECT_EQ(back.entriesWantedPerSw, 7);
    // A default Task comes back as kEnd.
    ASSERT_TRUE(vb::distributed::ReadTask(vb::distributed::TaskBytes(Task{}), back));
    EXPECT_EQ(back.kind, Task::kEnd);
    // Task bytes cut to their first 20 bytes are refused.
    EXPECT_FALSE(vb::distributed::ReadTask(vb::distributed::TaskBytes(task).substr(0, 20), back));
}

} // namespace
