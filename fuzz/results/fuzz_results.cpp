// Any bytes as each kind of result file the engine reads back, and as plot data.
#include "engine/compute.h"
#include "engine/result_files.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every reader gets the same bytes and a fresh result object. The error string is shared and
    // its content is ignored.
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::string error;
    vb::engine::WordListResult list;
    vb::engine::ParseWordList(bytes, list, error);
    vb::engine::KeywordStudy study;
    vb::engine::ParseKeywordStudy(bytes, study, error);
    vb::engine::ConcResult conc;
    vb::engine::ParseConc(bytes, conc, error);
    vb::engine::KeywordResult keywords;
    vb::engine::ParseKeywords(bytes, keywords, error);
    vb::engine::CorpusIndex index;
    // Tokens are read into this index only after its types were read.
    if (vb::engine::ParseIndexTypes(bytes, index, error))
        vb::engine::ParseIndexTokens(bytes, index, error);
    vb::engine::CorpusIndex tokens;
    // Tokens are also read into an empty index, so that path runs too.
    vb::engine::ParseIndexTokens(bytes, tokens, error);
    vb::engine::MovingWindowData plot;
    // The bytes are read as moving-window plot data as well.
    vb::engine::ReadPlotData(bytes, plot);
    return 0;
}
