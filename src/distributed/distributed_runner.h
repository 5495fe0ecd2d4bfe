#pragma once
// Batch scripts across the processes of an MPI run. Rank 0 reads the script and runs it as
// `verbarium run` would, line by line, with the same log; the other ranks wait for work.
//
// A word list of texts is computed by all ranks: its texts are shared among them by size
// (text_shares.h), each counts its share with the engine, and rank 0 merges the counts as
// they stream in (engine/partial_results.h) and makes and saves the list exactly as one
// process would. Every other command runs on rank 0 alone, with the single-process runner;
// the log says so for commands that read texts.
//
// A rank that fails makes the run fail: rank 0 names it and the reason in the log, saves
// nothing of that command and starts no further line. A rank that dies ends the whole run
// (mpirun names it); results are only ever written whole, after every part has arrived.
#include "batch/script_runner.h"
#include "distributed/mpi_world.h"
#include "engine/library.h"
#include "engine/partial_results.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace vb::distributed {

// The work rank 0 hands to every rank: the texts of one word list and each rank's share.
struct WordListTask {
    std::vector<engine::TextItem> texts;
    std::vector<std::pair<size_t, size_t>> shares; // by rank: [first, end)
};

// A word-list task as bytes (an empty task ends the run) and back.
std::string TaskBytes(const WordListTask *task);
bool ReadTask(const std::string &bytes, WordListTask &task, bool &end);

// Test aid: VERBARIUM_MPI_FAULT="<rank>:fail" makes that rank report a failure instead of its
// part of the first word list it counts, "<rank>:kill" makes it kill itself there.
inline constexpr const char *kFaultVariable = "VERBARIUM_MPI_FAULT";

class DistributedScriptRunner {
public:
    using LogProc = batch::ScriptRunner::LogProc;

    DistributedScriptRunner(const MpiWorld &world, engine::Library &library);

    // Rank 0: runs the script, every log line going to `log`, then lets the other ranks go.
    void RunBatchScript(const QString &scriptFile, const LogProc &log);
    // The other ranks: count their parts until rank 0 ends the run.
    void ServeParts();

    int CommandsFailed() const { return m_failed + m_runner.CommandsFailed(); }
    int UnknownLines() const { return m_unknown; }
    // Whether a rank failed (the run then ended early).
    bool RankFailed() const { return m_rankFailed; }

private:
    void Append(const QString &line);
    bool RunLine(const QString &line);
    void ReportUnknownLine(int number, const QString &line);
    void RunWordListInParts(const batch::ScriptCommand &cmd);
    bool SaveWordList(const engine::WordListResult &list, const batch::ScriptCommand &cmd);
    // Counts this rank's share; on rank 0 also merges the other shares into `out`. `rankError`
    // names a rank that failed.
    bool CountShare(const WordListTask &task, engine::WordListResult *out,
                    std::vector<std::string> &skipped, std::string &error, std::string &rankError);
    bool MergeOtherShares(engine::WordCountTable &counts, std::string &rankError);
    bool HandOnShare(engine::WordCountTable &counts, const std::pair<size_t, size_t> &share);
    int Threads() const;

    const MpiWorld &m_world;
    engine::Library &m_lib;
    batch::ScriptRunner m_runner;
    LogProc m_log;
    int m_failed = 0, m_unknown = 0;
    bool m_rankFailed = false;
    bool m_faultUsed = false;
    QString m_aloneNote; // shown after the next command's first line
};

} // namespace vb::distributed
