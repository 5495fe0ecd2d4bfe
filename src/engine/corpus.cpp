/*
 * Holds the shared compute helpers: a thread pool that hands out item indices and reports
 * progress, the vocabulary's classification of each word type against stop, match and lemma lists,
 * the text settings recorded in a result's header, and the summing of text statistics into derived
 * measures. RunParallel calls the callback from its own thread, never from the workers, and
 * returns false when the context was stopped.
 */
#include "engine/compute.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vb::engine {

bool RunParallel(ComputeContext &ctx, size_t count,
                 const std::function<void(size_t, int)> &work, int threads)
{
    if (threads <= 0)
        threads = ctx.threads;
    // Thread count is clamped to between 1 and the number of items: 8 threads over 3 items gives
    // 3, and 0 items gives 1.
    threads = std::max(1, std::min<int>(threads, int(std::max<size_t>(1, count))));
    std::atomic<size_t> next{0};
    size_t done = 0; // guarded by mutex
    int running = threads;
    std::mutex mutex;
    std::condition_variable cv;
    auto body = [&](int worker) {
        for (;;) {
            if (ctx.Stopped())
                break;
            // Indices are handed out one at a time from an atomic counter, so faster workers take
            // more items.
            const size_t i = next.fetch_add(1);
            if (i >= count)
                break;
            work(i, worker);
            {
                std::lock_guard lock(mutex);
                ++done;
            }
            cv.notify_one();
        }
        {
            std::lock_guard lock(mutex);
            --running;
        }
        cv.notify_one();
    };
    std::vector<std::thread> pool;
    for (int w = 0; w < threads; ++w)
        pool.emplace_back(body, w);
    // Starting from an impossible count makes the first wait return at once and report 0 of count.
    size_t reported = size_t(-1);
    for (;;) {
        std::unique_lock lock(mutex);
        // Progress at most ten times a second; the stop flag is looked at as often.
        cv.wait_for(lock, std::chrono::milliseconds(100),
                    [&] { return running == 0 || done != reported; });
        const size_t d = done;
        const bool finished = running == 0;
        lock.unlock();
        if (d != reported) {
            // Noted even without a callback: the wait above ends at once while `done` differs.
            if (ctx.progress)
                ctx.progress(d, count);
            reported = d;
        }
        if (finished)
            break;
    }
    for (auto &t : pool)
        t.join();
    // A stop reports failure even if every item happened to finish.
    return !ctx.Stopped();
}

Vocabulary::Vocabulary(const ComputeContext &ctx, const CharTable &table)
    : m_ctx(ctx), m_table(table), m_caseSensitive(ctx.settings.text.caseSensitive)
{
}

void Vocabulary::Classify(uint32_t id)
{
    const std::string key(m_words.Key(id));
    uint8_t flags = 0;
    uint32_t head = id;
    // Each list is probed with the key folded unless that list is itself case sensitive.
    if (m_ctx.stopList && m_ctx.stopList->Contains(m_ctx.stopList->caseSensitive ? key : FoldString(key, m_table)))
        flags |= kStop;
    if (m_ctx.matchList && m_ctx.matchList->Contains(m_ctx.matchList->caseSensitive ? key : FoldString(key, m_table)))
        flags |= kMatch;
    m_flags.push_back(flags);
    m_head.push_back(head);
    if (m_ctx.lemmaList) {
        const auto &l = *m_ctx.lemmaList;
        const std::string probe = l.caseSensitive ? key : FoldString(key, m_table);
        const int lemma = l.LemmaOf(probe);
        if (lemma >= 0) {
            std::string headKey = l.lemmas[size_t(lemma)].first;
            if (!m_caseSensitive)
                headKey = FoldString(headKey, m_table);
            // A word whose lemma head is itself keeps its own id as head and gets no variant flag.
            if (headKey != key) {
                bool inserted = false;
                const uint32_t h = m_words.FindOrInsert(headKey, inserted);
                if (inserted)
                    Classify(h); // a head word is never a variant, so this ends here
                m_flags[id] |= kVariant;
                m_head[id] = h;
            }
        }
    }
}

void RecordTextSettings(const TextSettings &t, ResultHeader &h)
{
    auto add = [&](const std::string &k, const std::string &v) { h.settings.emplace_back(k, v); };
    add("case sensitive", t.caseSensitive ? "yes" : "no");
    add("numbers included", t.numbersIncluded ? "yes" : "no");
    add("extra symbols within words", Utf32ToUtf8(t.language.extraSymbolsWithin));
    add("symbols allowed at start", t.language.allowSymbolsAtStart ? "yes" : "no");
    add("symbols allowed at end", t.language.allowSymbolsAtEnd ? "yes" : "no");
    add("hyphen breaks word", t.language.hyphenBreaksWord ? "yes" : "no");
    std::string tags;
    // Each ignored tag pair is written as open*close, pairs joined by commas.
    for (auto [o, c] : t.ignoreTags) {
        if (!tags.empty())
            tags += ",";
        AppendUtf8(tags, o);
        tags += "*";
        AppendUtf8(tags, c);
    }
    // An inactive tag list, or an uncut header, is recorded as an empty value.
    add("tags to ignore", t.ignoreTagsActive ? tags : "");
    add("header end", t.cutHeader ? t.headerEnd : "");
    add("end of text marker", t.endOfTextMarker);
    add("section marker", t.sectionMarker);
    auto joined = [](const std::vector<std::string> &v) {
        std::string s;
        for (const auto &m : v)
            s += (s.empty() ? "" : " | ") + m;
        return s;
    };
    add("sentence markers", joined(t.sentenceMarkers));
    add("paragraph markers", joined(t.paragraphMarkers));
    add("8-bit code page", t.ansiCodepage);
}

// ---- statistics of texts ----

void TextStatistics::Add(const TextStatistics &o)
{
    characters += o.characters;
    tokens += o.tokens;
    tokensUsed += o.tokensUsed;
    sentences += o.sentences;
    paragraphs += o.paragraphs;
    sections += o.sections;
    sumLength += o.sumLength;
    sumLengthSq += o.sumLengthSq;
    sttrSum += o.sttrSum;
    sttrSqSum += o.sttrSqSum;
    sttrChunks += o.sttrChunks;
    // The length histogram grows to the longer of the two before adding bin by bin.
    if (lengths.size() < o.lengths.size())
        lengths.resize(o.lengths.size(), 0);
    for (size_t i = 0; i < o.lengths.size(); ++i)
        lengths[i] += o.lengths[i];
}

double TextStatistics::Sttr() const
{
    // With no standardised chunks counted, the plain type/token ratio stands in.
    return sttrChunks ? sttrSum / double(sttrChunks) : TypeTokenRatio();
}

double TextStatistics::SttrSd() const
{
    if (sttrChunks < 2)
        return 0;
    const double mean = sttrSum / double(sttrChunks);
    // The spread is taken as mean of squares minus squared mean, clamped at zero so rounding
    // cannot give the root a negative.
    return std::sqrt(std::max(0.0, sttrSqSum / double(sttrChunks) - mean * mean));
}

double TextStatistics::WordLengthSd() const
{
    // Fewer than two tokens give a spread of 0.
    if (tokens < 2)
        return 0;
    const double mean = sumLength / double(tokens);
    return std::sqrt(std::max(0.0, sumLengthSq / double(tokens) - mean * mean));
}

} // namespace vb::engine
