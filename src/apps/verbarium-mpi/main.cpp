// verbarium-mpi run SCRIPT [--log FILE] [--settings FILE | --defaults] [--threads N]: runs a batch script
// across the processes of an MPI run (mpirun, srun). Rank 0 prints the log as `verbarium run`
// does and writes the results; word lists are counted by every rank.
//
// Settings: a settings file (--settings) or the factory settings (--defaults); without either,
// the user's settings file read over the defaults, else the defaults. Rank 0 reads the file
// and sends its bytes to every rank, so the machines of a cluster need no copy of it.
#include "../verbarium/settings_over_defaults.h"

#include "distributed/distributed_runner.h"
#include "distributed/mpi_world.h"
#include "engine/binary_io.h"
#include "engine/library.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "settings/mem_ini_file.h"
#include "settings/settings_walk.h"
#include "vbbuf/vbbuf.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using vb::distributed::MpiWorld;

// What rank 0 decided for the run, sent to every rank: go on or not, the log's first line,
// and the settings file's folder and bytes (none: the factory settings).
struct RunStart {
    bool go = false;
    QString note;
    QString folder;
    QByteArray settings;

    std::string Bytes() const
    {
        vb::engine::BinaryWriter w;
        w.U8(go ? 1 : 0);
        w.Str(note.toStdString());
        w.Str(folder.toStdString());
        w.Str(std::string_view(settings.constData(), size_t(settings.size())));
        return w.Data();
    }
    static RunStart From(const std::string &bytes)
    {
        vb::engine::BinaryReader r(bytes);
        RunStart s;
        s.go = r.U8() != 0;
        s.note = QString::fromStdString(r.Str());
        s.folder = QString::fromStdString(r.Str());
        const std::string settings = r.Str();
        s.settings = QByteArray(settings.data(), qsizetype(settings.size()));
        s.go = s.go && r.Ok();
        return s;
    }
};

// Rank 0: the script must exist, the log be writable, a settings file usable.
RunStart Decide(const std::string &script, const std::string &settingsFile, bool defaults)
{
    RunStart start;
    if (!QFileInfo(QString::fromStdString(script)).isFile()) {
        std::fprintf(stderr, "verbarium-mpi run: %s\n",
                     vb::runtime::Msgf(vb::runtime::Text::VBXNotFound, QString::fromStdString(script))
                         .toLocal8Bit()
                         .constData());
        return start;
    }
    QString file;
    if (!defaults && !settingsFile.empty()) {
        file = QString::fromStdString(settingsFile);
    } else if (!defaults) {
        vb::vbbuf::DetachVbbufSharing();
        const QString user = QDir(vb::cli::UserFolder())
                                 .filePath(vb::runtime::GetShortToolFilename(vb::runtime::tool_controller) +
                                           QStringLiteral(".ini"));
        if (QFileInfo::exists(user))
            file = user;
        else
            start.note = QStringLiteral("Settings: factory defaults (no settings file %1)").arg(user);
    }
    if (file.isEmpty()) {
        if (start.note.isEmpty())
            start.note = QStringLiteral("Settings: factory defaults");
        start.go = true;
        return start;
    }
    vb::settings::SettingsImage image;
    if (!vb::cli::ReadOverDefaults("run", file, image, nullptr, &start.settings))
        return start;
    start.folder = QFileInfo(file).absolutePath();
    start.note = QStringLiteral("Settings: %1").arg(QFileInfo(file).absoluteFilePath());
    start.go = true;
    return start;
}

// The settings buffer of this process for the run, from the bytes rank 0 sent.
std::unique_ptr<vb::cli::PrivateSettingsBuffer> SettingsFor(const RunStart &start)
{
    if (start.settings.isEmpty())
        return std::make_unique<vb::cli::PrivateSettingsBuffer>();
    vb::settings::WalkOptions options;
    options.user_folder = start.folder;
    vb::settings::SettingsImage image = vb::cli::FactoryImage();
    vb::settings::TMyMemIniFile ini;
    ini.LoadFromBytes(start.settings);
    vb::settings::ReadImageFromIni(ini, image, options);
    return std::make_unique<vb::cli::PrivateSettingsBuffer>(&image);
}

int Run(const MpiWorld &world, const std::string &script, const std::string &logFile,
        const std::string &settingsFile, bool defaults, int threads)
{
    const bool root = world.Rank() == 0;
    QFile log;
    RunStart start;
    if (root) {
        start = Decide(script, settingsFile, defaults);
        if (start.go && !logFile.empty()) {
            log.setFileName(QString::fromStdString(logFile));
            if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                std::fprintf(stderr, "verbarium-mpi run: cannot write the log file %s\n", logFile.c_str());
                start.go = false;
            }
        }
    }
    std::string bytes = root ? start.Bytes() : std::string();
    world.Broadcast(bytes);
    start = RunStart::From(bytes);
    if (!start.go)
        return 2;
    const auto settings = SettingsFor(start);
    vb::engine::Library library;
    vb::distributed::DistributedScriptRunner runner(world, library, threads);
    if (!root) {
        runner.ServeParts();
        return 0;
    }
    auto line = [&](const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        if (log.isOpen()) {
            log.write(utf8 + '\n');
            log.flush();
        }
    };
    line(start.note);
    line(QStringLiteral("Processes: %1").arg(world.Size()));
    runner.RunBatchScript(QString::fromStdString(script), line);
    return runner.RankFailed() || runner.CommandsFailed() > 0 || runner.UnknownLines() > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    MpiWorld world(argc, argv);
    QCoreApplication app(argc, argv);
    CLI::App cli{"Runs Verbarium batch scripts across the processes of an MPI run"};
    cli.require_subcommand(1);
    auto *run = cli.add_subcommand("run", "Run a batch script; rank 0 prints its log");
    std::string script, logFile, settingsFile;
    bool defaults = false;
    int threads = 0;
    run->add_option("script", script, "The script file")->required();
    run->add_option("--log", logFile, "Also write the log to this file");
    auto *file = run->add_option("--settings", settingsFile,
                                 "Run with the settings of this settings file (read over the "
                                 "defaults); without it, your settings file");
    run->add_flag("--defaults", defaults, "Run with the factory settings")->excludes(file);
    run->add_option("--threads", threads,
                    "Threads of each process over its texts (default: the cores it is bound to, or "
                    "the machine's cores shared among the processes on it)")
        ->check(CLI::Range(0, 1024));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        if (world.Rank() != 0)
            return e.get_exit_code() == 0 ? 0 : 2;
        const int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    return Run(world, script, logFile, settingsFile, defaults, threads);
}
