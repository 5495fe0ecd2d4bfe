// The cost of merging word-list parts on rank 0: a part of N distinct words (8 dispersion
// divisions each, as the default settings count them) is written as pieces and added into
// counts that already hold half of its words, as rank 0's own share would.
#include "engine/partial_results.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <random>

namespace {

using namespace vb::engine;

struct Counts {
    WordTable words;
    std::vector<uint64_t> freq;
    std::vector<uint32_t> texts, lemmaTexts, head;
    std::vector<uint8_t> flags;
    std::vector<uint32_t> disp;
    std::vector<TextStatistics> perText;
    std::vector<char> ok;
    std::vector<std::string> reasons;
    WordCountTable table{words, freq, texts, lemmaTexts, head, flags, disp, 8, perText, ok, reasons};
    explicit Counts(size_t textCount) : perText(textCount), ok(textCount, 1), reasons(textCount) {}
};

std::string Word(std::mt19937 &rng, size_t i)
{
    std::string w;
    const int n = 3 + int(rng() % 9);
    for (int k = 0; k < n; ++k)
        w += char('a' + rng() % 26);
    return w + std::to_string(i);
}

void Fill(Counts &c, size_t words, size_t from, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (size_t i = from; i < from + words; ++i) {
        const uint32_t g = c.table.Insert(Word(rng, i));
        c.freq[g] += 1 + rng() % 1000;
        c.texts[g] += 1;
        for (int k = 0; k < 8; ++k)
            c.disp[size_t(g) * 8 + k] += rng() % 100;
    }
}

// Writing a part of `words` words into 1 MB pieces (the sending rank's cost).
void BM_SendPart(benchmark::State &state)
{
    const size_t words = size_t(state.range(0));
    Counts part(50);
    Fill(part, words, 0, 1);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        SendWordCountPart(part.table, 0, 50, [&](std::string_view p) {
            bytes += p.size();
            return true;
        });
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(words));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["part MB"] = double(bytes) / 1e6;
}

// Adding a part of `words` words to counts holding half of them (rank 0's cost per rank).
void BM_MergePart(benchmark::State &state)
{
    const size_t words = size_t(state.range(0));
    Counts part(50);
    Fill(part, words, 0, 1);
    std::deque<std::string> pieces;
    SendWordCountPart(part.table, 0, 50, [&](std::string_view p) {
        pieces.emplace_back(p);
        return true;
    });
    size_t bytes = 0;
    for (const auto &p : pieces)
        bytes += p.size();
    for (auto _ : state) {
        state.PauseTiming();
        auto merged = std::make_unique<Counts>(100);
        Fill(*merged, words / 2, words / 2, 2); // words met by rank 0 too (other keys)
        Fill(*merged, words / 2, 0, 1);
        size_t next = 0;
        state.ResumeTiming();
        std::string error;
        MergeWordCountPart(merged->table, [&](std::string &piece, std::string &) {
            piece = pieces[next++];
            return true;
        }, error);
        benchmark::DoNotOptimize(merged->freq.data());
        state.PauseTiming();
        merged.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(words));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

BENCHMARK(BM_SendPart)->Arg(60000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergePart)->Arg(60000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
