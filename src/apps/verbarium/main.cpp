// verbarium: the suite's command-line companion.
#include "commands.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CLI::App cli{"Verbarium Tools command line"};
    cli.require_subcommand(1);
    int exitCode = 0;
    vb::cli::AddStatusCommand(cli, exitCode);
    vb::cli::AddSettingsCommand(cli, exitCode);
    vb::cli::AddTextsCommand(cli, exitCode);
    vb::cli::AddTagsCommand(cli, exitCode);
    vb::cli::AddPlotCommand(cli, exitCode);
    vb::cli::AddRunCommand(cli, exitCode);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        const int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    return exitCode;
}
