#pragma once
// The batch script runner: reads a script file line by line and, command by command, drives
// the computation library to compute and save results, writing a log of what happened.
//
// A command line starts with a tool's display name ("contexa", "tallier", "salient", any
// case), optionally followed directly by "-index", then parameters written name="value"
// (collocates of "file.lst"). See ScriptParameterNames for the eighteen names.
//
// Lines that start no command (a misspelt command word, another tool's name, a command after
// a blank) are reported in the log with their line numbers and counted (UnknownLines); a
// script holding zero characters is not a text and runs nothing.
#include "engine/library.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

namespace vb::batch {

inline constexpr int kScriptParameterCount = 18;
enum ScriptParameter : int {
    kCorpus = 0,
    kNode,
    kOutput,
    kTallier,
    kRefCorpus,
    kOneAtATime,
    kTxtFormat,
    kXmlFormat,
    kRtfFormat,
    kExcelFormat,
    kCollocates,
    kComputeMovingWindow,
    kFilename,
    kFetch,
    kShow,
    kClusters,
    kExcludedSubfolders,
    kIncludeSubfolders,
};
extern const std::array<QString, kScriptParameterCount> ScriptParameterNames;

// Statistics a command line asks for beyond those its tool's settings switch on, for that
// command alone: statistics="dp, arf" (names of ScriptStatisticNames, separated by commas or
// blanks; "all" for every one), simple_maths_k="100" (Simple Maths' smoothing constant) and
// p_correction="bonferroni" ("benjamini-hochberg" or "bh", "none"). Each name follows a
// blank and comes before "=" (blanks between allowed), so none is found inside a value.
struct ScriptStatistics {
    uint32_t keyness = 0, association = 0, dispersion = 0; // engine::stats column bits
    std::optional<double> simpleMathsK;
    std::optional<int> pCorrection; // engine::PCorrection
    QStringList problems;           // names and values not understood
};
// The statistic names a script may give, with the tool each belongs to (0 word list,
// 1 dazazevance collocates, 2 key words) and its column bit.
struct ScriptStatisticName {
    const char *name;
    int tool;
    uint32_t bit;
};
extern const std::array<ScriptStatisticName, 12> ScriptStatisticNames;
ScriptStatistics ParseScriptStatistics(const QString &text);

// The values of one command line and what derives from them.
struct ScriptCommand {
    std::array<QString, kScriptParameterCount> values;
    bool oneAtATime = false;
    bool movingWindow = false;
    uint8_t format = 4;
    int clusterSize = 0;
    bool includeSubfolders = false;
    ScriptStatistics statistics;
};

// Finds `quote` at most four characters after `start` and returns the text up to the next
// `quote`; false (and an empty value) when there is no such pair.
bool ExtractQuotedValue(const QString &text, const QString &quote, qsizetype start, QString &value);
// Fills the eighteen values from a command's parameter text and derives the flags.
ScriptCommand ParseScriptParameters(const QString &text);

// Reads a script file into lines: a byte-order mark selects UTF-8 or UTF-16, otherwise UTF-8
// when valid, else the system code page. False when the file cannot be read.
bool LoadScriptLines(const QString &fileName, QStringList &lines);
QStringList ScriptLinesFromBytes(const QByteArray &bytes);
// Whether a script's lines hold a zero character: then the file is binary, not a script.
bool IsBinaryScript(const QStringList &lines);

class ScriptRunner {
public:
    using LogProc = std::function<void(const QString &line)>;
    using PositionProc = std::function<void(int position)>;

    explicit ScriptRunner(engine::Library &library);

    // Runs one script file; every line of the log goes to `log`. `position` receives the
    // progress bar's position (0..100).
    void RunBatchScript(const QString &scriptFile, const LogProc &log, const PositionProc &position = {});
    // Parses one command's parameter text and starts the command of `toolType`.
    void ParseScriptCommand(bool indexForm, const QString &text, int toolType);
    // Where the log of commands started by ParseScriptCommand alone goes (RunBatchScript
    // sets its own).
    void SetLog(const LogProc &log) { m_log = log; }
    // Stops the running computation (the script goes on with the next line).
    void Stop();
    // Ends the whole run: the running computation stops and no further line is started; the
    // log ends with the "stopped" line. Results saved before stay. Safe to call from a signal
    // handler or another thread.
    void EndRun();

    // Commands that started and did or did not reach their goal during the last run.
    int CommandsRun() const { return m_commands; }
    int CommandsFailed() const { return m_failed; }
    // Lines of the last run that started no command (comments and blank lines aside).
    int UnknownLines() const { return m_unknown; }
    // Whether the last run was ended by EndRun before its last line.
    bool EndedEarly() const { return m_endedEarly; }

    // "%d / %d %s", as the library's progress text callback adds it to the log.
    static QString ProgressLine(int n, int of, const QString &text);

private:
    void Append(const QString &line);
    void Announce(int toolType);
    bool Missing(std::initializer_list<ScriptParameter> set);
    void ReportMissingParameters(std::initializer_list<ScriptParameter> set);
    void ReportNotFound(const QString &what);
    void ReportNothingFound();
    void ReportSaveFailed(const QString &file);
    void ReportScriptProblem(const QString &text);
    void ReportUnknownLine(int number, const QString &line);
    // Runs the command a line starts; false when it starts none.
    bool RunLine(const QString &line);
    void StopWhenEnding();
    bool Succeeded(bool result);
    void AppendFailure();
    void AppendSkipped();
    int LoadScriptFiles();
    // The index form searches the index whose token file "filename" names.
    void RunDazazevance(bool indexForm);
    void RunWordList(bool indexForm);
    void RunCollocates();
    void RunKeyWords();
    // Switches on the statistics the command asks for; false (reported) when it names one
    // this program does not know.
    bool ApplyScriptStatistics();
    void Fail() { m_commandFailed = true; }
    const QString &V(ScriptParameter p) const { return m_cmd.values[size_t(p)]; }

    engine::Library &m_lib;
    LogProc m_log;
    PositionProc m_position;
    ScriptCommand m_cmd;
    int m_commands = 0, m_failed = 0, m_unknown = 0;
    bool m_commandFailed = false;
    bool m_endedEarly = false;
    std::atomic<bool> m_endRequested{false};
};

// A search word with mark-up characters taken literally: the first occurrence of each
// character the text settings ignore as mark-up (other than "*", "," and blanks) is quoted.
QString QuoteMarkupCharacters(QString searchWord);

// The name of the last script run, kept in "last_scriptfile.txt" in the user's folder.
QString LastScriptFileName(const QString &userFolder);
bool WriteLastScriptFile(const QString &userFolder, const QString &scriptFile);
QString ReadLastScriptFile(const QString &userFolder);

} // namespace vb::batch
