#pragma once

// A plain description of a CLI11 command line (names, arguments, options, descriptions),
// taken from the same App the program parses with. The manual pages and the shell
// completions are written from it.

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vb::installgen {

struct CommandOption {
    std::vector<std::string> longNames;  // without "--"
    std::vector<std::string> shortNames; // without "-"
    std::string positionalName;          // set for a positional argument
    std::string valueLabel;              // "TEXT", "INT", ... empty for a flag
    std::vector<std::string> choices;    // the allowed values, when the option names them
    std::string description;
    bool required = false;
    bool repeatable = false;             // takes any number of values

    bool positional() const { return !positionalName.empty(); }
    bool takesValue() const { return !valueLabel.empty(); }
    // A number, not a file name: completion offers nothing.
    bool takesNumber() const;
    // "--log", "-h"; the first long name, else the first short one.
    std::string displayName() const;
    // Every name with its dashes.
    std::vector<std::string> dashedNames() const;
};

struct Command {
    std::string name;
    std::vector<std::string> path; // the words after the program's name, e.g. {"settings", "show"}
    std::string description;
    std::string footer;
    std::vector<CommandOption> options;     // named options and flags, help first
    std::vector<CommandOption> positionals; // in command-line order
    std::vector<Command> subcommands;
    bool subcommandRequired = false;

    // "verbarium settings show"
    std::string fullName(const std::string &program) const;
};

// The model of `app` and all its subcommands, named `program`.
Command DescribeCommandLine(const CLI::App &app, const std::string &program);

// Every command of the tree, the root first, parents before their subcommands.
std::vector<const Command *> AllCommands(const Command &root);

} // namespace vb::installgen
