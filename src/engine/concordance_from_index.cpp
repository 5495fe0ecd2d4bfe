/*
 * Builds a ".positions" file beside an index's ".tokens" file, and answers a concordance from the
 * two files instead of scanning the texts. WritePositionsFile first plans every section's offset,
 * then writes the header, the text and type tables, the names and keys, each text's unit ends, and
 * each type's posting block. At the end it checks that the bytes written match that plan.
 * ComputeConcordanceFromIndex falls back to ComputeConcordance whenever the settings, the files or
 * a text rule the index out. Otherwise it collects hits through PositionsFile, counts neighbours
 * through TokensFile, and reads only small windows of each text to build the contexts.
 */
#include "engine/concordance_from_index.h"

#include "engine/binary_io.h"
#include "engine/concordance_search.h"
#include "engine/result_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vb::engine
{

namespace
{

// ---- the ".positions" file (formats.md) ----

constexpr char kMagic[8] = { 'V', 'B', 'P', 'O', 'S', 'I', 'T', 'S' };
// Open rejects a file whose version field holds any other number.
constexpr uint32_t kVersion = 1;
// Header fields used: magic at 0, version 8, text count 12, type count 16, total tokens 24, text
// table 32, type table 40, fingerprint offset 48 and length 56, token file size 64. A text record
// fills 80 bytes and a type record 40; both are multiples of eight, so the tables keep later
// sections aligned.
constexpr size_t kHeaderBytes = 80, kTextRecordBytes = 80, kTypeRecordBytes = 40;
// Bit in a text record's flags, set when the positions mark the text as direct; MapTexts refuses
// texts without it.
constexpr uint32_t kDirect = 1;

// Rounds up to the next multiple of eight: 81 gives 88, and 88 stays 88.
uint64_t Aligned(uint64_t n)
{
    return (n + 7) & ~uint64_t(7);
}

// Little-endian fields at fixed places.
class RecordWriter
{
public:
    // Zero-filled, so any field never written reads back as zero.
    explicit RecordWriter(size_t bytes)
        : m_data(bytes, '\0')
    {
    }
    // No bounds check: callers keep at + 4 (or + 8) within the size given to the constructor.
    void U32(size_t at, uint32_t v) { std::memcpy(&m_data[at], &v, 4); }
    void U64(size_t at, uint64_t v) { std::memcpy(&m_data[at], &v, 8); }
    std::string &Data() { return m_data; }

private:
    std::string m_data;
};

// Writes sequentially and tells where it is, padding sections to eight bytes.
class SectionWriter
{
public:
    explicit SectionWriter(AtomicFileWriter &file)
        : m_file(file)
    {
    }
    // m_at counts every byte appended, buffered or not, so At() is the file offset the next byte
    // will get.
    void Append(std::string_view bytes)
    {
        m_buffer.append(bytes);
        m_at += bytes.size();
        // Buffered bytes go to the file once 4 MiB (4 << 20) have gathered.
        if (m_buffer.size() >= (size_t(4) << 20))
            Flush();
    }
    // Appends the vector's elements as their raw in-memory bytes.
    template <class T> void Array(const std::vector<T> &v)
    {
        Append(std::string_view(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(T)));
    }
    // Appends zeros up to the next multiple of eight; appends nothing when already aligned.
    void Pad() { Append(std::string(Aligned(m_at) - m_at, '\0')); }
    // Must be called once at the end, or the last buffered bytes never reach the file.
    void Flush()
    {
        m_file.Append(m_buffer);
        m_buffer.clear();
    }
    uint64_t At() const { return m_at; }

private:
    AtomicFileWriter &m_file;
    std::string m_buffer;
    uint64_t m_at = 0;
};

// Each type's postings in text order: where they start among all types' postings, the runs
// of each text and the odd lengths.
struct Postings {
    // Prefix sums of the type frequencies: typeFreq {3, 1} gives {0, 3, 4}, and start[id + 1] -
    // start[id] is the type's posting count.
    std::vector<uint64_t> start; // by type, and one past the last
    // Texts are visited in order, so each type has at most one run per text; the run's second
    // number counts the type's words in that text.
    std::vector<std::vector<uint32_t>> runs; // by type: (index text, words) pairs
    // Only postings listed among a text's odd lengths appear here; any other posting is read back
    // as spanning its key's byte length.
    std::vector<std::vector<uint32_t>> odd; // by type: (posting within the type, bytes) pairs
};

// Calls f(text, word, type) for each running word of the index.
template <class F> void ForEachWord(const CorpusIndex &index, F &&f)
{
    // Running word numbers count words only: sentence breaks are skipped and the count restarts at
    // zero in each text.
    for (uint32_t t = 0; t < index.texts.size(); ++t) {
        uint32_t word = 0;
        for (const uint32_t id : index.texts[t].tokens)
            if (id != CorpusIndex::kSentenceBreak)
                f(t, word++, id);
    }
}

// One pass over every word fills all three tables.
Postings CollectRuns(const CorpusIndex &index, const IndexPositions &positions)
{
    Postings p;
    const size_t types = index.types.size();
    p.start.assign(types + 1, 0);
    for (size_t id = 0; id < types; ++id)
        p.start[id + 1] = p.start[id] + index.typeFreq[id];
    p.runs.resize(types);
    p.odd.resize(types);
    // Postings of each type met so far, so an odd length is recorded by its place within the type.
    std::vector<uint32_t> seen(types, 0);
    // Cursor into the current text's odd lengths; it only moves forward, so those lengths must be
    // in increasing word order.
    size_t odd = 0;
    ForEachWord(index, [&](uint32_t t, uint32_t word, uint32_t id) {
        // Reset at each text's first word; a text with no words never reaches here.
        if (word == 0)
            odd = 0;
        auto &runs = p.runs[id];
        // runs[size - 2] is the text of the type's last run; a new (text, 0) pair opens when the
        // type first appears in another text.
        if (runs.empty() || runs[runs.size() - 2] != t)
            runs.insert(runs.end(), { t, 0 });
        ++runs.back();
        const auto &odds = positions.texts[t].oddLengths;
        // An odd length is consumed only when its word is the current one; one listed for a word
        // never met blocks every later one in that text.
        if (odd < odds.size() && odds[odd].first == word) {
            p.odd[id].insert(p.odd[id].end(), { seen[id], odds[odd].second });
            ++odd;
        }
        ++seen[id];
    });
    return p;
}

// The postings (running word, byte offset) of the types from `first` to before `last`, in
// type order: one pass over the index for each such range, so that only a range's postings
// are ever held.
void FillPostings(const CorpusIndex &index, const IndexPositions &positions, const Postings &p,
    size_t first, size_t last, std::vector<uint32_t> &entries)
{
    // Two numbers per posting, (running word, byte offset), for the range's postings only.
    entries.assign((p.start[last] - p.start[first]) * 2, 0);
    // One write cursor per type of the range, each starting at that type's first posting.
    std::vector<uint64_t> cursor(
        p.start.begin() + std::ptrdiff_t(first), p.start.begin() + std::ptrdiff_t(last));
    ForEachWord(index, [&](uint32_t t, uint32_t word, uint32_t id) {
        if (id < first || id >= last)
            return;
        const auto &offsets = positions.texts[t].offsets;
        // k is relative to the range's first posting: with start[first] = 10 and a cursor at 14, k
        // = (14 - 10) * 2 = 8.
        const uint64_t k = (cursor[id - first]++ - p.start[first]) * 2;
        entries[k] = word;
        // A word with no recorded offset gets offset 0.
        entries[k + 1] = word < offsets.size() ? offsets[word] : 0;
    });
}

// Postings held at once while writing (8 bytes each).
constexpr uint64_t kPostingsPerPass = uint64_t(8) << 20;

// A file mapped for reading, with bounds-checked access.
class MappedFile
{
public:
    explicit MappedFile(const std::string &path)
    {
        // A failure to open, stat or map leaves m_data null, which Ok() reports.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        struct stat st {
        };
        // Only non-empty regular files are mapped; an empty file counts as missing.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void *p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED) {
                m_data = static_cast<const char *>(p);
                m_size = size_t(st.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedFile()
    {
        if (m_data)
            ::munmap(const_cast<char *>(m_data), m_size);
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    bool Ok() const { return m_data != nullptr; }
    size_t Size() const { return m_size; }
    // Written as a subtraction so at + bytes cannot overflow.
    bool Fits(uint64_t at, uint64_t bytes) const { return at <= m_size && bytes <= m_size - at; }
    uint32_t U32(uint64_t at) const
    {
        uint32_t v = 0;
        // Unchecked: callers must first test the range with Fits.
        std::memcpy(&v, m_data + at, 4);
        return v;
    }
    uint64_t U64(uint64_t at) const
    {
        uint64_t v = 0;
        std::memcpy(&v, m_data + at, 8);
        return v;
    }
    std::string_view View(uint64_t at, uint64_t bytes) const
    {
        return { m_data + at, size_t(bytes) };
    }
    // An array of `count` 32-bit numbers; sections are written eight-byte aligned.
    const uint32_t *Words(uint64_t at) const
    {
        // The map starts on a page boundary, so an offset that is a multiple of four (checked by
        // WordsFit) gives an aligned pointer.
        return reinterpret_cast<const uint32_t *>(m_data + at);
    }

private:
    const char *m_data = nullptr;
    size_t m_size = 0;
};

// A text record as read from the map; the name and the three arrays point into the map and live
// only as long as the PositionsFile.
struct IndexText {
    std::string_view name;
    uint32_t flags = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    uint32_t words = 0;
    // breaks holds the running word numbers before which the token file has a sentence break.
    const uint32_t *sentenceEnds = nullptr, *paragraphEnds = nullptr, *breaks = nullptr;
    uint32_t sentenceCount = 0, paragraphCount = 0, breakCount = 0;
};

// block is the offset of the type's runs, which are followed by its postings (two numbers each)
// and then its odd pairs.
struct IndexType {
    std::string_view key;
    uint32_t runCount = 0, oddCount = 0;
    uint64_t block = 0;
    uint64_t freq = 0; // in every text of the index
};

// The positions file read through its map: every offset and count checked against its size.
class PositionsFile
{
public:
    explicit PositionsFile(const std::string &path)
        : m_file(path)
    {
    }

    // Fills fingerprint, tokensFileSize, texts and types. It returns false with a reason set when
    // the header, a table, a name, a key or an array of ends lies outside the file.
    bool Open(std::string &reason)
    {
        if (!m_file.Ok() || !m_file.Fits(0, kHeaderBytes)
            || m_file.View(0, 8) != std::string_view(kMagic, 8) || m_file.U32(8) != kVersion) {
            reason
                = "the index has no positions file of this version (made again by tallier-index)";
            return false;
        }
        // Counts are 32-bit, so the products with the record sizes below cannot overflow 64 bits.
        const uint32_t textCount = m_file.U32(12), typeCount = m_file.U32(16);
        const uint64_t textTable = m_file.U64(32), typeTable = m_file.U64(40);
        const uint64_t fpAt = m_file.U64(48), fpBytes = m_file.U64(56);
        if (!m_file.Fits(textTable, uint64_t(textCount) * kTextRecordBytes)
            || !m_file.Fits(typeTable, uint64_t(typeCount) * kTypeRecordBytes)
            || !m_file.Fits(fpAt, fpBytes))
            return Damaged(reason);
        fingerprint = m_file.View(fpAt, fpBytes);
        tokensFileSize = m_file.U64(64);
        texts.resize(textCount);
        for (uint32_t i = 0; i < textCount; ++i) {
            const uint64_t r = textTable + uint64_t(i) * kTextRecordBytes;
            IndexText &t = texts[i];
            // Text record layout: name offset 0, name bytes 8, flags 12, size 16, modified ns 24,
            // words 32, sentence count 36 and offset 40, paragraph count 48 and offset 56, break
            // count 64 and offset 72.
            const uint64_t nameAt = m_file.U64(r), sAt = m_file.U64(r + 40),
                           pAt = m_file.U64(r + 56), bAt = m_file.U64(r + 72);
            const uint32_t nameBytes = m_file.U32(r + 8);
            t.flags = m_file.U32(r + 12);
            t.size = m_file.U64(r + 16);
            t.modifiedNs = int64_t(m_file.U64(r + 24));
            t.words = m_file.U32(r + 32);
            t.sentenceCount = m_file.U32(r + 36);
            t.paragraphCount = m_file.U32(r + 48);
            t.breakCount = m_file.U32(r + 64);
            if (!m_file.Fits(nameAt, nameBytes) || !WordsFit(sAt, t.sentenceCount)
                || !WordsFit(pAt, t.paragraphCount) || !WordsFit(bAt, t.breakCount))
                return Damaged(reason);
            t.name = m_file.View(nameAt, nameBytes);
            t.sentenceEnds = m_file.Words(sAt);
            t.paragraphEnds = m_file.Words(pAt);
            t.breaks = m_file.Words(bAt);
        }
        types.resize(typeCount);
        for (uint32_t i = 0; i < typeCount; ++i) {
            const uint64_t r = typeTable + uint64_t(i) * kTypeRecordBytes;
            IndexType &y = types[i];
            const uint64_t keyAt = m_file.U64(r);
            const uint32_t keyBytes = m_file.U32(r + 8);
            y.runCount = m_file.U32(r + 12);
            y.block = m_file.U64(r + 16);
            y.oddCount = m_file.U32(r + 24);
            y.freq = m_file.U64(r + 32);
            // Only the runs are checked here; the postings and odd pairs after them depend on the
            // run lengths and are checked by ForEachPosting.
            if (!m_file.Fits(keyAt, keyBytes) || !WordsFit(y.block, uint64_t(y.runCount) * 2))
                return Damaged(reason);
            y.key = m_file.View(keyAt, keyBytes);
        }
        return true;
    }

    // Calls f(index text, running word, byte offset, bytes) for each posting of the type.
    template <class F> bool ForEachPosting(const IndexType &y, F &&f) const
    {
        // The runs were bounds-checked by Open; their text numbers and total length are checked
        // here before anything else is read.
        const uint32_t *runs = m_file.Words(y.block);
        uint64_t postings = 0;
        for (uint32_t r = 0; r < y.runCount; ++r) {
            if (runs[2 * r] >= texts.size())
                return false;
            postings += runs[2 * r + 1];
        }
        // Postings start after the runs (eight bytes per run), and the odd pairs after the
        // postings (eight bytes each).
        const uint64_t entriesAt = y.block + uint64_t(y.runCount) * 8;
        const uint64_t oddAt = entriesAt + postings * 8;
        if (!WordsFit(entriesAt, postings * 2) || !WordsFit(oddAt, uint64_t(y.oddCount) * 2))
            return false;
        const uint32_t *entries = m_file.Words(entriesAt), *odd = m_file.Words(oddAt);
        const uint32_t *oddEnd = odd + 2 * uint64_t(y.oddCount);
        // k numbers the type's postings across all runs, the same numbering the odd pairs use.
        uint64_t k = 0;
        for (uint32_t r = 0; r < y.runCount; ++r) {
            const IndexText &t = texts[runs[2 * r]];
            for (uint32_t n = 0; n < runs[2 * r + 1]; ++n, ++k) {
                uint32_t bytes = uint32_t(y.key.size());
                // Odd pairs must come in increasing posting order; a pair whose posting is never
                // reached blocks every later one.
                if (odd != oddEnd && odd[0] == k) {
                    bytes = odd[1];
                    odd += 2;
                }
                const uint32_t word = entries[2 * k], offset = entries[2 * k + 1];
                // A posting past the text's words or byte size counts as damage; f may already
                // have run for earlier postings, so the caller discards its results.
                if (word >= t.words || uint64_t(offset) + bytes > t.size)
                    return false;
                f(runs[2 * r], word, offset, bytes);
            }
        }
        return true;
    }

    // Occurrences of the type in the texts searched (toText: their numbers by index text).
    uint64_t FrequencyIn(const IndexType &y, const std::vector<uint32_t> &toText) const
    {
        // toText holds UINT32_MAX for an index text that is not searched; only runs in searched
        // texts are summed.
        const uint32_t *runs = m_file.Words(y.block);
        uint64_t f = 0;
        for (uint32_t r = 0; r < y.runCount; ++r)
            if (runs[2 * r] < toText.size() && toText[runs[2 * r]] != UINT32_MAX)
                f += runs[2 * r + 1];
        return f;
    }

    // Compared byte for byte with ReadingFingerprint of the current settings.
    std::string_view fingerprint;
    uint64_t tokensFileSize = 0; // of the ".tokens" file written with it
    std::vector<IndexText> texts;
    // MatchTypes finds exact words by binary search, which depends on this order.
    std::vector<IndexType> types; // sorted by their bytes

private:
    bool WordsFit(uint64_t at, uint64_t count) const
    {
        // Capping count at 2^60 keeps count * 4 from overflowing; the offset must also be a
        // multiple of four for Words().
        return at % 4 == 0 && count <= (uint64_t(1) << 60) && m_file.Fits(at, count * 4);
    }
    static bool Damaged(std::string &reason)
    {
        reason = "the index's positions file is damaged";
        return false;
    }
    MappedFile m_file;
};

// The token file written with the positions: each text's type numbers, with a break between
// sentences (the positions tell where), read through its map.
class TokensFile
{
public:
    explicit TokensFile(const std::string &path)
        : m_file(path)
    {
    }

    // Finds each text's numbers; false unless the file is the one the positions were
    // written with.
    bool Open(const PositionsFile &positions)
    {
        // The first sign of the matching file: its size must equal the size recorded when the
        // positions were written.
        if (!m_file.Ok() || m_file.Size() != positions.tokensFileSize)
            return false;
        BinaryReader r(m_file.View(0, m_file.Size()));
        char magic[8];
        r.Raw(magic, 8);
        // Expects the "VBRESULT" magic followed by the numbers 4 and 1.
        if (std::memcmp(magic, "VBRESULT", 8) != 0 || r.U32() != 4 || r.U32() != 1)
            return false;
        // Skips the header's string pairs, its list of strings, one more string and a 64-bit
        // number without looking at them.
        for (uint32_t n = r.U32(), i = 0; i < n && r.Ok(); ++i) {
            r.View();
            r.View();
        }
        for (uint32_t n = r.U32(), i = 0; i < n && r.Ok(); ++i)
            r.View();
        r.View();
        r.U64();
        // The file must hold as many texts as the positions, with the same names in the same
        // order.
        if (r.U32() != positions.texts.size())
            return false;
        m_texts.resize(positions.texts.size());
        for (size_t t = 0; t < m_texts.size() && r.Ok(); ++t) {
            const IndexText &x = positions.texts[t];
            if (r.View() != x.name)
                return false;
            // Skips each text's (string, number) pairs.
            for (uint32_t n = r.U32(), i = 0; i < n && r.Ok(); ++i) {
                r.View();
                r.U32();
            }
            // Each break takes one extra number, so a text holds words + breaks numbers.
            const uint64_t count = r.U64();
            if (count != uint64_t(x.words) + x.breakCount || !r.CountFits(count, 4))
                return false;
            m_texts[t] = { r.Pos(), count };
            r.Skip(size_t(count) * 4);
        }
        return r.Ok();
    }
    // Where running word `word` of the text lies among its numbers (words and breaks).
    static uint64_t Place(const IndexText &x, uint32_t word)
    {
        return word
            + uint64_t(std::upper_bound(x.breaks, x.breaks + x.breakCount, word) - x.breaks);
    }
    // The number at a place of the text (a type, or a break); past its numbers no type.
    uint32_t At(size_t x, uint64_t place) const
    {
        // Any place past the text's numbers gives kNoType, which callers treat as "not a type" by
        // comparing it with the type count.
        return place < m_texts[x].second ? m_file.U32(m_texts[x].first + place * 4) : kNoType;
    }
    static constexpr uint32_t kNoType = CorpusIndex::kSentenceBreak - 1;

private:
    MappedFile m_file;
    std::vector<std::pair<uint64_t, uint64_t>> m_texts; // where each text's numbers start, how many
};

// Number (1-based) of the unit holding running word i, given the words before each unit end.
uint64_t UnitOf(const uint32_t *ends, uint32_t count, uint32_t i)
{
    return uint64_t(std::upper_bound(ends, ends + count, i) - ends) + 1;
}

// UnitOf for running words in increasing order: each look-up gallops on from the last.
class UnitCursor
{
public:
    UnitCursor(const uint32_t *ends, uint32_t count)
        : m_ends(ends)
        , m_count(count)
    {
    }
    // Gives the same result as UnitOf only when i never decreases between calls. It gallops
    // forward from the last unit with doubling steps, then binary-searches the bracket found. With
    // ends {5, 12, 20}, m_at 0 and i 13: the gallop stops at hi 2 with m_at 1, upper_bound returns
    // 2 and the unit is 3.
    uint64_t Of(uint32_t i)
    {
        uint32_t step = 1, hi = m_at;
        while (hi < m_count && m_ends[hi] <= i) {
            m_at = hi + 1;
            hi = m_at + step;
            step *= 2;
        }
        m_at
            = uint32_t(std::upper_bound(m_ends + m_at, m_ends + std::min(hi, m_count), i) - m_ends);
        return uint64_t(m_at) + 1;
    }

private:
    const uint32_t *m_ends;
    uint32_t m_count, m_at = 0;
};

struct IndexHit {
    // text is the number among the texts searched, not the index text. word is the running word,
    // and offset and bytes place the hit in the text's file.
    uint32_t text, searchWord, word, offset, bytes;
};

// Why the scan must serve these settings, or "" when the index gives the same lines.
std::string ScanOnlyReason(const ComputeContext &ctx, const Compiled &compiled)
{
    if (!compiled.context.empty() || !compiled.excluding.empty())
        return "context or excluding words are looked for by scanning";
    if (ctx.stopList && ctx.settings.lists.stopListAffectsSearchWords)
        return "the stop list affects the search words";
    if (ctx.concordanceParts)
        return "the texts are searched in parts";
    for (const auto &alt : compiled.alternatives)
        if (alt.words.size() != 1)
            return "phrases are found by scanning";
    return {};
}

// The collocates and clusters of the hits, counted as the scan counts them, from the index's
// token file; false when that file is not the one the positions were written with.
bool CountNeighbours(const ComputeContext &ctx, const CharTable &table, const PositionsFile &file,
    const std::string &tokensPath, const std::vector<uint32_t> &indexText,
    const std::vector<uint32_t> &toText, const std::vector<IndexHit> &hits, ConcResult &out)
{
    TokensFile tokens(tokensPath);
    if (!tokens.Open(file))
        return false;
    const auto &cs = ctx.settings.conc;
    // Negative window sizes count as zero; the cluster sizes are raised to at least 1 and the
    // maximum to at least the minimum.
    const int L = std::max(0, cs.collocateLeft), R = std::max(0, cs.collocateRight);
    const int cl = std::max(1, cs.clusterMin), ch = std::max(cl, cs.clusterMax);
    Vocabulary vocab(ctx, table);
    // Stop-list result per type, worked out on first use: -1 unknown, 0 counted, 1 stopped.
    std::vector<int8_t> stopped(file.types.size(), -1);
    std::unordered_map<uint32_t, std::vector<uint32_t>> byType;
    std::unordered_map<std::string, uint64_t> clusters;
    for (const IndexHit &h : hits) {
        const uint32_t x = indexText[h.text];
        const IndexText &t = file.texts[x];
        const uint64_t place = TokensFile::Place(t, h.word);
        // The type of a word near the hit, by walking from the hit over the breaks.
        auto typeAt = [&](uint32_t word) {
            uint64_t p = place;
            for (uint32_t w = h.word; w > word; --w)
                do {
                    if (p-- == 0)
                        return TokensFile::kNoType;
                } while (tokens.At(x, p) == CorpusIndex::kSentenceBreak);
            for (uint32_t w = h.word; w < word; ++w)
                while (tokens.At(x, ++p) == CorpusIndex::kSentenceBreak) { }
            return tokens.At(x, p);
        };
        // False when the token file has no type at the word, which makes the whole index answer
        // give way to the scan. A stop-listed neighbour is skipped but still counts as found.
        auto count = [&](uint32_t word, int slot) {
            const uint32_t y = typeAt(word);
            if (y >= file.types.size())
                return false;
            if (stopped[y] < 0)
                stopped[y] = (vocab.Flags(vocab.Id(file.types[y].key)) & Vocabulary::kStop) ? 1 : 0;
            if (stopped[y])
                return true;
            auto &v = byType[y];
            if (v.empty())
                v.assign(size_t(L + R), 0);
            // Left neighbour k goes to slot L - k and right neighbour k to slot L + k - 1. With L
            // = R = 2, words h-2, h-1, h+1 and h+2 fill slots 0 to 3.
            ++v[size_t(slot)];
            return true;
        };
        bool ok = true;
        // The windows stop at the text's first and last word. count still runs after a failure,
        // because it stands before the &&.
        for (int k = 1; k <= L && int64_t(h.word) - k >= 0; ++k)
            ok = count(h.word - uint32_t(k), L - k) && ok;
        for (int k = 1; k <= R && uint64_t(h.word) + uint64_t(k) < t.words; ++k)
            ok = count(h.word + uint32_t(k), L + k - 1) && ok;
        // The hit's own place must hold a type too, which catches a token file out of step with
        // the positions.
        if (!ok || tokens.At(x, place) >= file.types.size())
            return false;
        const uint64_t sentence = UnitOf(t.sentenceEnds, t.sentenceCount, h.word);
        for (int size = cl; size <= ch; ++size) {
            // Every cluster of this size that holds the hit: for size 3 and hit word 10 the starts
            // are 8, 9 and 10.
            for (int64_t st = int64_t(h.word) + 1 - size; st <= int64_t(h.word); ++st) {
                if (st < 0 || st + size > int64_t(t.words))
                    continue;
                // Sentence numbers only grow along the text, so a cluster whose first and last
                // words share the hit's sentence lies wholly within it.
                if (UnitOf(t.sentenceEnds, t.sentenceCount, uint32_t(st)) != sentence
                    || UnitOf(t.sentenceEnds, t.sentenceCount, uint32_t(st + size - 1)) != sentence)
                    continue;
                std::string key;
                // The key is the type keys joined by single spaces; stop-listed words are kept in
                // clusters.
                for (int q = 0; q < size; ++q) {
                    const uint32_t y = typeAt(uint32_t(st + q));
                    if (y >= file.types.size())
                        return false;
                    if (q)
                        key.push_back(' ');
                    key += file.types[y].key;
                }
                ++clusters[key];
            }
        }
    }
    std::unordered_map<std::string, std::vector<uint32_t>> colloc;
    std::unordered_map<std::string, uint64_t> corpusFreq;
    // When no index text is left out, the frequency stored with the type is used instead of
    // summing its runs.
    const bool everyText = std::find(toText.begin(), toText.end(), UINT32_MAX) == toText.end();
    for (auto &[y, v] : byType) {
        const std::string word(file.types[y].key);
        corpusFreq[word] = everyText ? file.types[y].freq : file.FrequencyIn(file.types[y], toText);
        colloc[word] = std::move(v);
    }
    AddCollocatesAndClusters(cs, colloc, corpusFreq, clusters, out);
    return true;
}

// Index text number of every text to search, or a reason why some text cannot be taken
// from the index (not in it, not a plain file, mark-up or encoding changed its bytes, or
// changed since it was indexed).
std::string MapTexts(
    const ComputeContext &ctx, const PositionsFile &file, std::vector<uint32_t> &toText)
{
    // With duplicate names in the index, emplace keeps the first.
    std::unordered_map<std::string_view, uint32_t> byName;
    for (uint32_t i = 0; i < file.texts.size(); ++i)
        byName.emplace(file.texts[i].name, i);
    toText.assign(file.texts.size(), UINT32_MAX);
    for (uint32_t t = 0; t < ctx.texts.size(); ++t) {
        const TextItem &item = ctx.texts[t];
        const auto found = byName.find(item.Name());
        if (found == byName.end())
            return item.Name() + " is not in the index";
        const IndexText &x = file.texts[found->second];
        if (!(x.flags & kDirect))
            return item.Name() + " is read through mark-up, encoding or an archive";
        struct stat st {
        };
        // Size and modification time in nanoseconds must both equal what was recorded; a failed
        // stat also counts as a change.
        if (::stat(item.path.c_str(), &st) != 0 || uint64_t(st.st_size) != x.size
            || int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec != x.modifiedNs)
            return item.Name() + " has changed since it was indexed";
        // The one place where an index text is tied to a text to search.
        toText[found->second] = t;
    }
    return {};
}

// The search words' types, each with the first alternative it matches.
std::vector<std::pair<uint32_t, uint32_t>> MatchTypes(
    const PositionsFile &file, const Compiled &compiled)
{
    std::vector<std::pair<uint32_t, uint32_t>> matched; // (type, alternative)
    bool wildcard = false;
    for (const auto &w : compiled.words)
        wildcard |= w.wildcard;
    // Tests each alternative's first word only, which is its only word once ScanOnlyReason has
    // passed; returns -1 when none matches.
    auto firstAlternative = [&](std::string_view key, const std::u32string &wide) {
        for (uint32_t a = 0; a < compiled.alternatives.size(); ++a)
            if (Compiled::Matches(compiled.words[compiled.alternatives[a].words[0]], key, wide))
                return int64_t(a);
        return int64_t(-1);
    };
    // Any wildcard word means testing every type's key against the patterns.
    if (wildcard) {
        for (uint32_t y = 0; y < file.types.size(); ++y)
            if (const int64_t a
                = firstAlternative(file.types[y].key, Utf8ToUtf32(file.types[y].key));
                a >= 0)
                matched.emplace_back(y, uint32_t(a));
        return matched;
    }
    // Without wildcards, each word's exact form is looked up by binary search in the sorted types.
    for (const auto &w : compiled.words) {
        const auto at
            = std::lower_bound(file.types.begin(), file.types.end(), std::string_view(w.exact),
                [](const IndexType &y, std::string_view k) { return y.key < k; });
        if (at == file.types.end() || at->key != w.exact)
            continue;
        const auto y = uint32_t(at - file.types.begin());
        // A type matched by several words is listed once, with the first alternative it matches.
        if (std::none_of(
                matched.begin(), matched.end(), [&](const auto &m) { return m.first == y; }))
            matched.emplace_back(y, uint32_t(firstAlternative(at->key, {})));
    }
    return matched;
}

// Reads the windows of one text that its lines' contexts need, joining windows less than
// this far apart into one read.
constexpr uint64_t kJoinGap = 8 << 10;

struct Window {
    uint64_t from = 0, to = 0;
    std::string bytes;
};

// Reads bytes [from, to) of the file; it returns false on a read error or when the file ends
// before to.
bool ReadWindow(int fd, Window &w)
{
    w.bytes.resize(size_t(w.to - w.from));
    size_t done = 0;
    while (done < w.bytes.size()) {
        const ssize_t n
            = ::pread(fd, w.bytes.data() + done, w.bytes.size() - done, off_t(w.from + done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The lines of one text (its kept hits, in text order) with their contexts.
bool MakeLines(const TextItem &item, const IndexText &x, const std::vector<const IndexHit *> &hits,
    int chars, std::vector<ConcLine *> &lines)
{
    const int fd = ::open(item.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A context reaches chars/2 code points from its hit: as many bytes where the window is
    // ASCII, else at most four bytes each, plus one code point's bytes so that a window never
    // starts inside the first one.
    const uint64_t half = uint64_t(std::max(1, chars / 2));
    uint64_t reach = half + 8;
    Window window;
    bool ok = true;
    // Hits come in word order, and so in increasing byte offset, which lets a window serve several
    // hits in a row.
    for (size_t k = 0; k < hits.size() && ok; ++k) {
        const IndexHit &h = *hits[k];
        auto windowEnd = [&](const IndexHit &q) {
            return std::min(x.size, uint64_t(q.offset) + q.bytes + reach);
        };
        // A new window is read only when the hit needs bytes past the current one.
        if (window.bytes.empty() || windowEnd(h) > window.to) {
            // A window that is not all ASCII is read again with the wider reach, and that reach
            // then stays for the text's later windows.
            for (;;) {
                // The window runs to the last hit within the joining distance.
                uint64_t end = windowEnd(h);
                // Each hit starting before end + kJoinGap stretches the window to its own end, so
                // a chain of close hits becomes one read.
                for (size_t q = k + 1; q < hits.size() && hits[q]->offset < end + kJoinGap; ++q)
                    end = windowEnd(*hits[q]);
                window.from = h.offset > reach ? h.offset - reach : 0;
                window.to = end;
                ok = ReadWindow(fd, window);
                if (!ok || reach > half + 8 || AllAscii(window.bytes))
                    break;
                reach = half * 4 + 4;
            }
        }
        ConcLine &l = *lines[k];
        const std::string_view text(window.bytes);
        // The window stands for the text: its start is the text's start only when from is 0,
        // and the reach keeps the context walk from ever meeting a window edge otherwise.
        l.context = MakeConcordanceContext(
            text, uint32_t(h.offset - window.from), h.bytes, chars, l.hitStart);
        l.hitLength = h.bytes;
    }
    ::close(fd);
    return ok;
}

} // namespace

// One "key=value" line per setting that shapes how texts are read. Every index made under other
// settings, or with other wording or order here, is refused and scanned instead.
std::string ReadingFingerprint(const TextSettings &settings, const MarkupLists &markup)
{
    ResultHeader h;
    RecordTextSettings(settings, h);
    std::string out;
    auto line = [&](std::string_view k, std::string_view v) {
        out.append(k).append("=").append(v).push_back('\n');
    };
    for (const auto &[k, v] : h.settings)
        line(k, v);
    line("automatic sentences", settings.autoSentenceDetection ? "yes" : "no");
    line("sentences by punctuation", settings.language.sentencesByPunctuation ? "yes" : "no");
    line("paragraphs by marks", settings.language.paragraphsByMarks ? "yes" : "no");
    line("structure marks", settings.language.structureMarks ? "yes" : "no");
    line("locale", settings.language.locale);
    line("tag span", std::to_string(settings.tagSearchSpan));
    line("cut header", settings.cutHeader ? "yes" : "no");
    for (const auto &st : markup.exclude)
        line("exclude", st.open + "\t" + st.close);
    for (const auto &[longForm, shortForm] : markup.entities)
        line("entity", longForm + "\t" + shortForm);
    return out;
}

// Texts are appended in the order of the parts; the fingerprint is the first non-empty one, and
// each part is left with no texts.
void MergePositionsParts(std::vector<IndexPositions> &parts, IndexPositions &out)
{
    out = IndexPositions {};
    for (auto &p : parts) {
        if (out.fingerprint.empty())
            out.fingerprint = p.fingerprint;
        for (auto &t : p.texts)
            out.texts.push_back(std::move(t));
        p.texts.clear();
    }
}

std::string PositionsPathFor(const std::string &tokensPath)
{
    return ReplaceExtension(tokensPath, ".positions");
}

bool WritePositionsFile(const CorpusIndex &index, const IndexPositions &positions,
    const std::string &path, std::string &error)
{
    // Positions and texts must pair up one for one, because both are indexed by the same text
    // number below.
    if (positions.texts.size() != index.texts.size()) {
        error = "the index's positions do not match its texts";
        return false;
    }
    const Postings postings = CollectRuns(index, positions);
    // Where the token file has a sentence break: before the words that follow a sentence end,
    // once for each such word.
    std::vector<std::vector<uint32_t>> breaks(index.texts.size());
    for (size_t i = 0; i < index.texts.size(); ++i)
        for (const uint32_t end : positions.texts[i].sentenceEnds)
            if (end > 0 && (breaks[i].empty() || breaks[i].back() != end))
                breaks[i].push_back(end);
    const size_t textCount = index.texts.size(), typeCount = index.types.size();
    // Layout: header, fingerprint, text table, type table, names and keys, each text's
    // sentence and paragraph ends, each type's block; every section eight-byte aligned.
    uint64_t at = kHeaderBytes;
    const uint64_t fpAt = at;
    // The fingerprint starts at byte 80 and is padded so the text table starts aligned.
    at = Aligned(at + positions.fingerprint.size());
    const uint64_t textTable = at;
    at += textCount * kTextRecordBytes;
    const uint64_t typeTable = at;
    at += typeCount * kTypeRecordBytes;
    const uint64_t stringsAt = at;
    // Names and then keys are packed without gaps, and padded once after the last.
    for (const auto &t : index.texts)
        at += t.name.size();
    for (const auto &y : index.types)
        at += y.size();
    at = Aligned(at);
    RecordWriter header(kHeaderBytes), textRecords(textCount * kTextRecordBytes),
        typeRecords(typeCount * kTypeRecordBytes);
    std::memcpy(header.Data().data(), kMagic, 8);
    header.U32(8, kVersion);
    header.U32(12, uint32_t(textCount));
    header.U32(16, uint32_t(typeCount));
    header.U64(24, index.totalTokens);
    header.U64(32, textTable);
    header.U64(40, typeTable);
    header.U64(48, fpAt);
    header.U64(56, positions.fingerprint.size());
    std::error_code ec;
    // The token file's size as it is now, so it must be complete before this call for
    // TokensFile::Open to accept it later.
    header.U64(64, uint64_t(std::filesystem::file_size(ReplaceExtension(path, ".tokens"), ec)));
    uint64_t stringAt = stringsAt;
    for (size_t i = 0; i < textCount; ++i) {
        const auto &p = positions.texts[i];
        const size_t r = i * kTextRecordBytes;
        textRecords.U64(r, stringAt);
        textRecords.U32(r + 8, uint32_t(index.texts[i].name.size()));
        stringAt += index.texts[i].name.size();
        // Same field order as PositionsFile::Open reads.
        textRecords.U32(r + 12, p.direct ? kDirect : 0);
        textRecords.U64(r + 16, p.size);
        textRecords.U64(r + 24, uint64_t(p.modifiedNs));
        textRecords.U32(r + 32, uint32_t(p.offsets.size()));
        textRecords.U32(r + 36, uint32_t(p.sentenceEnds.size()));
        // The text's sentence ends, paragraph ends and breaks follow in that order, each padded to
        // eight bytes, as the loop that writes them does.
        textRecords.U64(r + 40, at);
        at = Aligned(at + p.sentenceEnds.size() * 4);
        textRecords.U32(r + 48, uint32_t(p.paragraphEnds.size()));
        textRecords.U64(r + 56, at);
        at = Aligned(at + p.paragraphEnds.size() * 4);
        textRecords.U32(r + 64, uint32_t(breaks[i].size()));
        textRecords.U64(r + 72, at);
        at = Aligned(at + breaks[i].size() * 4);
    }
    for (size_t y = 0; y < typeCount; ++y) {
        const size_t r = y * kTypeRecordBytes;
        typeRecords.U64(r, stringAt);
        typeRecords.U32(r + 8, uint32_t(index.types[y].size()));
        stringAt += index.types[y].size();
        typeRecords.U32(r + 12, uint32_t(postings.runs[y].size() / 2));
        typeRecords.U64(r + 16, at);
        typeRecords.U32(r + 24, uint32_t(postings.odd[y].size() / 2));
        typeRecords.U64(r + 32, index.typeFreq[y]);
        // Runs, postings and odd pairs all take eight bytes per entry, so each block is a multiple
        // of eight and the next stays aligned without padding.
        at += (postings.runs[y].size() + (postings.start[y + 1] - postings.start[y]) * 2
                  + postings.odd[y].size())
            * 4;
    }
    AtomicFileWriter file(path);
    SectionWriter out(file);
    out.Append(header.Data());
    out.Append(positions.fingerprint);
    out.Pad();
    out.Append(textRecords.Data());
    out.Append(typeRecords.Data());
    for (const auto &t : index.texts)
        out.Append(t.name);
    for (const auto &y : index.types)
        out.Append(y);
    out.Pad();
    for (size_t i = 0; i < textCount; ++i) {
        out.Array(positions.texts[i].sentenceEnds);
        out.Pad();
        out.Array(positions.texts[i].paragraphEnds);
        out.Pad();
        out.Array(breaks[i]);
        out.Pad();
    }
    std::vector<uint32_t> entries;
    // Postings are filled one range of types at a time so that only a range's entries are held.
    for (size_t first = 0; first < typeCount;) {
        size_t last = first + 1;
        // The range grows while its postings fit kPostingsPerPass, and always takes at least one
        // type.
        while (last < typeCount
            && postings.start[last + 1] - postings.start[first] <= kPostingsPerPass)
            ++last;
        FillPostings(index, positions, postings, first, last, entries);
        for (size_t y = first; y < last; ++y) {
            out.Array(postings.runs[y]);
            // The slice of entries for type y, eight bytes per posting.
            out.Append(std::string_view(reinterpret_cast<const char *>(entries.data()
                                            + (postings.start[y] - postings.start[first]) * 2),
                (postings.start[y + 1] - postings.start[y]) * 8));
            out.Array(postings.odd[y]);
        }
        first = last;
    }
    // Without this the last buffered bytes would be missing from the file.
    out.Flush();
    // A mismatch means the planned offsets in the tables do not describe the bytes written.
    if (out.At() != at) {
        error = path + ": positions laid out wrongly";
        return false;
    }
    return file.Commit(error);
}

bool ComputeConcordanceFromIndex(ComputeContext &ctx, const std::vector<std::string> &searchWords,
    const std::string &tokensPath, ConcResult &out, IndexSearchUse &use, std::string &error)
{
    // use.fromIndex stays false unless the index answers; use.reason says why it did not.
    use = IndexSearchUse {};
    const auto table = CharTableFor(ctx.settings.text.language);
    const auto &cs = ctx.settings.conc;
    Compiled compiled;
    compiled.Build(searchWords, cs, ctx.settings.text.caseSensitive, *table);
    // Every fallback goes through here: the reason is recorded and the full scan's result is
    // returned.
    auto scan = [&](std::string reason) {
        use.reason = std::move(reason);
        return ComputeConcordance(ctx, searchWords, out, error);
    };
    if (compiled.alternatives.empty())
        return scan("no search word");
    if (std::string reason = ScanOnlyReason(ctx, compiled); !reason.empty())
        return scan(reason);
    PositionsFile file(PositionsPathFor(tokensPath));
    std::string reason;
    if (!file.Open(reason))
        return scan(reason);
    if (file.fingerprint != ReadingFingerprint(ctx.settings.text, ctx.markup))
        return scan("the index was made with other text settings");
    std::vector<uint32_t> toText;
    if (reason = MapTexts(ctx, file, toText); !reason.empty())
        return scan(reason);

    std::vector<IndexHit> hits;
    // A type's postings in unsearched texts are dropped; all the rest become hits tagged with
    // their alternative's search word.
    for (const auto &[type, alternative] : MatchTypes(file, compiled)) {
        const uint32_t searchWord = compiled.alternatives[alternative].searchWord;
        const bool ok = file.ForEachPosting(
            file.types[type], [&](uint32_t x, uint32_t word, uint32_t offset, uint32_t bytes) {
                if (toText[x] != UINT32_MAX)
                    hits.push_back({ toText[x], searchWord, word, offset, bytes });
            });
        // Hits already collected are abandoned; the scan fills out on its own.
        if (!ok)
            return scan("the index's positions file is damaged");
    }
    // Ordered by text, then by running word, as the scan meets them.
    std::sort(hits.begin(), hits.end(), [](const IndexHit &a, const IndexHit &b) {
        return a.text != b.text ? a.text < b.text : a.word < b.word;
    });
    if (cs.avoidHitsWithin >= 0) {
        // As the scan: a hit within the distance after the last hit kept in its text is left out.
        std::vector<IndexHit> spaced;
        // Far below any word number, so each text's first hit is always kept.
        int64_t lastHit = -1000000000;
        for (size_t k = 0; k < hits.size(); ++k) {
            if (k == 0 || hits[k].text != hits[k - 1].text)
                lastHit = -1000000000;
            // Measured from the last hit kept: with a distance of 3, hits at 10, 12 and 14 keep 10
            // and 14, since 12 - 10 = 2 and 14 - 10 = 4.
            if (int64_t(hits[k].word) - lastHit <= cs.avoidHitsWithin)
                continue;
            lastHit = hits[k].word;
            spaced.push_back(hits[k]);
        }
        hits.swap(spaced);
    }

    // Which text of the index each text to search is.
    std::vector<uint32_t> indexText(ctx.texts.size());
    for (uint32_t x = 0; x < toText.size(); ++x)
        if (toText[x] != UINT32_MAX)
            indexText[toText[x]] = x;
    StartConcordanceResult(ctx, searchWords, out);
    out.hitsFound = hits.size();
    // The total counts the words of the texts searched only.
    for (uint32_t t = 0; t < ctx.texts.size(); ++t)
        out.corpusTokens += file.texts[indexText[t]].words;
    out.collocateLeft = std::max(0, cs.collocateLeft);
    out.collocateRight = std::max(0, cs.collocateRight);
    // Collocates and clusters are counted over all spaced hits, before the entry limits below.
    if (cs.computeCollocates
        && !CountNeighbours(ctx, *table, file, tokensPath, indexText, toText, hits, out))
        return scan("the index's token file is not the one written with its positions");

    // The entries wanted, per search word and altogether, in text order.
    std::vector<uint64_t> perSw(searchWords.size(), 0);
    std::vector<std::vector<const IndexHit *>> byText(ctx.texts.size());
    std::vector<std::vector<ConcLine *>> linesByText(ctx.texts.size());
    std::vector<const IndexHit *> kept;
    for (const auto &h : hits) {
        // The overall limit ends the walk, while a search word's own limit only skips its later
        // hits.
        if (int64_t(kept.size()) >= cs.entriesWanted)
            break;
        if (int64_t(perSw[h.searchWord]) >= cs.entriesWantedPerSw)
            continue;
        ++perSw[h.searchWord];
        kept.push_back(&h);
    }
    // Sized once before pointers to the lines are taken, so those pointers stay valid.
    out.lines.resize(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        const IndexHit &h = *kept[k];
        const IndexText &x = file.texts[indexText[h.text]];
        ConcLine &l = out.lines[k];
        l.text = h.text;
        l.searchWord = h.searchWord;
        l.wordNumber = uint64_t(h.word) + 1;
        // Where the hit falls in its text, in percent: word 50 of 200 gives 25.
        l.position = x.words ? float(100.0 * h.word / x.words) : 0.f;
        // hits are sorted, so each text's list is in word order, which UnitCursor and MakeLines
        // need.
        byText[h.text].push_back(&h);
        linesByText[h.text].push_back(&l);
    }
    std::vector<char> failed(ctx.texts.size(), 0);
    // Each task touches only its own text's lines and failed[t], so the tasks share no written
    // state.
    const bool finished = RunParallel(ctx, ctx.texts.size(), [&](size_t t, int) {
        // A text's lines are in word order.
        const IndexText &x = file.texts[indexText[t]];
        UnitCursor sentences(x.sentenceEnds, x.sentenceCount),
            paragraphs(x.paragraphEnds, x.paragraphCount);
        for (size_t k = 0; k < byText[t].size(); ++k) {
            linesByText[t][k]->sentence = sentences.Of(byText[t][k]->word);
            linesByText[t][k]->paragraph = paragraphs.Of(byText[t][k]->word);
        }
        if (!byText[t].empty()
            && !MakeLines(ctx.texts[t], file.texts[indexText[t]], byText[t], cs.charactersToSave,
                linesByText[t]))
            failed[t] = 1;
    });
    // When the parallel run does not finish, false is returned with no fallback scan.
    if (!finished)
        return false;
    // The first text, in order, that could not be read sends the whole concordance to the scan.
    for (size_t t = 0; t < failed.size(); ++t)
        if (failed[t])
            return scan(ctx.texts[t].Name() + " could not be read where its lines are");
    use.fromIndex = true;
    return true;
}

} // namespace vb::engine
