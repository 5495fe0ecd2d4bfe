#include "distributed/distributed_runner.h"

#include "batch/settings_bridge.h"
#include "distributed/text_shares.h"
#include "engine/compute.h"
#include "engine/exports.h"
#include "engine/result_files.h"
#include "runtime/globals.h"
#include "runtime/texts.h"
#include "runtime/tools.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <thread>
#include <unistd.h>

namespace vb::distributed {

using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

std::string TaskBytes(const WordListTask *task)
{
    engine::BinaryWriter w;
    w.U8(task ? 1 : 0);
    if (!task)
        return w.Data();
    w.U64(task->texts.size());
    for (const auto &t : task->texts) {
        w.Str(t.path);
        w.Str(t.member);
    }
    w.U32(uint32_t(task->shares.size()));
    for (const auto &[first, end] : task->shares) {
        w.U64(first);
        w.U64(end);
    }
    return w.Data();
}

bool ReadTask(const std::string &bytes, WordListTask &task, bool &end)
{
    engine::BinaryReader r(bytes);
    end = r.U8() == 0;
    task = {};
    if (end)
        return r.Ok();
    const uint64_t texts = r.U64();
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
    return r.Ok();
}

namespace {

// What VERBARIUM_MPI_FAULT asks of `rank`: "", "fail" or "kill".
std::string FaultFor(int rank)
{
    const QByteArray value = qgetenv(kFaultVariable);
    const qsizetype colon = value.indexOf(':');
    if (colon < 0 || value.left(colon).toInt() != rank)
        return {};
    return value.mid(colon + 1).toStdString();
}

// The engine's context for a word list of tool 0, as the library makes it.
std::unique_ptr<engine::ComputeContext> WordListContext(const WordListTask &task, int threads)
{
    auto ctx = std::make_unique<engine::ComputeContext>();
    ctx->settings = batch::EngineSettingsFromBuffer(0);
    batch::PrepareLists(0, engine::SharedLemmatiser(), ctx->settings.lists);
    engine::DeriveStructureRules(ctx->settings.text);
    ctx->texts = task.texts;
    ctx->threads = threads;
    const auto &lists = ctx->settings.lists;
    auto &lemmatiser = engine::SharedLemmatiser();
    if (lists.useStopList)
        ctx->stopList = lemmatiser.List(0, engine::kStopList);
    if (lists.useLemmaList)
        ctx->lemmaList = lemmatiser.List(0, engine::kLemmaList);
    if (lists.useMatchList)
        ctx->matchList = lemmatiser.List(0, engine::kMatchList);
    std::string reason;
    ctx->markup.Load(ctx->settings.text, reason);
    return ctx;
}

// Whether the word-list command runs in parts: a list of texts of its own, saved as one file.
bool Splits(const batch::ScriptCommand &cmd)
{
    const auto v = [&](batch::ScriptParameter p) { return cmd.values[size_t(p)]; };
    return v(batch::kCollocates).isEmpty() && !v(batch::kCorpus).isEmpty() &&
           !v(batch::kOutput).isEmpty() && !cmd.oneAtATime;
}

} // namespace

DistributedScriptRunner::DistributedScriptRunner(const MpiWorld &world, engine::Library &library)
    : m_world(world), m_lib(library), m_runner(library)
{
}

int DistributedScriptRunner::Threads() const
{
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, cores / std::max(1, m_world.LocalSize()));
}

void DistributedScriptRunner::Append(const QString &line)
{
    if (m_log)
        m_log(line);
}

void DistributedScriptRunner::RunBatchScript(const QString &scriptFile, const LogProc &log)
{
    m_log = log;
    // The single-process runner's lines, with the note on commands it runs for this run
    // after their first line.
    m_runner.SetLog([this](const QString &line) {
        Append(line);
        if (!m_aloneNote.isEmpty() && line.startsWith(QStringLiteral("*** "))) {
            Append(m_aloneNote);
            m_aloneNote.clear();
        }
    });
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
        lines.clear();
    }
    for (qsizetype n = 0; n < lines.size() && !m_rankFailed; ++n) {
        const QString &line = lines[n];
        if (line.trimmed().isEmpty() || line[0] == QLatin1Char('#') || line[0] == QLatin1Char(';'))
            continue;
        if (!RunLine(line))
            ReportUnknownLine(int(n + 1), line);
    }
    std::string end = TaskBytes(nullptr);
    m_world.Broadcast(end);
    const Text closing = m_rankFailed ? Text::VBStopped : Text::VBFinished;
    Append(QStringLiteral("****** %1 ******").arg(Msg(closing).toUpper()));
}

bool DistributedScriptRunner::RunLine(const QString &line)
{
    bool started = false;
    for (int t = 0; t < runtime::kToolCount && !m_rankFailed; ++t) {
        const QString name = runtime::Tool_Name(t);
        if (name.isEmpty())
            continue;
        const QString indexed = name + QStringLiteral("-index");
        const bool index = line.startsWith(indexed, Qt::CaseInsensitive);
        if (!index && !line.startsWith(name, Qt::CaseInsensitive))
            continue;
        const QString rest = line.mid(index ? indexed.size() : name.size());
        const batch::ScriptCommand cmd = batch::ParseScriptParameters(rest);
        if (t == 0 && !index && Splits(cmd)) {
            RunWordListInParts(cmd);
        } else {
            if (t <= 1 && m_world.Size() > 1)
                m_aloneNote = QStringLiteral("\tthis command runs on rank 0 alone");
            m_runner.ParseScriptCommand(index, rest, t);
            m_aloneNote.clear();
        }
        started |= t <= 2;
    }
    return started;
}

void DistributedScriptRunner::ReportUnknownLine(int number, const QString &line)
{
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

void DistributedScriptRunner::RunWordListInParts(const batch::ScriptCommand &cmd)
{
    const auto v = [&](batch::ScriptParameter p) { return cmd.values[size_t(p)]; };
    m_lib.SetCurrentTool(0);
    engine::AllSettings settings = batch::EngineSettingsFromBuffer(0);
    batch::PrepareLists(0, engine::SharedLemmatiser(), settings.lists);
    m_lib.SetSettings(settings);
    Append(QStringLiteral("*** %1 ***").arg(runtime::Tool_Name(0)));
    m_lib.FreeFilesToProcess();
    m_lib.AddAllFiles(v(batch::kCorpus).toStdString(), v(batch::kExcludedSubfolders).toStdString(),
                      cmd.includeSubfolders);
    const int n = m_lib.GetFilesToProcessCount();
    if (n <= 0) {
        Append(Msgf(Text::VBXNotFound, v(batch::kCorpus)));
        ++m_failed;
        return;
    }
    Append(QLatin1Char('\t') + Msgf(Text::VBNFilesLoaded, double(n)));
    WordListTask task;
    task.texts = m_lib.FilesToProcess();
    task.shares = ShareBySize(TextSizes(task.texts), m_world.Size());
    std::string bytes = TaskBytes(&task);
    m_world.Broadcast(bytes);
    Append(QStringLiteral("\tcounted in parts by %1 processes").arg(m_world.Size()));

    engine::WordListResult list;
    std::vector<std::string> skipped;
    std::string error, rankError;
    const bool ok = CountShare(task, &list, skipped, error, rankError);
    if (!rankError.empty()) {
        Append(QString::fromStdString(rankError));
        Append(QStringLiteral("\tnothing of this command was saved; the run ends"));
        m_rankFailed = true;
        ++m_failed;
        return;
    }
    Append(batch::ScriptRunner::ProgressLine(n - int(skipped.size()), n,
                                             QStringLiteral("texts processed")));
    for (const auto &s : skipped)
        Append(QLatin1Char('\t') + QString::fromStdString(s));
    if (!ok) {
        runtime::Global_FailureMessage = QString::fromStdString(error);
        Append(runtime::Global_FailureMessage);
        ++m_failed;
        return;
    }
    runtime::Global_FailureMessage.clear();
    Append(QLatin1Char('\t') + Msgf(Text::VBNmanyEntriesFound, double(list.entries.size())));
    if (!SaveWordList(list, cmd)) {
        Append(Msgf(Text::VBFailedToSaveX, v(batch::kOutput)));
        ++m_failed;
    }
}

bool DistributedScriptRunner::SaveWordList(const engine::WordListResult &list,
                                           const batch::ScriptCommand &cmd)
{
    const std::string output = cmd.values[batch::kOutput].toStdString();
    const uint8_t format = cmd.format;
    const std::string name = engine::Library::OutputName(output, format, ".lst");
    std::string error;
    const bool ok = format >= engine::kNoFormat
                        ? engine::WriteWordListFile(list, name, error)
                        : engine::ExportTables(engine::TablesOf(list), list.header, "wordlist", name,
                                               engine::ExportFormat(format), error);
    if (ok)
        Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK, QString::fromStdString(name)));
    else
        runtime::Global_FailureMessage = QString::fromStdString(error);
    return ok;
}

bool DistributedScriptRunner::CountShare(const WordListTask &task, engine::WordListResult *out,
                                         std::vector<std::string> &skipped, std::string &error,
                                         std::string &rankError)
{
    const int rank = m_world.Rank();
    const auto share = rank < int(task.shares.size()) ? task.shares[size_t(rank)]
                                                      : std::pair<size_t, size_t>{0, 0};
    bool exchanged = false;
    engine::WordListParts parts;
    parts.firstText = share.first;
    parts.endText = share.second;
    parts.exchange = [&](engine::WordCountTable &counts, std::string &) {
        exchanged = true;
        return rank == 0 ? MergeOtherShares(counts, rankError) : HandOnShare(counts, share);
    };
    try {
        auto ctx = WordListContext(task, Threads());
        ctx->wordListParts = &parts;
        engine::WordListResult mine;
        const bool ok = engine::ComputeWordList(*ctx, out ? *out : mine, error);
        skipped = ctx->skipped;
        if (!exchanged) {
            // Stopped before counting was done: the part is missing.
            error = error.empty() ? "stopped" : error;
            if (rank != 0)
                engine::SendFailedPart("on " + m_world.Host() + ": " + error,
                                       [&](std::string_view piece) { return m_world.SendPiece(piece); });
        }
        return ok && rankError.empty();
    } catch (const std::exception &e) {
        const std::string reason = "on " + m_world.Host() + ": " + e.what();
        if (rank != 0) {
            if (!exchanged)
                engine::SendFailedPart(reason, [&](std::string_view piece) { return m_world.SendPiece(piece); });
            return false;
        }
        if (!exchanged) {
            // The other ranks wait to hand on their parts: only ending the run frees them.
            Append(QStringLiteral("rank 0 failed ") + QString::fromStdString(reason));
            m_world.Abort(1);
        }
        rankError = "rank 0 failed " + reason;
        return false;
    }
}

bool DistributedScriptRunner::MergeOtherShares(engine::WordCountTable &counts, std::string &rankError)
{
    // Every part is taken in, even after one failed, so that no rank is left waiting.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Clock::duration waiting{};
    uint64_t bytes = 0;
    for (int r = 1; r < m_world.Size(); ++r) {
        std::string error;
        const bool merged = engine::MergeWordCountPart(
            counts,
            [&](std::string &piece, std::string &why) {
                const auto before = Clock::now();
                const bool received = m_world.ReceivePiece(r, piece, why);
                waiting += Clock::now() - before;
                bytes += piece.size();
                return received;
            },
            error);
        if (!merged && rankError.empty())
            rankError = "rank " + std::to_string(r) + " failed" + (error.rfind("on ", 0) == 0 ? " " : ": ") + error;
    }
    if (m_world.Size() > 1 && rankError.empty()) {
        const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
        Append(QStringLiteral("	parts of %1 other ranks merged: %2 MB in %3 s (%4 s of it waiting for them)")
                   .arg(m_world.Size() - 1)
                   .arg(double(bytes) / 1e6, 0, 'f', 1)
                   .arg(seconds(Clock::now() - start), 0, 'f', 3)
                   .arg(seconds(waiting), 0, 'f', 3));
    }
    return rankError.empty();
}

bool DistributedScriptRunner::HandOnShare(engine::WordCountTable &counts,
                                          const std::pair<size_t, size_t> &share)
{
    const auto send = [&](std::string_view piece) { return m_world.SendPiece(piece); };
    const std::string fault = m_faultUsed ? std::string() : FaultFor(m_world.Rank());
    m_faultUsed = true;
    if (fault == "kill")
        ::raise(SIGKILL);
    if (fault == "fail") {
        engine::SendFailedPart("on " + m_world.Host() + ": failed on request (" + kFaultVariable + ")",
                               send);
        return false;
    }
    if (!engine::SendWordCountPart(counts, share.first, share.second, send))
        std::fprintf(stderr, "verbarium-mpi: rank %d could not send its part to rank 0\n", m_world.Rank());
    return false; // the list is made on rank 0
}

void DistributedScriptRunner::ServeParts()
{
    for (;;) {
        std::string bytes;
        m_world.Broadcast(bytes);
        WordListTask task;
        bool end = false;
        if (!ReadTask(bytes, task, end)) {
            std::fprintf(stderr, "verbarium-mpi: rank %d received damaged work\n", m_world.Rank());
            m_world.Abort(1);
        }
        if (end)
            return;
        std::vector<std::string> skipped;
        std::string error, rankError;
        CountShare(task, nullptr, skipped, error, rankError);
    }
}

} // namespace vb::distributed
