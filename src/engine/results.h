#pragma once
// The results the engine computes, as plain data. Their files are described in
// result_files.h, their exports in exports.h.
#include "engine/statistics.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vb::engine {

// What every result records: the settings and statistic variants it was computed with, the
// texts it came from and when.
struct ResultHeader {
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> texts;
    std::string created; // ISO 8601 local time
    std::string Setting(const std::string &key) const
    {
        for (const auto &[k, v] : settings)
            if (k == key)
                return v;
        return {};
    }
};

inline constexpr int kMaxLengthBucket = 50; // word lengths above go into the last bucket

struct TextStatistics {
    std::string name;
    uint64_t characters = 0;  // characters of the cleaned text
    uint64_t tokens = 0;      // running words
    uint64_t tokensUsed = 0;  // running words counted in the list (stop-listed ones out)
    uint64_t types = 0;       // distinct words in the list
    uint64_t sentences = 0;
    uint64_t paragraphs = 0;
    uint64_t sections = 0;
    double sumLength = 0, sumLengthSq = 0; // word lengths in characters
    double sttrSum = 0, sttrSqSum = 0;     // TTR (%) of each full chunk
    uint64_t sttrChunks = 0;
    std::vector<uint64_t> lengths = std::vector<uint64_t>(kMaxLengthBucket + 1, 0);

    void Add(const TextStatistics &o); // sums everything except the name and types
    double TypeTokenRatio() const { return tokensUsed ? 100.0 * double(types) / double(tokensUsed) : 0; }
    double Sttr() const;
    double SttrSd() const;
    double MeanWordLength() const { return tokens ? sumLength / double(tokens) : 0; }
    double WordLengthSd() const;
    double MeanSentenceLength() const { return sentences ? double(tokens) / double(sentences) : 0; }
};

struct WordEntry {
    std::string word;
    uint64_t freq = 0;
    uint32_t texts = 0;
    double dispersion = 0;
    bool matched = false;
    std::string lemmas; // "variant(freq) variant(freq)" for a head word of the lemma list
    double dp = 0, arf = 0; // when asked for (WordListResult::extraColumns)
};

struct WordListResult {
    ResultHeader header;
    std::vector<WordEntry> entries; // by frequency, then by word
    TextStatistics overall;
    std::vector<TextStatistics> perText;
    int divisions = 8;
    int ttrBasis = 1000;
    bool clusters = false; // entries are word clusters
    uint32_t extraColumns = 0; // stats::DispersionExtra bits: the columns shown beyond the usual
    double Percent(uint64_t f) const { return overall.tokensUsed ? 100.0 * double(f) / double(overall.tokensUsed) : 0; }
    double TextPercent(uint32_t t) const
    {
        return 100.0 * t / double(std::max<size_t>(1, header.texts.size()));
    }
};

class ContextSpill; // context_spill.h

struct ConcLine {
    uint32_t text = 0;
    uint32_t searchWord = 0;
    uint64_t wordNumber = 0; // 1-based running word of the hit in its text
    uint64_t sentence = 0;   // 1-based
    uint64_t paragraph = 0;  // 1-based
    float position = 0;      // percent of the text's running words before the hit
    // The bytes around the hit; a line of a large result keeps them in its result's spill
    // instead (context empty): read them through ConcResult::Context.
    std::string context;
    uint32_t hitStart = 0, hitLength = 0; // bytes within context
    static constexpr uint64_t kNotSpilled = ~uint64_t(0);
    uint64_t spillOffset = kNotSpilled;
    uint32_t spillBytes = 0;
    bool Spilled() const { return spillOffset != kNotSpilled; }
};

struct CollocateEntry {
    std::string word;
    uint64_t total = 0, left = 0, right = 0;
    std::vector<uint32_t> byPosition; // L..1 then 1..R
    uint64_t corpusFreq = 0;
    stats::Association stats;
};

struct ClusterEntry {
    std::string words;
    uint64_t freq = 0;
};

struct ConcResult {
    ResultHeader header;
    std::vector<std::string> searchWords;
    std::vector<ConcLine> lines;
    std::vector<CollocateEntry> collocates; // by log-likelihood
    std::vector<ClusterEntry> clusters;     // by frequency
    uint64_t hitsFound = 0;                 // before the entries-wanted limits
    uint64_t corpusTokens = 0;
    int collocateLeft = 5, collocateRight = 5;
    uint32_t collocateColumns = 0; // stats::AssociationExtra bits shown beyond the usual
    // The contexts of the lines that do not keep theirs (none: every line keeps its own).
    std::shared_ptr<ContextSpill> spill;

    // A line's context, in memory or in the spill; false with the reason when the spill
    // cannot be read.
    bool Context(const ConcLine &l, std::string &out, std::string &error) const;
    // The same, empty when the spill cannot be read (ContextFailure() then tells why).
    std::string Context(const ConcLine &l) const;
    std::string ContextFailure() const;
    // Gives `l` its context: in the line while the contexts kept in memory (counted in
    // `inMemory`, shared by the threads) stay within `memoryBytes` or there is no spill,
    // else in the spill. False with the reason when the spill cannot be written.
    bool KeepContext(ConcLine &l, std::string context, size_t memoryBytes,
        std::atomic<size_t> &inMemory, std::string &error);
};

struct KeywordEntry {
    std::string word;
    uint64_t freq = 0, refFreq = 0;
    uint32_t texts = 0;
    double percent = 0, refPercent = 0;
    double keyness = 0, p = 1;
    stats::Keyness k;
};

// What key words need of a study word list: its words (views into the list's strings or
// into the bytes of its file), frequencies and text counts.
struct KeywordStudy {
    struct Word {
        std::string_view word;
        uint64_t freq;
        uint32_t texts;
    };
    std::vector<Word> words;
    uint64_t tokensUsed = 0;
    uint32_t texts = 0;
    std::vector<std::string> textNames;
    static KeywordStudy Of(const WordListResult &list);
};

struct KeywordResult {
    ResultHeader header;
    std::string studyList, referenceList;
    uint64_t studyTokens = 0, referenceTokens = 0;
    uint32_t studyTexts = 0;
    std::vector<KeywordEntry> entries; // positive by keyness, then negative
    uint32_t extraColumns = 0; // stats::KeynessExtra bits shown beyond the usual
};

// The columns a result shows beyond its usual set, in their order: the bit that asks for each,
// its heading (also its name in the result file, see result_files.h) and its value.
template <class Entry> struct ExtraColumn {
    uint32_t bit;
    const char *heading;
    double (*get)(const Entry &);
    void (*set)(Entry &, double);
    bool pValue = false; // shown as a p value ("< 1e-300" below the double range)
};

inline const std::vector<ExtraColumn<WordEntry>> &WordListExtraColumns()
{
    static const std::vector<ExtraColumn<WordEntry>> columns = {
        {stats::kDP, "DP", [](const WordEntry &e) { return e.dp; }, [](WordEntry &e, double v) { e.dp = v; }},
        {stats::kARF, "ARF", [](const WordEntry &e) { return e.arf; }, [](WordEntry &e, double v) { e.arf = v; }},
    };
    return columns;
}

inline const std::vector<ExtraColumn<KeywordEntry>> &KeywordExtraColumns()
{
    using E = KeywordEntry;
    static const std::vector<ExtraColumn<E>> columns = {
        {stats::kLogRatioInterval, "Log ratio 95% CI low", [](const E &e) { return e.k.logRatioLow; },
         [](E &e, double v) { e.k.logRatioLow = v; }},
        {stats::kLogRatioInterval, "Log ratio 95% CI high", [](const E &e) { return e.k.logRatioHigh; },
         [](E &e, double v) { e.k.logRatioHigh = v; }},
        {stats::kOddsRatio, "Odds ratio", [](const E &e) { return e.k.oddsRatio; },
         [](E &e, double v) { e.k.oddsRatio = v; }},
        {stats::kYatesChiSquare, "Chi-square (Yates)", [](const E &e) { return e.k.yatesChiSquare; },
         [](E &e, double v) { e.k.yatesChiSquare = v; }},
        {stats::kFisherExact, "Fisher's exact p", [](const E &e) { return e.k.fisherP; },
         [](E &e, double v) { e.k.fisherP = v; }, true},
        {stats::kEll, "ELL", [](const E &e) { return e.k.ell; }, [](E &e, double v) { e.k.ell = v; }},
        {stats::kSimpleMaths, "Simple Maths", [](const E &e) { return e.k.simpleMaths; },
         [](E &e, double v) { e.k.simpleMaths = v; }},
    };
    return columns;
}

inline const std::vector<ExtraColumn<CollocateEntry>> &CollocateExtraColumns()
{
    using E = CollocateEntry;
    static const std::vector<ExtraColumn<E>> columns = {
        {stats::kDeltaP, "Delta P (collocate|node)", [](const E &e) { return e.stats.deltaPCollocateGivenNode; },
         [](E &e, double v) { e.stats.deltaPCollocateGivenNode = v; }},
        {stats::kDeltaP, "Delta P (node|collocate)", [](const E &e) { return e.stats.deltaPNodeGivenCollocate; },
         [](E &e, double v) { e.stats.deltaPNodeGivenCollocate = v; }},
        {stats::kMI2, "MI2", [](const E &e) { return e.stats.mi2; }, [](E &e, double v) { e.stats.mi2 = v; }},
        {stats::kLogOddsRatio, "Log odds ratio", [](const E &e) { return e.stats.logOddsRatio; },
         [](E &e, double v) { e.stats.logOddsRatio = v; }},
        {stats::kMinSensitivity, "Min. sensitivity", [](const E &e) { return e.stats.minSensitivity; },
         [](E &e, double v) { e.stats.minSensitivity = v; }},
    };
    return columns;
}

// The headings of the columns `bits` asks for, joined by ", " (the result header's
// "extra columns").
template <class Entry>
std::string ExtraColumnHeadings(const std::vector<ExtraColumn<Entry>> &columns, uint32_t bits)
{
    std::string out;
    for (const auto &c : columns)
        if (bits & c.bit)
            out += (out.empty() ? "" : ", ") + std::string(c.heading);
    return out;
}

// A corpus index: the running words of each text as type numbers, and the types.
struct CorpusIndex {
    static constexpr uint32_t kSentenceBreak = 0xFFFFFFFFu;
    ResultHeader header;
    std::vector<std::string> types; // sorted by bytes
    std::vector<uint64_t> typeFreq;
    std::vector<uint32_t> typeTexts;
    struct Text {
        std::string name;
        std::vector<uint32_t> tokens; // type numbers, kSentenceBreak between sentences
        std::vector<std::pair<std::string, uint32_t>> sections; // name, word number
    };
    std::vector<Text> texts;
    uint64_t totalTokens = 0;
};

} // namespace vb::engine
