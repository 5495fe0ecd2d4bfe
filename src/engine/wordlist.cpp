#include "engine/compute.h"
#include "engine/partial_results.h"
#include "engine/result_files.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <map>

namespace vb::engine {

namespace {

// The words of a text become ids a batch at a time: each word's hash is computed and its
// slot fetched ahead as it is met, and the batch is looked up once full, so the table's cache
// misses overlap instead of following one another. Ids keep the text's order. Keys point
// into the text, or into the batch's own room for lower-cased copies.
class IdBatch {
public:
    IdBatch(Vocabulary &vocab, std::vector<uint32_t> &ids) : m_vocab(vocab), m_ids(ids) {}
    IdBatch(const IdBatch &) = delete;
    IdBatch &operator=(const IdBatch &) = delete;
    // A key that stays where it is until the next Flush.
    void Add(const char *key, uint32_t bytes)
    {
        const uint64_t h = HashBytes(key, bytes);
        m_vocab.Prefetch(h);
        m_pending[m_count++] = {h, key, bytes};
        if (m_count == kSize)
            Flush();
    }
    // A key that is copied first.
    void AddCopy(std::string_view key)
    {
        if (key.size() > kRoom / 4) {
            Flush();
            m_ids.push_back(m_vocab.Id(key));
            return;
        }
        char *copy = Room(key.size());
        std::memcpy(copy, key.data(), key.size());
        Add(copy, uint32_t(key.size()));
    }
    // `bytes` of room that stay until Room finds the room full.
    char *Room(size_t bytes)
    {
        if (m_used + bytes > kRoom) {
            Flush(); // nothing points into the room after this
            m_used = 0;
        }
        char *p = m_room + m_used;
        m_used += bytes;
        return p;
    }
    void Flush()
    {
        for (size_t i = 0; i < m_count; ++i) {
            const Pending &p = m_pending[i];
            m_ids.push_back(m_vocab.Id(std::string_view(p.key, p.bytes), p.hash));
        }
        m_count = 0;
    }

private:
    static constexpr size_t kSize = 32, kRoom = 4096;
    struct Pending {
        uint64_t hash;
        const char *key;
        uint32_t bytes;
    };
    Vocabulary &m_vocab;
    std::vector<uint32_t> &m_ids;
    Pending m_pending[kSize];
    size_t m_count = 0, m_used = 0;
    char m_room[kRoom];
};

struct TextSink {
    Vocabulary &vocab;
    const CharTable &table;
    bool caseSensitive;
    TextStatistics &st;
    IdBatch batch;
    ParagraphCounter paragraphs;
    std::string scratch;
    void Word(const Token &t)
    {
        const std::string_view key = FoldToken(t, table, caseSensitive, scratch);
        if (key.data() == t.start)
            batch.Add(key.data(), uint32_t(key.size()));
        else
            batch.AddCopy(key);
        CountLength(t.chars);
    }
    void PlainWords(const char *block, uint64_t starts, uint64_t ends, uint64_t upper)
    {
        const char *keys = block;
        if (upper && !caseSensitive) {
            // Only the words' bytes are used, so every byte may be folded.
            char *folded = batch.Room(64);
            for (int i = 0; i < 64; i += 8) {
                uint64_t v;
                std::memcpy(&v, block + i, 8);
                v |= 0x2020202020202020ull;
                std::memcpy(folded + i, &v, 8);
            }
            keys = folded;
        }
        ForEachPlainWord(starts, ends, [&](uint32_t first, uint32_t bytes) {
            batch.Add(keys + first, bytes);
            CountLength(bytes);
        });
    }
    void CountLength(uint32_t len)
    {
        st.sumLength += len;
        st.sumLengthSq += double(len) * len;
        ++st.lengths[std::min<uint32_t>(len, kMaxLengthBucket)];
    }
    void SentenceEnd() { ++st.sentences; }
    void LineEnd(bool empty) { paragraphs.Line(empty); }
};

// One thread's counts: one record per word id, the fields met for every token side by side
// (and the dispersion divisions after them), so a token touches one cache line, not six.
class Counts {
public:
    enum Field { kFreq, kLastText, kStamp, kTexts, kLemmaLast, kLemmaTexts, kDisp = 8 };
    Counts() = default;
    Counts(const Counts &) = delete;
    Counts &operator=(const Counts &) = delete;
    ~Counts() { Free(); }
    void SetDivisions(int d)
    {
        Free();
        m_stride = (size_t(kDisp) + (d > 1 ? size_t(d) : 0) + 7) / 8 * 8;
    }
    // Room for ids below n; new records are zero.
    void Grow(size_t n)
    {
        if (n <= m_records)
            return;
        const size_t cap = std::max(n, m_records * 2);
        auto *p = static_cast<uint32_t *>(
            ::operator new[](cap * m_stride * sizeof(uint32_t), std::align_val_t(64)));
        if (m_records)
            std::memcpy(p, m_data, m_records * m_stride * sizeof(uint32_t));
        std::memset(p + m_records * m_stride, 0, (cap - m_records) * m_stride * sizeof(uint32_t));
        Free();
        m_data = p;
        m_records = cap;
    }
    void Zero(size_t n)
    {
        if (m_records)
            std::memset(m_data, 0, std::min(n, m_records) * m_stride * sizeof(uint32_t));
    }
    uint32_t *At(uint32_t id) { return m_data + size_t(id) * m_stride; }
    const uint32_t *At(uint32_t id) const { return m_data + size_t(id) * m_stride; }
    uint32_t *Disp(uint32_t id) { return At(id) + kDisp; }
    void Free()
    {
        if (m_data)
            ::operator delete[](m_data, std::align_val_t(64));
        m_data = nullptr;
        m_records = 0;
    }

private:
    uint32_t *m_data = nullptr;
    size_t m_records = 0, m_stride = 8;
};

struct Worker {
    std::unique_ptr<Vocabulary> vocab;
    Counts counts;
    std::vector<uint32_t> ids;
    std::string text;
    uint32_t stampCounter = 0;
    int divisions = 1;
    std::vector<uint64_t> partTokens; // the list's running words in each division (for DP)

    void SetDivisions(int d)
    {
        divisions = d;
        counts.SetDivisions(d);
        partTokens.assign(size_t(std::max(1, d)), 0);
    }
    void Grow() { counts.Grow(vocab->Size()); }
};

// Reads and tokenises one text into worker.ids, filling the text's token statistics.
bool ScanText(const ComputeContext &ctx, const CharTable &table, Worker &w, size_t t,
              TextStatistics &st, std::vector<SectionMark> *sections, std::string &reason)
{
    w.ids.clear();
    st.name = ctx.texts[t].Name();
    if (!LoadText(ctx.texts[t], ctx.settings.text, ctx.markup, w.text, sections, reason))
        return false;
    st.characters = Utf8Length(w.text);
    TextSink sink{*w.vocab, table, ctx.settings.text.caseSensitive, st, {*w.vocab, w.ids}, {}, {}};
    Tokenize(w.text, table, ctx.settings.text.numbersIncluded, ctx.settings.text.language,
             sink, true, ctx.stop);
    sink.batch.Flush();
    if (ctx.Stopped()) {
        reason = "stopped";
        return false; // a text cut short is never counted (nor saved on its own)
    }
    st.tokens = w.ids.size();
    st.paragraphs = sink.paragraphs.Paragraphs();
    if (sections)
        st.sections = sections->size();
    return true;
}

constexpr size_t kPrefetchAhead = 16;

// Counts the scanned text's words into the worker's totals.
void CountText(const ComputeContext &ctx, Worker &w, size_t t, TextStatistics &st)
{
    w.Grow();
    const auto &wl = ctx.settings.wordlist;
    const int d = w.divisions;
    const uint32_t mark = uint32_t(t + 1);
    const bool lemmas = ctx.lemmaList != nullptr;
    const size_t n = w.ids.size();
    uint64_t stopTokens = 0, types = 0;
    // Used tokens in order, for the standardised type/token ratio.
    const uint32_t basis = uint32_t(std::max(1, wl.ttrBasis));
    uint32_t inChunk = 0, distinct = 0;
    ++w.stampCounter;
    // Token i lies in division floor(i * d / n); the next division starts at
    // ceil((bucket + 1) * n / d), so no division is needed per token.
    uint64_t bucket = 0;
    auto divisionStart = [&](uint64_t b) { return (b * n + uint64_t(d) - 1) / uint64_t(d); };
    uint64_t nextBoundary = d > 1 ? divisionStart(1) : uint64_t(-1);
    for (int b = 0; b < d; ++b)
        w.partTokens[size_t(b)] += divisionStart(uint64_t(b) + 1) - divisionStart(uint64_t(b));
    for (size_t i = 0; i < n; ++i) {
        while (i >= nextBoundary) {
            ++bucket;
            nextBoundary = bucket + 1 < uint64_t(d) ? divisionStart(bucket + 1) : uint64_t(-1);
        }
        // The records are met in text order, so they can be fetched ahead of their use.
        if (i + kPrefetchAhead < n)
            __builtin_prefetch(w.counts.At(w.ids[i + kPrefetchAhead]), 1);
        const uint32_t id = w.ids[i];
        if (w.vocab->Flags(id) & Vocabulary::kStop) {
            ++stopTokens;
            --w.partTokens[bucket]; // parts hold the list's running words only
            continue;
        }
        uint32_t *const c = w.counts.At(id);
        ++c[Counts::kFreq];
        if (c[Counts::kLastText] != mark) {
            c[Counts::kLastText] = mark;
            ++c[Counts::kTexts];
            ++types;
        }
        if (d > 1)
            ++c[Counts::kDisp + bucket];
        if (lemmas) {
            uint32_t *const hc = w.counts.At(w.vocab->Head(id));
            if (hc[Counts::kLemmaLast] != mark) {
                hc[Counts::kLemmaLast] = mark;
                ++hc[Counts::kLemmaTexts];
            }
        }
        if (c[Counts::kStamp] != w.stampCounter) {
            c[Counts::kStamp] = w.stampCounter;
            ++distinct;
        }
        if (++inChunk == basis) {
            const double ttr = 100.0 * distinct / basis;
            st.sttrSum += ttr;
            st.sttrSqSum += ttr * ttr;
            ++st.sttrChunks;
            inChunk = 0;
            distinct = 0;
            ++w.stampCounter;
        }
    }
    st.types = types;
    st.tokensUsed = st.tokens - (wl.subtractStopList ? stopTokens : 0);
}

void Header(const ComputeContext &ctx, ResultHeader &h)
{
    h.created = CurrentTimeIso();
    for (const auto &t : ctx.texts)
        h.texts.push_back(t.Name());
    RecordTextSettings(ctx.settings.text, h);
    const auto &wl = ctx.settings.wordlist;
    auto add = [&](const std::string &k, const std::string &v) { h.settings.emplace_back(k, v); };
    add("min. word length", std::to_string(wl.minWordLength));
    add("max. word length", std::to_string(wl.maxWordLength));
    add("min. frequency", std::to_string(wl.minFreq));
    add("max. frequency", std::to_string(wl.maxFreq));
    add("min. texts", std::to_string(wl.minTexts));
    add("max. texts", std::to_string(wl.maxTexts));
    add("dispersion", "Juilland's D over " + std::to_string(wl.dispersionDivisions) +
                          " equal divisions of each text's running words");
    const uint32_t extra = ctx.wordListParts ? 0 : wl.extraColumns & stats::kAllDispersionExtras;
    if (extra)
        add("extra columns", ExtraColumnHeadings(WordListExtraColumns(), extra));
    if (extra & stats::kDP)
        add("DP", "Gries's deviation of proportions, 0.5 * sum |v_i - s_i| over the same " +
                      std::to_string(wl.dispersionDivisions) +
                      " divisions as Juilland's D (v_i: the division's share of the word, s_i: its "
                      "share of the running words, stop-listed words left out); 0 even, near 1 uneven");
    if (extra & stats::kARF)
        add("ARF", "average reduced frequency, (1/v) * sum of min(d_i, v), v = N / f, d_i the "
                   "distances between the word's occurrences (cyclic), over the running words of "
                   "the texts in order (stop-listed words left out); 1 clumped, f even");
    add("standardised type/token ratio", "mean TTR (%) of consecutive full chunks of " +
                                             std::to_string(wl.ttrBasis) + " words within each text");
    add("stop list", ctx.stopList ? ctx.stopList->fileName : "");
    add("subtract stop-listed words from tokens", wl.subtractStopList ? "yes" : "no");
    add("lemma list", ctx.lemmaList ? ctx.lemmaList->fileName : "");
    add("match list", ctx.matchList ? ctx.matchList->fileName : "");
    const auto &rules = ctx.settings.text.language;
    const std::string atMarkers = rules.structureMarks ? " and at the sentence markers" : "";
    add("sentences", rules.sentencesByPunctuation
                         ? "end at . ! ? (and their counterparts in other scripts) unless a "
                           "lower-case letter follows" + atMarkers
                         : "end at the sentence and paragraph markers");
    add("paragraphs", rules.paragraphsByMarks
                          ? "end at the paragraph markers"
                          : "separated by empty lines; one per line in texts without empty lines");
}

bool PassFilters(const WordlistSettings &wl, const WordEntry &e)
{
    const auto len = int64_t(Utf8Length(e.word));
    return len >= wl.minWordLength && len <= wl.maxWordLength && int64_t(e.freq) >= wl.minFreq &&
           int64_t(e.freq) <= wl.maxFreq && int64_t(e.texts) >= wl.minTexts &&
           int64_t(e.texts) <= wl.maxTexts;
}

void SortEntries(std::vector<WordEntry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const WordEntry &a, const WordEntry &b) {
        return a.freq != b.freq ? a.freq > b.freq : a.word < b.word;
    });
}

} // namespace

bool ComputeWordList(ComputeContext &ctx, WordListResult &out, std::string &error)
{
    const auto table = CharTableFor(ctx.settings.text.language);
    const int d = std::max(1, ctx.settings.wordlist.dispersionDivisions);
    const size_t nTexts = ctx.texts.size();
    const int threads = std::max(1, std::min<int>(ctx.threads, int(std::max<size_t>(1, nTexts))));
    std::vector<Worker> workers(static_cast<size_t>(threads));
    for (auto &w : workers) {
        w.vocab = std::make_unique<Vocabulary>(ctx, *table);
        w.SetDivisions(d);
    }
    std::vector<TextStatistics> perText(nTexts);
    std::vector<std::string> reasons(nTexts);
    std::vector<char> ok(nTexts, 0);
    // DP and ARF are made where every text is counted (not by a process counting a part).
    const uint32_t extraColumns =
        ctx.wordListParts ? 0 : ctx.settings.wordlist.extraColumns & stats::kAllDispersionExtras;
    // ARF needs each word's positions: the texts' running words are kept (4 bytes a word)
    // when it is asked for.
    const bool arf = (extraColumns & stats::kARF) != 0;
    std::vector<std::vector<uint32_t>> textIds(arf ? nTexts : 0);
    std::vector<int> textWorker(nTexts, 0);
    const bool finished = RunParallel(ctx, nTexts, [&](size_t t, int wi) {
        Worker &w = workers[size_t(wi)];
        if (ctx.wordListParts && !ctx.wordListParts->Counts(t))
            return;
        if (!ScanText(ctx, *table, w, t, perText[t], nullptr, reasons[t]))
            return;
        CountText(ctx, w, t, perText[t]);
        ok[t] = 1;
        textWorker[t] = wi;
        if (arf)
            textIds[t] = std::move(w.ids);
    });
    if (!finished)
        return false;

    // Merge the threads' counts by word, in worker order.
    WordTable global;
    std::vector<uint64_t> freq;
    std::vector<uint32_t> texts, lemmaTexts, head;
    std::vector<uint8_t> flags;
    std::vector<uint32_t> disp;
    auto gid = [&](std::string_view key) {
        bool inserted = false;
        uint32_t g = global.FindOrInsert(key, inserted);
        if (inserted) {
            freq.push_back(0);
            texts.push_back(0);
            lemmaTexts.push_back(0);
            head.push_back(g);
            flags.push_back(0);
            disp.resize(disp.size() + size_t(d), 0);
        }
        return g;
    };
    std::vector<uint64_t> partTokens(size_t(d), 0);
    std::vector<std::vector<uint32_t>> toGlobal(workers.size()); // for ARF
    for (size_t wi = 0; wi < workers.size(); ++wi) {
        Worker &w = workers[wi];
        const size_t n = w.vocab->Size();
        w.Grow();
        for (int k = 0; k < d; ++k)
            partTokens[size_t(k)] += w.partTokens[size_t(k)];
        if (arf)
            toGlobal[wi].resize(n);
        for (uint32_t id = 0; id < n; ++id) {
            const uint32_t g = gid(w.vocab->Key(id));
            if (arf)
                toGlobal[wi][id] = g;
            const uint32_t *c = w.counts.At(id);
            freq[g] += c[Counts::kFreq];
            texts[g] += c[Counts::kTexts];
            lemmaTexts[g] += c[Counts::kLemmaTexts];
            flags[g] = w.vocab->Flags(id);
            if (d > 1)
                for (int k = 0; k < d; ++k)
                    disp[size_t(g) * d + k] += c[Counts::kDisp + k];
            if (w.vocab->Head(id) != id)
                head[g] = gid(w.vocab->Key(w.vocab->Head(id)));
        }
        w.vocab.reset();
        w.counts.Free();
    }
    if (ctx.wordListParts) {
        WordCountTable counts{global, freq, texts, lemmaTexts, head, flags, disp, d, perText, ok, reasons};
        if (!ctx.wordListParts->exchange(counts, error))
            return false;
    }

    Header(ctx, out.header);
    out.divisions = d;
    out.ttrBasis = ctx.settings.wordlist.ttrBasis;
    out.extraColumns = extraColumns;
    out.perText.clear();
    out.overall = TextStatistics{};
    out.overall.name = "Overall";
    for (size_t t = 0; t < nTexts; ++t) {
        if (!ok[t]) {
            ctx.skipped.push_back(ctx.texts[t].Name() + ": " + reasons[t]);
            continue;
        }
        out.overall.Add(perText[t]);
        out.perText.push_back(std::move(perText[t]));
    }

    const bool lemmas = ctx.lemmaList != nullptr;
    const size_t types = global.Size();
    std::vector<uint64_t> total(freq);
    std::map<uint32_t, std::vector<std::pair<uint64_t, std::string>>> variants;
    if (lemmas) {
        for (uint32_t g = 0; g < types; ++g) {
            if (!(flags[g] & Vocabulary::kVariant) || (flags[g] & Vocabulary::kStop))
                continue;
            const uint32_t h = head[g];
            total[h] += freq[g];
            if (d > 1)
                for (int k = 0; k < d; ++k)
                    disp[size_t(h) * d + k] += disp[size_t(g) * d + k];
            if (freq[g])
                variants[h].emplace_back(freq[g], std::string(global.Key(g)));
        }
    }
    // A word of the list: not stop-listed, not a variant counted under its head.
    auto listed = [&](uint32_t g) {
        return !(flags[g] & Vocabulary::kStop) && !(lemmas && (flags[g] & Vocabulary::kVariant));
    };
    std::unique_ptr<stats::ReducedFrequency> reduced;
    if (arf) {
        std::vector<uint64_t> occurrences(types, 0);
        uint64_t runningWords = 0;
        for (uint32_t g = 0; g < types; ++g)
            if (listed(g)) {
                occurrences[g] = total[g];
                runningWords += total[g];
            }
        reduced = std::make_unique<stats::ReducedFrequency>(std::move(occurrences), runningWords);
        for (size_t t = 0; t < nTexts; ++t) {
            if (!ok[t])
                continue;
            for (uint32_t id : textIds[t]) {
                const uint32_t g = toGlobal[size_t(textWorker[t])][id];
                if (!(flags[g] & Vocabulary::kStop))
                    reduced->Add(listed(g) ? g : head[g]);
            }
            std::vector<uint32_t>().swap(textIds[t]);
        }
    }
    const bool dp = (extraColumns & stats::kDP) != 0;
    std::vector<WordEntry> entries;
    uint64_t listTypes = 0;
    for (uint32_t g = 0; g < types; ++g) {
        if (flags[g] & Vocabulary::kStop)
            continue;
        if (lemmas && (flags[g] & Vocabulary::kVariant))
            continue;
        if (total[g] == 0)
            continue;
        ++listTypes;
        WordEntry e;
        e.word = std::string(global.Key(g));
        e.freq = total[g];
        e.texts = lemmas ? lemmaTexts[g] : texts[g];
        e.dispersion = d > 1 ? stats::JuillandD(&disp[size_t(g) * d], d) : 1.0;
        if (dp && d > 1)
            e.dp = stats::DeviationOfProportions(&disp[size_t(g) * d], partTokens.data(), d);
        if (reduced)
            e.arf = reduced->Arf(g);
        e.matched = (flags[g] & Vocabulary::kMatch) != 0;
        if (auto it = variants.find(g); it != variants.end()) {
            auto &v = it->second;
            std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) {
                return a.first != b.first ? a.first > b.first : a.second < b.second;
            });
            e.lemmas = e.word + "(" + std::to_string(freq[g]) + ")";
            for (const auto &[f, w] : v)
                e.lemmas += " " + w + "(" + std::to_string(f) + ")";
        }
        if (PassFilters(ctx.settings.wordlist, e))
            entries.push_back(std::move(e));
    }
    out.overall.types = listTypes;
    SortEntries(entries);
    out.entries = std::move(entries);
    if (out.perText.empty()) {
        error = "no text could be read";
        return false;
    }
    return true;
}

bool ComputeWordListsPerText(ComputeContext &ctx,
                             const std::function<bool(size_t, WordListResult &)> &save,
                             uint64_t &saved, std::string &error)
{
    const auto table = CharTableFor(ctx.settings.text.language);
    const int d = std::max(1, ctx.settings.wordlist.dispersionDivisions);
    const size_t nTexts = ctx.texts.size();
    const int threads = std::max(1, std::min<int>(ctx.threads, int(std::max<size_t>(1, nTexts))));
    std::vector<Worker> workers(static_cast<size_t>(threads));
    for (auto &w : workers) {
        w.vocab = std::make_unique<Vocabulary>(ctx, *table);
        w.SetDivisions(d);
    }
    std::vector<std::string> reasons(nTexts);
    std::vector<char> ok(nTexts, 0);
    std::atomic<uint64_t> count{0};
    ResultHeader base;
    Header(ctx, base);
    const bool finished = RunParallel(ctx, nTexts, [&](size_t t, int wi) {
        Worker &w = workers[size_t(wi)];
        TextStatistics st;
        if (!ScanText(ctx, *table, w, t, st, nullptr, reasons[t]))
            return;
        // A fresh count for this text: the worker's arrays start from zero each time.
        const size_t n = w.vocab->Size();
        w.counts.Zero(n);
        std::fill(w.partTokens.begin(), w.partTokens.end(), 0);
        CountText(ctx, w, t, st);
        WordListResult r;
        r.header = base;
        r.header.texts = {ctx.texts[t].Name()};
        r.divisions = d;
        r.ttrBasis = ctx.settings.wordlist.ttrBasis;
        r.extraColumns = ctx.settings.wordlist.extraColumns & stats::kAllDispersionExtras;
        std::vector<uint64_t> total(n, 0);
        for (uint32_t id = 0; id < n; ++id) {
            const uint32_t f = w.counts.At(id)[Counts::kFreq];
            if (!f || (w.vocab->Flags(id) & Vocabulary::kStop))
                continue;
            const uint32_t h = ctx.lemmaList ? w.vocab->Head(id) : id;
            total[h] += f;
            if (h != id && d > 1)
                for (int k = 0; k < d; ++k)
                    w.counts.Disp(h)[k] += w.counts.Disp(id)[k];
        }
        std::unique_ptr<stats::ReducedFrequency> reduced;
        if (r.extraColumns & stats::kARF) {
            uint64_t runningWords = 0;
            for (uint64_t f : total)
                runningWords += f;
            reduced = std::make_unique<stats::ReducedFrequency>(total, runningWords);
            for (uint32_t id : w.ids)
                if (!(w.vocab->Flags(id) & Vocabulary::kStop))
                    reduced->Add(ctx.lemmaList ? w.vocab->Head(id) : id);
        }
        uint64_t types = 0;
        for (uint32_t id = 0; id < n; ++id) {
            if (!total[id])
                continue;
            ++types;
            WordEntry e;
            e.word = std::string(w.vocab->Key(id));
            e.freq = total[id];
            e.texts = 1;
            e.dispersion = d > 1 ? stats::JuillandD(w.counts.Disp(id), d) : 1.0;
            if ((r.extraColumns & stats::kDP) && d > 1)
                e.dp = stats::DeviationOfProportions(w.counts.Disp(id), w.partTokens.data(), d);
            if (reduced)
                e.arf = reduced->Arf(id);
            e.matched = (w.vocab->Flags(id) & Vocabulary::kMatch) != 0;
            if (PassFilters(ctx.settings.wordlist, e))
                r.entries.push_back(std::move(e));
        }
        st.types = types;
        r.overall = st;
        r.overall.name = "Overall";
        r.perText = {st};
        SortEntries(r.entries);
        if (save(t, r)) {
            ok[t] = 1;
            count.fetch_add(1);
        } else {
            reasons[t] = "could not be saved";
        }
    });
    for (size_t t = 0; t < nTexts; ++t)
        if (!ok[t] && !reasons[t].empty())
            ctx.skipped.push_back(ctx.texts[t].Name() + ": " + reasons[t]);
    saved = count.load();
    if (!finished)
        return false;
    if (saved == 0) {
        error = "no word list could be made";
        return false;
    }
    return true;
}

} // namespace vb::engine
