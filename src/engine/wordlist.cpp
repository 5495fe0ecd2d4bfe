#include "engine/compute.h"
#include "engine/partial_results.h"
#include "engine/result_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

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

// The scanner's line events: the paragraph count, and whether the first line held words
// (for joining the pieces of a text).
struct LineEvents {
    ParagraphCounter counter;
    bool any = false, firstLineHeldWords = false;
    void Line(bool empty)
    {
        if (!any)
            firstLineHeldWords = !empty;
        any = true;
        counter.Line(empty);
    }
};

struct TextSink {
    Vocabulary &vocab;
    const CharTable &table;
    bool caseSensitive;
    TextStatistics &st;
    IdBatch batch;
    LineEvents paragraphs;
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
// (and the dispersion divisions after them), so a token touches one cache line, not six. The
// records live in pages that are never moved, so growing copies nothing and needs no room for
// a second copy.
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
        while (m_pages.size() * kPageRecords < n) {
            const size_t bytes = kPageRecords * m_stride * sizeof(uint32_t);
            auto *p = static_cast<uint32_t *>(::operator new[](bytes, std::align_val_t(64)));
            std::memset(p, 0, bytes);
            m_pages.push_back(p);
        }
    }
    void Zero(size_t n)
    {
        for (size_t i = 0; i < m_pages.size() && i * kPageRecords < n; ++i)
            std::memset(m_pages[i], 0, kPageRecords * m_stride * sizeof(uint32_t));
    }
    uint32_t *At(uint32_t id) { return m_pages[id / kPageRecords] + size_t(id % kPageRecords) * m_stride; }
    const uint32_t *At(uint32_t id) const
    {
        return m_pages[id / kPageRecords] + size_t(id % kPageRecords) * m_stride;
    }
    uint32_t *Disp(uint32_t id) { return At(id) + kDisp; }
    void Free()
    {
        for (uint32_t *p : m_pages)
            ::operator delete[](p, std::align_val_t(64));
        m_pages.clear();
    }

private:
    static constexpr size_t kPageRecords = 4096;
    std::vector<uint32_t *> m_pages;
    size_t m_stride = 8;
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

// Tokenises `text` (a whole text or a piece of one) into worker.ids, filling the token
// statistics and its line events. False when stopped.
bool TokenizeInto(const ComputeContext &ctx, const CharTable &table, Worker &w, std::string_view text,
                  TextStatistics &st, LineEvents &paragraphs)
{
    w.ids.clear();
    TextSink sink{*w.vocab, table, ctx.settings.text.caseSensitive, st, {*w.vocab, w.ids}, {}, {}};
    Tokenize(text, table, ctx.settings.text.numbersIncluded, ctx.settings.text.language, sink,
             true, ctx.stop);
    sink.batch.Flush();
    paragraphs = sink.paragraphs;
    st.tokens = w.ids.size();
    ctx.CountWords(st.tokens);
    return !ctx.Stopped();
}

// Reads and tokenises one text into worker.ids, filling the text's token statistics.
bool ScanText(const ComputeContext &ctx, const CharTable &table, Worker &w, size_t t,
              TextStatistics &st, std::vector<SectionMark> *sections, std::string &reason)
{
    w.ids.clear();
    st.name = ctx.texts[t].Name();
    if (!LoadText(ctx.texts[t], ctx.settings.text, ctx.markup, w.text, sections, reason))
        return false;
    st.characters = Utf8Length(w.text);
    LineEvents paragraphs;
    if (!TokenizeInto(ctx, table, w, w.text, st, paragraphs)) {
        reason = "stopped";
        return false; // a text cut short is never counted (nor saved on its own)
    }
    st.paragraphs = paragraphs.counter.Paragraphs();
    if (sections)
        st.sections = sections->size();
    return true;
}

// A piece of a text counted on its own (see SplitText): where it lies among the text's words,
// and what it hands over for the text's totals.
struct TextPiece {
    std::string_view bytes;
    uint64_t offset = 0;     // the text's words before the piece
    uint64_t textWords = 0;  // the whole text's words
    int worker = 0;
    TextStatistics st;
    LineEvents paragraphs;
    // The words of the type/token chunks that lie only partly in the piece: chunk, word.
    std::vector<std::pair<uint64_t, std::string>> edgeWords;
};

constexpr size_t kPrefetchAhead = 16;

// Counts the scanned text's words into the worker's totals. For a piece of a text the
// divisions and type/token chunks are those of the whole text: the chunks wholly in the piece
// put their TTR into `chunkTtr` (by chunk number), the words of the others go to the piece's
// edge words, and the ids of the words first met in the text by this worker to `firstSeen`.
// Pieces are made only without stop and lemma lists, so every word is used.
void CountText(const ComputeContext &ctx, Worker &w, size_t t, TextStatistics &st,
               TextPiece *piece = nullptr, std::vector<double> *chunkTtr = nullptr,
               std::vector<uint32_t> *firstSeen = nullptr)
{
    w.Grow();
    const auto &wl = ctx.settings.wordlist;
    const int d = w.divisions;
    const uint32_t mark = uint32_t(t + 1);
    const bool lemmas = ctx.lemmaList != nullptr, stops = ctx.stopList != nullptr;
    const size_t n = w.ids.size();
    const uint64_t offset = piece ? piece->offset : 0;
    const uint64_t textWords = piece ? piece->textWords : n;
    uint64_t stopTokens = 0, types = 0;
    // Used tokens in order, for the standardised type/token ratio.
    const uint32_t basis = uint32_t(std::max(1, wl.ttrBasis));
    uint64_t chunkStart = offset / basis * basis;
    auto partial = [&](uint64_t from) { return piece && (from < offset || from + basis > offset + n); };
    bool edgeChunk = partial(chunkStart);
    uint32_t inChunk = uint32_t(offset - chunkStart), distinct = 0;
    ++w.stampCounter;
    // Word g of the text lies in division floor(g * d / words); the next division starts at
    // ceil((bucket + 1) * words / d), so no division is needed per token.
    auto divisionStart = [&](uint64_t b) { return (b * textWords + uint64_t(d) - 1) / uint64_t(d); };
    uint64_t bucket = d > 1 && textWords ? offset * uint64_t(d) / textWords : 0;
    uint64_t nextBoundary = bucket + 1 < uint64_t(d) ? divisionStart(bucket + 1) : uint64_t(-1);
    if (!piece)
        for (int b = 0; b < d; ++b)
            w.partTokens[size_t(b)] += divisionStart(uint64_t(b) + 1) - divisionStart(uint64_t(b));
    for (size_t i = 0; i < n; ++i) {
        while (offset + i >= nextBoundary) {
            ++bucket;
            nextBoundary = bucket + 1 < uint64_t(d) ? divisionStart(bucket + 1) : uint64_t(-1);
        }
        // The records are met in text order, so they can be fetched ahead of their use.
        if (i + kPrefetchAhead < n)
            __builtin_prefetch(w.counts.At(w.ids[i + kPrefetchAhead]), 1);
        const uint32_t id = w.ids[i];
        if (stops && (w.vocab->Flags(id) & Vocabulary::kStop)) {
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
            if (firstSeen)
                firstSeen->push_back(id);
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
        if (edgeChunk)
            piece->edgeWords.emplace_back(chunkStart / basis, std::string(w.vocab->Key(id)));
        if (++inChunk == basis) {
            const double ttr = 100.0 * distinct / basis;
            if (chunkTtr) {
                if (!edgeChunk)
                    (*chunkTtr)[chunkStart / basis] = ttr;
            } else {
                st.sttrSum += ttr;
                st.sttrSqSum += ttr * ttr;
                ++st.sttrChunks;
            }
            inChunk = 0;
            distinct = 0;
            ++w.stampCounter;
            chunkStart += basis;
            edgeChunk = partial(chunkStart);
        }
    }
    st.types = types;
    st.tokensUsed = st.tokens - (wl.subtractStopList ? stopTokens : 0);
}

// ---- One large text on every thread ----------------------------------------------------
//
// A large text is cut into pieces at line ends that follow a sentence end (. ! ? and blanks
// before the line feed). There the scanner is in the state it starts in: no word, sentence or
// line open, so each piece gives the words, sentence ends and line events of that stretch of
// the whole text. A first pass counts each piece's words (the divisions need the text's
// total); the second counts the pieces on all threads, and their totals are joined: the
// paragraph counts are replayed over the line events, the type/token chunks across pieces
// are counted from their words, and a word first met by several threads in the text is
// counted as in one text once the threads' words are merged.

// Whether texts may be cut: the rules must end sentences at . ! ? and lines at line feeds,
// those characters being no part of words; without stop, lemma lists or ARF (which would
// need the text's running words in order).
bool TextsMayBeSplit(const ComputeContext &ctx, const CharTable &table, bool arf, int threads)
{
    const auto &rules = ctx.settings.text.language;
    if (threads < 2 || arf || ctx.stopList || ctx.lemmaList || !rules.sentencesByPunctuation ||
        rules.paragraphsByMarks)
        return false;
    for (char c : {'.', '!', '?'}) {
        const uint8_t k = table.Class(char32_t(c));
        if (!(k & kSentenceEnd) || (k & (kLetter | kDigit | kExtra | kHyphen)))
            return false;
    }
    return (table.Class(U'\n') & kNewline) && !(table.Class(U' ') & ~kSpace) &&
           !(table.Class(U'\t') & ~kSpace) && !(table.Class(U'\r') & ~kSpace);
}

// The first place from `from` on just after a line feed that follows . ! or ? and blanks, or
// the text's end.
size_t NextSplitPoint(std::string_view text, size_t from)
{
    for (size_t nl = text.find('\n', from); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
        size_t k = nl;
        while (k > 0 && (text[k - 1] == ' ' || text[k - 1] == '\t' || text[k - 1] == '\r'))
            --k;
        if (k > 0 && (text[k - 1] == '.' || text[k - 1] == '!' || text[k - 1] == '?'))
            return nl + 1;
    }
    return text.size();
}

// Pieces of about `pieceBytes`; one piece when the text has no place to cut.
std::vector<TextPiece> CutText(std::string_view text, size_t pieceBytes)
{
    std::vector<TextPiece> pieces;
    for (size_t at = 0; at < text.size();) {
        const size_t end = at + pieceBytes >= text.size() ? text.size() : NextSplitPoint(text, at + pieceBytes);
        pieces.emplace_back().bytes = text.substr(at, end - at);
        at = end;
    }
    return pieces;
}

struct WordCountingSink {
    uint64_t words = 0;
    void Word(const Token &) { ++words; }
    void PlainWords(const char *, uint64_t starts, uint64_t, uint64_t) { words += CountBits(starts); }
    void SentenceEnd() {}
    void LineEnd(bool) {}
};

// Replays the paragraph counters of consecutive pieces as one: a piece's first line of words
// starts a new run only when the text before it was not in one.
uint64_t JoinedParagraphs(const std::vector<TextPiece> &pieces)
{
    uint64_t lines = 0, blocks = 0;
    bool sawEmpty = false, inBlock = false;
    for (const TextPiece &p : pieces) {
        const ParagraphCounter &c = p.paragraphs.counter;
        lines += c.lines;
        blocks += c.blocks;
        if (inBlock && p.paragraphs.firstLineHeldWords)
            --blocks;
        sawEmpty = sawEmpty || c.sawEmpty;
        if (p.paragraphs.any)
            inBlock = c.inBlock;
    }
    return sawEmpty ? blocks : lines;
}

// The type/token ratios of the chunks that lie across pieces, from their words.
void EdgeChunks(std::vector<TextPiece> &pieces, uint32_t basis, std::vector<double> &chunkTtr)
{
    std::map<uint64_t, std::vector<std::string>> chunks;
    for (TextPiece &p : pieces)
        for (auto &[chunk, word] : p.edgeWords)
            chunks[chunk].push_back(std::move(word));
    for (auto &[chunk, words] : chunks) {
        if (words.size() != basis || chunk >= chunkTtr.size())
            continue; // the text's last chunk, not full
        std::sort(words.begin(), words.end());
        const auto distinct = uint64_t(std::unique(words.begin(), words.end()) - words.begin());
        chunkTtr[chunk] = 100.0 * double(distinct) / basis;
    }
}

// Hands the pages of a large text back to the system once every piece up to them is counted,
// so that the file does not stay whole in memory while the threads' tables grow. The text's
// bytes are never read again after that: pages given back read as zeros.
class ReleaseCounted {
public:
    ReleaseCounted(std::string &text, const std::vector<TextPiece> &pieces)
        : m_text(text), m_pieces(pieces), m_done(pieces.size(), 0)
    {
    }
    void Done(size_t piece)
    {
        std::lock_guard lock(m_mutex);
        m_done[piece] = 1;
        size_t next = m_next;
        while (next < m_done.size() && m_done[next])
            ++next;
        if (next == m_next)
            return;
        m_next = next;
        const TextPiece &last = m_pieces[next - 1];
        const size_t end = size_t(last.bytes.data() - m_text.data()) + last.bytes.size();
        const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        const auto from = (reinterpret_cast<uintptr_t>(m_text.data() + m_released) + page - 1) / page * page;
        const auto to = reinterpret_cast<uintptr_t>(m_text.data() + end) / page * page;
        if (to > from)
            madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
        m_released = end;
    }

private:
    std::string &m_text;
    const std::vector<TextPiece> &m_pieces;
    std::vector<char> m_done;
    size_t m_next = 0, m_released = 0;
    std::mutex m_mutex;
};

// Counts one loaded large text on all threads into the workers; fills `st`. `firstSeen`
// receives, per worker, the ids of the words it met first in this text. False when stopped.
bool CountSplitText(ComputeContext &ctx, const CharTable &table, std::vector<Worker> &workers,
                    size_t t, size_t textsDone, std::string &text, TextStatistics &st,
                    std::vector<std::vector<uint32_t>> &firstSeen)
{
    const int threads = int(workers.size());
    // Pieces of a few megabytes: enough of them to keep every thread busy, and their words'
    // ids (4 bytes a word, kept while a piece is counted) stay small.
    std::vector<TextPiece> pieces = CutText(text, std::max<size_t>(1, ctx.splitTextBytes / 4));
    const auto &settings = ctx.settings.text;
    // The pieces are not texts: while they are counted the texts done stay as they were (the
    // reports keep the words read so far moving).
    auto progress = std::move(ctx.progress);
    if (progress)
        ctx.progress = [&](size_t, size_t) { progress(textsDone, ctx.texts.size()); };
    const bool counted = RunParallel(ctx, pieces.size(), [&](size_t i, int) {
        WordCountingSink sink;
        Tokenize(pieces[i].bytes, table, settings.numbersIncluded, settings.language, sink, true, ctx.stop);
        pieces[i].textWords = sink.words; // for now the piece's own
        pieces[i].st.characters = Utf8Length(pieces[i].bytes); // pieces end at line feeds
    }, threads);
    uint64_t words = 0;
    for (TextPiece &p : pieces) {
        p.offset = words;
        words += p.textWords;
    }
    for (TextPiece &p : pieces)
        p.textWords = words;
    const uint32_t basis = uint32_t(std::max(1, ctx.settings.wordlist.ttrBasis));
    std::vector<double> chunkTtr(words / basis, 0.0);
    firstSeen.assign(workers.size(), {});
    ReleaseCounted release(text, pieces);
    const bool finished = counted && RunParallel(ctx, pieces.size(), [&](size_t i, int wi) {
        TextPiece &p = pieces[i];
        Worker &w = workers[size_t(wi)];
        p.worker = wi;
        if (TokenizeInto(ctx, table, w, p.bytes, p.st, p.paragraphs)) {
            CountText(ctx, w, t, p.st, &p, &chunkTtr, &firstSeen[size_t(wi)]);
            release.Done(i);
        }
    }, threads);
    ctx.progress = std::move(progress);
    if (!finished)
        return false;
    for (const TextPiece &p : pieces) {
        st.Add(p.st);
        st.types += p.st.types; // less the words several threads met, after the merge
    }
    st.paragraphs = JoinedParagraphs(pieces);
    EdgeChunks(pieces, basis, chunkTtr);
    for (double ttr : chunkTtr) {
        st.sttrSum += ttr;
        st.sttrSqSum += ttr * ttr;
    }
    st.sttrChunks = chunkTtr.size();
    const int d = workers.front().divisions;
    auto divisionStart = [&](uint64_t b) { return (b * words + uint64_t(d) - 1) / uint64_t(d); };
    for (int b = 0; b < d; ++b)
        workers.front().partTokens[size_t(b)] += divisionStart(uint64_t(b) + 1) - divisionStart(uint64_t(b));
    return true;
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
    // DP and ARF are made where every text is counted (not by a process counting a part).
    const uint32_t extraColumns =
        ctx.wordListParts ? 0 : ctx.settings.wordlist.extraColumns & stats::kAllDispersionExtras;
    // ARF needs each word's positions: the texts' running words are kept (4 bytes a word)
    // when it is asked for.
    const bool arf = (extraColumns & stats::kARF) != 0;
    // Large files are counted one after the other, each on all threads, once the rest are done.
    std::vector<char> large(nTexts, 0);
    bool anyLarge = false;
    if (TextsMayBeSplit(ctx, *table, arf, ctx.threads))
        for (size_t t = 0; t < nTexts; ++t) {
            std::error_code ec;
            const auto bytes = ctx.texts[t].member.empty() ? std::filesystem::file_size(ctx.texts[t].path, ec) : 0;
            large[t] = !ec && bytes >= ctx.splitTextBytes;
            anyLarge = anyLarge || large[t];
        }
    const int threads =
        std::max(1, anyLarge ? ctx.threads : std::min<int>(ctx.threads, int(std::max<size_t>(1, nTexts))));
    std::vector<Worker> workers(static_cast<size_t>(threads));
    for (auto &w : workers) {
        w.vocab = std::make_unique<Vocabulary>(ctx, *table);
        w.SetDivisions(d);
    }
    std::vector<TextStatistics> perText(nTexts);
    std::vector<std::string> reasons(nTexts);
    std::vector<char> ok(nTexts, 0);
    std::vector<std::vector<uint32_t>> textIds(arf ? nTexts : 0);
    std::vector<int> textWorker(nTexts, 0);
    // The large texts, passed over at first, are not reported done before they are counted.
    const size_t nLarge = size_t(std::count(large.begin(), large.end(), 1));
    auto progress = ctx.progress;
    if (progress && nLarge)
        ctx.progress = [&](size_t done, size_t count) { progress(done > nLarge ? done - nLarge : 0, count); };
    const bool finished = RunParallel(ctx, nTexts, [&](size_t t, int wi) {
        Worker &w = workers[size_t(wi)];
        if (large[t] || (ctx.wordListParts && !ctx.wordListParts->Counts(t)))
            return;
        if (!ScanText(ctx, *table, w, t, perText[t], nullptr, reasons[t]))
            return;
        CountText(ctx, w, t, perText[t]);
        ok[t] = 1;
        textWorker[t] = wi;
        if (arf)
            textIds[t] = std::move(w.ids);
    });
    ctx.progress = progress;
    if (!finished)
        return false;
    // Per large text, per worker: the ids of the words the worker met first in it.
    std::vector<std::pair<size_t, std::vector<std::vector<uint32_t>>>> splitSeen;
    size_t largeDone = 0;
    for (size_t t = 0; t < nTexts; ++t) {
        if (!large[t])
            continue;
        const size_t textsDone = nTexts - nLarge + largeDone++;
        if (progress)
            progress(textsDone, nTexts);
        if (ctx.wordListParts && !ctx.wordListParts->Counts(t))
            continue;
        perText[t].name = ctx.texts[t].Name();
        std::string text; // its own each time: the pages of a counted one are given back
        if (!LoadText(ctx.texts[t], ctx.settings.text, ctx.markup, text, nullptr, reasons[t]))
            continue;
        auto &seen = splitSeen.emplace_back(t, std::vector<std::vector<uint32_t>>()).second;
        if (!CountSplitText(ctx, *table, workers, t, textsDone, text, perText[t], seen))
            return false;
        ok[t] = 1;
    }
    if (progress && nLarge)
        progress(nTexts, nTexts);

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
    const bool mapIds = arf || !splitSeen.empty();
    std::vector<std::vector<uint32_t>> toGlobal(workers.size()); // for ARF and split texts
    for (size_t wi = 0; wi < workers.size(); ++wi) {
        Worker &w = workers[wi];
        const size_t n = w.vocab->Size();
        w.Grow();
        for (int k = 0; k < d; ++k)
            partTokens[size_t(k)] += w.partTokens[size_t(k)];
        if (mapIds)
            toGlobal[wi].resize(n);
        for (uint32_t id = 0; id < n; ++id) {
            const uint32_t g = gid(w.vocab->Key(id));
            if (mapIds)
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
    // A word that several threads met in the same large text is in that text once.
    if (!splitSeen.empty()) {
        std::vector<uint32_t> stamp(global.Size(), 0);
        for (auto &[t, seen] : splitSeen) {
            for (size_t wi = 0; wi < seen.size(); ++wi)
                for (uint32_t id : seen[wi]) {
                    const uint32_t g = toGlobal[wi][id];
                    if (stamp[g] == uint32_t(t + 1)) {
                        --texts[g];
                        --perText[t].types;
                    } else {
                        stamp[g] = uint32_t(t + 1);
                    }
                }
            std::vector<std::vector<uint32_t>>().swap(seen);
        }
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
