#pragma once
// Dazazevances from an index: beside its ".tokens" and ".types" files an index keeps a
// ".positions" file (formats.md) with every word type's running words and bytes, and each
// text's sentence and paragraph ends, size and modification time. A search word's hits come
// from its postings, and only the windows of text around the kept lines are read. Whatever
// the positions cannot give exactly as the scan does is left to the scan, which is then run
// instead (the reason is told).
#include "engine/compute.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vb::engine
{

// What an index keeps of one text beyond its tokens.
struct TextPositions {
    std::vector<uint32_t> offsets; // byte of each running word in the cleaned text
    // (running word, bytes) of the words whose bytes differ in number from their key's.
    std::vector<std::pair<uint32_t, uint32_t>> oddLengths;
    // Running words before each sentence end and each paragraph end, as the scan counts them.
    std::vector<uint32_t> sentenceEnds, paragraphEnds;
    bool direct = false; // a plain file whose cleaned text is its very bytes
    uint64_t size = 0;
    int64_t modifiedNs = 0;
};

// The positions of an index's texts (in the index's order) and the reading settings they
// were found with.
struct IndexPositions {
    std::string fingerprint;
    std::vector<TextPositions> texts;
};

// The settings that decide the words of a text and their bytes, as one string: an index's
// positions serve only a search with the same.
std::string ReadingFingerprint(const TextSettings &settings, const MarkupLists &markup);

// ComputeIndex that also collects the positions.
bool ComputeIndex(
    ComputeContext &ctx, CorpusIndex &out, IndexPositions *positions, std::string &error);

// The positions of the parts of an index made by several processes (runs of neighbouring
// texts, in text order), as MergeIndexParts joins their indexes.
void MergePositionsParts(std::vector<IndexPositions> &parts, IndexPositions &out);

// "<stem>.positions" beside "<stem>.tokens".
std::string PositionsPathFor(const std::string &tokensPath);
bool WritePositionsFile(const CorpusIndex &index, const IndexPositions &positions,
    const std::string &path, std::string &error);

// How a dazazevance was computed: from the index, or by the scan and why.
struct IndexSearchUse {
    bool fromIndex = false;
    std::string reason; // why the texts were scanned ("" when the index served)
};

// The dazazevance of the search words over ctx.texts, from the index whose token file is
// `tokensPath` where it gives exactly the scan's result, else by ComputeConcordance.
bool ComputeConcordanceFromIndex(ComputeContext &ctx, const std::vector<std::string> &searchWords,
    const std::string &tokensPath, ConcResult &out, IndexSearchUse &use, std::string &error);

} // namespace vb::engine
