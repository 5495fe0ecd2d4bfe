/*
 * Builds the corpus index and the analyses drawn from it or from a fresh pass over the texts.
 * Texts are loaded and tokenized in parallel, each worker thread with its own Vocabulary.
 * MergeVocabularies then sorts all words into global ids and gives each worker a remap table,
 * applied before anything is counted across texts. ComputeClustersFromIndex counts word sequences
 * over the index's id sequences, and ComputeMovingWindow measures how much vocabulary neighbouring
 * windows share; PlotDataStream and ReadPlotData store that measure in one fixed layout.
 * ComputeWholeListCollocates counts node-collocate pairs per thread in PairCounts, merges them and
 * streams the rows to ExportTables.
 */
#include "engine/binary_io.h"
#include "engine/compute.h"
#include "engine/concordance_from_index.h"
#include "engine/partial_results.h"
#include "engine/exports.h"
#include "engine/result_files.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>

#include <sys/stat.h>

namespace vb::engine {

namespace {

// Global word numbers: all the threads' words sorted by their bytes, so that they never depend
// on which thread met a word first (and their order is the words' order), with each thread's
// ids mapped to them.
struct GlobalWords {
    // Sorted and without duplicates; a word's global id is its position here.
    std::vector<std::string> words;
    std::vector<std::vector<uint32_t>> remap; // per thread, by the thread's id
};

// Gathers every worker's words, sorts and deduplicates them, then maps each thread id by binary
// search. For workers holding {"b","a"} and {"c","a"}, the words are ["a","b","c"] and the remaps
// are [1,0] and [2,0]. A worker with an empty vocabulary still gets an entry, so remap[wi] lines
// up with workers[wi].
template <class Workers>
GlobalWords MergeVocabularies(const Workers &workers)
{
    GlobalWords g;
    for (const auto &w : workers)
        for (uint32_t id = 0; id < w.vocab->Size(); ++id)
            g.words.emplace_back(w.vocab->Key(id));
    std::sort(g.words.begin(), g.words.end());
    g.words.erase(std::unique(g.words.begin(), g.words.end()), g.words.end());
    for (const auto &w : workers) {
        auto &map = g.remap.emplace_back(w.vocab->Size());
        for (uint32_t id = 0; id < map.size(); ++id)
            map[id] = uint32_t(std::lower_bound(g.words.begin(), g.words.end(), w.vocab->Key(id)) -
                               g.words.begin());
    }
    return g;
}

// Receives the tokenizer's events for one text. Each word's id goes to ids and its byte offset in
// the text to offsets, and sentence ends become kSentenceBreak in ids. With positions set,
// sentence, line and block ends are also recorded as word counts.
struct IndexSink {
    Vocabulary &vocab;
    std::vector<uint32_t> &ids;
    std::vector<uint32_t> &offsets;
    const char *base;
    // Kept for a dazazevance from the index (none: tokens only). Sentence, line and block ends
    // are counted as the dazazevance scan counts them.
    TextPositions *positions = nullptr;
    std::vector<uint32_t> lineEnds = {}, blockEnds = {};
    bool sawEmpty = false, inBlock = false;

    // offsets.size() before the push is this word's number. With positions set, a word whose
    // stored key differs in length from its bytes in the text is noted with that number and its
    // length in the text.
    void Word(const Token &t)
    {
        const uint32_t id = vocab.Id(t);
        if (positions && vocab.Key(id).size() != t.bytes)
            positions->oddLengths.emplace_back(uint32_t(offsets.size()), t.bytes);
        ids.push_back(id);
        offsets.push_back(uint32_t(t.start - base));
    }
    // Takes a run of words whose ids Vocabulary finds in bulk. The callback's first is an offset
    // within block and becomes a text offset by adding block's distance from base.
    void PlainWords(const char *block, uint64_t starts, uint64_t ends, uint64_t upper)
    {
        const auto at = uint32_t(block - base);
        vocab.PlainWordIds(block, starts, ends, upper, [&](uint32_t first, uint32_t, uint32_t id) {
            ids.push_back(id);
            offsets.push_back(at + first);
        });
    }
    void SentenceEnd()
    {
        if (positions)
            positions->sentenceEnds.push_back(uint32_t(offsets.size()));
        // A break is added only after a word and never twice in a row, so ids neither starts with
        // one nor holds two in a row; sentenceEnds is recorded either way.
        if (!ids.empty() && ids.back() != CorpusIndex::kSentenceBreak)
            ids.push_back(CorpusIndex::kSentenceBreak);
    }
    void LineEnd(bool empty)
    {
        if (!positions)
            return;
        // An empty line closes the block in progress, if there is one; a non-empty line ends a
        // line and opens or continues a block.
        if (empty) {
            sawEmpty = true;
            if (inBlock)
                blockEnds.push_back(uint32_t(offsets.size()));
            inBlock = false;
        } else {
            lineEnds.push_back(uint32_t(offsets.size()));
            inBlock = true;
        }
    }
    // The paragraph ends once the whole text is known: blocks between empty lines, or lines
    // in a text without empty lines.
    void Finish()
    {
        // The chosen vector is moved out, so Finish belongs after the last LineEnd of the text.
        if (positions)
            positions->paragraphEnds = std::move(sawEmpty ? blockEnds : lineEnds);
    }
};

// The file's size and modification time, or false when it is no regular file.
bool FileStamp(const std::string &path, uint64_t &size, int64_t &modifiedNs)
{
    // stat follows symbolic links. A failed stat or a file that is not regular returns false and
    // leaves size and modifiedNs as they were.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = uint64_t(st.st_size);
    // Seconds and nanoseconds are combined into one nanosecond count: 1 s and 5 ns give
    // 1000000005.
    modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// Whether the cleaned text is the file's very bytes, unchanged while it was read, so that a
// window of the file is a window of the text.
void CheckDirect(const TextItem &item, const std::string &text, TextPositions &p)
{
    // p.size and p.modifiedNs were stamped before the text was loaded, so a second stamp equal to
    // them shows the file did not change while it was read. The checks run cheapest first and &&
    // stops at the first failure. The file is read again only when the item has no member and the
    // stamps and the text's length all agree; an item with a member is never direct.
    uint64_t size = 0;
    int64_t modified = 0;
    std::string raw, reason;
    p.direct = item.member.empty() && FileStamp(item.path, size, modified) && size == p.size &&
               modified == p.modifiedNs && text.size() == size &&
               ReadTextBytes(item, raw, reason, size + 1) && raw == text;
}

} // namespace

bool ComputeIndex(ComputeContext &ctx, CorpusIndex &out, std::string &error)
{
    return ComputeIndex(ctx, out, nullptr, error);
}

// With positions, each text also gets its word offsets, its sentence, line and paragraph ends, its
// file stamp and whether it is direct. Texts that fail to load are left out and reported in
// ctx.skipped, and the rest keep their input order. The call fails when the parallel run does not
// finish or when no text is left.
bool ComputeIndex(ComputeContext &ctx, CorpusIndex &out, IndexPositions *positions, std::string &error)
{
    const auto table = CharTableFor(ctx.settings.text.language);
    const size_t nTexts = ctx.texts.size();
    // There is at least one worker and no more workers than texts: 8 threads over 3 texts run 3
    // workers, and 0 texts still run 1.
    const int threads = std::max(1, std::min<int>(ctx.threads, int(std::max<size_t>(1, nTexts))));
    struct Worker {
        std::unique_ptr<Vocabulary> vocab;
        std::string text;
        std::vector<uint32_t> offsets;
    };
    std::vector<Worker> workers(static_cast<size_t>(threads));
    for (auto &w : workers)
        w.vocab = std::make_unique<Vocabulary>(ctx, *table);
    std::vector<CorpusIndex::Text> texts(nTexts);
    // owner[t] stays -1 when text t was not loaded. Otherwise it names the worker whose vocabulary
    // the text's ids belong to, which picks the remap later.
    std::vector<int> owner(nTexts, -1);
    std::vector<std::string> reasons(nTexts);
    std::vector<TextPositions> textPositions(positions ? nTexts : 0);
    const bool finished = RunParallel(ctx, nTexts, [&](size_t t, int wi) {
        Worker &w = workers[size_t(wi)];
        std::vector<SectionMark> sections;
        texts[t].name = ctx.texts[t].Name();
        TextPositions *pos = positions ? &textPositions[t] : nullptr;
        // Stamped before loading, so that CheckDirect can tell whether the file changed while it
        // was read.
        if (pos)
            FileStamp(ctx.texts[t].path, pos->size, pos->modifiedNs);
        if (!LoadText(ctx.texts[t], ctx.settings.text, ctx.markup, w.text, &sections, reasons[t]))
            return;
        w.offsets.clear();
        // Tokens go straight into texts[t].tokens as the worker's own ids; offsets use the
        // worker's reusable buffer.
        IndexSink sink{*w.vocab, texts[t].tokens, w.offsets, w.text.data(), pos};
        Tokenize(w.text, *table, ctx.settings.text.numbersIncluded, ctx.settings.text.language,
                 sink, true, ctx.stop);
        ctx.CountWords(w.offsets.size());
        // Section marks arrive as byte offsets, and lower_bound over the word offsets turns each
        // into the number of words before it. Words at bytes 0, 4 and 9 with a mark at 5 give 2.
        for (const auto &s : sections) {
            const auto words = uint32_t(std::lower_bound(w.offsets.begin(), w.offsets.end(), s.offset) -
                                        w.offsets.begin());
            texts[t].sections.emplace_back(s.name, words);
        }
        if (pos) {
            sink.Finish();
            CheckDirect(ctx.texts[t], w.text, *pos);
            // swap hands the offsets to the text's positions without copying; the worker's buffer
            // is cleared before its next text anyway.
            pos->offsets.swap(w.offsets);
        }
        // Set only after tokenizing; a load failure returns earlier and leaves -1.
        owner[t] = wi;
    });
    if (!finished)
        return false;
    GlobalWords global = MergeVocabularies(workers);
    std::vector<std::string> &all = global.words;
    const std::vector<std::vector<uint32_t>> &remap = global.remap;
    // out is reset only now, so a run that fails or is stopped leaves the caller's index as it
    // was.
    out = CorpusIndex{};
    out.types = std::move(all);
    out.typeFreq.assign(out.types.size(), 0);
    out.typeTexts.assign(out.types.size(), 0);
    // last[id] holds t + 1 for the latest text that used the type. The initial 0 therefore never
    // matches a real text, and each type's text count grows once per text.
    std::vector<uint32_t> last(out.types.size(), 0);
    out.header.created = CurrentTimeIso();
    RecordTextSettings(ctx.settings.text, out.header);
    for (size_t t = 0; t < nTexts; ++t) {
        if (owner[t] < 0) {
            ctx.skipped.push_back(ctx.texts[t].Name() + ": " + reasons[t]);
            continue;
        }
        // Ids are rewritten in place from worker numbers to global numbers. Sentence breaks stay
        // as they are and count in no total.
        for (uint32_t &id : texts[t].tokens) {
            if (id == CorpusIndex::kSentenceBreak)
                continue;
            id = remap[size_t(owner[t])][id];
            ++out.typeFreq[id];
            ++out.totalTokens;
            if (last[id] != t + 1) {
                last[id] = uint32_t(t + 1);
                ++out.typeTexts[id];
            }
        }
        out.header.texts.push_back(texts[t].name);
        out.texts.push_back(std::move(texts[t]));
        // positions->texts gets only the loaded texts, in the same order as out.texts, so both are
        // indexed alike.
        if (positions)
            positions->texts.push_back(std::move(textPositions[t]));
    }
    if (positions)
        positions->fingerprint = ReadingFingerprint(ctx.settings.text, ctx.markup);
    if (out.texts.empty()) {
        error = "no text could be read";
        return false;
    }
    return true;
}

// Counts clusters of size consecutive words, clamped to 1..8, keyed by the raw bytes of their type
// ids at 4 bytes a word. Clusters below minFreq are dropped and the rest are sorted by frequency,
// most first, with ties by their joined words. Returns false only when stop is set during a pass.
bool ComputeClustersFromIndex(const CorpusIndex &index, int size, int minFreq,
                              WordListResult &out, std::atomic<bool> *stop)
{
    size = std::clamp(size, 1, 8);
    const size_t keyBytes = size_t(size) * 4;
    // Calls f(key bytes) for every cluster of the texts (none across a sentence end), with the
    // text's number (from 1) told first through newText.
    auto forEachCluster = [&](auto &&newText, auto &&f) {
        uint32_t textNo = 0;
        for (const auto &t : index.texts) {
            if (stop && stop->load())
                return false;
            newText(++textNo);
            const auto &tk = t.tokens;
            // A window holding a sentence break is skipped. With tokens a b | c d and size 2, only
            // the clusters at positions 0 and 3 count.
            for (size_t i = 0; i + size_t(size) <= tk.size(); ++i) {
                bool ok = true;
                for (int q = 0; q < size && ok; ++q)
                    ok = tk[i + size_t(q)] != CorpusIndex::kSentenceBreak;
                if (ok)
                    f(std::string_view(reinterpret_cast<const char *>(&tk[i]), keyBytes));
            }
        }
        return true;
    };
    // With a minimum frequency above one, a first pass counts the clusters by hash in a
    // saturating counter array; a cluster whose counter stays below the minimum cannot reach
    // it (counters only ever count too much) and is never stored. Most clusters of a large
    // corpus occur once, so this keeps the table, and the memory, to the clusters that may.
    std::vector<uint8_t> sketch;
    uint64_t sketchMask = 0;
    if (minFreq > 1) {
        // The sketch starts at 2^20 counters and doubles while it is below twice the token count,
        // up to 2^28. With 1,500,000 tokens it grows to 2^22 = 4,194,304 one-byte counters.
        size_t n = size_t(1) << 20;
        while (n < index.totalTokens * 2 && n < (size_t(1) << 28))
            n *= 2;
        sketch.assign(n, 0);
        sketchMask = n - 1;
        // Counters stop at the minimum, or at 255 when the minimum is higher, which is enough to
        // tell whether the minimum can be reached.
        const auto cap = uint8_t(std::min(minFreq, 255));
        if (!forEachCluster([](uint32_t) {}, [&](std::string_view key) {
                uint8_t &c = sketch[HashBytes(key.data(), key.size()) & sketchMask];
                if (c < cap)
                    ++c;
            }))
            return false;
    }
    const auto threshold = uint8_t(std::min(minFreq, 255));
    WordTable table;
    std::vector<uint64_t> freq;
    std::vector<uint32_t> texts, last;
    uint32_t textNo = 0;
    // The second pass stores only clusters whose counter reached the threshold. freq, texts and
    // last grow with the table, so a cluster's id indexes all three.
    const bool counted = forEachCluster([&](uint32_t t) { textNo = t; }, [&](std::string_view key) {
            const uint64_t h = HashBytes(key.data(), key.size());
            if (!sketch.empty() && sketch[h & sketchMask] < threshold)
                return;
            bool inserted = false;
            const uint32_t id = table.FindOrInsert(key, h, inserted);
            if (inserted) {
                freq.push_back(0);
                texts.push_back(0);
                last.push_back(0);
            }
            ++freq[id];
            // textNo counts from 1, so the 0 of a new entry never equals the current text.
            if (last[id] != textNo) {
                last[id] = textNo;
                ++texts[id];
            }
        });
    if (!counted)
        return false;
    // The sketch's memory is released before the result is built.
    sketch = {};
    out = WordListResult{};
    out.clusters = true;
    out.header = index.header;
    out.header.settings.emplace_back("cluster size", std::to_string(size));
    out.header.settings.emplace_back("min. cluster frequency", std::to_string(minFreq));
    out.header.settings.emplace_back("clusters", "do not cross sentence ends");
    out.overall.name = "Overall";
    out.overall.tokens = out.overall.tokensUsed = index.totalTokens;
    for (uint32_t id = 0; id < table.Size(); ++id) {
        // The exact count decides here: a cluster let through by hash collisions is dropped, and
        // with minFreq above 255 this is the only full check.
        if (int64_t(freq[id]) < minFreq)
            continue;
        std::string_view k = table.Key(id);
        WordEntry e;
        for (int q = 0; q < size; ++q) {
            uint32_t tid;
            // Each 4-byte slice of the key is one type id, copied out with memcpy; an id beyond
            // the index's types shows as "?".
            std::memcpy(&tid, k.data() + q * 4, 4);
            if (q)
                e.word.push_back(' ');
            e.word += tid < index.types.size() ? index.types[tid] : std::string("?");
        }
        e.freq = freq[id];
        e.texts = texts[id];
        e.dispersion = 0;
        out.entries.push_back(std::move(e));
    }
    out.overall.types = out.entries.size();
    std::sort(out.entries.begin(), out.entries.end(), [](const WordEntry &a, const WordEntry &b) {
        return a.freq != b.freq ? a.freq > b.freq : a.word < b.word;
    });
    return true;
}

// ---- moving window ----

MovingWindowData ComputeMovingWindow(const std::vector<uint32_t> &tokens, size_t typeCount,
                                     const std::vector<std::pair<std::string, uint32_t>> &sections,
                                     const MovingWindowSettings &s)
{
    // Splits the token ids into consecutive windows of windowSize words, in up to 100 runs that
    // each start at a different offset. Each window is scored by the Jaccard overlap of its kept
    // types with those of the next window. For each run the values, mean, population standard
    // deviation, maximum and minimum are kept. All values are also pooled by whether a section
    // start lies within one window of their boundary.
    MovingWindowData d;
    const size_t total = tokens.size();
    // Stored as int32, so larger counts are capped at 2147483647.
    d.totalTokens = int32_t(std::min<size_t>(total, 2147483647));
    d.windowSize = std::max(1, s.windowSize);
    d.plannedRuns = std::clamp(s.runs, 1, 100);
    for (const auto &[name, at] : sections)
        d.sections.emplace_back(name, int32_t(at));
    std::vector<uint64_t> freq(typeCount, 0);
    for (uint32_t id : tokens)
        if (id < typeCount)
            ++freq[id];
    // A type is left out of the overlap when it is among the maxGrammarWords most frequent, ties
    // going to the lower id, or when it occurs fewer than lowFrequencyFilter times. Ids at or
    // beyond typeCount are never counted.
    std::vector<char> keep(typeCount, 1);
    std::vector<uint32_t> order(typeCount);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return freq[a] != freq[b] ? freq[a] > freq[b] : a < b;
    });
    for (size_t k = 0; k < order.size() && int(k) < s.maxGrammarWords; ++k)
        keep[order[k]] = 0;
    for (size_t id = 0; id < typeCount; ++id)
        if (int64_t(freq[id]) < s.lowFrequencyFilter)
            keep[id] = 0;
    const size_t W = size_t(d.windowSize);
    std::vector<double> near, far;
    // The overlap of two windows' sets of kept types, by marking: the first window's types
    // get this pair's stamp, then the second window's distinct types are counted, and those
    // the first window has.
    std::vector<uint32_t> inFirst(typeCount, 0), inSecond(typeCount, 0);
    uint32_t stamp = 0;
    // A new stamp for each call makes earlier marks stale without clearing either array. Kept
    // types {a,b,c} in the first window and {b,c,d} in the second give a = 3, b = 3 and both = 2,
    // so the result is 2 / 4 = 0.5. Two windows with no kept type give 0.
    auto jaccard = [&](size_t first, size_t second) {
        ++stamp;
        size_t a = 0, b = 0, both = 0;
        for (size_t i = first; i < first + W && i < total; ++i) {
            const uint32_t id = tokens[i];
            if (id < typeCount && keep[id] && inFirst[id] != stamp) {
                inFirst[id] = stamp;
                ++a;
            }
        }
        for (size_t i = second; i < second + W && i < total; ++i) {
            const uint32_t id = tokens[i];
            if (id < typeCount && keep[id] && inSecond[id] != stamp) {
                inSecond[id] = stamp;
                ++b;
                both += inFirst[id] == stamp;
            }
        }
        const size_t uni = a + b - both;
        return uni ? double(both) / double(uni) : 0.0;
    };
    for (int r = 0; r < d.plannedRuns; ++r) {
        // Each run shifts the windows by an equal share of W: with W 1000 and 4 runs the offsets
        // are 0, 250, 500 and 750. Words before a run's offset, and a partial window at the end,
        // are left out of that run.
        const size_t offset = size_t(r) * W / size_t(d.plannedRuns);
        std::vector<size_t> starts;
        for (size_t st = offset; st + W <= total; st += W)
            starts.push_back(st);
        // A text shorter than one window still gives run 0 a single window at 0, with value 0; the
        // later runs get no window.
        if (starts.empty() && r == 0 && total > 0)
            starts.push_back(0);
        std::vector<float> values;
        double previous = 0; // the overlap of the window before with this one
        for (size_t k = 0; k < starts.size(); ++k) {
            double v = 0;
            size_t boundary;
            // A window is paired with the next one, and the boundary is where the next one starts.
            // The last window has no next, so it repeats the value before it and uses its own
            // start as the boundary.
            if (k + 1 < starts.size()) {
                v = jaccard(starts[k], starts[k + 1]);
                boundary = starts[k] + W;
            } else {
                v = k > 0 ? previous : 0.0;
                boundary = starts[k];
            }
            previous = v;
            values.push_back(float(v));
            bool isNear = false;
            // A boundary counts as near when any section starting after word 0 lies fewer than W
            // words from it, on either side.
            for (const auto &[name, at] : sections)
                if (at > 0 && (at > boundary ? at - boundary : boundary - at) < W)
                    isNear = true;
            (isNear ? near : far).push_back(v);
        }
        double sum = 0, sq = 0, mx = -1.0, mn = 2.0;
        for (float v : values) {
            sum += v;
            sq += double(v) * v;
            mx = std::max(mx, double(v));
            mn = std::min(mn, double(v));
        }
        const double mean = values.empty() ? 0 : sum / double(values.size());
        // Population standard deviation from the sums: the mean of squares less the squared mean,
        // floored at 0 against rounding. Fewer than two values give 0.
        const double sd = values.size() < 2 ? 0 : std::sqrt(std::max(0.0, sq / double(values.size()) - mean * mean));
        d.overlapMean.push_back(float(mean));
        d.overlapSD.push_back(float(sd));
        d.overlapMax.push_back(float(mx));
        d.overlapMin.push_back(float(mn));
        d.overlapValues.push_back(std::move(values));
    }
    // The same population formula for the pooled near and far values; an empty pool gives 0 for
    // both.
    auto meanSd = [](const std::vector<double> &v, float &mean, float &sd) {
        if (v.empty()) {
            mean = sd = 0;
            return;
        }
        double s = 0, q = 0;
        for (double x : v) {
            s += x;
            q += x * x;
        }
        const double m = s / double(v.size());
        mean = float(m);
        sd = float(std::sqrt(std::max(0.0, q / double(v.size()) - m * m)));
    };
    meanSd(near, d.meanNear, d.sdNear);
    meanSd(far, d.meanFar, d.sdFar);
    return d;
}

// Writes the data in a fixed order that ReadPlotData reads back. The seven scalars come first,
// then the four per-run arrays, each with its count. Then come plannedRuns value arrays, with an
// empty one for any run that has no values, and finally the sections as name and word number.
std::string PlotDataStream(const MovingWindowData &d)
{
    BinaryWriter w;
    w.I32(d.plannedRuns);
    w.I32(d.windowSize);
    w.I32(d.totalTokens);
    w.F32(d.meanNear);
    w.F32(d.meanFar);
    w.F32(d.sdNear);
    w.F32(d.sdFar);
    for (const auto *arr : {&d.overlapSD, &d.overlapMean, &d.overlapMax, &d.overlapMin}) {
        w.I32(int32_t(arr->size()));
        for (float v : *arr)
            w.F32(v);
    }
    for (int32_t r = 0; r < d.plannedRuns; ++r) {
        const auto &vals = size_t(r) < d.overlapValues.size() ? d.overlapValues[size_t(r)] : std::vector<float>{};
        w.I32(int32_t(vals.size()));
        for (float v : vals)
            w.F32(v);
    }
    w.I32(int32_t(d.sections.size()));
    for (const auto &[name, at] : d.sections) {
        w.AString(name);
        w.I32(at);
    }
    return std::move(w.Data());
}

// Reads the layout PlotDataStream writes into a reset d. Each count is checked against the bytes
// left, 4 per value, before anything is resized, so a damaged count fails instead of allocating.
// Sections are read until s is reached or the data runs out, keeping only whole ones; a short
// section list still returns true.
bool ReadPlotData(std::string_view data, MovingWindowData &d)
{
    BinaryReader r(data);
    d = MovingWindowData{};
    d.plannedRuns = r.I32();
    d.windowSize = r.I32();
    d.totalTokens = r.I32();
    d.meanNear = r.F32();
    d.meanFar = r.F32();
    d.sdNear = r.F32();
    d.sdFar = r.F32();
    for (auto *arr : {&d.overlapSD, &d.overlapMean, &d.overlapMax, &d.overlapMin}) {
        const int32_t n = r.I32();
        if (n < 0 || !r.CountFits(uint64_t(n), 4))
            return false;
        arr->resize(size_t(n));
        for (float &v : *arr)
            v = r.F32();
    }
    // plannedRuns sizes overlapValues, so it gets the same check as the other counts.
    if (!r.Ok() || d.plannedRuns < 0 || !r.CountFits(uint64_t(d.plannedRuns), 4))
        return false;
    d.overlapValues.resize(size_t(d.plannedRuns));
    for (auto &vals : d.overlapValues) {
        const int32_t n = r.I32();
        if (n < 0 || !r.CountFits(uint64_t(n), 4))
            return false;
        vals.resize(size_t(n));
        for (float &v : vals)
            v = r.F32();
    }
    const int32_t s = r.I32();
    if (!r.Ok())
        return false;
    for (int32_t i = 0; i < s && r.Left() > 0; ++i) {
        std::string name = r.AString();
        const int32_t at = r.I32();
        if (!r.Ok())
            break;
        d.sections.emplace_back(std::move(name), at);
    }
    return true;
}

// ---- collocates of a whole word list ----

namespace {

// One thread's counts of (node, collocate) pairs, left and right of the node: open addressing
// on the two ids in one 64-bit key, 16 bytes a pair.
class PairCounts {
public:
    using Pair = CollocatePair; // node id << 32 | collocate id
    // Starts with 65536 slots. The size stays a power of two, so masking with size - 1 wraps the
    // probe.
    PairCounts() { m_slots.assign(1u << 16, Pair{kEmpty, 0, 0}); }
    // Linear probing from the home slot finds either the pair's slot or the first empty one, which
    // then takes the key; left picks which of the two counters grows.
    void Add(uint32_t node, uint32_t collocate, bool left)
    {
        const uint64_t key = uint64_t(node) << 32 | collocate;
        size_t i = Home(key);
        while (m_slots[i].key != key && m_slots[i].key != kEmpty)
            i = (i + 1) & (m_slots.size() - 1);
        Pair &p = m_slots[i];
        if (p.key == kEmpty) {
            p.key = key;
            // Past 70% full the table doubles: at 65536 slots the 45,876th pair triggers it. The
            // count is added before Grow, because growing moves every pair and p would no longer
            // point at this one.
            if (++m_used * 10 > m_slots.size() * 7) {
                (left ? p.left : p.right)++;
                Grow();
                return;
            }
        }
        (left ? p.left : p.right)++;
    }
    size_t Size() const { return m_used; }
    template <class F>
    void ForEach(F &&f) const
    {
        for (const Pair &p : m_slots)
            if (p.key != kEmpty)
                f(p);
    }
    void Clear()
    {
        // Assigning an empty vector releases the slots' memory, not just their contents.
        m_slots = {};
        m_used = 0;
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t(0);
    // Multiplies by an odd 64-bit constant and keeps the bits from the 20th upward, masked to the
    // table size, so both halves of the key affect the slot.
    size_t Home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & (m_slots.size() - 1); }
    // Rehashes every used pair into a table twice the size. Counts move with their pairs and
    // m_used is unchanged.
    void Grow()
    {
        std::vector<Pair> old(m_slots.size() * 2, Pair{kEmpty, 0, 0});
        old.swap(m_slots);
        for (const Pair &p : old) {
            if (p.key == kEmpty)
                continue;
            size_t i = Home(p.key);
            while (m_slots[i].key != kEmpty)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = p;
        }
    }
    std::vector<Pair> m_slots;
    size_t m_used = 0;
};

} // namespace

// Counts, over every text, how often each list word within the node limits has each other word
// within span words to its left and right, then writes one row per kept pair with association
// statistics. Counting is per thread. The threads' pairs are then remapped to global word ids and
// summed, filtered by pair and by node totals, and ordered by the list's node order and, within a
// node, by total. They are streamed to ExportTables in the format the output path's extension
// names.
bool ComputeWholeListCollocates(ComputeContext &ctx, const WordListResult &list,
                                const std::string &outputPath, CollocatePairs &counts,
                                std::string &error)
{
    const auto &cs = ctx.settings.collocateScript;
    const int span = std::max(1, ctx.settings.index.span);
    const auto table = CharTableFor(ctx.settings.text.language);
    // The node words: the list's entries within the limits.
    std::unordered_map<std::string, uint64_t> nodes;
    for (const auto &e : list.entries) {
        const auto len = int64_t(Utf8Length(e.word));
        if (len < cs.WordMinLength || len > cs.WordMaxLength || int64_t(e.freq) < cs.WordMinFreq ||
            int64_t(e.freq) > cs.WordMaxFreq || int64_t(e.texts) < cs.MinNFiles ||
            int64_t(e.texts) > cs.MaxNFiles)
            continue;
        // The value is the node's rank in the list: nodes.size() before the insert, so the first
        // qualifying entry gets 0. A repeated word keeps its first rank.
        nodes.emplace(e.word, nodes.size());
    }
    if (nodes.empty()) {
        error = "no word of the word list is within the collocate limits";
        return false;
    }
    const size_t nTexts = ctx.texts.size();
    const int threads = std::max(1, std::min<int>(ctx.threads, int(std::max<size_t>(1, nTexts))));
    struct Worker {
        std::unique_ptr<Vocabulary> vocab;
        std::vector<uint64_t> freq;
        std::vector<int8_t> isNode; // -1 unknown, 0 no, 1 yes
        PairCounts pairs;
        std::vector<uint32_t> ids, offsets;
        std::string text;
        uint64_t tokens = 0;
    };
    std::vector<Worker> workers(static_cast<size_t>(threads));
    for (auto &w : workers)
        w.vocab = std::make_unique<Vocabulary>(ctx, *table);
    std::vector<std::string> reasons(nTexts);
    const bool finished = RunParallel(ctx, nTexts, [&](size_t t, int wi) {
        Worker &w = workers[size_t(wi)];
        // With wholeListParts set, only the texts it counts are read here.
        if (ctx.wholeListParts && !ctx.wholeListParts->Counts(t))
            return;
        if (!LoadText(ctx.texts[t], ctx.settings.text, ctx.markup, w.text, nullptr, reasons[t]))
            return;
        w.ids.clear();
        w.offsets.clear();
        IndexSink sink{*w.vocab, w.ids, w.offsets, w.text.data()};
        Tokenize(w.text, *table, ctx.settings.text.numbersIncluded, ctx.settings.text.language,
                 sink, true, ctx.stop);
        // The worker's vocabulary grows with each text, so freq and isNode are extended to its
        // size, with new ids starting at 0 and unknown.
        w.freq.resize(w.vocab->Size(), 0);
        w.isNode.resize(w.vocab->Size(), -1);
        // Running words only, sentence marks dropped.
        std::vector<uint32_t> words;
        words.reserve(w.ids.size());
        // Because the breaks are dropped first, the span crosses sentence ends.
        for (uint32_t id : w.ids)
            if (id != CorpusIndex::kSentenceBreak)
                words.push_back(id);
        w.tokens += words.size();
        ctx.CountWords(words.size());
        for (uint32_t id : words) {
            ++w.freq[id];
            // Whether an id is a node is looked up in nodes once per worker and id, then cached.
            if (w.isNode[id] < 0)
                w.isNode[id] = nodes.count(std::string(w.vocab->Key(id))) ? 1 : 0;
        }
        const int64_t n = int64_t(words.size());
        for (int64_t i = 0; i < n; ++i) {
            const uint32_t node = words[size_t(i)];
            if (w.isNode[node] != 1)
                continue;
            // Every word within span positions of a node, the node's own position excepted, counts
            // once per occurrence, as left when it comes before the node. A node near either end
            // of a text has fewer neighbours: with span 2 and a node at 0, only positions 1 and 2
            // count, both as right.
            for (int64_t j = std::max<int64_t>(0, i - span); j <= std::min<int64_t>(n - 1, i + span); ++j)
                if (j != i)
                    w.pairs.Add(node, words[size_t(j)], j < i);
        }
    });
    if (!finished)
        return false;
    GlobalWords global = MergeVocabularies(workers);
    const std::vector<std::string> &words = global.words;
    std::vector<uint64_t> freq(words.size(), 0);
    uint64_t corpusTokens = 0;
    std::vector<PairCounts::Pair> pairs;
    size_t pairCount = 0;
    for (auto &w : workers)
        pairCount += w.pairs.Size();
    pairs.reserve(pairCount);
    // Each worker's token count, word frequencies and pairs are moved to global ids through its
    // remap, and each worker's table is freed once copied.
    for (size_t wi = 0; wi < workers.size(); ++wi) {
        auto &w = workers[wi];
        const auto &map = global.remap[wi];
        corpusTokens += w.tokens;
        for (uint32_t id = 0; id < w.freq.size(); ++id)
            freq[map[id]] += w.freq[id];
        w.pairs.ForEach([&](const PairCounts::Pair &p) {
            // The node id stays in the upper 32 bits after remapping, so sorting by key groups
            // each node's pairs together.
            pairs.push_back({uint64_t(map[p.key >> 32]) << 32 | map[p.key & 0xFFFFFFFFu], p.left, p.right});
        });
        w.pairs.Clear();
    }
    // The same pair from several threads, summed.
    std::sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
    // Sorting put duplicate keys next to each other. kept is the write position of the in-place
    // merge, and a duplicate's left and right counts are added to the last kept pair.
    size_t kept = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (kept && pairs[kept - 1].key == pairs[i].key) {
            pairs[kept - 1].left += pairs[i].left;
            pairs[kept - 1].right += pairs[i].right;
        } else {
            pairs[kept++] = pairs[i];
        }
    }
    pairs.resize(kept);
    if (ctx.wholeListParts) {
        // The merged counts and the failure reasons go to wholeListParts->exchange, which can fail
        // with a message in error.
        WholeListCounts part{global.words, freq, corpusTokens, pairs, reasons};
        if (!ctx.wholeListParts->exchange(part, error))
            return false;
    }
    for (size_t t = 0; t < nTexts; ++t)
        if (!reasons[t].empty())
            ctx.skipped.push_back(ctx.texts[t].Name() + ": " + reasons[t]);
    // considered counts distinct pairs before the total limits; written counts the rows actually
    // produced.
    counts.considered = pairs.size();
    // Only the pairs whose total is within the limits stay.
    auto joint = [](const PairCounts::Pair &p) { return uint64_t(p.left) + p.right; };
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [&](const auto &p) {
                    return int64_t(joint(p)) < cs.MinInTotalCol || int64_t(joint(p)) > cs.MaxInTotalCol;
                }),
                pairs.end());
    // Each node's pairs (one run of the sorted pairs), in the word list's order, kept when the
    // node's collocate-list total is within the limits; within a node by total, then word.
    struct Run {
        uint64_t rank;
        size_t begin, end;
    };
    std::vector<Run> runs;
    // Each node's pairs form one run of the key-sorted pairs. listTotal sums their totals after
    // the pair filter, and the run is kept when its node is in nodes and that sum is within the
    // collocate-list limits.
    for (size_t i = 0; i < pairs.size();) {
        size_t j = i;
        uint64_t listTotal = 0;
        while (j < pairs.size() && pairs[j].key >> 32 == pairs[i].key >> 32)
            listTotal += joint(pairs[j++]);
        const auto node = nodes.find(words[size_t(pairs[i].key >> 32)]);
        if (node != nodes.end() && int64_t(listTotal) >= cs.MinCollocList &&
            int64_t(listTotal) <= cs.MaxCollocList) {
            std::sort(pairs.begin() + std::ptrdiff_t(i), pairs.begin() + std::ptrdiff_t(j),
                      [&](const auto &a, const auto &b) {
                          // Within a node, larger totals come first and equal totals go by
                          // collocate id, which follows the words' byte order because the global
                          // ids are sorted.
                          return joint(a) != joint(b) ? joint(a) > joint(b) : a.key < b.key;
                      });
            runs.push_back({node->second, i, j});
        }
        i = j;
    }
    // Runs follow the list's order through each node's rank.
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.rank < b.rank; });
    // The rows are made as they are written: a large corpus has millions of them.
    size_t run = 0, at = runs.empty() ? 0 : runs[0].begin;
    Table tab{"collocates", {"Node", "Collocate", "Total", "Left", "Right", "Node freq.",
                             "Collocate freq.", "MI", "MI3", "T score", "Z score",
                             "Log-likelihood", "Dice", "Log Dice"},
              {}};
    // Only the extras within stats::kAllAssociationExtras are used, and the same mask drives the
    // headings, the cells and the header's record.
    const uint32_t extra = ctx.settings.conc.collocateColumns & stats::kAllAssociationExtras;
    for (std::string &heading : CollocateExtraHeadings(extra))
        tab.headings.push_back(std::move(heading));
    // run and at are this callback's cursor, held by reference. ExportTables gets a copy of tab,
    // but the copied callback still refers to these same locals, which live until it returns.
    tab.more = [&](std::vector<Cell> &row) {
        // Pairs skipped by omitSame or omitHash just continue the inner loop; the outer step moves
        // on to the next run's first pair.
        for (; run < runs.size(); ++run, at = run < runs.size() ? runs[run].begin : 0) {
            for (; at < runs[run].end; ++at) {
                const PairCounts::Pair &p = pairs[at];
                const std::string &node = words[size_t(p.key >> 32)];
                const std::string &c = words[size_t(p.key & 0xFFFFFFFFu)];
                if ((ctx.settings.index.omitSame && c == node) ||
                    (ctx.settings.index.omitHash && c.find('#') != std::string::npos))
                    continue;
                const double fn = double(freq[size_t(p.key >> 32)]), fc = double(freq[size_t(p.key & 0xFFFFFFFFu)]);
                // The window passed is 2 * span words, span on each side of the node.
                const auto a = stats::Collocation(double(joint(p)), fn, fc, double(corpusTokens), 2.0 * span);
                row = {node, c, int64_t(joint(p)), int64_t(p.left), int64_t(p.right), int64_t(fn),
                       int64_t(fc), a.mi, a.mi3, a.t, a.z, a.logLikelihood, a.dice, a.logDice};
                if (extra) {
                    // A CollocateEntry carrying only these statistics feeds the shared
                    // extra-column code, which keeps the extra cells in the same order as the
                    // extra headings.
                    CollocateEntry entry;
                    entry.stats = a;
                    for (Cell &cell : CollocateExtraCells(entry, extra))
                        row.push_back(std::move(cell));
                }
                // at moves past this pair before returning, so the next call resumes at the
                // following one.
                ++at;
                ++counts.written;
                return true;
            }
        }
        return false;
    };
    ResultHeader h;
    h.created = CurrentTimeIso();
    h.texts = list.header.texts;
    RecordTextSettings(ctx.settings.text, h);
    h.settings.emplace_back("span", std::to_string(span) + " words each side");
    RecordCollocateExtraColumns(extra, h);
    // The format comes from the path's extension, compared without regard to case. Any other
    // extension gives plain text: "out.XLSX" writes a workbook and "out.csv" a tab-separated file.
    ExportFormat fmt = kPlainText;
    std::string lower = outputPath;
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.ends_with(".xml"))
        fmt = kXml;
    else if (lower.ends_with(".xlsx"))
        fmt = kExcel;
    else if (lower.ends_with(".rtf"))
        fmt = kRichText;
    return ExportTables({tab}, h, "collocates", outputPath, fmt, error);
}

} // namespace vb::engine
