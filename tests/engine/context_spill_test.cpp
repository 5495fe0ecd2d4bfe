// The contexts of a large dazazevance kept in a spill file: the same lines, files and exports
// as when every context stays in memory, and a spill that cannot be written fails the
// dazazevance instead of losing lines.
#include "engine/context_spill.h"
#include "engine/exports.h"
#include "engine/library.h"
#include "engine/result_files.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <random>

using namespace vb::engine;
using namespace vb::engine::test;
namespace fs = std::filesystem;

namespace
{

// Each test gets its own folder, named from the process id and the test's name, so runs and tests
// never share one. The folder and its "corpus" subfolder are made on construction, and the whole
// tree is removed on destruction.
struct TempFolder {
    fs::path path = fs::temp_directory_path()
        / ("vb-spill-test-" + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempFolder() { fs::create_directories(path / "corpus"); }
    ~TempFolder() { fs::remove_all(path); }
    // Joins a name to the folder and gives the path as a string.
    std::string operator/(const std::string &name) const { return (path / name).string(); }
};

// Files written by this process are limited to `bytes` while it lives (writes beyond fail
// with EFBIG instead of a signal).
struct FileSizeLimit {
    // The limit in force before is kept, so the destructor can restore it.
    rlimit old {};
    void (*oldHandler)(int);
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old);
        // SIGXFSZ is ignored, so a write past the limit fails instead of ending the process; the
        // old handler is kept for the destructor.
        oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes, and the hard limit stays as it was.
        rlimit limit = old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
    }
};

// The result file and plain-text export of `r`, with a fixed creation time.
std::pair<std::string, std::string> SavedForms(
    const ConcResult &r, const TempFolder &dir, const std::string &stem)
{
    // The creation time is set on a copy, which leaves the caller's result alone and makes the
    // saved forms of two results comparable byte for byte.
    ConcResult copy = r;
    copy.header.created = "2024-01-01T00:00:00";
    std::string error;
    EXPECT_TRUE(WriteConcFile(copy, dir / (stem + ".cnc"), error)) << error;
    EXPECT_TRUE(ExportTables(
        TablesOf(copy, 80), copy.header, "dazazevance", dir / (stem + ".txt"), kPlainText, error))
        << error;
    // No context may have failed to come back while the result was written.
    EXPECT_EQ(copy.ContextFailure(), "");
    return { ReadFile(dir / (stem + ".cnc")), ReadFile(dir / (stem + ".txt")) };
}

} // namespace

// Appends 3000 pieces, then reads each back by its offset and length, first in order and then
// shuffled.
TEST(ContextSpill, ReadsBackWhatWasAppendedInAnyOrder)
{
    TempFolder dir;
    ContextSpill spill(dir.path.string());
    std::mt19937 random(7);
    std::vector<std::string> pieces;
    std::vector<uint64_t> offsets;
    std::string error;
    // Enough for several blocks on file and some still pending; one piece above a block.
    for (int i = 0; i < 3000; ++i) {
        // Most pieces are under 2000 bytes, and some are empty; piece 1500 is 3 MiB (3 << 20 =
        // 3,145,728 bytes).
        std::string piece(i == 1500 ? (size_t(3) << 20) : random() % 2000, char('a' + i % 26));
        if (!piece.empty())
            piece[0] = char(i % 251);
        uint64_t at = 0;
        ASSERT_TRUE(spill.Append(piece, at, error)) << error;
        pieces.push_back(std::move(piece));
        offsets.push_back(at);
    }
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (bool shuffled : { false, true }) {
        if (shuffled)
            std::shuffle(order.begin(), order.end(), random);
        std::string back;
        for (size_t i : order) {
            ASSERT_TRUE(spill.Read(offsets[i], uint32_t(pieces[i].size()), back, error)) << error;
            ASSERT_EQ(back, pieces[i]) << i;
        }
    }
    // A read starting at Size() lies past everything appended and must fail.
    std::string beyond;
    EXPECT_FALSE(spill.Read(spill.Size(), 1, beyond, error));
}

TEST(ContextSpill, LinesThroughTheSpillEqualLinesInMemory)
{
    TempFolder dir;
    const std::string corpus = MakeGeneratedCorpus(dir / "corpus", 40);
    struct Case {
        bool collocates;
        int threads;
    };
    // Cases are collocates with two threads, no collocates with two threads, and collocates with
    // one thread.
    for (const Case c : { Case { true, 2 }, Case { false, 2 }, Case { true, 1 } }) {
        auto compute = [&](uint64_t memoryBytes) {
            auto lib = std::make_unique<Library>(nullptr);
            lib->SetThreads(c.threads);
            lib->AddAllFiles(corpus, "", false);
            lib->Settings().conc.computeCollocates = c.collocates;
            lib->Settings().conc.contextMemoryBytes = memoryBytes;
            lib->Settings().text.tempFolder = dir.path.string();
            lib->AddASearchWord("alpha", 0);
            lib->AddASearchWord("ze*", 0);
            EXPECT_TRUE(lib->ComputeDazazevance(false, 4)) << lib->FailureMessage();
            return lib;
        };
        // With a 1 GiB bound every context stays in memory; a bound of 0 sends every context to
        // the spill.
        const auto inMemory = compute(uint64_t(1) << 30);
        const auto spilled = compute(0);
        const ConcResult &a = *inMemory->Conc(), &b = *spilled->Conc();
        ASSERT_GT(a.lines.size(), 2000u);
        ASSERT_EQ(a.lines.size(), b.lines.size());
        EXPECT_EQ(a.spill, nullptr);
        ASSERT_NE(b.spill, nullptr);
        EXPECT_GT(b.spill->Size(), uint64_t(2) << 20);
        for (size_t i = 0; i < a.lines.size(); ++i) {
            ASSERT_FALSE(a.lines[i].Spilled());
            // A spilled line keeps an empty context, and Context() reads it from the spill by the
            // line's place.
            ASSERT_TRUE(b.lines[i].Spilled() && b.lines[i].context.empty()) << i;
            ASSERT_EQ(b.Context(b.lines[i]), a.lines[i].context) << i;
        }
        // The result file and the plain-text export must match byte for byte.
        EXPECT_EQ(SavedForms(a, dir, "memory"), SavedForms(b, dir, "spilled"))
            << "collocates " << c.collocates << ", threads " << c.threads;

        // A result read back from its file keeps its contexts in memory.
        ConcResult read;
        std::string error;
        ASSERT_TRUE(ReadConcFile(dir / "spilled.cnc", read, error)) << error;
        ASSERT_EQ(read.lines.size(), b.lines.size());
        EXPECT_EQ(read.lines.back().context, b.Context(b.lines.back()));
    }
}

TEST(ContextSpill, ASpillThatCannotBeWrittenFailsTheDazazevance)
{
    TempFolder dir;
    const std::string corpus = MakeGeneratedCorpus(dir / "corpus", 40);
    struct Case {
        const char *what;
        std::string folder;
        rlim_t fileLimit; // 0: none
        const char *message;
    };
    for (const Case &c :
        { Case { "missing folder", dir / "missing", 0, "cannot make a temporary file" },
            Case { "file size limit", dir.path.string(), 256 << 10, "cannot write" } }) {
        Library lib(nullptr);
        lib.AddAllFiles(corpus, "", false);
        lib.Settings().conc.contextMemoryBytes = 0;
        lib.Settings().text.tempFolder = c.folder;
        lib.AddASearchWord("alpha", 0);
        std::unique_ptr<FileSizeLimit> limit;
        if (c.fileLimit)
            limit = std::make_unique<FileSizeLimit>(c.fileLimit);
        EXPECT_FALSE(lib.ComputeDazazevance(false, 4)) << c.what;
        // The limit is lifted before anything else is written.
        limit.reset();
        EXPECT_NE(lib.FailureMessage().find(c.message), std::string::npos)
            << c.what << ": " << lib.FailureMessage();
        // A failed dazazevance leaves no dazazevance behind.
        EXPECT_EQ(lib.GetDazazevanceCount(), 0) << c.what;
    }
}
