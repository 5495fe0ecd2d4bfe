// verbarium: the suite's command-line companion.
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    // Drawing (plots) needs the graphical application object; everything else runs on the
    // plain one. Without a display the drawing goes offscreen.
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && std::strcmp(argv[1], "plot") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    CLI::App cli{vb::cli::kCommandLineDescription};
    cli.require_subcommand(1);
    int exitCode = 0;
    vb::cli::AddAllCommands(cli, exitCode);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        const int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    return exitCode;
}
