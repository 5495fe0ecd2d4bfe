#include "commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace vb::cli {

void AddTextsCommand(CLI::App &app, int &exitCode)
{
    auto *cmd = app.add_subcommand("texts", "(not available yet)");
    cmd->allow_extras();
    cmd->callback([&exitCode] {
        std::fprintf(stderr, "verbarium texts: not available yet\n");
        exitCode = 1;
    });
}

} // namespace vb::cli
