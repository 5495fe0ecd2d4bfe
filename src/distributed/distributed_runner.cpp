/*
 * Runs a batch script across MPI ranks. Rank 0 reads the script in RunBatchScript and, for each
 * command that can be split, broadcasts a Task naming the texts and each rank's share of them.
 * Every other rank loops in ServeParts, running the same share methods until an end task arrives.
 * Each share method computes its texts through the engine with exchange callbacks: other ranks
 * send their parts to rank 0, which takes them in rank order and saves one result. Commands that
 * are not split go to the single-process runner on rank 0. A rank that fails reports a failed part
 * so rank 0 is not left waiting; failures in the middle of an exchange end the whole run.
 */
#include "distributed/distributed_runner.h"

#include "batch/settings_bridge.h"
#include "distributed/text_shares.h"
#include "engine/compute.h"
#include "engine/concordance_from_index.h"
#include "engine/exports.h"
#include "engine/result_files.h"
#include "runtime/globals.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace vb::distributed {

using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

// Layout: a kind byte, then for any kind but the end task the text count and path/member pairs,
// the share pairs, the search words, both entry limits, the list bytes and the output path.
// ReadTask must read the fields in this same order.
std::string TaskBytes(const Task &task)
{
    engine::BinaryWriter w;
    w.U8(task.kind);
    // The end task is its kind byte alone.
    if (task.kind == Task::kEnd)
        return w.Data();
    w.U64(task.texts.size());
    for (const auto &t : task.texts) {
        w.Str(t.path);
        w.Str(t.member);
    }
    w.U32(uint32_t(task.shares.size()));
    for (const auto &[first, end] : task.shares) {
        w.U64(first);
        w.U64(end);
    }
    w.U32(uint32_t(task.searchWords.size()));
    for (const auto &s : task.searchWords)
        w.Str(s);
    w.I64(task.entriesWanted);
    w.I64(task.entriesWantedPerSw);
    w.Str(task.list);
    w.Str(task.output);
    return w.Data();
}

bool ReadTask(const std::string &bytes, Task &task)
{
    engine::BinaryReader r(bytes);
    // Reset first, so nothing from the caller's earlier task carries over.
    task = {};
    const uint8_t kind = r.U8();
    // Any kind byte up to kCollocates is accepted; anything higher marks the bytes as damaged.
    if (kind > Task::kCollocates)
        return false;
    task.kind = Task::Kind(kind);
    if (task.kind == Task::kEnd)
        return r.Ok();
    const uint64_t texts = r.U64();
    // Each count goes through CountFits before its vector is resized, so a count it rejects stops
    // the read before anything is allocated.
    if (!r.CountFits(texts, 8))
        return false;
    task.texts.resize(size_t(texts));
    for (auto &t : task.texts) {
        t.path = r.Str();
        t.member = r.Str();
    }
    const uint32_t shares = r.U32();
    if (!r.CountFits(shares, 16))
        return false;
    task.shares.resize(shares);
    for (auto &[first, last] : task.shares) {
        first = size_t(r.U64());
        last = size_t(r.U64());
    }
    const uint32_t words = r.U32();
    if (!r.CountFits(words, 4))
        return false;
    task.searchWords.resize(words);
    for (auto &s : task.searchWords)
        s = r.Str();
    task.entriesWanted = r.I64();
    task.entriesWantedPerSw = r.I64();
    task.list = r.Str();
    task.output = r.Str();
    // The result depends on the reader's state after every field has been read.
    return r.Ok();
}

namespace {

// What VERBARIUM_MPI_FAULT asks of `rank`: "", "fail" or "kill".
std::string FaultFor(int rank)
{
    // The value has the form "rank:fault". For example, "2:kill" gives "kill" on rank 2 and ""
    // everywhere else. A value with no colon gives "". A rank part that is not a number reads as 0
    // and so targets rank 0.
    const QByteArray value = qgetenv(kFaultVariable);
    const qsizetype colon = value.indexOf(':');
    if (colon < 0 || value.left(colon).toInt() != rank)
        return {};
    return value.mid(colon + 1).toStdString();
}

// The engine's context for a computation of `tool` (0 word list, 1 dazazevance), as the
// library makes it.
std::unique_ptr<engine::ComputeContext> ContextFor(int tool, const Task &task, int threads)
{
    auto ctx = std::make_unique<engine::ComputeContext>();
    // Settings and lists come from this rank's own settings buffer, prepared the same way Announce
    // prepares them on rank 0.
    ctx->settings = batch::EngineSettingsFromBuffer(tool);
    batch::PrepareLists(tool, engine::SharedLemmatiser(), ctx->settings.lists);
    engine::DeriveStructureRules(ctx->settings.text);
    ctx->texts = task.texts;
    ctx->threads = threads;
    const auto &lists = ctx->settings.lists;
    auto &lemmatiser = engine::SharedLemmatiser();
    if (lists.useStopList)
        ctx->stopList = lemmatiser.List(uint8_t(tool), engine::kStopList);
    if (lists.useLemmaList)
        ctx->lemmaList = lemmatiser.List(uint8_t(tool), engine::kLemmaList);
    if (lists.useMatchList)
        ctx->matchList = lemmatiser.List(uint8_t(tool), engine::kMatchList);
    std::string reason;
    // The reason the markup could not load is not used.
    ctx->markup.Load(ctx->settings.text, reason);
    return ctx;
}

QString V(const batch::ScriptCommand &cmd, batch::ScriptParameter p)
{
    // Parameter values are indexed by the parameter enum.
    return cmd.values[size_t(p)];
}

// Whether a command asks for statistics of its own (statistics="…" and the like): such a
// command runs on rank 0 alone, with the single-process runner that applies them.
bool AsksStatistics(const batch::ScriptCommand &cmd)
{
    const auto &st = cmd.statistics;
    // Any statistics flag, or any problem text, is enough.
    return st.keyness || st.association || st.dispersion || st.simpleMathsK || st.pCorrection ||
           !st.problems.isEmpty();
}

// Whether a command runs in parts: a word list, index or dazazevance of texts of its own,
// saved as one result. Word lists with the dispersion columns that need every text's counts
// in one place (DP, ARF) run on rank 0 alone.
bool Splits(int tool, bool index, const batch::ScriptCommand &cmd)
{
    using namespace batch;
    // One-at-a-time commands, commands without a corpus or an output, and commands with statistics
    // always run unsplit.
    if (cmd.oneAtATime || V(cmd, kCorpus).isEmpty() || V(cmd, kOutput).isEmpty() || AsksStatistics(cmd))
        return false;
    if (tool == 0 && !index &&
        (EngineSettingsFromBuffer(0).wordlist.extraColumns & engine::stats::kAllDispersionExtras))
        return false;
    // A word list or index splits only without a collocates list, and an index only without a
    // moving window.
    if (tool == 0)
        return V(cmd, kCollocates).isEmpty() && !(index && cmd.movingWindow);
    if (index)
        return false;
    // Only the dazazevance tool (1) with a node splits. Its index form and every other tool never
    // split.
    return tool == 1 && !V(cmd, kNode).isEmpty();
}

// The texts a word list names ("archive.zip/member" for a member), as the library reads them.
std::vector<engine::TextItem> ItemsFromNames(const std::vector<std::string> &names)
{
    std::vector<engine::TextItem> items;
    for (const auto &n : names) {
        std::string lower = n;
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // The search runs on a lowercased copy, so ".ZIP/" matches too, but the cuts are taken
        // from the original. For example, "c/B.Zip/x.txt" gives archive "c/B.Zip" and member
        // "x.txt". The name is split only when it is not itself an existing file, and at the first
        // ".zip/".
        const size_t at = lower.find(".zip/");
        std::error_code ec;
        if (at != std::string::npos && !std::filesystem::is_regular_file(n, ec))
            items.push_back({n.substr(0, at + 4), n.substr(at + 5)});
        else
            items.push_back({n, ""});
    }
    return items;
}

bool FolderOfExists(const std::string &path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A bare file name with no folder part counts as being in an existing folder.
    return parent.empty() || std::filesystem::is_directory(parent, ec);
}

std::string OnHost(const MpiWorld &world, const std::string &why)
{
    return "on " + world.Host() + ": " + why;
}

// "rank 2 failed on host: why" for a failure that names its host, else "rank 2 failed: why".
std::string RankFailedText(int rank, const std::string &why)
{
    // For example, a why of "on n3: disk full" gives "rank 2 failed on n3: disk full", and "bad
    // data" gives "rank 2 failed: bad data".
    return "rank " + std::to_string(rank) + " failed" + (why.rfind("on ", 0) == 0 ? " " : ": ") + why;
}

} // namespace

DistributedScriptRunner::DistributedScriptRunner(const MpiWorld &world, engine::Library &library,
                                                 int threads)
    : m_world(world), m_lib(library), m_runner(library), m_threads(threads)
{
}

int DistributedScriptRunner::Threads() const
{
    // A positive thread count given at construction overrides the detection below.
    if (m_threads > 0)
        return m_threads;
    // A rank bound to some cores (mpirun binds each rank to one by default) uses those; an
    // unbound one shares the machine's cores with the other ranks on it.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) < cores)
        return std::max(1, CPU_COUNT(&allowed));
    // For example, 16 cores and 4 ranks on this host give 4 threads each, never fewer than 1.
    return std::max(1, cores / std::max(1, m_world.LocalSize()));
}

engine::SendPiece DistributedScriptRunner::ToRank(int rank) const
{
    // The callable captures this, so it must not outlive the runner.
    return [this, rank](std::string_view piece) { return m_world.SendPiece(rank, piece); };
}

engine::ReceivePiece DistributedScriptRunner::FromRank(int rank) const
{
    return [this, rank](std::string &piece, std::string &error) {
        return m_world.ReceivePiece(rank, piece, error);
    };
}

void DistributedScriptRunner::SendFailure(const std::string &why) const
{
    // Sent to rank 0 in place of a part, prefixed with this host's name.
    engine::SendFailedPart(OnHost(m_world, why), ToRank(0));
}

std::pair<size_t, size_t> DistributedScriptRunner::ShareOf(const Task &task) const
{
    const auto rank = size_t(m_world.Rank());
    // A rank with no entry in the shares gets the empty share {0, 0}.
    return rank < task.shares.size() ? task.shares[rank] : std::pair<size_t, size_t>{0, 0};
}

void DistributedScriptRunner::Append(const QString &line)
{
    if (m_log)
        m_log(line);
}

// ---- rank 0: the script ----

void DistributedScriptRunner::RunBatchScript(const QString &scriptFile, const LogProc &log)
{
    m_log = log;
    // The single-process runner's lines, with the note on commands it runs for this run
    // after their first line.
    m_runner.SetLog([this](const QString &line) {
        Append(line);
        // The note follows the first "*** " line and is then cleared, so it appears once per
        // command.
        if (!m_aloneNote.isEmpty() && line.startsWith(QStringLiteral("*** "))) {
            Append(m_aloneNote);
            m_aloneNote.clear();
        }
    });
    // Counters and the rank failure flag are reset for each script run.
    m_failed = m_unknown = 0;
    m_rankFailed = false;
    runtime::Global_FailureMessage.clear();
    runtime::Global_run_without_error_messages = true;
    QStringList lines;
    if (!batch::LoadScriptLines(scriptFile, lines)) {
        Append(Msgf(Text::VBXNotFound, scriptFile));
        ++m_failed;
    } else if (batch::IsBinaryScript(lines)) {
        Append(Msgf(Text::VBProblemHandling, Msg(Text::VBScript)) +
               QStringLiteral(": %1 is not a text file").arg(scriptFile));
        ++m_failed;
        // Cleared so that the loop below runs no lines.
        lines.clear();
    }
    // Stops at the first rank failure, so no later commands are sent.
    for (qsizetype n = 0; n < lines.size() && !m_rankFailed; ++n) {
        const QString &line = lines[n];
        // Only an untrimmed first character counts, so an indented "#" line is not skipped.
        if (line.trimmed().isEmpty() || line[0] == QLatin1Char('#') || line[0] == QLatin1Char(';'))
            continue;
        // Line numbers are reported from 1.
        if (!RunLine(line))
            ReportUnknownLine(int(n + 1), line);
    }
    // The end task is always broadcast, even after a failure, so the other ranks leave ServeParts.
    std::string end = TaskBytes(Task{});
    m_world.Broadcast(end);
    const Text closing = m_rankFailed ? Text::VBStopped : Text::VBFinished;
    Append(QStringLiteral("****** %1 ******").arg(Msg(closing).toUpper()));
}

bool DistributedScriptRunner::RunLine(const QString &line)
{
    bool started = false;
    // The loop does not stop at the first match, so every tool whose name starts the line runs on
    // it.
    for (int t = 0; t < runtime::kToolCount && !m_rankFailed; ++t) {
        const QString name = runtime::Tool_Name(t);
        if (name.isEmpty())
            continue;
        const QString indexed = name + QStringLiteral("-index");
        // The "-index" form is tested first, because the plain name is its prefix.
        const bool index = line.startsWith(indexed, Qt::CaseInsensitive);
        if (!index && !line.startsWith(name, Qt::CaseInsensitive))
            continue;
        const QString rest = line.mid(index ? indexed.size() : name.size());
        const batch::ScriptCommand cmd = batch::ParseScriptParameters(rest);
        // A word list with a collocates list and an output, and no statistics, is tried as a
        // collocates run in parts.
        const bool collocates = t == 0 && !index && !V(cmd, batch::kCollocates).isEmpty() &&
                                !V(cmd, batch::kOutput).isEmpty() && !AsksStatistics(cmd);
        // When RunCollocatesInParts returns false, the command falls through to the single-process
        // runner, not to Splits.
        if (collocates && RunCollocatesInParts(cmd)) {
            // done in parts
        } else if (!collocates && Splits(t, index, cmd)) {
            if (t == 1)
                RunDazazevanceInParts(cmd);
            else if (index)
                RunIndexInParts(cmd);
            else
                RunWordListInParts(cmd);
        } else {
            const bool readsTexts = !V(cmd, batch::kCorpus).isEmpty() || !V(cmd, batch::kCollocates).isEmpty();
            // The note is set only for tools 0 and 1 that read texts or ask for statistics, and
            // only when other ranks exist.
            if (t <= 1 && (readsTexts || AsksStatistics(cmd)) && m_world.Size() > 1)
                m_aloneNote = QStringLiteral("\tthis command runs on rank 0 alone");
            m_runner.ParseScriptCommand(index, rest, t);
            m_aloneNote.clear();
        }
        // Only tools 0 to 2 count as recognising the line. A line matched by other tools still
        // runs them but is reported as having no command.
        started |= t <= 2;
    }
    return started;
}

void DistributedScriptRunner::ReportUnknownLine(int number, const QString &line)
{
    // Shows at most 100 characters, with control characters as '?' and "..." when the line was
    // cut.
    QString shown = line.left(100);
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    if (line.size() > shown.size())
        shown += QStringLiteral("...");
    Append(Msgf(Text::VBProblemHandling, Msg(Text::VBScript)) +
           QStringLiteral(", line %1: no command: %2").arg(number).arg(shown));
    ++m_unknown;
}

void DistributedScriptRunner::Announce(int tool)
{
    // Rank 0's library gets the tool and buffer settings before any files are gathered.
    m_lib.SetCurrentTool(uint8_t(tool));
    engine::AllSettings settings = batch::EngineSettingsFromBuffer(tool);
    batch::PrepareLists(tool, engine::SharedLemmatiser(), settings.lists);
    m_lib.SetSettings(settings);
    Append(QStringLiteral("*** %1 ***").arg(runtime::Tool_Name(tool)));
}

bool DistributedScriptRunner::StartCommand(int tool, const batch::ScriptCommand &cmd, Task &task)
{
    Announce(tool);
    const engine::AllSettings &settings = m_lib.Settings();
    // Files from the previous command are dropped before the corpus is read.
    m_lib.FreeFilesToProcess();
    m_lib.AddAllFiles(V(cmd, batch::kCorpus).toStdString(),
                      V(cmd, batch::kExcludedSubfolders).toStdString(), cmd.includeSubfolders);
    const int n = m_lib.GetFilesToProcessCount();
    if (n <= 0) {
        Append(Msgf(Text::VBXNotFound, V(cmd, batch::kCorpus)));
        ++m_failed;
        return false;
    }
    Append(QLatin1Char('\t') + Msgf(Text::VBNFilesLoaded, double(n)));
    task.texts = m_lib.FilesToProcess();
    // Shares are made from text sizes, one per rank.
    task.shares = ShareBySize(TextSizes(task.texts), m_world.Size());
    // Rank 0's limits travel in the task, so every rank searches with the same limits.
    task.entriesWanted = settings.conc.entriesWanted;
    task.entriesWantedPerSw = settings.conc.entriesWantedPerSw;
    return true;
}

void DistributedScriptRunner::ReportRankFailure(const std::string &rankError)
{
    Append(QString::fromStdString(rankError));
    Append(QStringLiteral("\tnothing of this command was saved; the run ends"));
    // Setting m_rankFailed stops both the script loop and RunLine's tool loop.
    m_rankFailed = true;
    ++m_failed;
}

void DistributedScriptRunner::Completed(int texts, size_t skipped,
                                        const std::vector<std::string> &reasons, const char *what)
{
    // Texts processed are all texts minus the skipped ones.
    Append(batch::ScriptRunner::ProgressLine(texts - int(skipped), texts, QString::fromLatin1(what)));
    for (const auto &s : reasons)
        Append(QLatin1Char('\t') + QString::fromStdString(s));
}

void DistributedScriptRunner::RunWordListInParts(const batch::ScriptCommand &cmd)
{
    Task task;
    task.kind = Task::kWordList;
    if (!StartCommand(0, cmd, task))
        return;
    std::string bytes = TaskBytes(task);
    // Broadcast before rank 0 counts its own share, so the other ranks in ServeParts start at the
    // same time.
    m_world.Broadcast(bytes);
    Append(QStringLiteral("\tcounted in parts by %1 processes").arg(m_world.Size()));

    engine::WordListResult list;
    std::vector<std::string> skipped;
    std::string error, rankError;
    const bool ok = CountWordList(task, &list, skipped, error, rankError);
    // A rank failure is checked before the progress line, and nothing is saved.
    if (!rankError.empty()) {
        ReportRankFailure(rankError);
        return;
    }
    Completed(int(task.texts.size()), skipped.size(), skipped, "texts processed");
    if (!ok) {
        runtime::Global_FailureMessage = QString::fromStdString(error);
        Append(runtime::Global_FailureMessage);
        ++m_failed;
        return;
    }
    runtime::Global_FailureMessage.clear();
    Append(QLatin1Char('\t') + Msgf(Text::VBNmanyEntriesFound, double(list.entries.size())));
    if (!Save(list, cmd)) {
        Append(Msgf(Text::VBFailedToSaveX, V(cmd, batch::kOutput)));
        ++m_failed;
    }
}

QString DistributedScriptRunner::SearchWordOf(const batch::ScriptCommand &cmd) const
{
    // The node is passed through QuoteMarkupCharacters before it becomes the search word.
    return batch::QuoteMarkupCharacters(V(cmd, batch::kNode));
}

void DistributedScriptRunner::RunDazazevanceInParts(const batch::ScriptCommand &cmd)
{
    Task task;
    task.kind = Task::kDazazevance;
    if (!StartCommand(1, cmd, task))
        return;
    task.searchWords = {SearchWordOf(cmd).toStdString()};
    std::string bytes = TaskBytes(task);
    m_world.Broadcast(bytes);
    Append(QStringLiteral("\tsearched in parts by %1 processes").arg(m_world.Size()));

    engine::ConcResult conc;
    std::vector<std::string> skipped;
    std::string error, rankError;
    const bool ok = SearchConcordance(task, &conc, skipped, error, rankError);
    if (!rankError.empty()) {
        ReportRankFailure(rankError);
        return;
    }
    Completed(int(task.texts.size()), skipped.size(), skipped, "texts searched");
    runtime::Global_FailureMessage = ok ? QString() : QString::fromStdString(error);
    // A search that succeeds but finds no lines also counts as failed, with the "no entries found"
    // message.
    if (!ok || conc.lines.empty()) {
        Append(runtime::Global_FailureMessage.isEmpty() ? Msgf(Text::VBNoXfound, Msg(Text::VBEntries))
                                                        : runtime::Global_FailureMessage);
        ++m_failed;
        return;
    }
    Append(QLatin1Char('\t') +
           Msgf(Text::VBFunctionNFound, Msg(Text::VBEntries), double(conc.lines.size())));
    if (!Save(conc, cmd)) {
        Append(Msgf(Text::VBFailedToSaveX, V(cmd, batch::kOutput)));
        ++m_failed;
    }
}

void DistributedScriptRunner::RunIndexInParts(const batch::ScriptCommand &cmd)
{
    Task task;
    task.kind = Task::kIndex;
    if (!StartCommand(0, cmd, task))
        return;
    const std::string output = V(cmd, batch::kOutput).toStdString();
    // The index is written beside the output with the ".tokens" extension.
    const std::string tokenFile = engine::ReplaceExtension(output, ".tokens");
    const std::filesystem::path folder = std::filesystem::path(tokenFile).parent_path();
    std::error_code ec;
    // The folder is checked before the broadcast, so the other ranks never start on a command that
    // could not be saved.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        Append(QString::fromStdString(folder.string() + ": folder not found"));
        ++m_failed;
        return;
    }
    std::string bytes = TaskBytes(task);
    m_world.Broadcast(bytes);
    Append(QStringLiteral("\tindexed in parts by %1 processes").arg(m_world.Size()));

    engine::CorpusIndex index;
    engine::IndexPositions positions;
    std::vector<std::string> skipped;
    std::string rankError;
    IndexShare(task, &index, skipped, rankError, &positions);
    if (!rankError.empty()) {
        ReportRankFailure(rankError);
        return;
    }
    Completed(int(task.texts.size()), skipped.size(), skipped, "texts indexed");
    // An index with no texts is a failure even though every rank answered.
    std::string error = index.texts.empty() ? "no text could be read" : "";
    if (error.empty() && engine::WriteIndexFiles(index, tokenFile, error) &&
        engine::WritePositionsFile(index, positions, engine::PositionsPathFor(tokenFile), error))
        Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK, QString::fromStdString(tokenFile)));
    else {
        runtime::Global_FailureMessage = QString::fromStdString(error);
        Append(runtime::Global_FailureMessage);
        ++m_failed;
        return;
    }
    // The merged index is released before clusters are made, because they are read back from the
    // saved files.
    index = {};
    if (!V(cmd, batch::kClusters).isEmpty()) {
        // Made from the saved index, as one process makes them.
        const bool made = m_lib.ComputeTallierClusters(cmd.clusterSize, tokenFile,
                                                       engine::ReplaceExtension(output, ".lst"));
        runtime::Global_FailureMessage = QString::fromStdString(m_lib.FailureMessage());
        if (made && runtime::Global_FailureMessage.isEmpty()) {
            Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK, QString::fromStdString(m_lib.GetSavedWordlistFilename())));
        } else {
            if (!runtime::Global_FailureMessage.isEmpty())
                Append(runtime::Global_FailureMessage);
            ++m_failed;
        }
    }
    m_lib.FreeUpWordlist();
}

// Returns false only before anything is broadcast, so RunLine can still hand the command to the
// single-process runner. Once the parts have started it returns true, even on failure, so the
// command is not run a second time.
bool DistributedScriptRunner::RunCollocatesInParts(const batch::ScriptCommand &cmd)
{
    // Whatever the single-process runner reports on (a list it cannot read or that names no
    // texts, a missing output folder) is left to it, so that it is reported the same way.
    Task task;
    task.kind = Task::kCollocates;
    const std::string listFile = V(cmd, batch::kCollocates).toStdString();
    task.output = V(cmd, batch::kOutput).toStdString();
    engine::WordListResult list;
    std::string error;
    // The list must end in ".lst", be readable and parse, and the output folder must exist.
    if (!V(cmd, batch::kCollocates).endsWith(QStringLiteral(".lst"), Qt::CaseInsensitive) ||
        !engine::ReadTextBytes(engine::TextItem{listFile, ""}, task.list, error) ||
        !engine::ParseWordList(task.list, list, error) || !FolderOfExists(task.output))
        return false;
    // The texts are the ones named in the list's header.
    task.texts = ItemsFromNames(list.header.texts);
    if (task.texts.empty())
        return false;
    task.shares = ShareBySize(TextSizes(task.texts), m_world.Size());
    Announce(0);
    std::string bytes = TaskBytes(task);
    m_world.Broadcast(bytes);
    Append(QStringLiteral("\tcounted in parts by %1 processes").arg(m_world.Size()));

    engine::CollocatePairs counts;
    std::vector<std::string> skipped;
    std::string rankError;
    const bool ok = CountCollocates(task, &counts, skipped, error, rankError);
    if (!rankError.empty()) {
        ReportRankFailure(rankError);
        return true;
    }
    Completed(int(task.texts.size()), skipped.size(), skipped, "texts processed");
    runtime::Global_FailureMessage = ok ? QString() : QString::fromStdString(error);
    if (!ok) {
        Append(runtime::Global_FailureMessage);
        ++m_failed;
        return true;
    }
    // Both counts are capped at the int maximum for the message.
    Append(Msgf(Text::VBNResultsOutOFNAtCurrentSettings,
                int(std::min<uint64_t>(counts.written, 2147483647)),
                int(std::min<uint64_t>(counts.considered, 2147483647)), V(cmd, batch::kOutput)));
    return true;
}

bool DistributedScriptRunner::Save(const engine::WordListResult &list, const batch::ScriptCommand &cmd)
{
    const uint8_t format = cmd.format;
    const std::string name = engine::Library::OutputName(V(cmd, batch::kOutput).toStdString(), format, ".lst");
    std::string error;
    // A format at or above kNoFormat writes the native file; any lower format exports tables.
    const bool ok = format >= engine::kNoFormat
                        ? engine::WriteWordListFile(list, name, error)
                        : engine::ExportTables(engine::TablesOf(list), list.header, "wordlist", name,
                                               engine::ExportFormat(format), error);
    if (ok)
        Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK, QString::fromStdString(name)));
    return ok;
}

bool DistributedScriptRunner::Save(const engine::ConcResult &conc, const batch::ScriptCommand &cmd)
{
    const uint8_t format = cmd.format;
    const std::string name = engine::Library::OutputName(V(cmd, batch::kOutput).toStdString(), format, ".cnc");
    std::string error;
    // The saved-text setting is read from the library's current settings, which Announce set.
    const int saveText = m_lib.Settings().conc.saveTextCharacters;
    const bool ok = format >= engine::kNoFormat
                        ? engine::WriteConcFile(conc, name, error)
                        : engine::ExportTables(engine::TablesOf(conc, saveText), conc.header, "dazazevance",
                                               name, engine::ExportFormat(format), error);
    if (ok)
        Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK, QString::fromStdString(name)));
    return ok;
}

// ---- every rank: the shares ----

bool DistributedScriptRunner::InjectedFault()
{
    // Fires at most once per runner; every later call returns false.
    if (m_faultUsed)
        return false;
    m_faultUsed = true;
    const std::string fault = FaultFor(m_world.Rank());
    // SIGKILL ends the process without sending anything to rank 0.
    if (fault == "kill")
        ::raise(SIGKILL);
    if (fault != "fail")
        return false;
    // Returns true so that the caller sends nothing more for this share.
    SendFailure(std::string("failed on request (") + kFaultVariable + ")");
    return true;
}

bool DistributedScriptRunner::CountWordList(const Task &task, engine::WordListResult *out,
                                            std::vector<std::string> &skipped, std::string &error,
                                            std::string &rankError)
{
    const bool root = m_world.Rank() == 0;
    const auto share = ShareOf(task);
    bool exchanged = false;
    engine::WordListParts parts;
    parts.firstText = share.first;
    parts.endText = share.second;
    // Setting exchanged records that this rank reached the exchange. Rank 0 merges the other parts
    // into its counts; any other rank hands its counts on.
    parts.exchange = [&](engine::WordCountTable &counts, std::string &) {
        exchanged = true;
        return root ? MergeOtherWordCounts(counts, rankError) : HandOnWordCounts(counts, share);
    };
    try {
        auto ctx = ContextFor(0, task, Threads());
        ctx->wordListParts = &parts;
        engine::WordListResult mine;
        // Other ranks pass null, so their local result is built and then dropped.
        const bool ok = engine::ComputeWordList(*ctx, out ? *out : mine, error);
        skipped = ctx->skipped;
        return FinishShare(ok, exchanged, error, rankError);
    } catch (const std::exception &e) {
        return ShareFailed(exchanged, e.what(), rankError);
    }
}

bool DistributedScriptRunner::IndexShare(const Task &task, engine::CorpusIndex *out,
                                         std::vector<std::string> &skipped, std::string &rankError,
                                         engine::IndexPositions *positions)
{
    const bool root = m_world.Rank() == 0;
    const auto share = ShareOf(task);
    Task mine;
    // The end is clamped to the text count, so a share past the end gives no texts.
    const size_t end = std::min(share.second, task.texts.size());
    if (share.first < end)
        mine.texts.assign(task.texts.begin() + std::ptrdiff_t(share.first), task.texts.begin() + std::ptrdiff_t(end));
    // This rank's texts indexed on their own: a share of unreadable texts (or of none) is an
    // empty part, not a failure.
    std::vector<engine::CorpusIndex> parts(1);
    std::vector<engine::IndexPositions> partPositions(1);
    std::vector<std::string> partSkipped;
    std::string failure;
    try {
        auto ctx = ContextFor(0, mine, Threads());
        std::string error;
        // The error text is not used: only an exception counts as this rank failing.
        engine::ComputeIndex(*ctx, parts[0], &partPositions[0], error);
        partSkipped = ctx->skipped;
    } catch (const std::exception &e) {
        failure = e.what();
    }
    if (!root) {
        // Every other rank sends exactly one message, either a failure or its part, unless an
        // injected fault has already sent a failure.
        if (!failure.empty())
            SendFailure(failure);
        else if (!InjectedFault())
            engine::SendIndexPart(parts[0], &partPositions[0], partSkipped, ToRank(0));
        return false;
    }
    if (!failure.empty())
        rankError = "rank 0 failed " + OnHost(m_world, failure);
    // Every part is taken in, even after one failed, so that no rank is left waiting.
    skipped = std::move(partSkipped);
    for (int r = 1; r < m_world.Size(); ++r) {
        parts.emplace_back();
        partPositions.emplace_back();
        std::string error;
        // Only the first error is kept, and receiving goes on so every rank's message is consumed.
        if (!engine::ReceiveIndexPart(parts.back(), &partPositions.back(), skipped, FromRank(r), error) &&
            rankError.empty())
            rankError = RankFailedText(r, error);
    }
    if (!rankError.empty())
        return false;
    // Parts are merged in rank order, rank 0 first, which matches the text order of the shares.
    engine::MergeIndexParts(parts, *out);
    if (positions)
        engine::MergePositionsParts(partPositions, *positions);
    return true;
}

bool DistributedScriptRunner::FinishShare(bool ok, bool exchanged, const std::string &error,
                                          const std::string &rankError)
{
    // The computation ended before the exchange. Every other rank then sends a failure where its
    // part would go, and rank 0 takes one failed part from each rank so the message order stays
    // matched.
    if (!exchanged) {
        if (m_world.Rank() != 0)
            SendFailure(error.empty() ? "stopped" : error); // the part is missing
        else
            DrainFailedParts();
    }
    return ok && rankError.empty();
}

bool DistributedScriptRunner::ShareFailed(bool exchanged, const char *why, std::string &rankError)
{
    // Another rank that got past the exchange has already sent its part, so it sends nothing more.
    if (m_world.Rank() != 0) {
        if (!exchanged)
            SendFailure(why);
        return false;
    }
    rankError = "rank 0 failed " + OnHost(m_world, why);
    if (!exchanged) {
        // The other ranks wait to hand on their parts: only ending the run frees them.
        Append(QString::fromStdString(rankError));
        // If rank 0 fails before the exchange, the others are still blocked in their sends, so the
        // run is aborted.
        m_world.Abort(1);
    }
    return false;
}

void DistributedScriptRunner::DrainFailedParts()
{
    for (int r = 1; r < m_world.Size(); ++r) {
        std::string reason;
        // Each other rank is expected to send a failed part here. Anything else means the ranks
        // disagree on the protocol.
        if (!engine::ReceiveFailedPart(FromRank(r), reason)) {
            Append(QStringLiteral("rank %1 is out of step; the run ends").arg(r));
            m_world.Abort(1);
        }
    }
}

bool DistributedScriptRunner::CountCollocates(const Task &task, engine::CollocatePairs *counts,
                                              std::vector<std::string> &skipped, std::string &error,
                                              std::string &rankError)
{
    const bool root = m_world.Rank() == 0;
    const auto share = ShareOf(task);
    bool exchanged = false;
    engine::WholeListParts parts;
    parts.firstText = share.first;
    parts.endText = share.second;
    parts.exchange = [&](engine::WholeListCounts &c, std::string &) {
        exchanged = true;
        if (!root) {
            // A send failure is only printed. The result is false because the result is made on
            // rank 0.
            if (!InjectedFault() && !engine::SendWholeListPart(c, share.first, share.second, ToRank(0)))
                std::fprintf(stderr, "verbarium-mpi: rank %d could not send its part to rank 0\n", m_world.Rank());
            return false;
        }
        for (int r = 1; r < m_world.Size(); ++r) {
            std::string why;
            if (!engine::MergeWholeListPart(c, FromRank(r), why) && rankError.empty())
                rankError = RankFailedText(r, why);
        }
        return rankError.empty();
    };
    try {
        engine::WordListResult list;
        // Each rank parses the list from the task's bytes. A parse error is thrown, so it goes
        // through ShareFailed like any other failure.
        if (!engine::ParseWordList(task.list, list, error))
            throw std::runtime_error(error);
        auto ctx = ContextFor(0, task, Threads());
        ctx->wholeListParts = &parts;
        engine::CollocatePairs mine;
        const bool ok = engine::ComputeWholeListCollocates(*ctx, list, task.output, counts ? *counts : mine, error);
        skipped = ctx->skipped;
        return FinishShare(ok, exchanged, error, rankError);
    } catch (const std::exception &e) {
        return ShareFailed(exchanged, e.what(), rankError);
    }
}

bool DistributedScriptRunner::MergeOtherWordCounts(engine::WordCountTable &counts, std::string &rankError)
{
    // Every part is taken in, even after one failed, so that no rank is left waiting.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Clock::duration waiting{};
    uint64_t bytes = 0;
    for (int r = 1; r < m_world.Size(); ++r) {
        std::string error;
        const auto receive = FromRank(r);
        const bool merged = engine::MergeWordCountPart(
            counts,
            [&](std::string &piece, std::string &why) {
                const auto before = Clock::now();
                const bool received = receive(piece, why);
                // Only the time spent inside receive counts as waiting.
                waiting += Clock::now() - before;
                // Bytes are counted even for a piece whose receive failed.
                bytes += piece.size();
                return received;
            },
            error);
        if (!merged && rankError.empty())
            rankError = RankFailedText(r, error);
    }
    // The summary is logged only when other ranks exist and all of them merged.
    if (m_world.Size() > 1 && rankError.empty()) {
        const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
        Append(QStringLiteral("\tparts of %1 other ranks merged: %2 MB in %3 s (%4 s of it waiting for them)")
                   .arg(m_world.Size() - 1)
                   .arg(double(bytes) / 1e6, 0, 'f', 1)
                   .arg(seconds(Clock::now() - start), 0, 'f', 3)
                   .arg(seconds(waiting), 0, 'f', 3));
    }
    return rankError.empty();
}

bool DistributedScriptRunner::HandOnWordCounts(engine::WordCountTable &counts,
                                               const std::pair<size_t, size_t> &share)
{
    // An injected fault sends a failure in place of the counts.
    if (InjectedFault())
        return false;
    if (!engine::SendWordCountPart(counts, share.first, share.second, ToRank(0)))
        std::fprintf(stderr, "verbarium-mpi: rank %d could not send its part to rank 0\n", m_world.Rank());
    return false; // the list is made on rank 0
}

bool DistributedScriptRunner::SearchConcordance(const Task &task, engine::ConcResult *out,
                                                std::vector<std::string> &skipped, std::string &error,
                                                std::string &rankError)
{
    const bool root = m_world.Rank() == 0;
    const auto share = ShareOf(task);
    bool exchanged = false;
    engine::ConcordanceParts parts;
    parts.firstText = share.first;
    parts.endText = share.second;
    // The concordance has two exchanges, counts first and then lines.
    parts.exchangeCounts = [&](engine::ConcordanceCounts &counts, std::string &) {
        exchanged = true;
        return root ? MergeOtherConcordanceCounts(counts, rankError) : HandOnConcordanceCounts(counts, share);
    };
    parts.exchangeLines = [&](std::vector<engine::ConcLine> &lines, std::string &) {
        // On rank 0 the collected lines are replaced by the chosen ones.
        if (root)
            return ChooseLines(task, lines, rankError);
        if (!engine::SendConcLines(lines, ToRank(0)))
            std::fprintf(stderr, "verbarium-mpi: rank %d could not send its lines to rank 0\n", m_world.Rank());
        return false;
    };
    try {
        auto ctx = ContextFor(1, task, Threads());
        // The task's limits, which came from rank 0, override this rank's own buffer.
        ctx->settings.conc.entriesWanted = task.entriesWanted;
        ctx->settings.conc.entriesWantedPerSw = task.entriesWantedPerSw;
        ctx->concordanceParts = &parts;
        engine::ConcResult mine;
        const bool ok = engine::ComputeConcordance(*ctx, task.searchWords, out ? *out : mine, error);
        skipped = ctx->skipped;
        return FinishShare(ok, exchanged, error, rankError);
    } catch (const std::exception &e) {
        // The ranks are mid-exchange: only ending the run frees them.
        const std::string reason = "rank " + std::to_string(m_world.Rank()) + " failed " + OnHost(m_world, e.what());
        // The failure is printed on every rank and also logged on rank 0.
        std::fprintf(stderr, "verbarium-mpi: %s\n", reason.c_str());
        if (root)
            Append(QString::fromStdString(reason));
        m_world.Abort(1);
    }
}

bool DistributedScriptRunner::MergeOtherConcordanceCounts(engine::ConcordanceCounts &counts,
                                                          std::string &rankError)
{
    for (int r = 1; r < m_world.Size(); ++r) {
        std::string error;
        if (!engine::MergeConcordanceCounts(counts, FromRank(r), error)) {
            // A failed merge leaves the other ranks waiting, so the run is aborted.
            rankError = RankFailedText(r, error);
            // The others wait for the next step of the exchange: only ending the run frees them.
            Append(QString::fromStdString(rankError));
            Append(QStringLiteral("\tnothing of this command was saved; the run ends"));
            m_world.Abort(1);
        }
    }
    // Every collocate's corpus frequency counts the texts of every rank.
    std::vector<std::string> words;
    // The words are sorted, so every rank receives the same ordered list and answers with counts
    // in that order.
    words.reserve(counts.collocates.size());
    for (const auto &[word, v] : counts.collocates)
        words.push_back(word);
    std::sort(words.begin(), words.end());
    std::vector<uint64_t> freq(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        freq[i] = counts.frequencyOf(words[i]);
    for (int r = 1; r < m_world.Size(); ++r) {
        std::string error;
        if (!engine::SendWords(words, ToRank(r)) || !engine::AddCounts(freq, FromRank(r), error)) {
            rankError = "rank " + std::to_string(r) + " failed: " + error;
            Append(QString::fromStdString(rankError));
            m_world.Abort(1);
        }
    }
    // After every rank has answered, corpusFreq holds totals over all shares.
    for (size_t i = 0; i < words.size(); ++i)
        counts.corpusFreq[words[i]] = freq[i];
    return true;
}

bool DistributedScriptRunner::HandOnConcordanceCounts(engine::ConcordanceCounts &counts,
                                                      const std::pair<size_t, size_t> &share)
{
    if (InjectedFault())
        return false;
    // The reply follows rank 0's words in their sorted order, with this share's frequency for each
    // word.
    std::vector<std::string> words;
    std::string error;
    if (!engine::SendConcordanceCounts(counts, share.first, share.second, ToRank(0)) ||
        !engine::ReceiveWords(words, FromRank(0), error)) {
        std::fprintf(stderr, "verbarium-mpi: rank %d lost rank 0: %s\n", m_world.Rank(), error.c_str());
        m_world.Abort(1);
    }
    std::vector<uint64_t> freq(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        freq[i] = counts.frequencyOf(words[i]);
    engine::SendCounts(freq, ToRank(0));
    // Returning true lets the engine go on to gather this share's lines.
    return true; // on to this share's lines
}

bool DistributedScriptRunner::ChooseLines(const Task &task, std::vector<engine::ConcLine> &lines,
                                          std::string &rankError)
{
    // Every rank's lines come in text order (the shares are runs of neighbouring texts); the
    // entries wanted, per search word and altogether, are taken from them in that order. A
    // rank's own lines hold every line it can give (its limits were the same).
    std::vector<engine::ConcLine> kept;
    // One slot per search word plus one more. Any line whose search word index is out of range is
    // counted in the last slot. For example, with 1 search word, a line of word 5 counts in slot
    // 1.
    std::vector<int64_t> perSw(task.searchWords.size() + 1, 0);
    auto take = [&](engine::ConcLine &&l) {
        // The overall limit is tested before the per-word limit. For example, with 3 wanted
        // overall and 2 per word, lines a, b and c of word 0 keep only a and b.
        if (int64_t(kept.size()) >= task.entriesWanted)
            return;
        auto &n = perSw[std::min<size_t>(l.searchWord, perSw.size() - 1)];
        if (n >= task.entriesWantedPerSw)
            return;
        ++n;
        kept.push_back(std::move(l));
    };
    // Rank 0's lines are taken first, then each rank's in rank order, so the kept lines stay in
    // text order.
    for (auto &l : lines)
        take(std::move(l));
    for (int r = 1; r < m_world.Size(); ++r) {
        std::string error;
        // take is passed to the receive, so each line is filtered as it arrives.
        if (!engine::ReceiveConcLines(FromRank(r), take, error) && rankError.empty())
            rankError = RankFailedText(r, error);
    }
    lines = std::move(kept);
    return rankError.empty();
}

// ---- the other ranks ----

void DistributedScriptRunner::ServeParts()
{
    for (;;) {
        std::string bytes;
        // On these ranks Broadcast fills the empty string with rank 0's task.
        m_world.Broadcast(bytes);
        Task task;
        // Damaged bytes end the run, because rank 0 would wait for an answer to a task this rank
        // cannot read.
        if (!ReadTask(bytes, task)) {
            std::fprintf(stderr, "verbarium-mpi: rank %d received damaged work\n", m_world.Rank());
            m_world.Abort(1);
        }
        std::vector<std::string> skipped;
        std::string error, rankError;
        switch (task.kind) {
        // Only the end task leaves the loop.
        case Task::kEnd: return;
        // Null outputs: these ranks keep nothing, and their results reach rank 0 through the
        // exchanges.
        case Task::kWordList: CountWordList(task, nullptr, skipped, error, rankError); break;
        case Task::kDazazevance: SearchConcordance(task, nullptr, skipped, error, rankError); break;
        case Task::kIndex: IndexShare(task, nullptr, skipped, rankError); break;
        case Task::kCollocates: CountCollocates(task, nullptr, skipped, error, rankError); break;
        }
    }
}

} // namespace vb::distributed
