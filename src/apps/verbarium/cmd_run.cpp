// verbarium run SCRIPT [--log FILE] [--settings FILE | --defaults]: runs a batch script
// headlessly with the Script page's runner, prints the log (its first line names the settings
// used), shows a progress line when stderr is a terminal (not with --quiet).
#include "commands.h"
#include "settings_over_defaults.h"

#include "batch/script_runner.h"
#include "engine/library.h"
#include "platform/session.h"
#include "platform/window_messages.h"
#include "runtime/file_contents.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include <CLI/CLI.hpp>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace vb::cli {

namespace {

// Signals, as they reach the running script. The first Ctrl-C (SIGINT) stops the running
// command and the script goes on with its next line; SIGTERM, or a further Ctrl-C, ends the
// whole run once the running command has stopped (results saved before stay, temporary files
// go), and the program exits with 128 + the signal's number.
batch::ScriptRunner *g_runner = nullptr;
std::atomic<int> g_signals{0};    // signals received
std::atomic<int> g_endSignal{0};  // the signal that ended the run, 0 while none did

void OnSignal(int sig)
{
    const bool firstInterrupt = g_signals.fetch_add(1) == 0 && sig == SIGINT;
    if (!g_runner)
        return;
    if (firstInterrupt) {
        g_runner->Stop();
        return;
    }
    int none = 0;
    g_endSignal.compare_exchange_strong(none, sig);
    g_runner->EndRun();
}

// Handles SIGINT and SIGTERM while it lives (system calls are restarted), then restores what
// was there before.
class RunSignals {
public:
    explicit RunSignals(batch::ScriptRunner &runner)
    {
        g_runner = &runner;
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, &m_oldInt);
        sigaction(SIGTERM, &sa, &m_oldTerm);
    }
    ~RunSignals()
    {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
        g_runner = nullptr;
    }
    RunSignals(const RunSignals &) = delete;
    RunSignals &operator=(const RunSignals &) = delete;

private:
    struct sigaction m_oldInt {}, m_oldTerm {};
};

// The progress line on a terminal: the running command's percentage, the running words it
// has read per second, the time since it started and, once something is done, the time it
// still needs at that pace. Off when stderr is not a terminal or with --quiet.
class ProgressBar {
public:
    explicit ProgressBar(bool quiet) : m_on(!quiet && isatty(STDERR_FILENO) == 1) {}
    // `words`: the running words read by the library so far.
    void Show(int percent, uint64_t words)
    {
        if (!m_on)
            return;
        percent = std::clamp(percent, 0, 100);
        if (!m_clock.isValid() || percent < m_last) {
            m_clock.start(); // a new command starts from 0
            m_wordsAtStart = words;
        }
        m_last = percent;
        const double elapsed = double(m_clock.nsecsElapsed()) / 1e9;
        const int filled = percent * 20 / 100;
        std::string line = "\r[" + std::string(size_t(filled), '#')
            + std::string(size_t(20 - filled), ' ') + "] " + std::to_string(percent) + "%  ";
        if (words > m_wordsAtStart && elapsed > 0)
            line += Grouped(std::llround(double(words - m_wordsAtStart) / elapsed)) + " words/s  ";
        line += Clock(elapsed) + " elapsed";
        if (percent > 0 && percent < 100)
            line += ", about " + Clock(elapsed * (100 - percent) / percent) + " to go";
        std::fprintf(stderr, "%s\033[K", line.c_str());
        std::fflush(stderr);
        m_shown = true;
    }
    void Clear()
    {
        if (m_on && m_shown) {
            std::fprintf(stderr, "\r\033[K");
            std::fflush(stderr);
            m_shown = false;
        }
    }

private:
    // 1234567 as "1,234,567".
    static std::string Grouped(long long n)
    {
        std::string digits = std::to_string(n);
        for (int i = int(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(size_t(i), ",");
        return digits;
    }
    static std::string Clock(double seconds)
    {
        const long long s = std::llround(seconds);
        char text[32];
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
        return text;
    }

    bool m_on;
    bool m_shown = false;
    int m_last = 0;
    uint64_t m_wordsAtStart = 0;
    QElapsedTimer m_clock;
};

// The settings a run uses. Asked for: a settings file (--settings) or the factory settings
// (--defaults). Otherwise those of the running suite when a Controller runs in the session,
// else the user's settings file read over the defaults as the Controller reads it at start
// (the defaults when there is none). `note` says which, for the first line of the log; false
// (after a message) when a settings file cannot be used.
class RunSettings {
public:
    bool Choose(const std::string &settingsFile, bool defaults, QString &note)
    {
        if (defaults) {
            m_private = std::make_unique<PrivateSettingsBuffer>();
            note = QStringLiteral("Settings: factory defaults");
            return true;
        }
        if (!settingsFile.empty())
            return FromFile(QString::fromStdString(settingsFile), note);
        if (SuiteRuns()) {
            note = QStringLiteral("Settings: those of the running suite (session %1)")
                       .arg(QString::fromStdString(platform::SessionName()));
            return true;
        }
        vbbuf::DetachVbbufSharing();
        const QString userFile = QDir(UserFolder()).filePath(
            runtime::GetShortToolFilename(runtime::tool_controller) + QStringLiteral(".ini"));
        if (QFileInfo::exists(userFile))
            return FromFile(userFile, note);
        m_private = std::make_unique<PrivateSettingsBuffer>();
        note = QStringLiteral("Settings: factory defaults (no settings file %1)").arg(userFile);
        return true;
    }

private:
    static bool SuiteRuns()
    {
        if (!vbbuf::AttachExistingVbbuf())
            return false;
        const auto shell = vbbuf::GetShellWnd();
        return shell != 0 && platform::IsWindow(shell);
    }
    bool FromFile(const QString &file, QString &note)
    {
        settings::SettingsImage image;
        if (!ReadOverDefaults("run", file, image))
            return false;
        m_private = std::make_unique<PrivateSettingsBuffer>(&image);
        note = QStringLiteral("Settings: %1").arg(QFileInfo(file).absoluteFilePath());
        return true;
    }

    std::unique_ptr<PrivateSettingsBuffer> m_private;
};

int RunScript(const std::string &script, const std::string &logFile,
              const std::string &settingsFile, bool defaults, bool quiet)
{
    const QString scriptFile = QString::fromStdString(script);
    if (!QFileInfo::exists(scriptFile)) {
        std::fprintf(stderr, "verbarium run: %s\n",
                     runtime::Msgf(runtime::Text::VBXNotFound, scriptFile).toLocal8Bit().constData());
        return 2;
    }
    // Anything but a readable regular file is refused with its cause (a FIFO is never waited on).
    {
        QFile probe;
        const runtime::FileReadStatus status = runtime::OpenRegularFile(scriptFile, probe);
        if (status != runtime::FileReadStatus::Ok) {
            std::fprintf(stderr, "verbarium run: %s\n",
                         runtime::FileReadProblem(scriptFile, status).toLocal8Bit().constData());
            return 2;
        }
    }
    QFile log;
    if (!logFile.empty()) {
        log.setFileName(QString::fromStdString(logFile));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "verbarium run: cannot write the log file %s\n", logFile.c_str());
            return 2;
        }
    }
    RunSettings settings;
    QString settingsNote;
    if (!settings.Choose(settingsFile, defaults, settingsNote))
        return 2;
    engine::Library library;
    batch::ScriptRunner runner(library);
    ProgressBar bar(quiet);
    int signalsSeen = 0;
    auto line = [&](const QString &text) {
        bar.Clear();
        if (g_signals.load() > signalsSeen) {
            signalsSeen = g_signals.load();
            const QByteArray stopped = runtime::Msg(runtime::Text::VBStopped).toUtf8();
            std::fprintf(stdout, "%s\n", stopped.constData());
            if (log.isOpen())
                log.write(stopped + '\n');
        }
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        if (log.isOpen()) {
            log.write(bytes + '\n');
            log.flush();
        }
    };
    line(settingsNote);
    {
        RunSignals handled(runner);
        runner.RunBatchScript(
            scriptFile, line, [&](int position) { bar.Show(position, library.WordsRead()); });
    }
    bar.Clear();
    if (const int sig = g_endSignal.load())
        return 128 + sig;
    const bool failed = runner.CommandsFailed() > 0 || runner.UnknownLines() > 0;
    return failed || g_signals.load() > 0 ? 1 : 0;
}

} // namespace

void AddRunCommand(CLI::App &app, int &exitCode)
{
    auto *cmd = app.add_subcommand("run", "Run a batch script headlessly and print its log");
    static std::string script, logFile, settingsFile;
    static bool defaults = false;
    static bool quiet = false;
    cmd->add_option("script", script, "The script file")->required();
    cmd->add_option("--log", logFile, "Also write the log to this file");
    auto *file = cmd->add_option("--settings", settingsFile,
                                 "Run with the settings of this settings file (read over the "
                                 "defaults); without it, those of the running suite, else your "
                                 "settings file");
    cmd->add_flag("--defaults", defaults, "Run with the factory settings")->excludes(file);
    cmd->add_flag("--quiet", quiet, "No progress line on the terminal");
    cmd->callback(
        [&exitCode] { exitCode = RunScript(script, logFile, settingsFile, defaults, quiet); });
}

} // namespace vb::cli
