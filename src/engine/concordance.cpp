#include "engine/compute.h"
#include "engine/concordance_search.h"
#include "engine/context_spill.h"
#include "engine/partial_results.h"
#include "engine/result_files.h"
#include "engine/wildcard.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <mutex>
#include <unordered_map>

namespace vb::engine {

namespace {

constexpr uint32_t kNoContext = 0xFFFFFFFFu;

struct Hit {
    uint32_t text, searchWord;
    uint32_t token;
    uint32_t offset, bytes;
    uint64_t wordNumber, sentence, paragraph;
    float position;
    // The context made while the text was in memory: the worker that holds it and its number
    // there, or kNoContext (the second pass reads the text again for it).
    uint32_t worker, context;
};

// Memory the workers' threads freed stays with their allocation arenas, out of reach of the
// thread that merges; this hands it back to the system.
void GiveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// A line's numbers from its hit (the context comes separately).
void FillLine(const Hit &h, ConcLine &l)
{
    l.text = h.text;
    l.searchWord = h.searchWord;
    l.wordNumber = h.wordNumber;
    l.sentence = h.sentence;
    l.paragraph = h.paragraph;
    l.position = h.position;
}

struct TokRec {
    uint32_t offset, bytes, id;
};

struct Sink {
    Vocabulary &vocab;
    std::vector<TokRec> &tokens;
    std::vector<uint32_t> &sentenceEnds;
    // Where each line, and each block of lines between empty lines, ends: the number of the
    // first token after it.
    std::vector<uint32_t> &lineEnds, &blockEnds;
    const char *base;
    bool sawEmpty = false, inBlock = false;
    void Word(const Token &t)
    {
        tokens.push_back({uint32_t(t.start - base), t.bytes, vocab.Id(t)});
    }
    void PlainWords(const char *block, uint64_t starts, uint64_t ends, uint64_t upper)
    {
        const auto at = uint32_t(block - base);
        vocab.PlainWordIds(block, starts, ends, upper, [&](uint32_t first, uint32_t bytes, uint32_t id) {
            tokens.push_back({at + first, bytes, id});
        });
    }
    void SentenceEnd() { sentenceEnds.push_back(uint32_t(tokens.size())); }
    void LineEnd(bool empty)
    {
        if (empty) {
            sawEmpty = true;
            if (inBlock)
                blockEnds.push_back(uint32_t(tokens.size()));
            inBlock = false;
        } else {
            lineEnds.push_back(uint32_t(tokens.size()));
            inBlock = true;
        }
    }
};

// The scan for literal search words when no collocates are wanted: no token is hashed; each
// token is compared with the search words (by length first) and the sentence, line and block
// numbers run along as counters, giving the same numbers as the unit lists of the full scan.
struct LiteralSink {
    const Compiled &compiled;
    const CharTable &table;
    bool caseSensitive;
    Vocabulary &vocab;
    bool stopAffects;
    int64_t avoidHitsWithin;
    uint32_t text;
    const char *base;
    std::vector<Hit> &hits;
    uint64_t lengths[4] = {0, 0, 0, 0}; // byte lengths of the search words (ASCII tokens)
    uint32_t tokens = 0;
    uint64_t sentences = 0;
    ParagraphCounter para;
    int64_t lastHitEnd = -1000000000;
    size_t firstHit = 0;
    std::vector<std::pair<uint64_t, uint64_t>> paraNumbers; // (line, block) of each hit
    std::string scratch;

    LiteralSink(const Compiled &compiled_, const CharTable &table_, bool caseSensitive_,
                Vocabulary &vocab_, bool stopAffects_, int64_t avoidHitsWithin_, uint32_t text_,
                const char *base_, std::vector<Hit> &hits_)
        : compiled(compiled_), table(table_), caseSensitive(caseSensitive_), vocab(vocab_),
          stopAffects(stopAffects_), avoidHitsWithin(avoidHitsWithin_), text(text_), base(base_),
          hits(hits_)
    {
    }

    void Prepare()
    {
        for (const auto &w : compiled.words) {
            if (w.exact.size() < 256)
                lengths[w.exact.size() / 64] |= uint64_t(1) << (w.exact.size() % 64);
            else
                std::fill(std::begin(lengths), std::end(lengths), ~uint64_t(0));
            if (!w.exact.empty() && w.exact.size() < 64)
                prefixes.push_back({uint32_t(w.exact.size()),
                                    LoadPrefix(w.exact.data(), std::min<size_t>(w.exact.size(), 8))});
        }
        firstHit = hits.size();
    }
    // The search words' first (up to) eight bytes, for the plain blocks.
    struct Prefix {
        uint32_t bytes;
        uint64_t value;
    };
    std::vector<Prefix> prefixes;

    void Word(const Token &t) { WordAt(t, tokens++); }
    // A block of plain ASCII words: only those whose length and first bytes are a search
    // word's go on to the full comparison; the rest are counted.
    void PlainWords(const char *block, uint64_t starts, uint64_t ends, uint64_t upper)
    {
        uint64_t candidates = 0;
        for (const Prefix &w : prefixes)
            candidates |= starts & (ends >> (w.bytes - 1));
        while (candidates) {
            const int first = __builtin_ctzll(candidates);
            candidates &= candidates - 1;
            const int last = first + __builtin_ctzll(ends >> first);
            const auto bytes = uint32_t(last - first + 1);
            uint64_t head = LoadPrefix(block + first, std::min<uint32_t>(bytes, 8));
            if (!caseSensitive)
                head |= 0x2020202020202020ull & ((bytes >= 8 ? 0 : uint64_t(1) << (8 * bytes)) - 1);
            bool possible = false;
            for (const Prefix &w : prefixes)
                possible = possible || (w.bytes == bytes && w.value == head);
            if (!possible)
                continue;
            const uint64_t span = ((uint64_t(1) << bytes) - 1) << first;
            const auto before = CountBits(starts & ((uint64_t(1) << first) - 1));
            WordAt(Token{block + first, bytes, bytes, (upper & span) != 0, false, true}, tokens + before);
        }
        tokens += CountBits(starts);
    }
    void WordAt(const Token &t, uint32_t i)
    {
        // Lower-casing leaves ASCII lengths alone, so an ASCII token of another length is no
        // search word.
        if (t.ascii && (t.bytes >= 256 || !(lengths[t.bytes / 64] >> (t.bytes % 64) & 1)))
            return;
        const std::string_view key = FoldToken(t, table, caseSensitive, scratch);
        int found = -1;
        for (uint32_t a = 0; a < compiled.alternatives.size(); ++a)
            if (compiled.words[compiled.alternatives[a].words[0]].exact == key) {
                found = int(a);
                break;
            }
        if (found < 0)
            return;
        if (stopAffects && (vocab.Flags(vocab.Id(key)) & Vocabulary::kStop))
            return;
        if (avoidHitsWithin >= 0 && int64_t(i) - lastHitEnd <= avoidHitsWithin)
            return;
        lastHitEnd = int64_t(i);
        hits.push_back(Hit{text, compiled.alternatives[size_t(found)].searchWord, i,
                           uint32_t(t.start - base), t.bytes, uint64_t(i) + 1, sentences + 1, 0,
                           0.f, 0, kNoContext});
        // A block is counted at the end of its first line: a hit on a later line of the block
        // is still in it.
        paraNumbers.emplace_back(para.lines + 1, para.blocks + (para.inBlock ? 0 : 1));
    }
    void SentenceEnd() { ++sentences; }
    void LineEnd(bool empty) { para.Line(empty); }
    // Paragraph numbers and positions once the whole text is known.
    void Finish()
    {
        for (size_t k = firstHit; k < hits.size(); ++k) {
            Hit &h = hits[k];
            const auto &[line, block] = paraNumbers[k - firstHit];
            h.paragraph = para.sawEmpty ? block : line;
            h.position = tokens ? float(100.0 * h.token / tokens) : 0.f;
        }
    }
};

// Number (1-based) of the unit holding token i, given the token indexes where units end.
uint64_t UnitOf(const std::vector<uint32_t> &ends, uint32_t i)
{
    return uint64_t(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin()) + 1;
}

struct Worker {
    std::unique_ptr<Vocabulary> vocab;
    std::vector<uint64_t> freq;
    std::vector<uint32_t> matchStart; // per type: 0 none, else 1 + offset into pool
    std::vector<uint8_t> side;        // per type: 1 context word, 2 excluding word
    std::vector<uint8_t> classified;
    std::vector<uint32_t> pool;       // count, then pattern word numbers
    std::vector<TokRec> tokens;
    std::vector<uint32_t> sentenceEnds, lineEnds, blockEnds;
    std::string text;
    std::vector<Hit> hits;
    std::unordered_map<uint32_t, std::vector<uint32_t>> collocates;
    std::unordered_map<std::string, uint64_t> clusters;
    uint64_t tokensTotal = 0;
    // A context made during the scan: in `texts` (memory is its number there) or in the spill.
    struct Context {
        uint64_t spillOffset = ConcLine::kNotSpilled;
        uint32_t spillBytes = 0;
        uint32_t hitStart = 0;
        uint32_t memory = 0;
    };
    std::vector<Context> contexts;
    std::vector<std::string> texts;
    size_t contextBytes = 0;

    // Gives back what only the scan of a text needs.
    void ReleaseText()
    {
        std::vector<TokRec>().swap(tokens);
        std::vector<uint32_t>().swap(sentenceEnds);
        std::vector<uint32_t>().swap(lineEnds);
        std::vector<uint32_t>().swap(blockEnds);
        std::string().swap(text);
    }
};

// Contexts made during the scan are kept up to this many bytes per worker; the rest go to the
// result's spill, or, when it has none, are made by reading their texts again.
constexpr size_t kEarlyContextBytes = size_t(64) << 20;

void ClassifyTypes(Worker &w, const Compiled &c)
{
    const size_t n = w.vocab->Size();
    if (w.classified.size() >= n)
        return;
    const size_t from = w.classified.size();
    w.classified.resize(n, 1);
    w.matchStart.resize(n, 0);
    w.side.resize(n, 0);
    w.freq.resize(n, 0);
    for (size_t id = from; id < n; ++id) {
        std::string_view key = w.vocab->Key(uint32_t(id));
        std::u32string wide;
        bool needWide = false;
        for (const auto &p : c.words)
            needWide |= p.wildcard;
        for (const auto &p : c.context)
            needWide |= p.wildcard;
        for (const auto &p : c.excluding)
            needWide |= p.wildcard;
        if (needWide)
            wide = Utf8ToUtf32(key);
        std::vector<uint32_t> hitWords;
        for (uint32_t k = 0; k < c.words.size(); ++k)
            if (Compiled::Matches(c.words[k], key, wide))
                hitWords.push_back(k);
        if (!hitWords.empty()) {
            w.matchStart[id] = uint32_t(w.pool.size()) + 1;
            w.pool.push_back(uint32_t(hitWords.size()));
            w.pool.insert(w.pool.end(), hitWords.begin(), hitWords.end());
        }
        for (const auto &p : c.context)
            if (Compiled::Matches(p, key, wide))
                w.side[id] |= 1;
        for (const auto &p : c.excluding)
            if (Compiled::Matches(p, key, wide))
                w.side[id] |= 2;
    }
}

// A cluster's words from its key (their numbers in the worker's vocabulary).
std::string ClusterWords(const Vocabulary &vocab, std::string_view ids)
{
    std::string words;
    for (size_t p = 0; p + sizeof(uint32_t) <= ids.size(); p += sizeof(uint32_t)) {
        uint32_t id;
        std::memcpy(&id, ids.data() + p, sizeof id);
        if (p)
            words.push_back(' ');
        words += vocab.Key(id);
    }
    return words;
}

// The same key in the numbers of `to` (false when one of its words is not there).
bool RenumberCluster(
    const Vocabulary &from, const Vocabulary &to, std::string_view ids, std::string &out)
{
    out.clear();
    for (size_t p = 0; p + sizeof(uint32_t) <= ids.size(); p += sizeof(uint32_t)) {
        uint32_t id;
        std::memcpy(&id, ids.data() + p, sizeof id);
        const uint32_t mine = to.Table().Find(from.Key(id));
        if (mine == WordTable::kNone)
            return false;
        out.append(reinterpret_cast<const char *>(&mine), sizeof mine);
    }
    return true;
}

// The workers' clusters by their words, each worker's map given back as it is merged. They
// are summed in the first worker's numbers, and only those seen at least `minFreq` times
// are spelt out (all when the counts are summed further with other processes' first).
void MergeClusters(
    std::vector<Worker> &workers, int minFreq, std::unordered_map<std::string, uint64_t> &clusters)
{
    auto &first = workers[0];
    std::string key;
    for (size_t k = 1; k < workers.size(); ++k) {
        auto &w = workers[k];
        for (const auto &[ids, f] : w.clusters) {
            if (RenumberCluster(*w.vocab, *first.vocab, ids, key))
                first.clusters[key] += f;
            else
                clusters[ClusterWords(*w.vocab, ids)] += f; // never in the first's numbers
        }
        std::unordered_map<std::string, uint64_t>().swap(w.clusters);
    }
    for (const auto &[ids, f] : first.clusters)
        if (int64_t(f) >= minFreq)
            clusters[ClusterWords(*first.vocab, ids)] += f;
    std::unordered_map<std::string, uint64_t>().swap(first.clusters);
}

bool TypeHasWord(const Worker &w, uint32_t id, uint32_t word)
{
    const uint32_t s = w.matchStart[id];
    if (!s)
        return false;
    const uint32_t n = w.pool[s - 1];
    for (uint32_t k = 0; k < n; ++k)
        if (w.pool[s + k] == word)
            return true;
    return false;
}

// Makes the contexts of the text's hits (from `first` on) while the text is in memory, so the
// second pass need not read it again. Only hits that can still be kept are given one: the
// entries wanted (altogether and per search word) counted within this text alone never
// reject a hit the corpus-wide count keeps, because the corpus-wide counts are never lower.
// Beyond `memoryBytes` of a worker's contexts the rest go to `spill` (none: they wait for the
// second pass); one that cannot be written there waits too, and fails there.
void MakeEarlyContexts(Worker &w, int worker, size_t first, const ConcSettings &cs,
    size_t searchWords, ContextSpill *spill, size_t memoryBytes)
{
    std::vector<uint64_t> perSw(searchWords, 0);
    uint64_t inText = 0;
    for (size_t k = first; k < w.hits.size(); ++k) {
        Hit &h = w.hits[k];
        const bool inMemory = w.contextBytes < memoryBytes;
        if (int64_t(inText) >= cs.entriesWanted || (!inMemory && !spill))
            break;
        if (h.searchWord >= searchWords || int64_t(perSw[h.searchWord]) >= cs.entriesWantedPerSw)
            continue;
        ++perSw[h.searchWord];
        ++inText;
        if (size_t(h.offset) + h.bytes > w.text.size())
            continue;
        Worker::Context c;
        std::string text
            = MakeConcordanceContext(w.text, h.offset, h.bytes, cs.charactersToSave, c.hitStart);
        if (inMemory) {
            w.contextBytes += text.size() + sizeof(std::string);
            c.memory = uint32_t(w.texts.size());
            w.texts.push_back(std::move(text));
        } else {
            std::string unwritten;
            if (!spill->Append(text, c.spillOffset, unwritten))
                continue;
            c.spillBytes = uint32_t(text.size());
        }
        h.worker = uint32_t(worker);
        h.context = uint32_t(w.contexts.size());
        w.contexts.push_back(c);
    }
}

} // namespace

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull, kHighBits = 0x8080808080808080ull;

// Line ends, tabs and structure marks become blanks; eight bytes at a time are passed over
// when none of them is a control character.
void BlankControls(std::string &s)
{
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t v;
        std::memcpy(&v, s.data() + i, 8);
        if (((v - kOnes * 0x20) & ~v & kHighBits) == 0)
            continue;
        for (size_t k = i; k < i + 8; ++k) {
            const char ch = s[k];
            if (ch == '\n' || ch == '\r' || ch == '\t' || ch == kSentenceMark || ch == kParagraphMark)
                s[k] = ' ';
        }
    }
    for (; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch == '\n' || ch == '\r' || ch == '\t' || ch == kSentenceMark || ch == kParagraphMark)
            s[i] = ' ';
    }
}

} // namespace

bool AllAscii(std::string_view s)
{
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t v;
        std::memcpy(&v, s.data() + i, 8);
        any |= v;
    }
    for (; i < s.size(); ++i)
        any |= static_cast<unsigned char>(s[i]);
    return (any & kHighBits) == 0;
}

std::string MakeConcordanceContext(std::string_view text, uint32_t offset, uint32_t bytes, int chars,
                                   uint32_t &hitStart)
{
    const int half = std::max(1, chars / 2);
    // Where the bytes either side are ASCII, each character is one byte.
    size_t left = offset >= size_t(half) ? offset - size_t(half) : 0;
    if (!AllAscii(text.substr(left, offset - left))) {
        left = offset;
        for (int k = 0; k < half && left > 0; ++k) {
            --left;
            while (left > 0 && (static_cast<unsigned char>(text[left]) & 0xC0) == 0x80)
                --left;
        }
    }
    const size_t hitEnd = std::min(text.size(), size_t(offset) + bytes);
    size_t right = std::min(text.size(), hitEnd + size_t(half));
    if (!AllAscii(text.substr(hitEnd, right - hitEnd + 1))) {
        right = hitEnd;
        for (int k = 0; k < half && right < text.size(); ++k) {
            ++right;
            while (right < text.size() && (static_cast<unsigned char>(text[right]) & 0xC0) == 0x80)
                ++right;
        }
    }
    std::string out(text.substr(left, right - left));
    BlankControls(out);
    hitStart = uint32_t(offset - left);
    return out;
}

static void RecordConcordanceSettings(const ComputeContext &ctx, ConcResult &out)
{
    const auto &cs = ctx.settings.conc;
    const int L = std::max(0, cs.collocateLeft), R = std::max(0, cs.collocateRight);
    const int cl = std::max(1, cs.clusterMin), ch = std::max(cl, cs.clusterMax);
    RecordTextSettings(ctx.settings.text, out.header);
    auto add = [&](const std::string &k, const std::string &v) { out.header.settings.emplace_back(k, v); };
    add("entries wanted", std::to_string(cs.entriesWanted));
    add("entries wanted per search word", std::to_string(cs.entriesWantedPerSw));
    add("characters saved per entry", std::to_string(cs.charactersToSave));
    add("context word", cs.contextWord);
    add("excluding", cs.excludingWord);
    add("context horizons", std::to_string(cs.contextLeft) + "L-" + std::to_string(cs.contextRight) + "R");
    add("collocate horizons", std::to_string(L) + "L-" + std::to_string(R) + "R");
    add("collocate statistics", "E = f(node) f(collocate) span / N; MI = log2(O/E); MI3 = "
                                "log2(O^3/E); T = (O-E)/sqrt(O); Z = (O-E)/sqrt(E); "
                                "log-likelihood 4-cell G2; Dice = 2O/(f(node)+f(collocate)); "
                                "log Dice = 14 + log2(Dice)");
    RecordCollocateExtraColumns(cs.computeCollocates ? cs.collocateColumns : 0, out.header);
    out.collocateColumns = cs.computeCollocates ? cs.collocateColumns & stats::kAllAssociationExtras : 0;
    add("collocates and clusters counted over",
        cs.computeCollocates ? "all hits in the corpus" : "not computed (minimal processing)");
    add("cluster sizes", std::to_string(cl) + "-" + std::to_string(ch));
    add("min. cluster frequency", std::to_string(cs.clusterMinFreq));
    add("stop list", ctx.stopList ? ctx.stopList->fileName : "");
}

void StartConcordanceResult(const ComputeContext &ctx, const std::vector<std::string> &searchWords,
                            ConcResult &out)
{
    out = ConcResult{};
    out.header.created = CurrentTimeIso();
    for (const auto &t : ctx.texts)
        out.header.texts.push_back(t.Name());
    RecordConcordanceSettings(ctx, out);
    out.searchWords = searchWords;
}

void AddCollocatesAndClusters(const ConcSettings &cs,
                              const std::unordered_map<std::string, std::vector<uint32_t>> &colloc,
                              const std::unordered_map<std::string, uint64_t> &corpusFreq,
                              const std::unordered_map<std::string, uint64_t> &clusters, ConcResult &out)
{
    const int L = std::max(0, cs.collocateLeft), R = std::max(0, cs.collocateRight);
    const uint64_t corpusTokens = out.corpusTokens;
    const double span = double(L + R);
    const double fNode = double(out.hitsFound);
    for (auto &[word, v] : colloc) {
        CollocateEntry c;
        c.word = word;
        c.byPosition = v;
        for (int k = 0; k < L; ++k)
            c.left += v[size_t(k)];
        for (int k = 0; k < R; ++k)
            c.right += v[size_t(L + k)];
        c.total = c.left + c.right;
        const auto f = corpusFreq.find(word);
        c.corpusFreq = f == corpusFreq.end() ? 0 : f->second;
        if (int64_t(Utf8Length(word)) < cs.minCollocateLength || int64_t(c.total) < cs.minCollocateFrequency)
            continue;
        c.stats = stats::Collocation(double(c.total), fNode, double(c.corpusFreq), double(corpusTokens), span);
        out.collocates.push_back(std::move(c));
    }
    std::sort(out.collocates.begin(), out.collocates.end(), [](const CollocateEntry &a, const CollocateEntry &b) {
        if (a.stats.logLikelihood != b.stats.logLikelihood)
            return a.stats.logLikelihood > b.stats.logLikelihood;
        return a.word < b.word;
    });
    for (auto &[k, f] : clusters)
        if (int64_t(f) >= cs.clusterMinFreq)
            out.clusters.push_back({k, f});
    std::sort(out.clusters.begin(), out.clusters.end(), [](const ClusterEntry &a, const ClusterEntry &b) {
        return a.freq != b.freq ? a.freq > b.freq : a.words < b.words;
    });
}

bool ComputeConcordance(ComputeContext &ctx, const std::vector<std::string> &searchWords,
                        ConcResult &out, std::string &error)
{
    const auto table = CharTableFor(ctx.settings.text.language);
    const auto &cs = ctx.settings.conc;
    Compiled compiled;
    compiled.Build(searchWords, cs, ctx.settings.text.caseSensitive, *table);
    if (compiled.alternatives.empty()) {
        error = "no search word";
        return false;
    }
    const size_t nTexts = ctx.texts.size();
    const int threads = std::max(1, std::min<int>(ctx.threads, int(std::max<size_t>(1, nTexts))));
    std::vector<Worker> workers(static_cast<size_t>(threads));
    // Contexts beyond the memory budget go to the result's spill; lines that travel to
    // another process keep theirs.
    std::shared_ptr<ContextSpill> spill;
    if (!ctx.concordanceParts)
        spill = std::make_shared<ContextSpill>(ctx.settings.text.tempFolder);
    const size_t memoryBytes = size_t(std::min<uint64_t>(cs.contextMemoryBytes, SIZE_MAX));
    const size_t earlyBytes
        = spill ? std::min(kEarlyContextBytes, memoryBytes / size_t(threads)) : kEarlyContextBytes;
    for (auto &w : workers)
        w.vocab = std::make_unique<Vocabulary>(ctx, *table);
    std::vector<std::string> reasons(nTexts);
    const int L = std::max(0, cs.collocateLeft), R = std::max(0, cs.collocateRight);
    const int cl = std::max(1, cs.clusterMin), ch = std::max(cl, cs.clusterMax);
    // Which alternatives start with each pattern word.
    std::vector<std::vector<uint32_t>> startsWith(compiled.words.size());
    for (uint32_t a = 0; a < compiled.alternatives.size(); ++a)
        startsWith[compiled.alternatives[a].words[0]].push_back(a);
    const bool stopAffects = ctx.stopList && ctx.settings.lists.stopListAffectsSearchWords;

    // Single literal words without collocates, context or excluding words need no
    // vocabulary: the literal scan gives the same hits with far less work.
    bool literal = !cs.computeCollocates && compiled.context.empty() &&
                   compiled.excluding.empty() && cs.literalScan;
    for (const auto &alt : compiled.alternatives)
        literal = literal && alt.words.size() == 1 && !compiled.words[alt.words[0]].wildcard;
    auto literalScan = [&](size_t t, int wi) {
        Worker &w = workers[size_t(wi)];
        const size_t firstHit = w.hits.size();
        if (ctx.concordanceParts && !ctx.concordanceParts->Counts(t))
            return;
        if (!LoadText(ctx.texts[t], ctx.settings.text, ctx.markup, w.text, nullptr, reasons[t]))
            return;
        LiteralSink sink{compiled,
                         *table,
                         ctx.settings.text.caseSensitive,
                         *w.vocab,
                         stopAffects,
                         cs.avoidHitsWithin,
                         uint32_t(t),
                         w.text.data(),
                         w.hits};
        sink.Prepare();
        Tokenize(w.text, *table, ctx.settings.text.numbersIncluded, ctx.settings.text.language,
                 sink, true, ctx.stop);
        sink.Finish();
        w.tokensTotal += sink.tokens;
        ctx.CountWords(sink.tokens);
        MakeEarlyContexts(w, wi, firstHit, cs, searchWords.size(), spill.get(), earlyBytes);
    };
    const bool finished = literal ? RunParallel(ctx, nTexts, literalScan) : RunParallel(ctx, nTexts, [&](size_t t, int wi) {
        Worker &w = workers[size_t(wi)];
        w.tokens.clear();
        w.sentenceEnds.clear();
        w.lineEnds.clear();
        w.blockEnds.clear();
        const size_t firstHit = w.hits.size();
        if (ctx.concordanceParts && !ctx.concordanceParts->Counts(t))
            return;
        if (!LoadText(ctx.texts[t], ctx.settings.text, ctx.markup, w.text, nullptr, reasons[t]))
            return;
        Sink sink{*w.vocab, w.tokens, w.sentenceEnds, w.lineEnds, w.blockEnds, w.text.data()};
        Tokenize(w.text, *table, ctx.settings.text.numbersIncluded, ctx.settings.text.language,
                 sink, true, ctx.stop);
        ClassifyTypes(w, compiled);
        const auto &paraEnds = sink.sawEmpty ? w.blockEnds : w.lineEnds;
        // The unit-end lists give the unit number of a token by binary search.
        const uint32_t n = uint32_t(w.tokens.size());
        w.tokensTotal += n;
        ctx.CountWords(n);
        for (const auto &tk : w.tokens)
            ++w.freq[tk.id];
        int64_t lastHitEnd = -1000000000;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t id = w.tokens[i].id;
            const uint32_t s = w.matchStart[id];
            if (!s)
                continue;
            if (stopAffects && (w.vocab->Flags(id) & Vocabulary::kStop))
                continue;
            int found = -1;
            uint32_t len = 0;
            for (uint32_t k = 0; k < w.pool[s - 1] && found < 0; ++k) {
                for (uint32_t a : startsWith[w.pool[s + k]]) {
                    const auto &alt = compiled.alternatives[a];
                    if (i + alt.words.size() > n)
                        continue;
                    bool ok = true;
                    for (size_t q = 1; q < alt.words.size() && ok; ++q)
                        ok = TypeHasWord(w, w.tokens[i + q].id, alt.words[q]);
                    if (ok) {
                        found = int(a);
                        len = uint32_t(alt.words.size());
                        break;
                    }
                }
            }
            if (found < 0)
                continue;
            const int64_t lo = std::max<int64_t>(0, int64_t(i) - cs.contextLeft);
            const int64_t hi = std::min<int64_t>(n - 1, int64_t(i + len - 1) + cs.contextRight);
            if (!compiled.context.empty() || !compiled.excluding.empty()) {
                bool sawContext = false, sawExcluded = false;
                for (int64_t j = lo; j <= hi; ++j) {
                    if (j >= int64_t(i) && j < int64_t(i + len))
                        continue;
                    const uint8_t sd = w.side[w.tokens[size_t(j)].id];
                    sawContext |= (sd & 1) != 0;
                    sawExcluded |= (sd & 2) != 0;
                }
                if ((!compiled.context.empty() && !sawContext) || sawExcluded)
                    continue;
            }
            if (cs.avoidHitsWithin >= 0 && int64_t(i) - lastHitEnd <= cs.avoidHitsWithin)
                continue;
            lastHitEnd = int64_t(i + len - 1);
            const auto &first = w.tokens[i];
            const auto &last = w.tokens[i + len - 1];
            w.hits.push_back(Hit{uint32_t(t), compiled.alternatives[size_t(found)].searchWord, i,
                                 first.offset, last.offset + last.bytes - first.offset,
                                 uint64_t(i) + 1, UnitOf(w.sentenceEnds, i), UnitOf(paraEnds, i),
                                 n ? float(100.0 * i / n) : 0.f, 0, kNoContext});
            if (cs.computeCollocates) {
                auto count = [&](int64_t j, int slot) {
                    const uint32_t cid = w.tokens[size_t(j)].id;
                    if (w.vocab->Flags(cid) & Vocabulary::kStop)
                        return;
                    auto &v = w.collocates[cid];
                    if (v.empty())
                        v.assign(size_t(L + R), 0);
                    ++v[size_t(slot)];
                };
                for (int k = 1; k <= L && int64_t(i) - k >= 0; ++k)
                    count(int64_t(i) - k, L - k);
                for (int k = 1; k <= R && i + len - 1 + k < n; ++k)
                    count(int64_t(i + len - 1 + k), L + k - 1);
                const uint64_t hitSentence = UnitOf(w.sentenceEnds, i);
                for (int size = cl; size <= ch; ++size) {
                    if (uint32_t(size) < len)
                        continue;
                    for (int64_t st = int64_t(i + len) - size; st <= int64_t(i); ++st) {
                        if (st < 0 || st + size > int64_t(n))
                            continue;
                        if (UnitOf(w.sentenceEnds, uint32_t(st)) != hitSentence ||
                            UnitOf(w.sentenceEnds, uint32_t(st + size - 1)) != hitSentence)
                            continue;
                        // Keyed by the words' numbers (short enough to need no
                        // allocation of their own); spelt out when merged.
                        std::string key;
                        for (int q = 0; q < size; ++q) {
                            const uint32_t id = w.tokens[size_t(st + q)].id;
                            key.append(reinterpret_cast<const char *>(&id), sizeof id);
                        }
                        ++w.clusters[key];
                    }
                }
            }
        }
        MakeEarlyContexts(w, wi, firstHit, cs, searchWords.size(), spill.get(), earlyBytes);
    });
    if (!finished)
        return false;

    // Merge: hits in text order, collocates and clusters by word. What a worker held for
    // the scan is given back as it is merged (a frequent word's clusters alone take a
    // hundred megabytes); its vocabulary and early contexts stay until used.
    std::vector<Hit> hits;
    uint64_t corpusTokens = 0;
    std::unordered_map<std::string, std::vector<uint32_t>> colloc;
    std::unordered_map<std::string, uint64_t> clusters;
    std::unordered_map<std::string, uint64_t> corpusFreq;
    for (auto &w : workers)
        w.ReleaseText();
    GiveBackFreedMemory();
    for (auto &w : workers) {
        corpusTokens += w.tokensTotal;
        for (auto &[id, v] : w.collocates) {
            auto &g = colloc[std::string(w.vocab->Key(id))];
            if (g.empty())
                g.assign(v.size(), 0);
            for (size_t k = 0; k < v.size(); ++k)
                g[k] += v[k];
        }
        std::unordered_map<uint32_t, std::vector<uint32_t>>().swap(w.collocates);
    }
    MergeClusters(workers, ctx.concordanceParts ? 0 : cs.clusterMinFreq, clusters);
    GiveBackFreedMemory();
    size_t hitCount = 0;
    for (const auto &w : workers)
        hitCount += w.hits.size();
    hits.reserve(hitCount);
    for (auto &w : workers) {
        hits.insert(hits.end(), w.hits.begin(), w.hits.end());
        std::vector<Hit>().swap(w.hits);
    }
    GiveBackFreedMemory();
    // A collocate's corpus frequency counts every worker's texts, including those where it
    // never stood near a hit.
    for (const auto &[word, v] : colloc) {
        uint64_t f = 0;
        for (const auto &w : workers) {
            const uint32_t id = w.vocab->Table().Find(word);
            if (id != WordTable::kNone && id < w.freq.size())
                f += w.freq[id];
        }
        corpusFreq[word] = f;
    }
    uint64_t hitsFound = hits.size();
    if (ctx.concordanceParts) {
        ConcordanceCounts counts{colloc, clusters, corpusFreq, corpusTokens, hitsFound, reasons,
                                 [&](std::string_view word) {
                                     uint64_t f = 0;
                                     for (const auto &w : workers)
                                         if (const uint32_t id = w.vocab->Table().Find(word);
                                             id != WordTable::kNone && id < w.freq.size())
                                             f += w.freq[id];
                                     return f;
                                 }};
        if (!ctx.concordanceParts->exchangeCounts(counts, error))
            return false;
    }
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        return a.text != b.text ? a.text < b.text : a.token < b.token;
    });
    for (size_t t = 0; t < nTexts; ++t)
        if (!reasons[t].empty())
            ctx.skipped.push_back(ctx.texts[t].Name() + ": " + reasons[t]);

    StartConcordanceResult(ctx, searchWords, out);
    out.hitsFound = hitsFound;
    out.corpusTokens = corpusTokens;
    out.collocateLeft = L;
    out.collocateRight = R;

    // The entries wanted, per search word and altogether, in text order.
    std::vector<uint64_t> perSw(searchWords.size(), 0);
    // They are picked in place: `hits` becomes the kept ones.
    size_t keptCount = 0;
    for (size_t i = 0; i < hits.size(); ++i) {
        if (int64_t(keptCount) >= cs.entriesWanted)
            break;
        if (int64_t(perSw[hits[i].searchWord]) >= cs.entriesWantedPerSw)
            continue;
        ++perSw[hits[i].searchWord];
        hits[keptCount++] = hits[i];
    }
    hits.resize(keptCount);
    hits.shrink_to_fit();
    const std::vector<Hit> &kept = hits;

    out.spill = spill;
    std::atomic<size_t> inMemory { 0 };
    std::mutex failureMutex;
    std::string failure;
    auto keep = [&](ConcLine &l, std::string context) {
        std::string why;
        if (out.KeepContext(l, std::move(context), memoryBytes, inMemory, why))
            return true;
        std::lock_guard lock(failureMutex);
        if (failure.empty())
            failure = why;
        return false;
    };

    // Second pass: the contexts of the kept lines not made during the scan, text by text.
    std::vector<std::vector<size_t>> byText(nTexts);
    out.lines.resize(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        const Hit &h = kept[k];
        if (h.context == kNoContext) {
            byText[h.text].push_back(k);
            continue;
        }
        ConcLine &l = out.lines[k];
        FillLine(h, l);
        auto &c = workers[h.worker].contexts[h.context];
        l.hitStart = c.hitStart;
        l.hitLength = h.bytes;
        if (c.spillOffset != ConcLine::kNotSpilled) {
            l.spillOffset = c.spillOffset;
            l.spillBytes = c.spillBytes;
        } else if (!keep(l, std::move(workers[h.worker].texts[c.memory]))) {
            error = failure;
            return false;
        }
    }
    for (auto &w : workers) {
        std::vector<Worker::Context>().swap(w.contexts);
        std::vector<std::string>().swap(w.texts);
    }
    GiveBackFreedMemory();
    std::vector<std::string> texts(static_cast<size_t>(threads));
    RunParallel(ctx, nTexts, [&](size_t t, int wi) {
        if (byText[t].empty())
            return;
        std::string reason;
        std::string &text = texts[size_t(wi)];
        if (!LoadText(ctx.texts[t], ctx.settings.text, ctx.markup, text, nullptr, reason))
            return;
        for (size_t k : byText[t]) {
            const Hit &h = kept[k];
            ConcLine &l = out.lines[k];
            FillLine(h, l);
            if (size_t(h.offset) + h.bytes <= text.size()) {
                l.hitLength = h.bytes;
                if (!keep(l,
                        MakeConcordanceContext(
                            text, h.offset, h.bytes, cs.charactersToSave, l.hitStart)))
                    return;
            }
        }
    });
    if (ctx.Stopped())
        return false;
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    if (out.spill && out.spill->Size() == 0)
        out.spill.reset();
    if (ctx.concordanceParts && !ctx.concordanceParts->exchangeLines(out.lines, error))
        return false;

    AddCollocatesAndClusters(cs, colloc, corpusFreq, clusters, out);
    return true;
}

void RecordCollocateExtraColumns(uint32_t bits, ResultHeader &h)
{
    bits &= stats::kAllAssociationExtras;
    if (!bits)
        return;
    auto add = [&](const std::string &k, const std::string &v) { h.settings.emplace_back(k, v); };
    add("extra collocate columns", ExtraColumnHeadings(CollocateExtraColumns(), bits));
    add("collocate table", "a = O, b = R - O, c = f(collocate) - O, d = N - R - f(collocate) + O, "
                           "R = f(node) span capped at N");
    if (bits & stats::kDeltaP)
        add("delta P", "collocate|node = a/(a+b) - c/(c+d); node|collocate = a/(a+c) - b/(b+d)");
    if (bits & stats::kMI2)
        add("MI2", "log2(O^2/E)");
    if (bits & stats::kLogOddsRatio)
        add("log odds ratio", "ln((a d)/(b c)), 0.5 added to every cell when one is 0 "
                              "(Haldane-Anscombe)");
    if (bits & stats::kMinSensitivity)
        add("min. sensitivity", "min(a/(a+b), a/(a+c))");
}

} // namespace vb::engine
