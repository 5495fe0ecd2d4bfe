#pragma once
// The computations over a corpus. Each runs its texts on several threads (each thread with
// its own vocabulary) and merges the threads' counts in a fixed order, so the results do not
// depend on the number of threads.
#include "engine/lemmatiser.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/text_source.h"
#include "engine/tokenizer.h"
#include "engine/word_table.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vb::engine {

struct WordListParts; // partial_results.h
struct ConcordanceParts; // partial_results.h
struct WholeListParts; // partial_results.h

struct ComputeContext {
    AllSettings settings;
    std::vector<TextItem> texts;
    std::shared_ptr<const WordListData> stopList, lemmaList, matchList;
    MarkupLists markup;
    std::atomic<bool> *stop = nullptr;
    int threads = 2;
    // Called on the calling thread a few times a second: texts done, texts altogether.
    std::function<void(size_t, size_t)> progress;
    // Running words read so far (shared by the threads; none: not counted).
    std::atomic<uint64_t> *wordsRead = nullptr;
    // Texts that could not be read, with the reason ("name: reason").
    std::vector<std::string> skipped;
    // A word list computed in parts by several processes: the texts this one counts, and the
    // exchange of counts before the list is made (none: one process counts every text).
    const WordListParts *wordListParts = nullptr;
    // The same for a dazazevance: its counts, then its lines.
    const ConcordanceParts *concordanceParts = nullptr;
    // And for whole-list collocates.
    const WholeListParts *wholeListParts = nullptr;
    // A word list counts a file of at least this many bytes on all threads together, in
    // pieces of a quarter of it.
    size_t splitTextBytes = size_t(16) << 20;

    bool Stopped() const { return stop && stop->load(std::memory_order_relaxed); }
    // A text (or a piece of one) of `words` running words has been read.
    void CountWords(uint64_t words) const
    {
        if (wordsRead)
            wordsRead->fetch_add(words, std::memory_order_relaxed);
    }
};

// Runs work(text, worker) for every text on `threads` threads; returns false when stopped.
bool RunParallel(ComputeContext &ctx, size_t count,
                 const std::function<void(size_t text, int worker)> &work, int threads = 0);

// One thread's words: ids in the order first met, with what the lists say of each.
class Vocabulary {
public:
    enum Flag : uint8_t { kStop = 1, kMatch = 2, kVariant = 4 };
    Vocabulary(const ComputeContext &ctx, const CharTable &table);
    uint32_t Id(const Token &t)
    {
        std::string_view key = FoldToken(t, m_table, m_caseSensitive, m_scratch);
        return Id(key);
    }
    uint32_t Id(std::string_view key)
    {
        bool inserted = false;
        const uint32_t id = m_words.FindOrInsert(key, inserted);
        if (inserted)
            Classify(id);
        return id;
    }
    // With the key's hash known (HashBytes), its slot fetched ahead by Prefetch(hash).
    uint32_t Id(std::string_view key, uint64_t hash)
    {
        bool inserted = false;
        const uint32_t id = m_words.FindOrInsert(key, hash, inserted);
        if (inserted)
            Classify(id);
        return id;
    }
    void Prefetch(uint64_t hash) const { m_words.Prefetch(hash); }
    // The ids of the words of a plain block (see TakesPlainBlocks), lower-cased 64 bytes at a
    // time (blanks stay blanks): f(offset in the block, bytes, id) for each in text order.
    template <class F>
    void PlainWordIds(const char *block, uint64_t starts, uint64_t ends, uint64_t upper, F &&f)
    {
        char folded[64];
        const char *keys = block;
        if (upper && !m_caseSensitive) {
            for (int i = 0; i < 64; ++i)
                folded[i] = char(block[i] | 0x20);
            keys = folded;
        }
        ForEachPlainWord(starts, ends, [&](uint32_t first, uint32_t bytes) {
            f(first, bytes, Id(std::string_view(keys + first, bytes)));
        });
    }
    size_t Size() const { return m_words.Size(); }
    std::string_view Key(uint32_t id) const { return m_words.Key(id); }
    uint8_t Flags(uint32_t id) const { return m_flags[id]; }
    uint32_t Head(uint32_t id) const { return m_head[id]; }
    const WordTable &Table() const { return m_words; }

private:
    void Classify(uint32_t id);
    const ComputeContext &m_ctx;
    const CharTable &m_table;
    bool m_caseSensitive;
    WordTable m_words;
    std::vector<uint8_t> m_flags;
    std::vector<uint32_t> m_head; // lemma head id, or the id itself
    std::string m_scratch;
};

bool ComputeWordList(ComputeContext &ctx, WordListResult &out, std::string &error);
// One list per text; save(text, list) is called on a worker thread and returns success.
bool ComputeWordListsPerText(ComputeContext &ctx,
                             const std::function<bool(size_t, WordListResult &)> &save,
                             uint64_t &saved, std::string &error);

bool ComputeConcordance(ComputeContext &ctx, const std::vector<std::string> &searchWords,
                        ConcResult &out, std::string &error);

// A reference word list prepared for key words: its words looked up once, shared (read
// only) by any number of study lists, on any thread.
class KeywordReference {
public:
    explicit KeywordReference(const WordListResult &reference);
    void Compute(const KeywordStudy &study, const KeywordSettings &settings,
                 KeywordResult &out) const;

private:
    const WordListResult &m_reference;
    WordTable m_words;
    std::vector<uint64_t> m_freq;       // by id, a word's entries summed
    std::vector<uint32_t> m_ids;        // by reference entry
    std::vector<uint64_t> m_entryFreq;  // by reference entry, beside the id for the scans
};

bool ComputeKeywords(const WordListResult &study, const WordListResult &reference,
                     const KeywordSettings &settings, KeywordResult &out);

bool ComputeIndex(ComputeContext &ctx, CorpusIndex &out, std::string &error);
bool ComputeClustersFromIndex(const CorpusIndex &index, int size, int minFreq,
                              WordListResult &out, std::atomic<bool> *stop);

struct MovingWindowData {
    int32_t plannedRuns = 0, windowSize = 0, totalTokens = 0;
    float meanNear = 0, meanFar = 0, sdNear = 0, sdFar = 0;
    std::vector<float> overlapSD, overlapMean, overlapMax, overlapMin;
    std::vector<std::vector<float>> overlapValues;
    std::vector<std::pair<std::string, int32_t>> sections;
};
// Token numbers (one text) with the section starts given as word numbers.
MovingWindowData ComputeMovingWindow(const std::vector<uint32_t> &tokens, size_t typeCount,
                                     const std::vector<std::pair<std::string, uint32_t>> &sections,
                                     const MovingWindowSettings &settings);
// The plot-data stream: see ReadPlotData for the reverse.
std::string PlotDataStream(const MovingWindowData &d);
bool ReadPlotData(std::string_view data, MovingWindowData &d);

struct CollocatePairs {
    uint64_t written = 0, considered = 0;
};
bool ComputeWholeListCollocates(ComputeContext &ctx, const WordListResult &list,
                                const std::string &outputPath, CollocatePairs &counts,
                                std::string &error);

// Records the settings a result was computed with.
void RecordTextSettings(const TextSettings &t, ResultHeader &h);
// Records the collocate statistics shown beyond the usual set (stats::AssociationExtra bits)
// and their variants.
void RecordCollocateExtraColumns(uint32_t bits, ResultHeader &h);

} // namespace vb::engine
