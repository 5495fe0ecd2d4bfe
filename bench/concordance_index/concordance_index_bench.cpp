// A search word's dazazevance lines from the index against the scan of the texts, on the
// engine benchmark's corpus (bench/engine/run.sh makes it; bench/concordance_index/run.sh
// too): a rare word (about 50 hits), a word of about 100 per million running words (as
// "lord" in a general corpus) and "river" (about 850 per million), with minimal processing
// (lines only) and with the default processing (collocates and clusters too); the default
// context of 1000 characters; every thread. The index is written once beside
// the corpus. CPU time is the whole process's (the work runs on worker threads).
#include "engine/concordance_from_index.h"
#include "engine/library.h"
#include "engine/result_files.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace vb::engine;

namespace
{

constexpr uint32_t kPositionsVersion = 1;

struct Corpus {
    std::string spec, tokens;
    std::string words[3]; // rare, "lord"-like, river
    uint64_t freq[3] = { 0, 0, 0 };
    std::string error;
};

std::string CorpusFolder()
{
    if (const char *c = std::getenv("VB_BENCH_CORPUS"); c && *c)
        return c;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bench-engine"
        / "corpus-200mb-50-topics")
        .string();
}

// The word of the index's types whose frequency is nearest `target`.
size_t Nearest(const CorpusIndex &types, double target)
{
    size_t best = 0;
    for (size_t i = 0; i < types.types.size(); ++i)
        if (std::fabs(double(types.typeFreq[i]) - target)
            < std::fabs(double(types.typeFreq[best]) - target))
            best = i;
    return best;
}

const Corpus &TheCorpus()
{
    static const Corpus corpus = [] {
        Corpus c;
        const std::string folder = CorpusFolder();
        if (!fs::is_directory(folder)) {
            c.error = folder
                + " not found: run bench/concordance_index/run.sh (or bench/engine/run.sh) first";
            return c;
        }
        c.spec = folder + "/*.txt";
        c.tokens = fs::path(folder).parent_path().string() + "/conc-index/corpus.tokens";
        fs::create_directories(fs::path(c.tokens).parent_path());
        // An index of an older positions format is made again.
        std::ifstream positions(PositionsPathFor(c.tokens), std::ios::binary);
        char head[12] = {};
        positions.read(head, sizeof head);
        const uint32_t version = uint32_t(uint8_t(head[8])) | uint32_t(uint8_t(head[9])) << 8;
        if (std::string_view(head, 8) != "VBPOSITS" || version != kPositionsVersion) {
            Library lib;
            lib.AddAllFiles(c.spec, "", false);
            if (!lib.ComputeTallierIndex(c.tokens)) {
                c.error = "indexing failed: " + lib.FailureMessage();
                return c;
            }
        }
        std::ifstream in(ReplaceExtension(c.tokens, ".types"), std::ios::binary);
        const std::string data { std::istreambuf_iterator<char>(in), {} };
        CorpusIndex types;
        if (!ParseIndexTypes(data, types, c.error))
            return c;
        uint64_t total = 0;
        for (const uint64_t f : types.typeFreq)
            total += f;
        const size_t rare = Nearest(types, 50), lord = Nearest(types, double(total) * 100e-6);
        c.words[0] = types.types[rare];
        c.words[1] = types.types[lord];
        c.words[2] = "river";
        c.freq[0] = types.typeFreq[rare];
        c.freq[1] = types.typeFreq[lord];
        for (size_t i = 0; i < types.types.size(); ++i)
            if (types.types[i] == "river")
                c.freq[2] = types.typeFreq[i];
        return c;
    }();
    return corpus;
}

void BM_Dazazevance(benchmark::State &state)
{
    const Corpus &c = TheCorpus();
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    const auto which = size_t(state.range(0));
    const bool fromIndex = state.range(1) != 0;
    const bool collocates = state.range(2) != 0;
    Library lib;
    lib.AddAllFiles(c.spec, "", false);
    lib.Settings().conc.computeCollocates = collocates;
    lib.AddASearchWord(c.words[which], 0);
    size_t lines = 0;
    for (auto _ : state) {
        const bool ok = fromIndex ? lib.ComputeDazazevanceFromIndex(c.tokens)
                                  : lib.ComputeDazazevance(false, 4);
        if (!ok
            || (fromIndex
                && lib.DazazevanceIndexUse().rfind("dazazevance from the index", 0) != 0)) {
            state.SkipWithError((lib.FailureMessage() + " " + lib.DazazevanceIndexUse()).c_str());
            return;
        }
        lines = lib.Conc()->lines.size();
        lib.FreeUpConc();
    }
    state.SetLabel(c.words[which] + (fromIndex ? " from the index" : " by scanning")
        + (collocates ? ", with collocates and clusters" : ", lines only"));
    state.counters["lines"] = double(lines);
    state.counters["freq"] = double(c.freq[which]);
}

} // namespace

// Arguments: word (0 rare, 1 "lord"-like, 2 river), way (0 scan, 1 index), collocates and
// clusters (0 minimal processing: lines only, 1 the default processing).
BENCHMARK(BM_Dazazevance)
    ->ArgsProduct({ { 0, 1, 2 }, { 1, 0 }, { 0, 1 } })
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
