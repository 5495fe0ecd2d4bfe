#pragma once

// The subcommands of the command-line companion `verbarium`. Each registers itself on the
// application and, when it runs, stores its exit code in `exitCode` (0 success, 1 failure,
// 2 usage error).
namespace CLI {
class App;
}

namespace vb::cli {

void AddStatusCommand(CLI::App &app, int &exitCode);
void AddSettingsCommand(CLI::App &app, int &exitCode);
void AddTextsCommand(CLI::App &app, int &exitCode);
void AddTagsCommand(CLI::App &app, int &exitCode);
void AddPlotCommand(CLI::App &app, int &exitCode);
void AddRunCommand(CLI::App &app, int &exitCode);

} // namespace vb::cli
