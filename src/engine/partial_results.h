#pragma once
// Results computed in parts: several processes each count some of a command's texts, and one
// of them merges the parts into the result a single process would have made of all texts.
//
// A part travels as a stream of records cut into pieces of about a megabyte, so neither side
// ever holds a whole part as bytes: the sender writes its words sorted by their bytes, the
// receiver adds each piece into its own counts as it arrives. The stream carries the part's
// state first (a part that failed says why and holds nothing else), then its texts' rows,
// then its words, then an end record.
#include "engine/binary_io.h"
#include "engine/results.h"
#include "engine/word_table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vb::engine {

// The merged counts of a word list before the list is made from them (ComputeWordList's
// tables, by word id): the part a process computed, or the sum of several parts.
struct WordCountTable {
    WordTable &words;
    std::vector<uint64_t> &freq;
    std::vector<uint32_t> &texts, &lemmaTexts, &head;
    std::vector<uint8_t> &flags;
    std::vector<uint32_t> &disp; // `divisions` counters per word
    int divisions;
    // By text of the whole command: its row, whether it was counted, why not.
    std::vector<TextStatistics> &perText;
    std::vector<char> &ok;
    std::vector<std::string> &reasons;

    // The id of `key`, added with zero counts when new.
    uint32_t Insert(std::string_view key);
};

// A word list computed in parts: this process counts the texts [firstText, endText) of the
// command's texts; `exchange` is then given the counts of those texts (and, on the merging
// process, adds the other parts to them). It returns false when no list is to be made here:
// with an empty error when the part was handed on, else with the reason.
struct WordListParts {
    size_t firstText = 0, endText = SIZE_MAX;
    std::function<bool(WordCountTable &, std::string &error)> exchange;
    bool Counts(size_t text) const { return text >= firstText && text < endText; }
};

// The counts of a dazazevance before its lines are chosen (ComputeConcordance's tables): the
// part a process computed, or the sum of several parts.
struct ConcordanceCounts {
    std::unordered_map<std::string, std::vector<uint32_t>> &collocates; // by position, L..1 1..R
    std::unordered_map<std::string, uint64_t> &clusters;
    std::unordered_map<std::string, uint64_t> &corpusFreq; // of each collocate
    uint64_t &corpusTokens;
    uint64_t &hitsFound;                 // before the entries-wanted limits
    std::vector<std::string> &reasons;   // by text of the whole command: why it was not read
    // This process's count of any word in its texts.
    std::function<uint64_t(std::string_view word)> frequencyOf;
};

// A dazazevance computed in parts: this process searches the texts [firstText, endText).
// `exchangeCounts` is given its counts (the merging process adds the others' and the corpus
// frequencies of every collocate), then `exchangeLines` its lines in text order, the
// entries-wanted limits applied to its texts alone (the merging process chooses among all
// parts' lines). Both return false when no result is to be made here.
struct ConcordanceParts {
    size_t firstText = 0, endText = SIZE_MAX;
    std::function<bool(ConcordanceCounts &, std::string &error)> exchangeCounts;
    std::function<bool(std::vector<ConcLine> &, std::string &error)> exchangeLines;
    bool Counts(size_t text) const { return text >= firstText && text < endText; }
};

// A pair of word-list collocates: node word number << 32 | collocate word number, and how
// often the collocate stood left and right of the node.
struct CollocatePair {
    uint64_t key;
    uint32_t left, right;
};

// The counts of whole-list collocates before their rows are made (ComputeWholeListCollocates'
// tables): the part a process computed, or the sum of several parts.
struct WholeListCounts {
    std::vector<std::string> &words;   // sorted by bytes; pairs number them
    std::vector<uint64_t> &freq;       // by word
    uint64_t &corpusTokens;
    std::vector<CollocatePair> &pairs; // sorted by key, each key once
    std::vector<std::string> &reasons; // by text of the whole command: why it was not read
};

// Whole-list collocates computed in parts: this process counts the texts [firstText,
// endText); `exchange` is given the counts (the merging process adds the others'). It
// returns false when no result is to be made here.
struct WholeListParts {
    size_t firstText = 0, endText = SIZE_MAX;
    std::function<bool(WholeListCounts &, std::string &error)> exchange;
    bool Counts(size_t text) const { return text >= firstText && text < endText; }
};

// Sends one piece of a part's stream; false when it could not be sent.
using SendPiece = std::function<bool(std::string_view piece)>;
// Receives the next piece; false (with a reason) when none came.
using ReceivePiece = std::function<bool(std::string &piece, std::string &error)>;

inline constexpr size_t kPartPieceBytes = size_t(1) << 20;

// Sends the counts of the texts [first, end) as a part, words sorted by their bytes.
bool SendWordCountPart(const WordCountTable &counts, size_t first, size_t end,
                       const SendPiece &send, size_t pieceBytes = kPartPieceBytes);
// Sends a part that failed, with the reason.
bool SendFailedPart(const std::string &reason, const SendPiece &send);
// Takes in a part that is known to have failed (sent when the computation ended before its
// exchange); false when what came was not such a part.
bool ReceiveFailedPart(const ReceivePiece &receive, std::string &reason);
// Adds a part, piece by piece, to `counts`. False with the reason when the part failed, was
// damaged or did not arrive whole; the counts must then be thrown away.
bool MergeWordCountPart(WordCountTable &counts, const ReceivePiece &receive, std::string &error);

// A dazazevance's counts of the texts [first, end), collocates and clusters sorted by their
// words, and their merge.
bool SendConcordanceCounts(const ConcordanceCounts &counts, size_t first, size_t end,
                           const SendPiece &send, size_t pieceBytes = kPartPieceBytes);
bool MergeConcordanceCounts(ConcordanceCounts &counts, const ReceivePiece &receive, std::string &error);

// Words asked for, and the answer: one count per word in the same order.
bool SendWords(const std::vector<std::string> &words, const SendPiece &send,
               size_t pieceBytes = kPartPieceBytes);
bool ReceiveWords(std::vector<std::string> &words, const ReceivePiece &receive, std::string &error);
bool SendCounts(const std::vector<uint64_t> &counts, const SendPiece &send,
                size_t pieceBytes = kPartPieceBytes);
// Adds the counts received to `counts` (which has one per word asked for).
bool AddCounts(std::vector<uint64_t> &counts, const ReceivePiece &receive, std::string &error);

// A part's dazazevance lines; `take` is given each line received, in order.
bool SendConcLines(const std::vector<ConcLine> &lines, const SendPiece &send,
                   size_t pieceBytes = kPartPieceBytes);
bool ReceiveConcLines(const ReceivePiece &receive, const std::function<void(ConcLine &&)> &take,
                      std::string &error);

// An index of some texts (types sorted by bytes, as ComputeIndex makes it) with the lines of
// its texts that could not be read, as a part.
bool SendIndexPart(const CorpusIndex &index, const std::vector<std::string> &skipped,
                   const SendPiece &send, size_t pieceBytes = kPartPieceBytes);
bool ReceiveIndexPart(CorpusIndex &index, std::vector<std::string> &skipped,
    const ReceivePiece &receive, std::string &error);
// The same with the positions of the part's texts (concordance_from_index.h), which the
// part then carries for every text.
struct IndexPositions;
bool SendIndexPart(const CorpusIndex &index, const IndexPositions *positions,
    const std::vector<std::string> &skipped, const SendPiece &send,
    size_t pieceBytes = kPartPieceBytes);
bool ReceiveIndexPart(CorpusIndex &index, IndexPositions *positions,
    std::vector<std::string> &skipped, const ReceivePiece &receive, std::string &error);
// The index of all texts from the parts of runs of neighbouring texts, in text order: their
// types joined and sorted, token numbers renumbered, frequencies and texts per type counted
// again. The header is the first part's, with the texts of all.
void MergeIndexParts(std::vector<CorpusIndex> &parts, CorpusIndex &out);

// Whole-list collocate counts of the texts [first, end), and their merge: the words joined
// and renumbered, the pairs merged in key order as they arrive.
bool SendWholeListPart(const WholeListCounts &counts, size_t first, size_t end,
                       const SendPiece &send, size_t pieceBytes = kPartPieceBytes);
bool MergeWholeListPart(WholeListCounts &counts, const ReceivePiece &receive, std::string &error);

// A text's row in the part's stream.
void WriteTextStatistics(BinaryWriter &w, const TextStatistics &s);
bool ReadTextStatistics(BinaryReader &r, TextStatistics &s);

} // namespace vb::engine
