// Cost of one Get and one Set of settings records in the shared settings buffer.
#include "vbbuf/vbbuf.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace vb::vbbuf;

namespace
{

// A session of its own, so that a running suite is never touched.
struct BenchSession {
    // The session variable is set before SetupVbbufSharing, so the setup sees this process's own
    // session name.
    BenchSession()
    {
        const std::string name = "bench-vbbuf-" + std::to_string(::getpid());
        ::setenv("VERBARIUM_SESSION", name.c_str(), 1);
        SetupVbbufSharing();
    }
    // Runs when the static in Session() is destroyed at exit, removing the buffer this process set
    // up.
    ~BenchSession() { UnlinkVbbuf(); }
};

BenchSession &Session()
{
    // A function-local static: setup happens once, on the first benchmark's call, however many
    // benchmarks run.
    static BenchSession s;
    return s;
}

void BM_GetTextSettings(benchmark::State &state)
{
    Session();
    for (auto _ : state) {
        TTextSettingsRec t = GetTextSettings();
        benchmark::DoNotOptimize(t);
    }
    // The label shows the size of the record each Get copies.
    state.SetLabel(std::to_string(sizeof(TTextSettingsRec)) + " bytes");
}
BENCHMARK(BM_GetTextSettings);

void BM_SetTextSettings(benchmark::State &state)
{
    Session();
    // The record is read once before the loop and then changed in place, so each pass times only
    // one Set.
    TTextSettingsRec t = GetTextSettings();
    for (auto _ : state) {
        ++t.max_texts; // a real change every time
        benchmark::DoNotOptimize(SetTextSettings(t));
    }
}
BENCHMARK(BM_SetTextSettings);

void BM_GetConcSaveRec(benchmark::State &state)
{
    Session();
    for (auto _ : state) {
        TConcSaveRec r = GetConcSaveRec();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_GetConcSaveRec);

void BM_SetConcSaveRec(benchmark::State &state)
{
    Session();
    TConcSaveRec r = GetConcSaveRec();
    for (auto _ : state) {
        ++r.max_tag_gap;
        benchmark::DoNotOptimize(SetConcSaveRec(r));
    }
}
BENCHMARK(BM_SetConcSaveRec);

void BM_GetSetStopListSettings(benchmark::State &state)
{
    Session();
    for (auto _ : state) {
        TStopListSettingsRec s = GetStopListSettings(1);
        // Flipping the flag makes every Set a change; the Get sits inside the loop, so one Get and
        // one Set are timed together.
        s.continuous ^= 1;
        benchmark::DoNotOptimize(SetStopListSettings(1, s));
    }
}
BENCHMARK(BM_GetSetStopListSettings);

void BM_GetUserReadWriteFolder(benchmark::State &state)
{
    Session();
    // The folder is stored once before timing, so each pass only reads it back.
    SetUserReadWriteFolder(QStringLiteral("/home/someone/Documents/Verbarium7"));
    for (auto _ : state)
        benchmark::DoNotOptimize(GetUserReadWriteFolder());
}
BENCHMARK(BM_GetUserReadWriteFolder);

} // namespace

BENCHMARK_MAIN();
