#pragma once
// Batch scripts across the processes of an MPI run. Rank 0 reads the script and runs it as
// `verbarium run` would, line by line, with the same log; the other ranks wait for work.
//
// Word lists, indexes, dazazevances and whole-list collocates of texts (each saved as one
// result) are computed by all ranks:
// the command's texts are shared among them by size (text_shares.h), each computes its share
// with the engine, and rank 0 merges the parts as they stream in (engine/partial_results.h)
// and makes and saves the result exactly as one process would (an index's clusters are then
// made from the saved index). Every other command runs on rank 0 alone with the
// single-process runner (key words and moving windows read saved results; the log says so
// for commands that read texts).
//
// A rank that fails makes the run fail: rank 0 names it and the reason in the log, saves
// nothing of that command and starts no further line (during a dazazevance it then ends the
// whole run at once, as the other ranks are mid-exchange). A rank that dies ends the whole
// run (mpirun names it). Results are only ever written whole, after every part arrived.
#include "batch/script_runner.h"
#include "distributed/mpi_world.h"
#include "engine/compute.h"
#include "engine/library.h"
#include "engine/partial_results.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace vb::distributed {

// The work rank 0 hands to every rank: a command's texts and each rank's share, with what a
// dazazevance needs besides the settings every rank reads from the same settings file.
struct Task {
    enum Kind : uint8_t { kEnd = 0, kWordList = 1, kDazazevance = 2, kIndex = 3, kCollocates = 4 };
    Kind kind = kEnd;
    std::vector<engine::TextItem> texts;
    std::vector<std::pair<size_t, size_t>> shares; // by rank: [first, end)
    std::vector<std::string> searchWords;
    // Entries wanted: a script may change them on rank 0 between commands.
    int64_t entriesWanted = 0, entriesWantedPerSw = 0;
    // Whole-list collocates: the word list's file as bytes, and where the rows go.
    std::string list, output;
};

std::string TaskBytes(const Task &task);
bool ReadTask(const std::string &bytes, Task &task);

// Test aid: VERBARIUM_MPI_FAULT="<rank>:fail" makes that rank (not 0) report a failure instead
// of its part of the first word list or dazazevance it computes, "<rank>:kill" makes it kill
// itself there.
inline constexpr const char *kFaultVariable = "VERBARIUM_MPI_FAULT";

class DistributedScriptRunner {
public:
    using LogProc = batch::ScriptRunner::LogProc;

    // `threads`: threads of each rank over its texts (0: the cores the rank is bound to, or
    // when it is not bound, the machine's cores shared evenly among the ranks on it).
    DistributedScriptRunner(const MpiWorld &world, engine::Library &library, int threads = 0);

    // Rank 0: runs the script, every log line going to `log`, then lets the other ranks go.
    void RunBatchScript(const QString &scriptFile, const LogProc &log);
    // The other ranks: compute their parts until rank 0 ends the run.
    void ServeParts();

    int CommandsFailed() const { return m_failed + m_runner.CommandsFailed(); }
    int UnknownLines() const { return m_unknown; }
    // Whether a rank failed (the run then ended early).
    bool RankFailed() const { return m_rankFailed; }

private:
    void Append(const QString &line);
    bool RunLine(const QString &line);
    void ReportUnknownLine(int number, const QString &line);
    // Announces a command of tool 0 or 1 as the single-process runner does and lists its
    // texts; false (after the log line) when there are none.
    bool StartCommand(int tool, const batch::ScriptCommand &cmd, Task &task);
    void ReportRankFailure(const std::string &rankError);
    void RunWordListInParts(const batch::ScriptCommand &cmd);
    void RunDazazevanceInParts(const batch::ScriptCommand &cmd);
    void RunIndexInParts(const batch::ScriptCommand &cmd);
    // Whole-list collocates in parts; false (nothing done) when the command is for the
    // single-process runner (its word list cannot be read, its output folder is missing...).
    bool RunCollocatesInParts(const batch::ScriptCommand &cmd);
    void Announce(int tool);
    QString SearchWordOf(const batch::ScriptCommand &cmd) const;
    bool Save(const engine::WordListResult &list, const batch::ScriptCommand &cmd);
    bool Save(const engine::ConcResult &conc, const batch::ScriptCommand &cmd);
    void Completed(int texts, size_t skipped, const std::vector<std::string> &reasons,
                   const char *what);

    // Each rank's share of a task; rank 0 also merges the others' into `out`. `rankError`
    // names a rank that failed.
    bool CountWordList(const Task &task, engine::WordListResult *out,
                       std::vector<std::string> &skipped, std::string &error, std::string &rankError);
    bool SearchConcordance(const Task &task, engine::ConcResult *out,
                           std::vector<std::string> &skipped, std::string &error, std::string &rankError);
    bool IndexShare(const Task &task, engine::CorpusIndex *out, std::vector<std::string> &skipped,
                    std::string &rankError, engine::IndexPositions *positions = nullptr);
    bool CountCollocates(const Task &task, engine::CollocatePairs *counts,
                         std::vector<std::string> &skipped, std::string &error, std::string &rankError);
    // Takes in the failed parts the other ranks sent when a computation ended on every rank
    // before its exchange.
    void DrainFailedParts();
    // The end of a share computed by every rank: a rank whose part never reached the exchange
    // reports it missing (rank 0 takes in the others' failures); true when all went well.
    bool FinishShare(bool ok, bool exchanged, const std::string &error, const std::string &rankError);
    // A share that threw: the other ranks learn of it, and rank 0 ends the run when they wait.
    bool ShareFailed(bool exchanged, const char *why, std::string &rankError);
    bool MergeOtherWordCounts(engine::WordCountTable &counts, std::string &rankError);
    bool MergeOtherConcordanceCounts(engine::ConcordanceCounts &counts, std::string &rankError);
    bool ChooseLines(const Task &task, std::vector<engine::ConcLine> &lines, std::string &rankError);
    bool HandOnWordCounts(engine::WordCountTable &counts, const std::pair<size_t, size_t> &share);
    bool HandOnConcordanceCounts(engine::ConcordanceCounts &counts, const std::pair<size_t, size_t> &share);
    // The fault asked for this rank, once: true when it failed (after sending the failure).
    bool InjectedFault();
    std::pair<size_t, size_t> ShareOf(const Task &task) const;
    void SendFailure(const std::string &why) const;
    engine::SendPiece ToRank(int rank) const;
    engine::ReceivePiece FromRank(int rank) const;
    int Threads() const;

    const MpiWorld &m_world;
    engine::Library &m_lib;
    batch::ScriptRunner m_runner;
    int m_threads;
    LogProc m_log;
    int m_failed = 0, m_unknown = 0;
    bool m_rankFailed = false;
    bool m_faultUsed = false;
    QString m_aloneNote; // shown after the next command's first line
};

} // namespace vb::distributed
