#pragma once

// The whole command line of `verbarium`: every subcommand, in the order `--help` lists them.
// The program parses with it, and the build generates the manual pages and the shell
// completions from it, so a subcommand added here is documented and completed at once.
namespace CLI {
class App;
}

namespace vb::cli {

inline constexpr const char *kCommandLineDescription = "Verbarium Tools command line";

// Adds every subcommand to `app`; each stores its exit code in `exitCode` when it runs.
void AddAllCommands(CLI::App &app, int &exitCode);

} // namespace vb::cli
