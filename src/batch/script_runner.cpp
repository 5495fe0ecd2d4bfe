/*
 * Runs batch scripts through the computation library: bytes are decoded into lines, each line that
 * is not blank or a comment is matched against the tool names, and its parameter text is parsed
 * into the ScriptCommand kept in m_cmd. RunWordList, RunDazazevance and RunKeyWords each call
 * Announce for fresh settings and progress callbacks, apply the command's statistics, load corpus
 * files where needed, compute, save and log. Report helpers mark m_commandFailed, which
 * ParseScriptCommand counts once per command. Succeeded refreshes Global_FailureMessage for later
 * checks. m_endRequested, set by EndRun, is checked between lines and in progress callbacks.
 */
#include "batch/script_runner.h"

#include "batch/settings_bridge.h"
#include "engine/result_files.h"
#include "runtime/ansi_codepage.h"
#include "runtime/file_contents.h"
#include "runtime/globals.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <cmath>

namespace vb::batch {

using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

// Indexed by ScriptParameter, so the order here must match the enum; ParseScriptParameters
// searches for the names in this order and ReportMissingParameters reports in it.
const std::array<QString, kScriptParameterCount> ScriptParameterNames = {
    QStringLiteral("corpus"),
    QStringLiteral("node"),
    QStringLiteral("output"),
    QStringLiteral("tallier"),
    QStringLiteral("refcorpus"),
    QStringLiteral("1_at_a_time"),
    QStringLiteral("TXT_format"),
    QStringLiteral("XML_format"),
    QStringLiteral("RTF_format"),
    QStringLiteral("Excel_format"),
    QStringLiteral("collocates"),
    QStringLiteral("compute_moving_window"),
    QStringLiteral("filename"),
    QStringLiteral("fetch"),
    QStringLiteral("show"),
    QStringLiteral("clusters"),
    QStringLiteral("excluded_subfolders"),
    QStringLiteral("include_subfolders"),
};

// The value is cleared first, so every false return leaves it empty; on success it is the text
// between the first quote found and the next one after it.
bool ExtractQuotedValue(const QString &text, const QString &quote, qsizetype start, QString &value)
{
    value.clear();
    if (start < 0 || start > text.size())
        return false;
    const qsizetype open = text.indexOf(quote, start);
    // The opening quote may lie at most four characters past `start`, so blanks after "=" are
    // allowed; with start 10, a quote at 14 is taken and one at 15 is not.
    if (open < 0 || open - start > 4)
        return false;
    if (text.indexOf(quote, open + 1) < 0)
        return false;
    // For the doubled quote the value begins two characters on; in `""a.txt""` with open 0, from
    // is 2 and close is 7, giving "a.txt".
    const qsizetype from = open + quote.size();
    const qsizetype close = text.indexOf(quote, from);
    if (close < 0)
        return false;
    value = text.mid(from, close - from);
    return true;
}

// The middle number chooses which field of ScriptStatistics receives the bit: 0 dispersion, 1
// association, 2 keyness.
const std::array<ScriptStatisticName, 12> ScriptStatisticNames = {{
    {"dp", 0, engine::stats::kDP},
    {"arf", 0, engine::stats::kARF},
    {"delta_p", 1, engine::stats::kDeltaP},
    {"mi2", 1, engine::stats::kMI2},
    {"log_odds_ratio", 1, engine::stats::kLogOddsRatio},
    {"min_sensitivity", 1, engine::stats::kMinSensitivity},
    {"log_ratio_ci", 2, engine::stats::kLogRatioInterval},
    {"odds_ratio", 2, engine::stats::kOddsRatio},
    {"yates", 2, engine::stats::kYatesChiSquare},
    {"fisher", 2, engine::stats::kFisherExact},
    {"ell", 2, engine::stats::kEll},
    {"simple_maths", 2, engine::stats::kSimpleMaths},
}};

namespace {

// The value of `name`="value" in a command's text: the name must follow a blank (or begin
// the text) and be followed by "=" after blanks, if any, so that it is not found inside a
// value or another name. False when absent.
bool FindAttribute(const QString &text, const QString &name, QString &value)
{
    for (qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        qsizetype after = at + name.size();
        // A name preceded by anything but whitespace is part of a longer word (as "statistics"
        // inside "xstatistics"), so the search goes on with the next occurrence.
        if (at > 0 && !text[at - 1].isSpace())
            continue;
        // Only spaces are skipped before "=", not tabs.
        while (after < text.size() && text[after] == QLatin1Char(' '))
            ++after;
        if (after >= text.size() || text[after] != QLatin1Char('='))
            continue;
        // Doubled quotes are tried first; a value in single quotes is the fallback.
        if (!ExtractQuotedValue(text, QStringLiteral("\"\""), after + 1, value))
            ExtractQuotedValue(text, QStringLiteral("\""), after + 1, value);
        // True even when neither quote form yields a value, so `name=` without quotes gives an
        // empty value for the caller to judge; an empty simple_maths_k becomes a problem, while an
        // empty statistics list names nothing.
        return true;
    }
    return false;
}

} // namespace

ScriptStatistics ParseScriptStatistics(const QString &text)
{
    ScriptStatistics s;
    QString value;
    if (FindAttribute(text, QStringLiteral("statistics"), value)) {
        static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
        // Any run of commas, semicolons and whitespace separates names, and empty pieces are
        // dropped, so "dp,, arf" names two statistics.
        for (const QString &name : value.split(separators, Qt::SkipEmptyParts)) {
            bool known = false;
            for (const auto &n : ScriptStatisticNames) {
                // "all" matches every entry, setting all twelve bits across the three fields.
                const bool all = name.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
                if (!all && name.compare(QLatin1String(n.name), Qt::CaseInsensitive) != 0)
                    continue;
                known = true;
                (n.tool == 0 ? s.dispersion : n.tool == 1 ? s.association : s.keyness) |= n.bit;
            }
            // Unknown names are collected rather than rejected at once, so ApplyScriptStatistics
            // can report them all together.
            if (!known)
                s.problems << QStringLiteral("statistics: ") + name;
        }
    }
    if (FindAttribute(text, QStringLiteral("simple_maths_k"), value)) {
        bool ok = false;
        const double k = value.trimmed().toDouble(&ok);
        // Zero, negative, non-numeric, infinite and NaN values are refused; "100" sets k to 100,
        // while "0" adds a problem.
        if (ok && k > 0 && std::isfinite(k))
            s.simpleMathsK = k;
        else
            s.problems << QStringLiteral("simple_maths_k: ") + value;
    }
    if (FindAttribute(text, QStringLiteral("p_correction"), value)) {
        // Trimmed and lower-cased first, so " BH " selects Benjamini-Hochberg.
        const QString v = value.trimmed().toLower();
        if (v == QLatin1String("none"))
            s.pCorrection = engine::kNoPCorrection;
        else if (v == QLatin1String("bonferroni"))
            s.pCorrection = engine::kBonferroni;
        else if (v == QLatin1String("bh") || v == QLatin1String("benjamini-hochberg"))
            s.pCorrection = engine::kBenjaminiHochberg;
        else
            s.problems << QStringLiteral("p_correction: ") + value;
    }
    return s;
}

ScriptCommand ParseScriptParameters(const QString &text)
{
    ScriptCommand c;
    static const QString pair = QStringLiteral("\"\"");
    static const QString single = QStringLiteral("\"");
    for (int i = 0; i < kScriptParameterCount; ++i) {
        const QString &name = ScriptParameterNames[size_t(i)];
        // Only the first case-insensitive occurrence of each name is looked at; unlike
        // FindAttribute, no blank is needed before it.
        const qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        qsizetype start = at + name.size();
        // Collocates take " of " instead of "="; in `collocates of "a.lst"` the name ends at 10, "
        // of " is found at 10, start becomes 11, and the quote at 14 lies three characters on,
        // giving "a.lst".
        const QString sep = i == kCollocates ? QStringLiteral(" of ") : QStringLiteral("=");
        // The separator may be anywhere after the name; when it is absent, the search for a quote
        // starts right after the name.
        const qsizetype s = text.indexOf(sep, start, Qt::CaseSensitive);
        if (s >= 0)
            start = s + 1;
        QString value;
        if (!ExtractQuotedValue(text, pair, start, value))
            ExtractQuotedValue(text, single, start, value);
        // A parameter found without a quoted value gets an empty string, which Missing treats as
        // absent.
        c.values[size_t(i)] = value;
    }
    auto isTrue = [&](ScriptParameter p) {
        return c.values[size_t(p)].compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    };
    c.oneAtATime = isTrue(kOneAtATime);
    c.movingWindow = isTrue(kComputeMovingWindow);
    // When several formats are "true", TXT wins, then RTF, Excel and XML; with none the format is
    // 4. XML and RTF both true gives 3.
    c.format = isTrue(kTxtFormat) ? 0 : isTrue(kRtfFormat) ? 3 : isTrue(kExcelFormat) ? 2 : isTrue(kXmlFormat) ? 1 : 4;
    // A non-numeric or missing clusters value gives 0.
    c.clusterSize = c.values[kClusters].toInt();
    // Any non-empty value turns it on, unlike the flags above, which need "true".
    c.includeSubfolders = !c.values[kIncludeSubfolders].isEmpty();
    // Statistics are parsed from the whole parameter text, apart from the eighteen names.
    c.statistics = ParseScriptStatistics(text);
    return c;
}

QStringList ScriptLinesFromBytes(const QByteArray &bytes)
{
    QString text;
    // A byte-order mark selects UTF-8, UTF-16LE or UTF-16BE and is stripped before decoding.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        text = d(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        text = d(bytes.mid(2));
    } else {
        // Without a mark, strict UTF-8 is tried; any invalid sequence makes the whole file fall
        // back to the system code page.
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        if (utf8.hasError())
            text = runtime::AnsiToString(bytes);
    }
    // CRLF must become LF before lone CRs are replaced, or each CRLF would yield an extra empty
    // line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break leaves one trailing empty element; removing it gives "a\nb\n" two lines
    // and empty input no lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

bool IsBinaryScript(const QStringList &lines)
{
    // ASCII text in UTF-16 without a byte-order mark decodes as valid UTF-8 with NULs between the
    // letters, and is caught here.
    for (const QString &line : lines)
        if (line.contains(QChar(0)))
            return true;
    return false;
}

namespace
{

runtime::FileReadStatus ReadScriptLines(const QString &fileName, QStringList &lines)
{
    lines.clear();
    // Only a regular file is read (a FIFO is never waited on); a script is a small text, and
    // anything beyond 64 MB is not one.
    QFile f(fileName);
    const runtime::FileReadStatus status = runtime::OpenRegularFile(fileName, f);
    if (status == runtime::FileReadStatus::Ok)
        lines = ScriptLinesFromBytes(f.read(64 << 20));
    return status;
}

} // namespace

bool LoadScriptLines(const QString &fileName, QStringList &lines)
{
    // Callers learn only whether the file was read; RunBatchScript uses ReadScriptLines itself to
    // report the cause.
    return ReadScriptLines(fileName, lines) == runtime::FileReadStatus::Ok;
}

QString QuoteMarkupCharacters(QString searchWord)
{
    const auto text = vbbuf::GetTextSettings();
    // The ignore-tag characters end at the first zero entry or after kMarkerChars.
    for (size_t i = 0; i < vbbuf::kMarkerChars && text.ignore_tags[i]; ++i) {
        const QChar c(text.ignore_tags[i]);
        if (c == QLatin1Char('*') || c == QLatin1Char(',') || c.isSpace())
            continue;
        const qsizetype at = searchWord.indexOf(c);
        // Only the first occurrence is wrapped; with '<' ignored, "a<b<c" becomes a"<"b<c.
        if (at >= 0)
            searchWord.replace(at, 1, QStringLiteral("\"") + c + QStringLiteral("\""));
    }
    return searchWord;
}

QString LastScriptFileName(const QString &userFolder)
{
    return QDir(userFolder).filePath(QStringLiteral("last_scriptfile.txt"));
}

bool WriteLastScriptFile(const QString &userFolder, const QString &scriptFile)
{
    // QSaveFile writes to a temporary file and commit replaces the target, so a failed write
    // leaves any earlier name in place; false when opening or committing fails.
    QSaveFile f(LastScriptFileName(userFolder));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Stored as UTF-8 with a trailing newline, which ReadLastScriptFile trims off.
    f.write((scriptFile + QLatin1Char('\n')).toUtf8());
    return f.commit();
}

QString ReadLastScriptFile(const QString &userFolder)
{
    QFile f(LastScriptFileName(userFolder));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 64 KB is read; a missing or unreadable file gives an empty name.
    return QString::fromUtf8(f.read(1 << 16)).trimmed();
}

// ---- the runner ----

ScriptRunner::ScriptRunner(engine::Library &library) : m_lib(library) {}

QString ScriptRunner::ProgressLine(int n, int of, const QString &text)
{
    // (3, 10, "reading") gives "3 / 10 reading".
    return QString::asprintf("%d / %d ", n, of) + text;
}

void ScriptRunner::Append(const QString &line)
{
    // With no log set, lines are dropped.
    if (m_log)
        m_log(line);
}

void ScriptRunner::Stop()
{
    // Only the current computation is asked to stop; m_endRequested is untouched, so
    // RunBatchScript goes on with the next line.
    m_lib.StopProcessing();
}

void ScriptRunner::StopWhenEnding()
{
    // The library clears its stop flag when a computation begins, so a request that came
    // just before is passed on again while it runs.
    if (m_endRequested.load())
        m_lib.StopProcessing();
}

void ScriptRunner::EndRun()
{
    // The flag is set before stopping, so a computation that starts right after still sees it
    // through StopWhenEnding in its progress callbacks.
    m_endRequested.store(true);
    m_lib.StopProcessing();
}

bool ScriptRunner::RunLine(const QString &line)
{
    bool started = false;
    for (int t = 0; t < runtime::kToolCount; ++t) {
        // A tool without a name cannot be invoked from a script.
        const QString name = runtime::Tool_Name(t);
        if (name.isEmpty())
            continue;
        const QString indexed = name + QStringLiteral("-index");
        // The "-index" form is tested first, because a line beginning "name-index" also begins
        // with the plain name.
        const bool index = line.startsWith(indexed, Qt::CaseInsensitive);
        if (!index && !line.startsWith(name, Qt::CaseInsensitive))
            continue;
        // The rest of the line after the command word becomes the parameter text; the loop does
        // not stop, so each tool whose name the line begins with is handled.
        ParseScriptCommand(index, line.mid(index ? indexed.size() : name.size()), t);
        // Only tools 0 to 2 run a command; a line naming another tool is still parsed but counts
        // as starting none.
        started |= t <= 2;
    }
    return started;
}

void ScriptRunner::RunBatchScript(const QString &scriptFile, const LogProc &log,
                                  const PositionProc &position)
{
    m_log = log;
    m_position = position;
    // Counters and the early-end mark describe only this run.
    m_commands = m_failed = m_unknown = 0;
    m_endedEarly = false;
    runtime::Global_FailureMessage.clear();
    // Set for the run and not restored here.
    runtime::Global_run_without_error_messages = true;
    QStringList lines;
    if (const auto status = ReadScriptLines(scriptFile, lines);
        status != runtime::FileReadStatus::Ok) {
        // "not found" only when it is missing; otherwise the real cause.
        Append(status == runtime::FileReadStatus::Missing
                ? Msgf(Text::VBXNotFound, scriptFile)
                : runtime::FileReadProblem(scriptFile, status));
        // An unreadable script counts as one failed command; lines stay empty, so the loop runs
        // nothing.
        ++m_failed;
    } else if (IsBinaryScript(lines)) {
        Append(Msgf(Text::VBProblemHandling, Msg(Text::VBScript)) +
               QStringLiteral(": %1 is not a text file").arg(scriptFile));
        ++m_failed;
        // Lines are dropped so that nothing in a binary file is run.
        lines.clear();
    }
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Checked before each line, so a line already begun finishes or is stopped before the run
        // ends.
        if (m_endRequested.load()) {
            m_endedEarly = true;
            break;
        }
        const QString &line = lines[n];
        // Only a '#' or ';' in the first column marks a comment, so an indented one is reported as
        // starting no command; line[0] exists because the trimmed line is not empty.
        if (line.trimmed().isEmpty() || line[0] == QLatin1Char('#') || line[0] == QLatin1Char(';'))
            continue;
        // Line numbers in the log count from 1, with blank and comment lines included.
        if (!RunLine(line))
            ReportUnknownLine(int(n + 1), line);
    }
    // A request that came during the last command stopped it; none carries over to a next run.
    if (m_endRequested.exchange(false))
        m_endedEarly = true;
    const Text closing = m_endedEarly ? Text::VBStopped : Text::VBFinished;
    Append(QStringLiteral("****** %1 ******").arg(Msg(closing).toUpper()));
}

void ScriptRunner::ParseScriptCommand(bool indexForm, const QString &text, int toolType)
{
    // m_cmd is replaced for every command, including those of other tools, so no value carries
    // over from one command to the next.
    m_cmd = ParseScriptParameters(text);
    // Tool types outside 0 to 2 are parsed but neither run nor counted.
    if (toolType < 0 || toolType > 2)
        return;
    // Reset for each command, so however many reports fail it, one command adds one to m_failed.
    m_commandFailed = false;
    ++m_commands;
    switch (toolType) {
    case 0: RunWordList(indexForm); break;
    case 1: RunDazazevance(indexForm); break;
    case 2: RunKeyWords(); break;
    }
    if (m_commandFailed)
        ++m_failed;
}

void ScriptRunner::Announce(int toolType)
{
    // The callbacks capture this, so they write to this runner's log and position procedure and
    // check its end flag.
    m_lib.SetCurrentTool(uint8_t(toolType));
    m_lib.SetProgressShowProc([this](int n, int of, const std::string &text) {
        StopWhenEnding();
        // The library's text arrives as at most 100 characters.
        Append(ProgressLine(n, of, QString::fromStdString(text).left(100)));
        // Yields to other work between progress reports while the computation runs.
        runtime::MyYieldProcess();
    });
    m_lib.SetProgressBarPositionProc([this](int position) {
        StopWhenEnding();
        runtime::MyYieldProcess();
        if (m_position)
            m_position(position);
    });
    // Settings are rebuilt from the buffer for each command, so statistics a previous command
    // added through ApplyScriptStatistics do not remain.
    engine::AllSettings settings = EngineSettingsFromBuffer(toolType);
    PrepareLists(toolType, engine::SharedLemmatiser(), settings.lists);
    // ApplyScriptStatistics edits the settings the library holds after this call, so it must come
    // after Announce.
    m_lib.SetSettings(settings);
    Append(QStringLiteral("*** %1 ***").arg(runtime::Tool_Name(toolType)));
}

bool ScriptRunner::ApplyScriptStatistics()
{
    const ScriptStatistics &st = m_cmd.statistics;
    // Any unknown name fails the command before anything is loaded or computed.
    if (!st.problems.isEmpty()) {
        ReportScriptProblem(QStringLiteral("not understood: ") + st.problems.join(QStringLiteral(", ")));
        return false;
    }
    engine::AllSettings &s = m_lib.Settings();
    // Bits are OR-ed in, adding to the columns the tool's settings already switch on and removing
    // none; all three sets are applied whatever the tool.
    s.wordlist.extraColumns |= st.dispersion;
    s.conc.collocateColumns |= st.association;
    s.keywords.extraColumns |= st.keyness;
    // Only values the script gave override the settings.
    if (st.simpleMathsK)
        s.keywords.simpleMathsK = *st.simpleMathsK;
    if (st.pCorrection)
        s.keywords.pCorrection = *st.pCorrection;
    return true;
}

bool ScriptRunner::Missing(std::initializer_list<ScriptParameter> set)
{
    // True as soon as any listed value is empty.
    for (ScriptParameter p : set)
        if (V(p).isEmpty())
            return true;
    return false;
}

void ScriptRunner::ReportMissingParameters(std::initializer_list<ScriptParameter> set)
{
    // In table order, whatever order the set was written in.
    for (int i = 0; i < kScriptParameterCount; ++i)
        for (ScriptParameter p : set)
            if (p == i && V(p).isEmpty())
                Append(Msgf(Text::VBXNotFound, ScriptParameterNames[size_t(i)]));
    // One failure for the command, however many names were reported.
    Fail();
}

void ScriptRunner::ReportNotFound(const QString &what)
{
    Append(Msgf(Text::VBXNotFound, what));
    Fail();
}

void ScriptRunner::ReportNothingFound()
{
    Append(Msgf(Text::VBNoXfound, Msg(Text::VBEntries)));
    Fail();
}

void ScriptRunner::ReportSaveFailed(const QString &file)
{
    Append(Msgf(Text::VBFailedToSaveX, file));
    Fail();
}

void ScriptRunner::ReportUnknownLine(int number, const QString &line)
{
    // The line as far as it can be shown: control characters would act on a terminal.
    QString shown = line.left(100);
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    // "..." shows that the line had more than 100 characters.
    if (line.size() > shown.size())
        shown += QStringLiteral("...");
    Append(Msgf(Text::VBProblemHandling, Msg(Text::VBScript)) +
           QStringLiteral(", line %1: no command: %2").arg(number).arg(shown));
    // Counted apart from failures, since no command ran.
    ++m_unknown;
}

void ScriptRunner::ReportScriptProblem(const QString &text)
{
    Append(Msgf(Text::VBProblemHandling, Msg(Text::VBScript)) + QStringLiteral(":\r\n") + text);
    Fail();
}

bool ScriptRunner::Succeeded(bool result)
{
    // The message is copied on every call and replaces the previous one, so Succeeded(true) serves
    // to refresh it; a true result with a message still counts as failure.
    runtime::Global_FailureMessage = QString::fromStdString(m_lib.FailureMessage());
    return result && runtime::Global_FailureMessage.isEmpty();
}

void ScriptRunner::AppendFailure()
{
    // Without a message, only the failure is marked.
    if (!runtime::Global_FailureMessage.isEmpty())
        Append(runtime::Global_FailureMessage);
    Fail();
}

void ScriptRunner::AppendSkipped()
{
    for (const auto &s : m_lib.SkippedTexts())
        Append(QLatin1Char('\t') + QString::fromStdString(s));
}

int ScriptRunner::LoadScriptFiles()
{
    // The previous command's file list is freed, so only this corpus is processed.
    m_lib.FreeFilesToProcess();
    m_lib.AddAllFiles(V(kCorpus).toStdString(), V(kExcludedSubfolders).toStdString(),
                      m_cmd.includeSubfolders);
    const int n = m_lib.GetFilesToProcessCount();
    if (n > 0)
        Append(QLatin1Char('\t') + Msgf(Text::VBNFilesLoaded, double(n)));
    else
        ReportNotFound(V(kCorpus));
    return n;
}

void ScriptRunner::RunDazazevance(bool indexForm)
{
    Announce(1);
    if (!ApplyScriptStatistics())
        return;
    // Corpus, node and output are all required; only those that are empty are reported.
    if (Missing({kCorpus, kNode, kOutput})) {
        ReportMissingParameters({kCorpus, kNode, kOutput});
        return;
    }
    if (LoadScriptFiles() <= 0)
        return;
    // Mark-up characters in the node are quoted so that they are searched literally.
    const QString node = QuoteMarkupCharacters(V(kNode));
    const uint8_t fmt = m_cmd.format;
    if (!m_cmd.oneAtATime) {
        m_lib.SetupSearchWords(0);
        m_lib.ClearSearchWords(0);
        m_lib.AddASearchWord(node.toStdString(), 0);
        // The index is used only when a filename is given; "-index" without one runs the ordinary
        // computation.
        const bool fromIndex = indexForm && !V(kFilename).isEmpty();
        const bool ok = Succeeded(fromIndex ? m_lib.ComputeDazazevanceFromIndex(V(kFilename).toStdString())
                                            : m_lib.ComputeDazazevance(false, fmt));
        if (fromIndex)
            Append(QLatin1Char('\t') + QString::fromStdString(m_lib.DazazevanceIndexUse()));
        AppendSkipped();
        if (ok) {
            Append(QLatin1Char('\t') + Msgf(Text::VBFunctionNFound, Msg(Text::VBEntries),
                                            double(m_lib.GetDazazevanceCount())));
            if (Succeeded(m_lib.SaveDazazevance(V(kOutput).toStdString(), fmt))) {
                Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK,
                                                QString::fromStdString(m_lib.GetSavedDazazevanceFilename())));
                // Concordance memory is freed only after a successful save.
                m_lib.FreeUpConc();
            } else {
                ReportSaveFailed(V(kOutput));
            }
        } else if (!runtime::Global_FailureMessage.isEmpty()) {
            AppendFailure();
        } else {
            ReportNothingFound();
        }
        return;
    }
    // In the one-at-a-time form, node names a file of search words, and the hits of each word go
    // to the output.
    m_lib.SetupSearchWords(0);
    m_lib.ClearSearchWords(0);
    const QFileInfo out(V(kOutput));
    // Only the output's folder must exist; the report names the "output" parameter, not the path.
    if (!QFileInfo(out.absolutePath()).isDir()) {
        ReportNotFound(ScriptParameterNames[kOutput]);
        return;
    }
    // The maximum of entries wanted altogether; "fetch" is wanted per search word.
    const int maximum = vbbuf::GetConcSaveRec().entries_wanted_per_sw;
    // A failure to read the search-word file is reported as a script problem carrying the
    // library's message.
    if (!Succeeded(m_lib.LoadSearchWordsFromFile(node.toStdString(), maximum))) {
        ReportScriptProblem(Msg(Text::VBSearchWordFile) + QStringLiteral(": ") +
                            runtime::Global_FailureMessage);
        return;
    }
    bool fetchOk = false;
    // Only a positive whole number changes the entries per search word, in the buffer and in the
    // library's settings; maximum was read before, so it keeps the buffer's earlier value.
    const int fetch = V(kFetch).toInt(&fetchOk);
    if (fetchOk && fetch > 0) {
        vbbuf::SetConcSaveRecEntriesWantedPerSw(fetch);
        m_lib.Settings().conc.entriesWantedPerSw = fetch;
    }
    bool showOk = false;
    int show = V(kShow).toInt(&showOk);
    // A non-numeric show value becomes 0.
    if (!showOk)
        show = 0;
    const bool fromIndex = indexForm && !V(kFilename).isEmpty();
    const int64_t hits = fromIndex ? m_lib.ComputeDazazevanceHitsFromIndex(V(kFilename).toStdString(),
                                                                           V(kOutput).toStdString(), maximum, show)
                                   : m_lib.ComputeDazazevanceHits(V(kOutput).toStdString(), maximum, show, -1);
    if (fromIndex)
        Append(QLatin1Char('\t') + QString::fromStdString(m_lib.DazazevanceIndexUse()));
    // hits is a count, not a result, so Succeeded(true) only refreshes the failure message checked
    // below.
    Succeeded(true);
    AppendSkipped();
    // Success needs at least one hit and no message; 0 hits without a message reports that nothing
    // was found.
    if (hits > 0 && runtime::Global_FailureMessage.isEmpty()) {
        Append(QLatin1Char('\t') + Msgf(Text::VBNmanyEntriesFound, double(hits)));
        Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK, V(kOutput)));
    } else if (!runtime::Global_FailureMessage.isEmpty()) {
        AppendFailure();
    } else {
        ReportNothingFound();
    }
}

void ScriptRunner::RunCollocates()
{
    int results = 0, outOf = 0;
    // The library fills results and outOf; the collocates value is passed as the word-list file to
    // work through.
    m_lib.ComputeAndSaveCollocatesForWholeTallier(results, outOf, V(kOutput).toStdString(),
                                                  V(kCollocates).toStdString());
    Succeeded(true);
    AppendSkipped();
    // Success is judged by the failure message alone.
    if (runtime::Global_FailureMessage.isEmpty()) {
        Append(Msgf(Text::VBNResultsOutOFNAtCurrentSettings, results, outOf, V(kOutput)));
        m_lib.FreeUpConc();
    } else {
        AppendFailure();
    }
}

void ScriptRunner::RunWordList(bool indexForm)
{
    Announce(0);
    if (!ApplyScriptStatistics())
        return;
    // Collocates with output selects the collocates mode before any corpus is needed; a value not
    // ending in ".lst" is reported as not found.
    if (!V(kCollocates).isEmpty() && !V(kOutput).isEmpty()) {
        if (V(kCollocates).endsWith(QStringLiteral(".lst"), Qt::CaseInsensitive))
            RunCollocates();
        else
            ReportNotFound(V(kCollocates));
        return;
    }
    const bool withTexts = !V(kCorpus).isEmpty() && !V(kOutput).isEmpty();
    // Only the index form computes from a file alone; any other word list needs texts of its
    // own (never those of an earlier command).
    const bool withFile = indexForm && !V(kFilename).isEmpty() && m_cmd.movingWindow;
    // With neither texts nor an index file, the empty ones among corpus, output and collocates are
    // reported.
    if (!withTexts && !withFile) {
        ReportMissingParameters({kCorpus, kOutput, kCollocates});
        return;
    }
    // Files are loaded only when a corpus is given; a command with just an index file works from
    // that file.
    if (withTexts && LoadScriptFiles() <= 0)
        return;
    const uint8_t fmt = m_cmd.format;
    if (indexForm && m_cmd.movingWindow) {
        if (Succeeded(m_lib.ComputeAndSaveIndexMovingWindow(V(kFilename).toStdString()))) {
            Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK, QString::fromStdString(
                                                                  m_lib.GetSavedWordlistIndexMovingWindowFilename())));
            m_lib.FreeUpWordlist();
        } else {
            AppendFailure();
        }
        return;
    }
    if (indexForm) {
        auto withExt = [&](const char *ext) {
            return QString::fromStdString(engine::ReplaceExtension(V(kOutput).toStdString(), ext));
        };
        // The token file's name is the output with its extension replaced by ".tokens".
        const bool ok = Succeeded(m_lib.ComputeTallierIndex(withExt(".tokens").toStdString()));
        AppendSkipped();
        if (ok) {
            const QString index = QString::fromStdString(m_lib.GetSavedWordlistIndexFilename());
            Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK, index));
            // Clusters are computed from the saved index only when "clusters" is given, and saved
            // with ".lst" in place of the output's extension; a failure here leaves the index
            // saved.
            if (!V(kClusters).isEmpty()) {
                if (Succeeded(m_lib.ComputeTallierClusters(m_cmd.clusterSize, index.toStdString(),
                                                           withExt(".lst").toStdString())))
                    Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK, QString::fromStdString(
                                                                          m_lib.GetSavedWordlistFilename())));
                else
                    AppendFailure();
            }
            // Word-list memory is freed whether or not the clusters succeeded.
            m_lib.FreeUpWordlist();
        } else {
            AppendFailure();
        }
        return;
    }
    const bool ok = Succeeded(m_lib.ComputeTallier(m_cmd.oneAtATime, fmt, V(kOutput).toStdString()));
    AppendSkipped();
    if (!ok) {
        AppendFailure();
        return;
    }
    // One at a time, the library saves a list per text, so the count is of files saved and no
    // combined save follows.
    if (m_cmd.oneAtATime) {
        Append(QLatin1Char('\t') + Msgf(Text::VBNFilesSaved, double(m_lib.GetWordlistCount())));
        m_lib.FreeUpWordlist();
        return;
    }
    Append(QLatin1Char('\t') + Msgf(Text::VBNmanyEntriesFound, double(m_lib.GetWordlistCount())));
    // The combined list is saved, and its memory is freed only on success.
    if (Succeeded(m_lib.SaveTallier(V(kOutput).toStdString(), fmt))) {
        Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK, QString::fromStdString(m_lib.GetSavedWordlistFilename())));
        m_lib.FreeUpWordlist();
    } else {
        ReportSaveFailed(V(kOutput));
    }
}

void ScriptRunner::RunKeyWords()
{
    Announce(2);
    if (!ApplyScriptStatistics())
        return;
    // Output, tallier and refcorpus are required; no corpus is loaded, since the command works
    // from these files.
    if (Missing({kOutput, kTallier, kRefCorpus})) {
        ReportMissingParameters({kOutput, kTallier, kRefCorpus});
        return;
    }
    const uint8_t fmt = m_cmd.format;
    if (!Succeeded(m_lib.ComputeSalient(m_cmd.oneAtATime, fmt, V(kTallier).toStdString(),
                                        V(kRefCorpus).toStdString()))) {
        // Skipped texts are listed before the failure, as on success.
        AppendSkipped();
        AppendFailure();
        return;
    }
    AppendSkipped();
    Append(QLatin1Char('\t') + Msgf(Text::VBNmanyEntriesFound, double(m_lib.GetKeyWordlistCount())));
    if (Succeeded(m_lib.SaveKeyTallier(V(kOutput).toStdString(), fmt))) {
        Append(QLatin1Char('\t') + Msgf(Text::VBXSavedOK, QString::fromStdString(m_lib.GetSavedKeyWordlistFilename())));
        // Freed only after a successful save.
        m_lib.FreeUpKeywords();
    } else {
        ReportSaveFailed(V(kOutput));
    }
}

} // namespace vb::batch
