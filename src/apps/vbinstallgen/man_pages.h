#pragma once

// Manual pages (roff, man(7) macros) for a command line: one page for the program and one
// for each of its subcommands, which also describes the subcommands below it.

#include "command_model.h"

#include <string>
#include <vector>

namespace vb::installgen {

struct ManPage {
    std::string fileName; // "verbarium-run.1"
    std::string text;
};

struct ManPageSource {
    std::string program;   // "verbarium"
    std::string version;   // "Verbarium Tools 7.0.0"
    std::string overview;   // roff text after the program's one-line description, may be empty
    std::string exitStatus; // text of the EXIT STATUS section
    std::string environment; // roff text of the ENVIRONMENT section, may be empty
    std::vector<std::string> seeAlso; // further pages, "verbarium7(1)"
};

std::vector<ManPage> ManPagesFor(const Command &root, const ManPageSource &source);

// `text` made safe for roff: backslashes escaped, hyphens as \-, a leading "." or "'" guarded.
std::string RoffEscape(const std::string &text);

} // namespace vb::installgen
