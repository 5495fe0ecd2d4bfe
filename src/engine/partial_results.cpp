/*
 * Writes a part's partial results as a stream of tagged records and merges received parts into the
 * whole result. The results covered are word counts, dazazevance counts and lines, word and count
 * lists, corpus indexes with optional positions, and whole-list collocate pairs. Every stream
 * opens with a kState record and closes with kEnd. PieceWriter cuts it into pieces so that a
 * record always lies wholly inside one piece, and ReadStream relies on that to parse each received
 * piece on its own. Each Send function has a Receive or Merge partner that reads the same records
 * in the same field layout; an unexpected kind or a short read fails the whole part with an error.
 */
#include "engine/partial_results.h"

#include "engine/concordance_from_index.h"
#include "engine/result_files.h"

#include <algorithm>

namespace vb::engine {

namespace {

// Kinds written as the first byte of each record; these numbers are the stream format, so sender
// and receiver must agree on every value.
enum Record : uint8_t {
    kState = 1,
    kText = 2,
    kWord = 3,
    kEnd = 4,
    kCollocate = 5,
    kCluster = 6,
    kTotals = 7,
    kItem = 8,
    kLine = 9,
    kType = 10,
    kIndexText = 11,
    kTokens = 12,
    kSkipped = 13,
    kPair = 14,
    kTextPositions = 15,
    kPositions = 16,
};

// The arrays of a text's positions, in the order they follow its kTextPositions record.
enum PositionsArray : uint8_t {
    // Sent as the second byte of a kPositions record; the receiver rejects any value above
    // kOddLengths.
    kOffsets = 0,
    kSentenceEnds = 1,
    kParagraphEnds = 2,
    kOddLengths = 3
};

// Collects records and sends them a piece at a time; a record never straddles two pieces.
class PieceWriter {
public:
    // Starts the stream with the state of a part that did not fail.
    PieceWriter(const SendPiece &send, size_t pieceBytes) : m_send(send), m_pieceBytes(pieceBytes)
    {
        // A kState record with ok 1 and an empty reason; ReadStream rejects a stream whose first
        // record is anything else.
        m_out.U8(kState);
        m_out.U8(1);
        m_out.Str("");
    }
    // Ends the stream.
    bool Finish()
    {
        // The last piece may be smaller than pieceBytes, or hold only the end record.
        m_out.U8(kEnd);
        return SendNow();
    }
    BinaryWriter &Out() { return m_out; }
    // Ends a record; sends the piece once it is full.
    bool EndRecord() { return m_out.Data().size() < m_pieceBytes || SendNow(); }
    // Hands the buffered records to send and empties the buffer whether or not send succeeded;
    // callers stop writing on false. EndRecord checks the size only after a whole record is
    // written, so a piece can exceed pieceBytes by up to one record.
    bool SendNow()
    {
        const bool sent = m_send(m_out.Data());
        m_out.Data().clear();
        return sent;
    }

private:
    // Held by reference, so the SendPiece passed in must outlive the writer.
    const SendPiece &m_send;
    size_t m_pieceBytes;
    BinaryWriter m_out;
};

// kText records for the texts first..end that were not read, with why.
bool WriteTextReasons(PieceWriter &out, const std::vector<std::string> &reasons, size_t first,
                      size_t end)
{
    BinaryWriter &w = out.Out();
    // A range running past the reasons list stops at its last text.
    end = std::min(end, reasons.size());
    for (size_t t = first; t < end; ++t) {
        // A text with an empty reason was read and gets no record, so the receiver leaves its
        // entry as it was.
        if (reasons[t].empty())
            continue;
        w.U8(kText);
        w.U64(t);
        w.Str(reasons[t]);
        if (!out.EndRecord())
            return false;
    }
    return true;
}

// A kText record: why a text of the command was not read, kept at its number.
bool ReadTextReason(BinaryReader &r, std::vector<std::string> &reasons)
{
    const uint64_t t = r.U64();
    std::string reason = r.Str();
    // t must index the receiver's reasons, so that list has to be sized to every text of the
    // command before merging.
    if (!r.Ok() || t >= reasons.size())
        return false;
    reasons[t] = std::move(reason);
    return true;
}

} // namespace

// Returns the word's number. A new word gets zero counts, itself as head, no flags and a zeroed
// dispersion row, which keeps every parallel array in step with words.
uint32_t WordCountTable::Insert(std::string_view key)
{
    bool inserted = false;
    const uint32_t g = words.FindOrInsert(key, inserted);
    if (inserted) {
        freq.push_back(0);
        texts.push_back(0);
        lemmaTexts.push_back(0);
        head.push_back(g);
        flags.push_back(0);
        // disp holds divisions slots per word, so word g's row starts at g * divisions.
        disp.resize(disp.size() + size_t(divisions), 0);
    }
    return g;
}

// The field order must match ReadTextStatistics exactly: the name, eight 64-bit counts, four
// doubles, then the lengths after a 32-bit count.
void WriteTextStatistics(BinaryWriter &w, const TextStatistics &s)
{
    w.Str(s.name);
    for (uint64_t v : {s.characters, s.tokens, s.tokensUsed, s.types, s.sentences, s.paragraphs,
                       s.sections, s.sttrChunks})
        w.U64(v);
    for (double v : {s.sumLength, s.sumLengthSq, s.sttrSum, s.sttrSqSum})
        w.F64(v);
    w.U32(uint32_t(s.lengths.size()));
    for (uint64_t v : s.lengths)
        w.U64(v);
}

bool ReadTextStatistics(BinaryReader &r, TextStatistics &s)
{
    s.name = r.Str();
    for (uint64_t *v : {&s.characters, &s.tokens, &s.tokensUsed, &s.types, &s.sentences,
                        &s.paragraphs, &s.sections, &s.sttrChunks})
        *v = r.U64();
    for (double *v : {&s.sumLength, &s.sumLengthSq, &s.sttrSum, &s.sttrSqSum})
        *v = r.F64();
    const uint32_t n = r.U32();
    // The count comes from the stream, so it is checked with CountFits at 8 bytes per value before
    // lengths is sized from it.
    if (!r.CountFits(n, 8))
        return false;
    s.lengths.assign(n, 0);
    for (auto &v : s.lengths)
        v = r.U64();
    return r.Ok();
}

// Sends texts first..end (clamped to perText), each with its state, reason and statistics, then
// every word of the table with its head, flags, counts and dispersion row.
bool SendWordCountPart(const WordCountTable &counts, size_t first, size_t end,
                       const SendPiece &send, size_t pieceBytes)
{
    PieceWriter out(send, pieceBytes);
    BinaryWriter &w = out.Out();
    end = std::min(end, counts.perText.size());
    for (size_t t = first; t < end; ++t) {
        w.U8(kText);
        w.U64(t);
        w.U8(counts.ok[t] ? 1 : 0);
        w.Str(counts.reasons[t]);
        if (counts.ok[t])
            WriteTextStatistics(w, counts.perText[t]);
        if (!out.EndRecord())
            return false;
    }
    // Sorted by the words themselves (their views side by side), not through the table.
    std::vector<std::pair<std::string_view, uint32_t>> order(counts.words.Size());
    for (uint32_t g = 0; g < order.size(); ++g)
        order[g] = {counts.words.Key(g), g};
    // Sorting gives the same record order for the same words, whatever order they were inserted
    // in.
    std::sort(order.begin(), order.end());
    const size_t d = size_t(counts.divisions);
    for (const auto &[word, g] : order) {
        w.U8(kWord);
        w.Str(word);
        // An empty head means the word is its own head; MergeWord then leaves the receiver's head
        // as it is.
        w.Str(counts.head[g] == g ? std::string_view() : counts.words.Key(counts.head[g]));
        w.U8(counts.flags[g]);
        w.U64(counts.freq[g]);
        w.U32(counts.texts[g]);
        w.U32(counts.lemmaTexts[g]);
        w.U32(uint32_t(d));
        // The word's whole dispersion row: d 32-bit values copied raw from disp.
        w.Raw(&counts.disp[size_t(g) * d], d * sizeof(uint32_t));
        if (!out.EndRecord())
            return false;
    }
    return out.Finish();
}

// A failed part is a single piece holding a state record with ok 0 and the reason, then the end
// record.
bool SendFailedPart(const std::string &reason, const SendPiece &send)
{
    BinaryWriter w;
    w.U8(kState);
    w.U8(0);
    w.Str(reason);
    w.U8(kEnd);
    return send(w.Data());
}

namespace {

// Overwrites the text's row instead of adding to it, so a text that arrives twice keeps the later
// row. Statistics are read only when the sender marked the text ok.
bool MergeText(WordCountTable &counts, BinaryReader &r, std::string &error)
{
    const uint64_t t = r.U64();
    const bool ok = r.U8() != 0;
    std::string reason = r.Str();
    if (!r.Ok() || t >= counts.perText.size()) {
        error = "a text row out of range";
        return false;
    }
    counts.ok[t] = ok ? 1 : 0;
    counts.reasons[t] = std::move(reason);
    if (ok && !ReadTextStatistics(r, counts.perText[t])) {
        error = "a damaged text row";
        return false;
    }
    return true;
}

// Adds the part's frequency, text counts and dispersion to the word's totals, inserting the word
// if it is new. Flags are overwritten, so the last part to send a word sets them. Example: with
// divisions 2, a table row [3,1] and a part row [0,4] give [3,5].
bool MergeWord(WordCountTable &counts, BinaryReader &r, std::string &error)
{
    const std::string_view word = r.View();
    const std::string_view head = r.View();
    const uint8_t flags = r.U8();
    const uint64_t freq = r.U64();
    const uint32_t texts = r.U32();
    const uint32_t lemmaTexts = r.U32();
    const uint32_t d = r.U32();
    // The part's divisions must equal the table's, or the dispersion rows would not line up.
    if (!r.Ok() || d != uint32_t(counts.divisions) || !r.CountFits(d, 4)) {
        error = "a damaged word record";
        return false;
    }
    const uint32_t g = counts.Insert(word);
    counts.freq[g] += freq;
    counts.texts[g] += texts;
    counts.lemmaTexts[g] += lemmaTexts;
    counts.flags[g] = flags;
    // The pointer into disp is used up before the head is inserted, because Insert(head) may add a
    // word and resize disp, leaving the pointer dangling.
    uint32_t *disp = &counts.disp[size_t(g) * d];
    for (uint32_t k = 0; k < d; ++k)
        disp[k] += r.U32();
    // The head is inserted even when it has no counts of its own, so head always names a word in
    // the table.
    if (!head.empty()) {
        const uint32_t h = counts.Insert(head);
        counts.head[g] = h;
    }
    return r.Ok();
}

// Reads a stream piece by piece: its state, then every record up to the end record through
// `record` (false with an error for a record it does not know or cannot read).
using RecordReader = std::function<bool(uint8_t kind, BinaryReader &r, std::string &error)>;
// Returns true only on reaching kEnd. A receive failure, a missing or failed state, or a record
// the callback rejects returns false with the error set. Each piece gets a fresh reader and no
// bytes carry over, so a record must end inside its piece.
bool ReadStream(const ReceivePiece &receive, const RecordReader &record, std::string &error)
{
    bool stateSeen = false;
    std::string piece;
    for (;;) {
        if (!receive(piece, error))
            return false;
        BinaryReader r(piece);
        while (r.Left() > 0) {
            const uint8_t kind = r.U8();
            // The state must be the first record, so a stream that starts with anything else is
            // rejected.
            if (!stateSeen && kind != kState) {
                error = "a part without its state";
                return false;
            }
            if (kind == kState) {
                const bool ok = r.U8() != 0;
                const std::string reason = r.Str();
                if (!ok) {
                    // The failed part's own reason becomes the error, so the caller reports why
                    // the part failed and not a format error.
                    error = reason.empty() ? "failed" : reason;
                    return false;
                }
                stateSeen = true;
            } else if (kind == kEnd) {
                return true;
            } else if (!record(kind, r, error)) {
                // A callback that fails without saying why gets this generic message.
                if (error.empty())
                    error = "a damaged part";
                return false;
            }
        }
    }
}

} // namespace

// True only when reading stopped with a message before any record reached the callback, as a
// failed state record does. If any record reaches the callback, the callback rejects it and the
// result is false.
bool ReceiveFailedPart(const ReceivePiece &receive, std::string &reason)
{
    bool record = false;
    const bool read = ReadStream(receive, [&](uint8_t, BinaryReader &, std::string &) {
        record = true;
        return false;
    }, reason);
    return !read && !record && !reason.empty();
}

bool MergeWordCountPart(WordCountTable &counts, const ReceivePiece &receive, std::string &error)
{
    // Text rows and word records may come in any order; any other kind fails the part.
    return ReadStream(receive, [&](uint8_t kind, BinaryReader &r, std::string &why) {
        if (kind == kText)
            return MergeText(counts, r, why);
        return kind == kWord && MergeWord(counts, r, why);
    }, error);
}

// ---- dazazevances ----

namespace {

// Keys of a map, sorted.
template <class Map> std::vector<const typename Map::value_type *> Sorted(const Map &map)
{
    // Pointers to the map's entries, sorted so that records go out in key order whatever order the
    // map itself keeps.
    std::vector<const typename Map::value_type *> entries;
    entries.reserve(map.size());
    for (const auto &e : map)
        entries.push_back(&e);
    std::sort(entries.begin(), entries.end(), [](auto *a, auto *b) { return a->first < b->first; });
    return entries;
}

} // namespace

// Totals come first, then the reasons of texts first..end, then collocates with their count
// arrays, then clusters with their frequencies.
bool SendConcordanceCounts(const ConcordanceCounts &counts, size_t first, size_t end,
                           const SendPiece &send, size_t pieceBytes)
{
    PieceWriter out(send, pieceBytes);
    BinaryWriter &w = out.Out();
    w.U8(kTotals);
    w.U64(counts.corpusTokens);
    w.U64(counts.hitsFound);
    if (!WriteTextReasons(out, counts.reasons, first, end))
        return false;
    for (const auto *e : Sorted(counts.collocates)) {
        w.U8(kCollocate);
        w.Str(e->first);
        w.U32(uint32_t(e->second.size()));
        // The counts go raw after their length, which the receiver checks against its own array.
        w.Raw(e->second.data(), e->second.size() * sizeof(uint32_t));
        if (!out.EndRecord())
            return false;
    }
    for (const auto *e : Sorted(counts.clusters)) {
        w.U8(kCluster);
        w.Str(e->first);
        w.U64(e->second);
        if (!out.EndRecord())
            return false;
    }
    return out.Finish();
}

bool MergeConcordanceCounts(ConcordanceCounts &counts, const ReceivePiece &receive, std::string &error)
{
    return ReadStream(receive, [&](uint8_t kind, BinaryReader &r, std::string &) {
        switch (kind) {
        case kTotals:
            // Totals from every part are summed.
            counts.corpusTokens += r.U64();
            counts.hitsFound += r.U64();
            return r.Ok();
        case kText:
            return ReadTextReason(r, counts.reasons);
        case kCollocate: {
            std::string word = r.Str();
            const uint32_t n = r.U32();
            if (!r.CountFits(n, 4))
                return false;
            // A collocate met for the first time gets n zeros; later parts must send the same
            // length or the part fails. Example: [1,2,0] then [0,1,3] give [1,3,3].
            auto &v = counts.collocates[word];
            if (v.empty())
                v.assign(n, 0);
            if (v.size() != n)
                return false;
            for (auto &x : v)
                x += r.U32();
            return r.Ok();
        }
        case kCluster: {
            std::string key = r.Str();
            const uint64_t f = r.U64();
            if (!r.Ok())
                return false;
            // Cluster frequencies are summed under their key, and a new key starts from zero.
            counts.clusters[key] += f;
            return true;
        }
        default:
            return false;
        }
    }, error);
}

bool SendWords(const std::vector<std::string> &words, const SendPiece &send, size_t pieceBytes)
{
    PieceWriter out(send, pieceBytes);
    for (const auto &word : words) {
        out.Out().U8(kItem);
        out.Out().Str(word);
        if (!out.EndRecord())
            return false;
    }
    return out.Finish();
}

bool ReceiveWords(std::vector<std::string> &words, const ReceivePiece &receive, std::string &error)
{
    // The list is cleared first, so it holds only this stream's words, in the order they were
    // sent.
    words.clear();
    return ReadStream(receive, [&](uint8_t kind, BinaryReader &r, std::string &) {
        if (kind != kItem)
            return false;
        words.push_back(r.Str());
        return r.Ok();
    }, error);
}

bool SendCounts(const std::vector<uint64_t> &counts, const SendPiece &send, size_t pieceBytes)
{
    PieceWriter out(send, pieceBytes);
    for (uint64_t c : counts) {
        out.Out().U8(kItem);
        out.Out().U64(c);
        if (!out.EndRecord())
            return false;
    }
    return out.Finish();
}

bool AddCounts(std::vector<uint64_t> &counts, const ReceivePiece &receive, std::string &error)
{
    // counts must already hold one entry per value sent, and each kItem adds to the next entry.
    // Example: with three entries, a part sending two fails with 'counts missing', and a part
    // sending four fails in the callback.
    size_t next = 0;
    const bool read = ReadStream(receive, [&](uint8_t kind, BinaryReader &r, std::string &) {
        if (kind != kItem || next >= counts.size())
            return false;
        counts[next++] += r.U64();
        return r.Ok();
    }, error);
    if (read && next != counts.size()) {
        error = "counts missing";
        return false;
    }
    return read;
}

bool SendConcLines(const std::vector<ConcLine> &lines, const SendPiece &send, size_t pieceBytes)
{
    PieceWriter out(send, pieceBytes);
    BinaryWriter &w = out.Out();
    for (const auto &l : lines) {
        w.U8(kLine);
        WriteConcLine(w, l);
        if (!out.EndRecord())
            return false;
    }
    return out.Finish();
}

bool ReceiveConcLines(const ReceivePiece &receive, const std::function<void(ConcLine &&)> &take,
                      std::string &error)
{
    // Each line goes to take as soon as it is read, so lines from earlier pieces have already been
    // taken if a later piece fails.
    return ReadStream(receive, [&](uint8_t kind, BinaryReader &r, std::string &) {
        if (kind != kLine)
            return false;
        ConcLine l = ReadConcLine(r);
        if (!r.Ok())
            return false;
        take(std::move(l));
        return true;
    }, error);
}

// ---- indexes ----

bool SendIndexPart(const CorpusIndex &index, const std::vector<std::string> &skipped,
                   const SendPiece &send, size_t pieceBytes)
{
    // Without positions, no kTextPositions or kPositions records are sent.
    return SendIndexPart(index, nullptr, skipped, send, pieceBytes);
}

bool SendIndexPart(const CorpusIndex &index, const IndexPositions *positions,
    const std::vector<std::string> &skipped, const SendPiece &send, size_t pieceBytes)
{
    // Sends skipped texts and the types, then for each text its name and sections, its tokens in
    // runs, and, when positions covers that text, its file details and position arrays.
    PieceWriter out(send, pieceBytes);
    BinaryWriter &w = out.Out();
    for (const auto &s : skipped) {
        w.U8(kSkipped);
        w.Str(s);
        if (!out.EndRecord())
            return false;
    }
    for (const auto &type : index.types) {
        w.U8(kType);
        w.Str(type);
        if (!out.EndRecord())
            return false;
    }
    // Tokens go in runs that fit a piece, so that no record outgrows it.
    const size_t run = std::max<size_t>(1, pieceBytes / sizeof(uint32_t));
    // An array of 32-bit numbers in runs of kPositions records.
    auto sendArray = [&](PositionsArray which, const uint32_t *data, size_t count) {
        // Eight bytes are set aside for each kPositions record's own fields. Example: pieceBytes
        // 4096 gives 1022 values per record; a pieceBytes of 8 or less gives 1.
        const size_t chunk
            = std::max<size_t>(1, (pieceBytes > 8 ? pieceBytes - 8 : 0) / sizeof(uint32_t));
        for (size_t i = 0; i < count; i += chunk) {
            const size_t n = std::min(chunk, count - i);
            w.U8(kPositions);
            w.U8(which);
            w.U32(uint32_t(n));
            w.Raw(data + i, n * sizeof(uint32_t));
            if (!out.EndRecord())
                return false;
        }
        return true;
    };
    for (size_t x = 0; x < index.texts.size(); ++x) {
        const auto &t = index.texts[x];
        w.U8(kIndexText);
        w.Str(t.name);
        w.U32(uint32_t(t.sections.size()));
        for (const auto &[name, at] : t.sections) {
            w.Str(name);
            w.U32(at);
        }
        if (!out.EndRecord())
            return false;
        // Example: pieceBytes 4096 gives runs of 1024 tokens, so a text of 2500 tokens sends 1024,
        // 1024 and 452.
        for (size_t i = 0; i < t.tokens.size(); i += run) {
            const size_t n = std::min(run, t.tokens.size() - i);
            w.U8(kTokens);
            w.U32(uint32_t(n));
            w.Raw(&t.tokens[i], n * sizeof(uint32_t));
            if (!out.EndRecord())
                return false;
        }
        // Texts past the end of positions->texts go without positions, and a receiver that asks
        // for positions then rejects the part, because it needs them for every text.
        if (!positions || x >= positions->texts.size())
            continue;
        const TextPositions &p = positions->texts[x];
        w.U8(kTextPositions);
        w.U8(p.direct ? 1 : 0);
        w.U64(p.size);
        w.I64(p.modifiedNs);
        // The fingerprint travels once, with the first text, and the receiver reads it only for
        // that text.
        if (x == 0)
            w.Str(positions->fingerprint);
        if (!out.EndRecord())
            return false;
        // Odd lengths are flattened to word, bytes pairs so they travel as one 32-bit array; the
        // receiver splits them back into pairs.
        std::vector<uint32_t> odd;
        for (const auto &[word, bytes] : p.oddLengths)
            odd.insert(odd.end(), { word, bytes });
        if (!sendArray(kOffsets, p.offsets.data(), p.offsets.size())
            || !sendArray(kSentenceEnds, p.sentenceEnds.data(), p.sentenceEnds.size())
            || !sendArray(kParagraphEnds, p.paragraphEnds.data(), p.paragraphEnds.size())
            || !sendArray(kOddLengths, odd.data(), odd.size()))
            return false;
    }
    return out.Finish();
}

bool ReceiveIndexPart(CorpusIndex &index, std::vector<std::string> &skipped,
                      const ReceivePiece &receive, std::string &error)
{
    return ReceiveIndexPart(index, nullptr, skipped, receive, error);
}

bool ReceiveIndexPart(CorpusIndex &index, IndexPositions *positions,
    std::vector<std::string> &skipped, const ReceivePiece &receive, std::string &error)
{
    // Records must come in the order SendIndexPart writes them, because kTokens and position
    // records attach to the last text received.
    const bool read = ReadStream(receive, [&](uint8_t kind, BinaryReader &r, std::string &) {
        switch (kind) {
        case kSkipped:
            skipped.push_back(r.Str());
            return r.Ok();
        case kType:
            index.types.push_back(r.Str());
            return r.Ok();
        case kIndexText: {
            CorpusIndex::Text t;
            t.name = r.Str();
            const uint32_t sections = r.U32();
            // The section count is checked with CountFits, at 8 bytes per section, before the loop
            // reads the sections.
            if (!r.CountFits(sections, 8))
                return false;
            for (uint32_t i = 0; i < sections; ++i) {
                std::string name = r.Str();
                // The name is read into its own variable first because the order of
                // function-argument evaluation is unspecified; reading both inside emplace_back
                // could take the position before the name.
                t.sections.emplace_back(std::move(name), r.U32());
            }
            index.texts.push_back(std::move(t));
            return r.Ok();
        }
        case kTokens: {
            const uint32_t n = r.U32();
            if (index.texts.empty() || !r.CountFits(n, 4))
                return false;
            auto &tokens = index.texts.back().tokens;
            const size_t at = tokens.size();
            tokens.resize(at + n);
            r.Raw(&tokens[at], size_t(n) * sizeof(uint32_t));
            return r.Ok();
        }
        case kTextPositions: {
            // The positions of the text last received.
            if (!positions || index.texts.size() != positions->texts.size() + 1)
                return false;
            // This is reached only when the latest text is the one text still without positions,
            // which keeps positions->texts aligned with index.texts.
            TextPositions &p = positions->texts.emplace_back();
            p.direct = r.U8() != 0;
            p.size = r.U64();
            p.modifiedNs = r.I64();
            // Only the first text's record carries the fingerprint, as the sender writes it.
            if (positions->texts.size() == 1)
                positions->fingerprint = r.Str();
            return r.Ok();
        }
        case kPositions: {
            const uint8_t which = r.U8();
            const uint32_t n = r.U32();
            // Arrays attach to the latest text, which must already have its kTextPositions record.
            if (!positions || positions->texts.size() != index.texts.size() || index.texts.empty()
                || which > kOddLengths || !r.CountFits(n, 4))
                return false;
            TextPositions &p = positions->texts.back();
            std::vector<uint32_t> values(n);
            r.Raw(values.data(), size_t(n) * sizeof(uint32_t));
            auto &to = which == kOffsets ? p.offsets
                : which == kSentenceEnds ? p.sentenceEnds
                                         : p.paragraphEnds;
            // Offsets, sentence ends and paragraph ends are appended, so an array split over
            // several records is rebuilt in order.
            if (which != kOddLengths) {
                to.insert(to.end(), values.begin(), values.end());
                return r.Ok();
            }
            // Odd lengths come as word, bytes pairs, so an odd count means a damaged record.
            if (n % 2)
                return false;
            for (uint32_t i = 0; i < n; i += 2)
                p.oddLengths.emplace_back(values[i], values[i + 1]);
            return r.Ok();
        }
        default:
            return false;
        }
    }, error);
    if (!read)
        return false;
    // A part with positions has them for every text, each word's offset among them.
    if (positions) {
        // Example: tokens [5, break, 7, 2] hold three words, so that text needs exactly three
        // offsets.
        bool whole = positions->texts.size() == index.texts.size();
        for (size_t x = 0; whole && x < index.texts.size(); ++x) {
            const auto &tokens = index.texts[x].tokens;
            const auto words = size_t(tokens.size()
                - size_t(std::count(tokens.begin(), tokens.end(), CorpusIndex::kSentenceBreak)));
            whole = positions->texts[x].offsets.size() == words;
        }
        if (!whole) {
            error = "an index part with damaged positions";
            return false;
        }
    }
    // MergeIndexParts relies on sorted types and token numbers within them.
    bool sound = std::adjacent_find(index.types.begin(), index.types.end(),
                                    [](const auto &a, const auto &b) { return !(a < b); }) == index.types.end();
    // Every token must be a sentence break or a number within the part's own types.
    for (const auto &t : index.texts)
        for (uint32_t id : t.tokens)
            sound = sound && (id == CorpusIndex::kSentenceBreak || id < index.types.size());
    if (!sound)
        error = "a damaged index part";
    return sound;
}

// Builds out from scratch and consumes parts, clearing each part's types and moving its texts into
// out. The types become the sorted union of all parts' types, and tokens are renumbered into that
// union. Frequencies, token totals and text counts are then recounted from the tokens.
void MergeIndexParts(std::vector<CorpusIndex> &parts, CorpusIndex &out)
{
    out = CorpusIndex{};
    // The header comes from the first part; its texts list is rebuilt below from every part in
    // order.
    if (!parts.empty())
        out.header = parts.front().header;
    out.header.texts.clear();
    for (const auto &p : parts)
        out.types.insert(out.types.end(), p.types.begin(), p.types.end());
    std::sort(out.types.begin(), out.types.end());
    out.types.erase(std::unique(out.types.begin(), out.types.end()), out.types.end());
    out.typeFreq.assign(out.types.size(), 0);
    out.typeTexts.assign(out.types.size(), 0);
    // last[id] holds the number of the last text that counted id, so a text adds at most one to
    // typeTexts. Text numbers start at 1, so the initial 0 matches no text.
    std::vector<uint32_t> last(out.types.size(), 0);
    uint32_t textNumber = 0;
    for (auto &p : parts) {
        // Each part's types are sorted too: one walk finds their new numbers.
        std::vector<uint32_t> remap(p.types.size());
        size_t g = 0;
        for (size_t i = 0; i < p.types.size(); ++i) {
            // Both lists are sorted and every part type is in the union, so g only moves forward.
            // Example: out [a,b,c] and part types [b,c] give remap [1,2].
            while (out.types[g] != p.types[i])
                ++g;
            remap[i] = uint32_t(g);
        }
        p.types.clear();
        for (auto &t : p.texts) {
            ++textNumber;
            for (uint32_t &id : t.tokens) {
                if (id == CorpusIndex::kSentenceBreak)
                    continue;
                // Tokens are rewritten in place before the text moves into out; sentence breaks
                // keep their value and count toward no type.
                id = remap[id];
                ++out.typeFreq[id];
                ++out.totalTokens;
                if (last[id] != textNumber) {
                    last[id] = textNumber;
                    ++out.typeTexts[id];
                }
            }
            out.header.texts.push_back(t.name);
            out.texts.push_back(std::move(t));
        }
        p.texts.clear();
    }
}

// ---- whole-list collocates ----

bool SendWholeListPart(const WholeListCounts &counts, size_t first, size_t end,
                       const SendPiece &send, size_t pieceBytes)
{
    // Sends corpus tokens, the reasons of texts first..end, the words with their frequencies, then
    // the pairs. WholeListMerge requires the words in strictly ascending order and the pair keys
    // ascending, each key once.
    PieceWriter out(send, pieceBytes);
    BinaryWriter &w = out.Out();
    w.U8(kTotals);
    w.U64(counts.corpusTokens);
    // The second totals value is read and dropped by WholeListMerge; it keeps the kTotals layout
    // of the dazazevance counts.
    w.U64(0);
    if (!WriteTextReasons(out, counts.reasons, first, end))
        return false;
    for (size_t i = 0; i < counts.words.size(); ++i) {
        w.U8(kType);
        w.Str(counts.words[i]);
        w.U64(counts.freq[i]);
        if (!out.EndRecord())
            return false;
    }
    for (const auto &p : counts.pairs) {
        w.U8(kPair);
        // The key packs the node's word number in the high 32 bits and the collocate's in the low
        // 32.
        w.U64(p.key);
        w.U32(p.left);
        w.U32(p.right);
        if (!out.EndRecord())
            return false;
    }
    return out.Finish();
}

namespace {

// Merges one part into whole-list counts as it streams in: its words first (joined with the
// counts' words once the first pair or the end arrives), then its pairs, merged in key order.
class WholeListMerge {
public:
    explicit WholeListMerge(WholeListCounts &counts) : m_counts(counts) {}

    bool Record(uint8_t kind, BinaryReader &r)
    {
        switch (kind) {
        case kTotals:
            m_counts.corpusTokens += r.U64();
            // The unused second totals value is read and dropped.
            r.U64();
            return r.Ok();
        case kText:
            return ReadTextReason(r, m_counts.reasons);
        case kType: {
            std::string word = r.Str();
            const uint64_t f = r.U64();
            // Words come sorted, each once, before any pair.
            if (!r.Ok() || m_joined || (!m_words.empty() && !(m_words.back() < word)))
                return false;
            m_words.push_back(std::move(word));
            m_freq.push_back(f);
            return true;
        }
        case kPair:
            return Pair(r);
        default:
            return false;
        }
    }
    // After the end record: the counts' pairs not met are kept.
    void Finish()
    {
        // Join runs here as well, so a part with words but no pairs still merges its words.
        Join();
        // Counts pairs with keys above the part's last pair are already sorted and are appended
        // unchanged.
        m_merged.insert(m_merged.end(), m_counts.pairs.begin() + std::ptrdiff_t(m_next), m_counts.pairs.end());
        m_counts.pairs = std::move(m_merged);
    }

private:
    // The counts' words and the part's, sorted; both sides renumbered (in order, so that
    // pairs stay sorted by key).
    void Join()
    {
        if (m_joined)
            return;
        m_joined = true;
        std::vector<std::string> words;
        std::vector<uint64_t> freq;
        std::vector<uint32_t> mine(m_counts.words.size());
        m_remap.resize(m_words.size());
        size_t a = 0, b = 0;
        while (a < mine.size() || b < m_words.size()) {
            // A merge of two sorted lists: on equal words the counts' side is taken and both sides
            // get the same new number. Example: counts [b,d] and part [a,b] give [a,b,d], mine
            // [1,2] and m_remap [0,1], and b's frequency becomes the sum.
            const bool takeMine = b == m_words.size() || (a < mine.size() && m_counts.words[a] <= m_words[b]);
            const bool both = takeMine && b < m_words.size() && m_counts.words[a] == m_words[b];
            const auto id = uint32_t(words.size());
            if (takeMine) {
                words.push_back(std::move(m_counts.words[a]));
                freq.push_back(m_counts.freq[a]);
                mine[a++] = id;
            } else {
                words.push_back(std::move(m_words[b]));
                freq.push_back(0);
            }
            if (both || !takeMine) {
                freq.back() += m_freq[b];
                m_remap[b++] = id;
            }
        }
        // The renumbering keeps word order, so the re-keyed pairs stay sorted by key.
        for (auto &p : m_counts.pairs)
            p.key = uint64_t(mine[p.key >> 32]) << 32 | mine[p.key & 0xFFFFFFFFu];
        m_counts.words = std::move(words);
        m_counts.freq = std::move(freq);
        m_words.clear();
        m_merged.reserve(m_counts.pairs.size());
    }
    bool Pair(BinaryReader &r)
    {
        Join();
        const uint64_t key = r.U64();
        const uint32_t left = r.U32(), right = r.U32();
        // node comes from the high 32 bits and collocate from the low; both must be word numbers
        // of this part.
        const uint64_t node = key >> 32, collocate = key & 0xFFFFFFFFu;
        if (!r.Ok() || node >= m_remap.size() || collocate >= m_remap.size())
            return false;
        const CollocatePair p{uint64_t(m_remap[node]) << 32 | m_remap[collocate], left, right};
        auto &mine = m_counts.pairs;
        // Counts pairs with smaller keys go into the merged list first, which keeps it sorted.
        while (m_next < mine.size() && mine[m_next].key < p.key)
            m_merged.push_back(mine[m_next++]);
        if (!m_merged.empty() && m_merged.back().key >= p.key)
            return false; // a part's pairs come sorted, each key once
        // A key present on both sides has its left and right counts summed.
        if (m_next < mine.size() && mine[m_next].key == p.key) {
            CollocatePair sum = mine[m_next++];
            sum.left += p.left;
            sum.right += p.right;
            m_merged.push_back(sum);
        } else {
            m_merged.push_back(p);
        }
        return true;
    }

    WholeListCounts &m_counts;
    // The part's words and frequencies, kept until Join merges them into the counts.
    std::vector<std::string> m_words;
    std::vector<uint64_t> m_freq;
    // Maps a part word number to its merged word number; filled by Join.
    std::vector<uint32_t> m_remap;
    // Pairs built in key order; they replace the counts' pairs in Finish.
    std::vector<CollocatePair> m_merged;
    // Index of the first counts pair not yet moved into m_merged.
    size_t m_next = 0;
    bool m_joined = false;
};

} // namespace

bool MergeWholeListPart(WholeListCounts &counts, const ReceivePiece &receive, std::string &error)
{
    // Finish runs only when the stream reaches its end record. After a failed read, counts may
    // already hold the part's totals, reasons, joined words and re-keyed pairs, but its pairs are
    // not replaced.
    WholeListMerge merge(counts);
    if (!ReadStream(receive, [&](uint8_t kind, BinaryReader &r, std::string &) { return merge.Record(kind, r); },
                    error))
        return false;
    merge.Finish();
    return true;
}

} // namespace vb::engine
