// verbarium run SCRIPT [--log FILE] [--settings FILE]: runs a batch script headlessly with the
// Script page's runner, prints the log, shows a progress bar when stderr is a terminal.
#include "commands.h"
#include "settings_over_defaults.h"

#include "batch/script_runner.h"
#include "engine/library.h"
#include "runtime/texts.h"
#include "vbbuf/vbbuf.h"

#include <CLI/CLI.hpp>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace vb::cli {

namespace {

engine::Library *g_library = nullptr;
std::atomic<int> g_interrupts{0};

void OnInterrupt(int)
{
    // The first Ctrl-C stops the running computation; the second ends the program.
    if (g_interrupts.fetch_add(1) > 0)
        _exit(130);
    if (g_library)
        g_library->StopProcessing();
}

class ProgressBar {
public:
    ProgressBar() : m_on(isatty(STDERR_FILENO) == 1) {}
    void Show(int percent)
    {
        if (!m_on)
            return;
        percent = std::clamp(percent, 0, 100);
        const int filled = percent * 30 / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
                     std::string(size_t(30 - filled), ' ').c_str(), percent);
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
    bool m_on;
    bool m_shown = false;
};

int RunScript(const std::string &script, const std::string &logFile,
              const std::string &settingsFile)
{
    const QString scriptFile = QString::fromStdString(script);
    if (!QFileInfo(scriptFile).isFile()) {
        std::fprintf(stderr, "verbarium run: %s\n",
                     runtime::Msgf(runtime::Text::VBXNotFound, scriptFile).toLocal8Bit().constData());
        return 2;
    }
    QFile log;
    if (!logFile.empty()) {
        log.setFileName(QString::fromStdString(logFile));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "verbarium run: cannot write the log file %s\n", logFile.c_str());
            return 2;
        }
    }
    // With a settings file the run uses those settings in a buffer of its own; without one,
    // the settings of the running suite (or the defaults when none runs).
    std::unique_ptr<PrivateSettingsBuffer> privateSettings;
    if (!settingsFile.empty()) {
        settings::SettingsImage image;
        if (!ReadOverDefaults("run", QString::fromStdString(settingsFile), image))
            return 2;
        privateSettings = std::make_unique<PrivateSettingsBuffer>(&image);
    } else {
        vbbuf::SetupVbbufSharing();
    }
    engine::Library library;
    g_library = &library;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    batch::ScriptRunner runner(library);
    ProgressBar bar;
    const int stoppedBefore = 0;
    int interruptsSeen = stoppedBefore;
    auto line = [&](const QString &text) {
        bar.Clear();
        if (g_interrupts.load() > interruptsSeen) {
            interruptsSeen = g_interrupts.load();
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
    runner.RunBatchScript(scriptFile, line, [&](int position) { bar.Show(position); });
    bar.Clear();
    g_library = nullptr;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return runner.CommandsFailed() > 0 || g_interrupts.load() > 0 ? 1 : 0;
}

} // namespace

void AddRunCommand(CLI::App &app, int &exitCode)
{
    auto *cmd = app.add_subcommand("run", "Run a batch script headlessly and print its log");
    static std::string script, logFile, settingsFile;
    cmd->add_option("script", script, "The script file")->required();
    cmd->add_option("--log", logFile, "Also write the log to this file");
    cmd->add_option("--settings", settingsFile,
                    "Run with the settings of this settings file (read over the defaults)");
    cmd->callback([&exitCode] { exitCode = RunScript(script, logFile, settingsFile); });
}

} // namespace vb::cli
