// Chosen-files sets at scale: a million entries sorted, checked for duplicates, written and
// read; a folder tree of 100,000 files added; the tree of an archive of 100,000 members built.
// Folder and archive fixtures are made once under $TMPDIR (or /tmp).
#include "textselection/file_listing.h"
#include "textselection/shared_chosen_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <random>
#include <zip.h>

using namespace vb::textselection;

namespace
{

// Adds n records from a fixed seed, so every run builds the same set: names are drawn from ten
// million values, so a name can repeat, and the folder path cycles through 1000 folders by i %
// 1000.
void Fill(TSharedChosenFilesClass &set, int n)
{
    std::mt19937 gen(7);
    for (int i = 0; i < n; ++i) {
        TChosenFile_BaseRec r = TChosenFile_BaseRec::Zero();
        r.folder_index = -1;
        r.filename = QStringLiteral("Text_%1.txt").arg(gen() % 10000000);
        r.byte_size = gen() % 100000;
        r.file_time = 40000 + (gen() % 1000);
        r.word_count = -1;
        set.AddedAFile(std::move(r), QStringLiteral("/corpus/folder%1").arg(i % 1000));
    }
}

// Reads the VmRSS line of /proc/self/status, whose figure is in kB. std::stol skips the spaces
// after the six-character label and stops at " kB". Returns 0 when the file or the line is
// missing.
long RssKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Each pass fills a fresh set with timing paused, so every timed DoASort starts from the same
// unsorted order and none of the filling is counted.
void BM_SortByName(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto set = std::make_unique<TSharedChosenFilesClass>(false, 0);
        Fill(*set, int(state.range(0)));
        set->SetSortTo(sk_filename, sk_folder);
        state.ResumeTiming();
        set->DoASort(true);
        state.PauseTiming();
        set.reset(); // freeing the set is not part of the sort
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortByName)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CheckDuplicates(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto set = std::make_unique<TSharedChosenFilesClass>(false, 0);
        Fill(*set, int(state.range(0)));
        state.ResumeTiming();
        // Only the duplicate check is timed; the set is filled anew each pass, so no pass sees an
        // earlier pass's result.
        set->CheckDuplicates();
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CheckDuplicates)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SaveAndRead(benchmark::State &state)
{
    TSharedChosenFilesClass set(false, 0);
    Fill(set, int(state.range(0)));
    // RSS is sampled once, after filling and before the loop, so it reflects the filled set and
    // not the stream bytes.
    state.counters["rss_MB_with_set"] = double(RssKb()) / 1024;
    QByteArray bytes;
    for (auto _ : state) {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        set.SaveToStream(out);
    }
    state.counters["stream_MB"] = double(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_SaveAndRead)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReadFromStream(benchmark::State &state)
{
    // The stream is written once, in a scope of its own, so the source set is freed before timing;
    // each pass reads it back into an empty set.
    QByteArray bytes;
    {
        TSharedChosenFilesClass set(false, 0);
        Fill(set, int(state.range(0)));
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        set.SaveToStream(out);
    }
    for (auto _ : state) {
        TSharedChosenFilesClass back(false, 0);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(back.ReadFromStream(in));
    }
}
BENCHMARK(BM_ReadFromStream)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

QString FixtureRoot()
{
    // Falls back to /tmp only when TMPDIR is unset.
    const QString tmp = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    return tmp + QStringLiteral("/vb_bench_chosen_files");
}

// On first use, builds 100 folders d0..d99 of 1000 one-byte files each, 100,000 in all. The done
// marker is written last, so a build stopped midway is redone on the next run.
QString FolderTree()
{
    const QString root = FixtureRoot() + QStringLiteral("/tree");
    if (QFile::exists(root + QStringLiteral("/done")))
        return root;
    for (int d = 0; d < 100; ++d) {
        const QString folder = root + QStringLiteral("/d%1").arg(d);
        QDir().mkpath(folder);
        for (int f = 0; f < 1000; ++f) {
            QFile file(folder + QStringLiteral("/t%1.txt").arg(f));
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }
    }
    QFile done(root + QStringLiteral("/done"));
    done.open(QIODevice::WriteOnly);
    return root;
}

void BM_AddFolderTree(benchmark::State &state)
{
    const QString root = FolderTree();
    // Each pass starts from an empty set, so every pass adds all 100,000 files matching *.txt.
    for (auto _ : state) {
        TSharedChosenFilesClass set(false, 0);
        benchmark::DoNotOptimize(
            set.AddedFolderContents(root, QStringLiteral("*.txt"), true, false));
    }
}
BENCHMARK(BM_AddFolderTree)->Unit(benchmark::kMillisecond)->Iterations(3);

// On first use, writes a zip of 100,000 one-byte members t0..t99999, 1000 to a folder f0..f99 (i /
// 1000). libzip writes the archive at zip_close, so an existing file is taken as finished.
QString BigArchive()
{
    const QString path = FixtureRoot() + QStringLiteral("/big.zip");
    if (QFile::exists(path))
        return path;
    QDir().mkpath(FixtureRoot());
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // Static, because libzip reads the sources only when zip_close writes, after the loop.
    static const char data[] = "x";
    for (int i = 0; i < 100000; ++i) {
        const QByteArray name = QStringLiteral("f%1/t%2.txt").arg(i / 1000).arg(i).toUtf8();
        zip_source_t *src = zip_source_buffer(z, data, 1, 0);
        const zip_int64_t idx = zip_file_add(z, name.constData(), src, 0);
        // Members are stored uncompressed.
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
    }
    zip_close(z);
    return path;
}

void BM_BuildZipTree(benchmark::State &state)
{
    const QString path = BigArchive();
    for (auto _ : state) {
        // A new unzipper each pass, so every timed build starts from a fresh object.
        TVBUnzipper unzipper;
        benchmark::DoNotOptimize(unzipper.BuildZipTree(path));
    }
}
BENCHMARK(BM_BuildZipTree)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
