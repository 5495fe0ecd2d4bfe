#include "engine/concordance_from_index.h"
#include "engine/partial_results.h"
#include "engine/result_files.h"
#include "engine_test_util.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace vb::engine;
using namespace vb::engine::test;

namespace
{

// A small corpus of several texts: generated ones (paragraphs by empty lines), one without
// empty lines (paragraphs are its lines), one with letters outside ASCII, whose keys may be
// of other lengths than the words, and one that starts and ends with the same word.
struct IndexedCorpus {
    QTemporaryDir dir;
    std::string d = dir.path().toStdString();
    std::string spec = MakeGeneratedCorpus(d + "/c", 6);
    std::string tokens = d + "/idx/corpus.tokens";
    IndexedCorpus()
    {
        WriteFile(d + "/c/lines.txt", "alpha beta\nBeta gamma\nalpha. Alpha\n");
        WriteFile(d + "/c/u.txt",
            "Über den Fluss. über ÜBER-all\n\nDer Fluss, über alles! "
            "Zeta zeta ZETA.\nzeta's end. STRAẞE Straße İstanbul\n");
        WriteFile(d + "/c/ends.txt", "omicron starts. Then words\n\nand omicron");
        std::filesystem::create_directories(d + "/idx");
    }
    bool Index(const std::function<void(Library &)> &set = {})
    {
        Library lib;
        lib.SetThreads(2);
        lib.AddAllFiles(spec, "", false);
        if (set)
            set(lib);
        return lib.ComputeTallierIndex(tokens);
    }
};

struct Settings {
    std::vector<std::string> words;
    int avoid = -1;
    int64_t wanted = 2147483647, perSw = 2147483647;
    int chars = 40;
    bool collocates = false;
};

// Every number of a result and every line, as text.
std::string Lines(const ConcResult &r)
{
    std::string s = std::to_string(r.hitsFound) + " " + std::to_string(r.corpusTokens) + " "
        + std::to_string(r.collocates.size()) + " " + std::to_string(r.clusters.size()) + "\n";
    for (const auto &l : r.lines)
        s += std::to_string(l.text) + " " + std::to_string(l.searchWord) + " "
            + std::to_string(l.wordNumber) + " " + std::to_string(l.sentence) + " "
            + std::to_string(l.paragraph) + " " + std::to_string(l.position) + " "
            + std::to_string(l.hitStart) + " " + std::to_string(l.hitLength) + " [" + l.context
            + "]\n";
    for (const auto &c : r.collocates) {
        s += "collocate " + c.word + " " + std::to_string(c.total) + " " + std::to_string(c.left)
            + " " + std::to_string(c.right) + " " + std::to_string(c.corpusFreq) + " "
            + std::to_string(c.stats.logLikelihood) + " |";
        for (const uint32_t n : c.byPosition)
            s += " " + std::to_string(n);
        s += "\n";
    }
    for (const auto &c : r.clusters)
        s += "cluster " + c.words + " " + std::to_string(c.freq) + "\n";
    return s;
}

// The lines by scanning (the literal scan where it applies, and the full scan) and from the
// index, with how the last were made.
struct Both {
    std::string scanned, fullScan, fromIndex, use;
};

Both Compute(const IndexedCorpus &c, const Settings &s,
    const std::function<void(Library &)> &set = {}, Lemmatiser *lemmatiser = &SharedLemmatiser())
{
    Both b;
    for (int way = 0; way < 3; ++way) {
        const bool fromIndex = way == 2;
        Library lib(lemmatiser);
        lib.SetThreads(2);
        lib.SetCurrentTool(1);
        lib.AddAllFiles(c.spec, "", false);
        auto &cs = lib.Settings().conc;
        cs.computeCollocates = s.collocates;
        cs.avoidHitsWithin = s.avoid;
        cs.entriesWanted = s.wanted;
        cs.entriesWantedPerSw = s.perSw;
        cs.charactersToSave = s.chars;
        cs.literalScan = way != 1;
        for (const auto &w : s.words)
            lib.AddASearchWord(w, 0);
        if (set)
            set(lib);
        const bool ok = fromIndex ? lib.ComputeDazazevanceFromIndex(c.tokens)
                                  : lib.ComputeDazazevance(false, 4);
        EXPECT_TRUE(ok || lib.FailureMessage().empty()) << lib.FailureMessage();
        (way == 0          ? b.scanned
                : way == 1 ? b.fullScan
                           : b.fromIndex)
            = lib.Conc() ? Lines(*lib.Conc()) : "none";
        if (fromIndex)
            b.use = lib.DazazevanceIndexUse();
    }
    return b;
}

constexpr const char *kFromIndex = "dazazevance from the index ";

} // namespace

// The index's positions give the scan's lines, numbers and contexts for rare and frequent
// words, alternatives, wildcards, words whose bytes differ from their keys, first and last
// words of texts, and under the entries-wanted and avoid-hits limits.
TEST(DazazevanceFromIndex, LinesEqualTheScans)
{
    IndexedCorpus c;
    ASSERT_TRUE(c.Index());
    ASSERT_TRUE(std::filesystem::exists(PositionsPathFor(c.tokens)));
    const Settings cases[] = {
        { { "alpha" } },
        { { "omicron" } }, // first and last word of a text
        { { "Epsilon/zeta", "über" } }, // alternatives, case, letters outside ASCII
        { { "straße", "istanbul" } }, // keys of other lengths than their words
        { { "zet*", "?lpha" } }, // wildcards
        { { "fluss", "nosuchword" } }, // rare and absent
        { { "beta/alpha" }, 3 }, // hits within three words of the last left out
        { { "zeta", "ÜBER" }, -1, 2147483647, 4 },
        { { "gamma", "delta" }, -1, 25, 2147483647, 500 },
        { { "alpha" }, -1, 2147483647, 2147483647, 1 },
        { { "omicron", "fluss" }, -1, 2147483647, 2147483647, 40, true }, // collocates, clusters
        { { "zet*/alpha" }, 2, 30, 2147483647, 40, true },
    };
    for (const auto &s : cases) {
        const Both b = Compute(c, s);
        if (s.collocates) {
            EXPECT_NE(b.scanned.find("\ncluster "), std::string::npos) << s.words[0];
        }
        EXPECT_GT(b.scanned.size(), 20u) << s.words[0];
        EXPECT_EQ(b.fromIndex, b.scanned) << s.words[0];
        EXPECT_EQ(b.fullScan, b.scanned) << s.words[0];
        EXPECT_EQ(b.use, kFromIndex + c.tokens) << s.words[0];
    }
    // A stop list that leaves the search words alone keeps its words out of the collocates.
    WriteFile(c.d + "/stop.txt", "beta\ngamma\n");
    Lemmatiser lem;
    ASSERT_TRUE(lem.LoadedOne(1, c.d + "/stop.txt", kStopList, {}, {}, 0, false));
    const Both b = Compute(
        c, { { "alpha" }, -1, 2147483647, 2147483647, 40, true },
        [](Library &l) { l.Settings().lists.useStopList = true; }, &lem);
    EXPECT_EQ(b.fromIndex, b.scanned);
    EXPECT_EQ(b.scanned.find("collocate beta "), std::string::npos);
    EXPECT_EQ(b.use, kFromIndex + c.tokens);
    // Some of the index's texts: the collocates' corpus frequencies count those alone.
    c.spec = c.d + "/c/t10*.txt";
    const Both some = Compute(c, { { "alpha" }, -1, 2147483647, 2147483647, 40, true });
    EXPECT_EQ(some.fromIndex, some.scanned);
    EXPECT_EQ(some.use, kFromIndex + c.tokens);
}

// What the positions cannot give exactly is scanned, with the reason told, and the result is
// still the scan's.
TEST(DazazevanceFromIndex, FallsBackToTheScanWhereItCannotBeExact)
{
    IndexedCorpus c;
    WriteFile(c.d + "/stop.txt", "alpha\n");
    Lemmatiser lem;
    ASSERT_TRUE(lem.LoadedOne(1, c.d + "/stop.txt", kStopList, {}, {}, 0, false));
    struct Case {
        const char *name;
        Settings settings;
        std::function<void(Library &)> set;
        const char *reason;
    } cases[] = {

        { "phrase", { { "alpha beta" } }, {}, "phrases" },
        { "context word", { { "alpha" } },
            [](Library &l) { l.Settings().conc.contextWord = "beta"; }, "context" },
        { "excluding word", { { "alpha" } },
            [](Library &l) { l.Settings().conc.excludingWord = "beta"; }, "excluding" },
        { "stop list", { { "alpha/beta" } },
            [](Library &l) {
                l.Settings().lists.useStopList = true;
                l.Settings().lists.stopListAffectsSearchWords = true;
            },
            "stop list" },
        { "other text settings", { { "alpha" } },
            [](Library &l) { l.Settings().text.caseSensitive = true; }, "other text settings" },
    };
    ASSERT_TRUE(c.Index());
    for (const auto &k : cases) {
        const Both b = Compute(c, k.settings, k.set, &lem);
        EXPECT_EQ(b.fromIndex, b.scanned) << k.name;
        EXPECT_NE(b.use.find("by scanning the texts: "), std::string::npos)
            << k.name << ": " << b.use;
        EXPECT_NE(b.use.find(k.reason), std::string::npos) << k.name << ": " << b.use;
    }
}

// Texts whose cleaned form differs from their bytes, texts the index does not hold, texts
// changed after indexing and an index without positions are scanned.
TEST(DazazevanceFromIndex, ScansTextsTheIndexCannotServe)
{
    IndexedCorpus c;
    const Settings alpha { { "alpha" } };
    struct Case {
        const char *name;
        std::function<void()> before, after; // before indexing, after it
        const char *reason;
    } cases[] = {
        { "mark-up", [&] { WriteFile(c.d + "/c/tagged.txt", "<b>alpha</b> beta &amp; alpha\n"); },
            {}, "mark-up" },
        { "byte-order mark",
            [&] {
                WriteFile(c.d + "/c/tagged.txt",
                    "\xEF\xBB\xBF"
                    "alpha beta\n");
            },
            {}, "mark-up" },
        { "not indexed", {}, [&] { WriteFile(c.d + "/c/zz_new.txt", "alpha and alpha\n"); },
            "not in the index" },
        { "changed", {},
            [&] {
                WriteFile(c.d + "/c/lines.txt", "alpha beta\nBeta gamma\nalpha. Alpha\nalpha\n");
            },
            "has changed" },
        { "no positions", {}, [&] { std::filesystem::remove(PositionsPathFor(c.tokens)); },
            "no positions file" },
    };
    for (const auto &k : cases) {
        std::filesystem::remove(c.d + "/c/tagged.txt");
        std::filesystem::remove(c.d + "/c/zz_new.txt");
        WriteFile(c.d + "/c/lines.txt", "alpha beta\nBeta gamma\nalpha. Alpha\n");
        if (k.before)
            k.before();
        ASSERT_TRUE(c.Index()) << k.name;
        if (k.after) {
            ASSERT_EQ(Compute(c, alpha).use, kFromIndex + c.tokens) << k.name;
            k.after();
        }
        const Both b = Compute(c, alpha);
        EXPECT_EQ(b.fromIndex, b.scanned) << k.name;
        EXPECT_NE(b.use.find(k.reason), std::string::npos) << k.name << ": " << b.use;
    }
}

// A damaged positions file, or a token file not written with it, is never trusted: the texts
// are scanned (every word is searched, so that every part of the file is read).
TEST(DazazevanceFromIndex, DamagedPositionsAreScanned)
{
    IndexedCorpus c;
    ASSERT_TRUE(c.Index());
    const std::string path = PositionsPathFor(c.tokens);
    const std::string good = ReadFile(path);
    for (size_t cut : { size_t(10), size_t(70), good.size() / 2, good.size() - 4 }) {
        WriteFile(path, good.substr(0, cut));
        const Both b = Compute(c, { { "*" } });
        EXPECT_EQ(b.fromIndex, b.scanned) << cut;
        EXPECT_NE(b.use.find("by scanning the texts"), std::string::npos) << cut << ": " << b.use;
    }
    // Collocates are counted from the token file only when it is the one the positions
    // were written with.
    WriteFile(path, good);
    const Settings collocates { { "alpha" }, -1, 2147483647, 2147483647, 40, true };
    ASSERT_EQ(Compute(c, collocates).use, kFromIndex + c.tokens);
    WriteFile(c.tokens, ReadFile(c.tokens) + "x");
    const Both b = Compute(c, collocates);
    EXPECT_EQ(b.fromIndex, b.scanned);
    EXPECT_NE(b.use.find("token file"), std::string::npos) << b.use;
}

// An index made in parts by several processes carries its texts' positions in the parts
// (sent in small pieces here); the joined positions serve as those of one process.
TEST(DazazevanceFromIndex, IndexPartsCarryTheirTextsPositions)
{
    IndexedCorpus c;
    const std::vector<TextItem> all = ExpandFileSpecification(c.spec, "", false);
    ASSERT_GT(all.size(), 4u);
    std::deque<std::string> pieces;
    const SendPiece send = [&](std::string_view p) {
        pieces.emplace_back(p);
        return true;
    };
    const ReceivePiece receive = [&](std::string &p, std::string &error) {
        if (pieces.empty()) {
            error = "the sender is gone";
            return false;
        }
        p = std::move(pieces.front());
        pieces.pop_front();
        return true;
    };
    std::vector<CorpusIndex> parts(2);
    std::vector<IndexPositions> positions(2);
    for (size_t part = 0; part < 2; ++part) {
        ComputeContext ctx;
        DeriveStructureRules(ctx.settings.text);
        const size_t half = all.size() / 2;
        ctx.texts.assign(all.begin() + std::ptrdiff_t(part ? half : 0),
            part ? all.end() : all.begin() + std::ptrdiff_t(half));
        CorpusIndex index;
        IndexPositions mine;
        std::string error;
        ASSERT_TRUE(ComputeIndex(ctx, index, &mine, error)) << error;
        ASSERT_TRUE(SendIndexPart(index, &mine, {}, send, 64));
        std::vector<std::string> skipped;
        ASSERT_TRUE(ReceiveIndexPart(parts[part], &positions[part], skipped, receive, error))
            << error;
    }
    CorpusIndex index;
    IndexPositions joined;
    MergeIndexParts(parts, index);
    MergePositionsParts(positions, joined);
    std::string error;
    ASSERT_TRUE(WriteIndexFiles(index, c.tokens, error)) << error;
    ASSERT_TRUE(WritePositionsFile(index, joined, PositionsPathFor(c.tokens), error)) << error;
    const Both b = Compute(c, { { "alpha", "straße" }, -1, 2147483647, 2147483647, 40, true });
    EXPECT_EQ(b.fromIndex, b.scanned);
    EXPECT_EQ(b.use, kFromIndex + c.tokens);
}

// One search word at a time (the report of hits per search word, with lines shown) from the
// index is the scan's report.
TEST(DazazevanceFromIndex, HitsReportEqualsTheScans)
{
    IndexedCorpus c;
    ASSERT_TRUE(c.Index());
    std::string reports[2];
    for (int fromIndex = 0; fromIndex < 2; ++fromIndex) {
        Library lib;
        lib.AddAllFiles(c.spec, "", false);
        for (const char *w : { "alpha", "omicron", "über", "nosuchword" })
            lib.AddASearchWord(w, 0);
        const std::string out = c.d + "/hits" + std::to_string(fromIndex) + ".txt";
        const int64_t hits = fromIndex ? lib.ComputeDazazevanceHitsFromIndex(c.tokens, out, 0, 3)
                                       : lib.ComputeDazazevanceHits(out, 0, 3, -1);
        EXPECT_GT(hits, 10);
        reports[fromIndex] = ReadFile(out);
        if (fromIndex) {
            EXPECT_EQ(lib.DazazevanceIndexUse(), kFromIndex + c.tokens);
        }
    }
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_NE(reports[0].find("über\t3\t1"), std::string::npos) << reports[0];
}
