#include "commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace vb::cli {

void AddStatusCommand(CLI::App &app, int &exitCode)
{
    auto *cmd = app.add_subcommand("status", "(not available yet)");
    cmd->allow_extras();
    cmd->callback([&exitCode] {
        std::fprintf(stderr, "verbarium status: not available yet\n");
        exitCode = 1;
    });
}

} // namespace vb::cli
