// Reading every member of one archive, as `verbarium run` reads a corpus given as "*.zip"
// (engine), and checking every member of a chosen-texts set, as `verbarium texts check` does
// (textselection): both must grow linearly with the number of members. Archives of 1,000,
// 8,000 and 100,000 small members are made once under $TMPDIR (or /tmp).
#include "engine/text_source.h"
#include "textselection/shared_chosen_files.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <zip.h>

namespace
{

std::string FixtureArchive(int members)
{
    const char *tmp = std::getenv("TMPDIR");
    // One folder per archive, so that a folder walk meets that archive only.
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vb_bench_zip/" +
                            std::to_string(members);
    const std::string path = dir + "/members.zip";
    if (std::filesystem::exists(path))
        return path;
    std::filesystem::create_directories(dir);
    const std::string part = path + ".part";
    int err = 0;
    zip_t *z = zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return {};
    std::vector<std::string> texts(static_cast<size_t>(members));
    for (int i = 0; i < members; ++i) {
        texts[size_t(i)] =
            "Text number " + std::to_string(i) + " of the archive, a few words long.\n";
        const std::string name = "d" + std::to_string(i % 100) + "/t" + std::to_string(i) + ".txt";
        zip_file_add(z, name.c_str(),
                     zip_source_buffer(z, texts[size_t(i)].data(), texts[size_t(i)].size(), 0), 0);
    }
    if (zip_close(z) != 0)
        return {};
    std::filesystem::rename(part, path);
    return path;
}

void BM_RunReadsEveryMember(benchmark::State &state)
{
    const std::string archive = FixtureArchive(int(state.range(0)));
    if (archive.empty()) {
        state.SkipWithError("no fixture archive");
        return;
    }
    vb::engine::TextSettings settings;
    vb::engine::MarkupLists none;
    for (auto _ : state) {
        const auto items = vb::engine::ExpandFileSpecification(archive, "", false);
        size_t bytes = 0;
        std::string text, reason;
        for (const auto &item : items)
            if (vb::engine::LoadText(item, settings, none, text, nullptr, reason))
                bytes += text.size();
        if (items.size() != size_t(state.range(0)) || bytes == 0)
            state.SkipWithError("members missing");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RunReadsEveryMember)->Arg(1000)->Arg(8000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_TextsCheckOfEveryMember(benchmark::State &state)
{
    const std::string archive = FixtureArchive(int(state.range(0)));
    if (archive.empty()) {
        state.SkipWithError("no fixture archive");
        return;
    }
    const QString folder = QString::fromStdString(std::filesystem::path(archive).parent_path());
    for (auto _ : state) {
        state.PauseTiming();
        vb::textselection::TSharedChosenFilesClass set(false, 0);
        set.AddedFolderContents(folder, QStringLiteral("*.txt"), false, true);
        state.ResumeTiming();
        // What `verbarium texts check` does: existence, then the quick format test.
        const int present = set.CheckFilesExist();
        set.CheckForUnicode(false);
        if (present != state.range(0))
            state.SkipWithError("members missing");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextsCheckOfEveryMember)->Arg(1000)->Arg(8000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
