/*
 * Turns a CLI11 App into a plain tree of Command and CommandOption values that other generators
 * read without CLI11. Describe copies each App's texts, files its options as named or positional
 * and recurses into named subcommands, extending the path by one word per level; DescribeOption
 * splits CLI11's type label into a value label and choices. AllCommands flattens the tree parents
 * first, returning pointers into the tree it is given, so that tree must outlive them.
 */
#include "command_model.h"

#include <CLI/CLI.hpp>

namespace vb::installgen {

namespace {

// CLI11 writes a value's type and its checks as one label: "TEXT:{keep,exclude}",
// "INT:INT in [0 - 9]". The part before the colon is the value's label; a "{...}" part lists
// the allowed values.
void ReadTypeName(const std::string &typeName, CommandOption &o)
{
    // Without a colon, npos makes substr keep the whole label: "TEXT" stays "TEXT" and no choices
    // are read.
    const auto colon = typeName.find(':');
    o.valueLabel = typeName.substr(0, colon);
    if (colon == std::string::npos)
        return;
    const std::string check = typeName.substr(colon + 1);
    if (check.size() < 2 || check.front() != '{' || check.back() != '}')
        return;
    std::string item;
    // The braces are stripped and the rest split at each comma: "{keep,exclude}" gives "keep" and
    // "exclude", the last item being pushed after the loop.
    for (const char c : check.substr(1, check.size() - 2)) {
        if (c == ',') {
            o.choices.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    o.choices.push_back(item);
}

CommandOption DescribeOption(const CLI::Option &opt)
{
    CommandOption o;
    o.longNames = opt.get_lnames();
    o.shortNames = opt.get_snames();
    if (opt.get_positional())
        o.positionalName = opt.get_name(true);
    // A type size of 0 marks a flag, so its valueLabel stays empty and takesValue() is false.
    if (opt.get_type_size() != 0)
        ReadTypeName(opt.get_type_name(), o);
    o.description = opt.get_description();
    o.required = opt.get_required();
    // An option whose maximum reaches CLI11's vector size accepts any number of values.
    o.repeatable = opt.get_expected_max() >= CLI::detail::expected_max_vector_size;
    return o;
}

Command Describe(const CLI::App &app, std::vector<std::string> path)
{
    Command c;
    c.name = app.get_name();
    c.path = path;
    c.description = app.get_description();
    c.footer = app.get_footer();
    c.subcommandRequired = app.get_require_subcommand_min() > 0;
    for (const CLI::Option *opt : app.get_options()) {
        if (opt->get_positional() && opt->nonpositional())
            continue; // an option with names and a positional slot is listed as an option
        (opt->get_positional() ? c.positionals : c.options).push_back(DescribeOption(*opt));
    }
    // The filter accepts every subcommand, option groups included; those have empty names and are
    // skipped below.
    for (const CLI::App *sub : app.get_subcommands([](const CLI::App *) { return true; })) {
        if (sub->get_name().empty())
            continue; // an option group, whose options the parent already lists
        std::vector<std::string> subPath = path;
        subPath.push_back(sub->get_name());
        c.subcommands.push_back(Describe(*sub, subPath));
    }
    return c;
}

void Collect(const Command &c, std::vector<const Command *> &out)
{
    out.push_back(&c);
    for (const Command &sub : c.subcommands)
        Collect(sub, out);
}

} // namespace

bool CommandOption::takesNumber() const
{
    return valueLabel == "INT" || valueLabel == "UINT" || valueLabel == "FLOAT"
        || valueLabel == "NUMBER";
}

std::string CommandOption::displayName() const
{
    if (positional())
        return positionalName;
    // Long names win: an option named "log" and "l" shows as "--log".
    return longNames.empty() ? "-" + shortNames.front() : "--" + longNames.front();
}

std::vector<std::string> CommandOption::dashedNames() const
{
    std::vector<std::string> names;
    for (const std::string &s : shortNames)
        names.push_back("-" + s);
    for (const std::string &l : longNames)
        names.push_back("--" + l);
    return names;
}

std::string Command::fullName(const std::string &program) const
{
    std::string name = program;
    for (const std::string &word : path)
        name += " " + word;
    return name;
}

Command DescribeCommandLine(const CLI::App &app, const std::string &program)
{
    Command root = Describe(app, {});
    root.name = program;
    return root;
}

std::vector<const Command *> AllCommands(const Command &root)
{
    std::vector<const Command *> out;
    Collect(root, out);
    return out;
}

} // namespace vb::installgen
