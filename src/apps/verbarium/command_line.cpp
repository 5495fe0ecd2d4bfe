/*
 * Registers the six subcommand groups on one CLI application, each writing the shared exit code
 * when it runs.
 */
#include "command_line.h"

#include "commands.h"

namespace vb::cli {

void AddAllCommands(CLI::App &app, int &exitCode)
{
    AddStatusCommand(app, exitCode);
    AddSettingsCommand(app, exitCode);
    AddTextsCommand(app, exitCode);
    AddTagsCommand(app, exitCode);
    AddPlotCommand(app, exitCode);
    AddRunCommand(app, exitCode);
}

} // namespace vb::cli
