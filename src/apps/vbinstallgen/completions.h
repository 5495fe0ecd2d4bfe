#pragma once

// Shell completion scripts for a command line: subcommands, options, the values an option
// allows and file names where a command takes them.

#include "command_model.h"

#include <string>

namespace vb::installgen {

std::string BashCompletion(const Command &root);
std::string ZshCompletion(const Command &root);
std::string FishCompletion(const Command &root);

} // namespace vb::installgen
