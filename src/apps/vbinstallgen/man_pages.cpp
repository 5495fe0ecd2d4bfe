#include "man_pages.h"

#include <algorithm>
#include <cctype>

namespace vb::installgen {

namespace {

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string PageName(const Command &c, const std::string &program)
{
    std::string name = program;
    for (const std::string &word : c.path)
        name += "-" + word;
    return name;
}

std::string Sentence(std::string text)
{
    if (!text.empty())
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

bool IsHelp(const CommandOption &o)
{
    return o.longNames == std::vector<std::string> { "help" };
}

// "\fB\-\-log\fR \fITEXT\fR"
std::string OptionUsage(const CommandOption &o)
{
    if (o.positional())
        return "\\fI" + RoffEscape(o.positionalName) + "\\fR" + (o.repeatable ? "\\ ..." : "");
    std::string names;
    for (const std::string &n : o.dashedNames())
        names += (names.empty() ? "" : ", ") + ("\\fB" + RoffEscape(n) + "\\fR");
    if (o.takesValue())
        names += " \\fI" + RoffEscape(o.valueLabel) + "\\fR" + (o.repeatable ? "\\ ..." : "");
    return names;
}

std::string Synopsis(const Command &c, const std::string &program)
{
    std::string s = ".SY \"" + c.fullName(program) + "\"\n";
    for (const CommandOption &o : c.options) {
        if (IsHelp(o))
            continue;
        const std::string name = "\\fB" + RoffEscape(o.displayName()) + "\\fR";
        const std::string value
            = o.takesValue() ? " \\fI" + RoffEscape(o.valueLabel) + "\\fR" : std::string();
        s += (o.required ? "" : "[") + name + value + (o.required ? "" : "]") + "\n";
    }
    for (const CommandOption &p : c.positionals) {
        const std::string arg = OptionUsage(p);
        s += p.required ? arg + "\n" : "[" + arg + "]\n";
    }
    if (!c.subcommands.empty())
        s += std::string(c.subcommandRequired ? "" : "[") + "\\fICOMMAND\\fR"
            + (c.subcommandRequired ? "" : "]") + " ...\n";
    return s + ".YS\n";
}

std::string OptionText(const CommandOption &o)
{
    std::vector<std::string> parts;
    if (!o.description.empty())
        parts.push_back(Sentence(o.description));
    if (!o.choices.empty()) {
        std::string list;
        for (const std::string &choice : o.choices)
            list += (list.empty() ? "" : ", ") + choice;
        parts.push_back("One of: " + list + ".");
    }
    if (o.required && o.positional())
        parts.push_back("Required.");
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

// Every command takes -h/--help: the program's own page says so once.
std::string OptionItems(const std::vector<CommandOption> &options, bool withHelp)
{
    std::string s;
    for (const CommandOption &o : options)
        if (withHelp || !IsHelp(o))
            s += ".TP\n" + OptionUsage(o) + "\n" + RoffEscape(OptionText(o)) + "\n";
    return s;
}

// The arguments and options of `c`, then its footer.
std::string Arguments(const Command &c, bool withHelp)
{
    std::string s;
    if (!c.positionals.empty())
        s += ".PP\nArguments:\n.RS\n" + OptionItems(c.positionals, true) + ".RE\n";
    const std::string options = OptionItems(c.options, withHelp);
    if (!options.empty())
        s += ".PP\nOptions:\n.RS\n" + options + ".RE\n";
    if (!c.footer.empty())
        s += ".PP\n" + RoffEscape(c.footer) + "\n";
    return s;
}

// The subcommands below `c`, each with its synopsis, description and options.
std::string Subcommands(const Command &c, const std::string &program)
{
    std::string s;
    for (const Command &sub : c.subcommands) {
        s += ".SS \"" + RoffEscape(sub.fullName(program)) + "\"\n" + Synopsis(sub, program)
            + ".PP\n" + RoffEscape(Sentence(sub.description)) + "\n" + Arguments(sub, false)
            + Subcommands(sub, program);
    }
    return s;
}

std::string SeeAlso(const Command &c, const Command &root, const ManPageSource &source)
{
    std::vector<std::string> refs;
    if (&c != &root)
        refs.push_back(source.program + "(1)");
    else
        for (const Command &sub : root.subcommands)
            refs.push_back(PageName(sub, source.program) + "(1)");
    refs.insert(refs.end(), source.seeAlso.begin(), source.seeAlso.end());
    std::string s = ".SH \"SEE ALSO\"\n";
    for (size_t i = 0; i < refs.size(); ++i) {
        const auto open = refs[i].find('(');
        s += ".BR " + RoffEscape(refs[i].substr(0, open)) + " " + refs[i].substr(open)
            + (i + 1 < refs.size() ? " ,\n" : "\n");
    }
    return s;
}

std::string Page(const Command &c, const Command &root, const ManPageSource &source)
{
    const std::string name = PageName(c, source.program);
    std::string s = ".\\\" Generated from the program's command-line definitions; do not edit.\n";
    s += ".TH \"" + Upper(name) + "\" 1 \"\" \"" + RoffEscape(source.version)
        + "\" \"User Commands\"\n";
    s += ".SH NAME\n" + RoffEscape(name) + " \\- " + RoffEscape(c.description) + "\n";
    s += ".SH SYNOPSIS\n" + Synopsis(c, source.program);
    s += ".SH DESCRIPTION\n" + RoffEscape(Sentence(c.description)) + "\n";
    if (&c == &root && !source.overview.empty())
        s += ".PP\n" + source.overview;
    s += Arguments(c, &c == &root);
    if (&c == &root) {
        s += ".SH COMMANDS\n";
        for (const Command &sub : c.subcommands)
            s += ".TP\n.B " + RoffEscape(sub.name) + "\n" + RoffEscape(Sentence(sub.description))
                + " See\n.BR " + RoffEscape(PageName(sub, source.program)) + " (1).\n";
    } else if (!c.subcommands.empty()) {
        s += ".SH COMMANDS\n" + Subcommands(c, source.program);
    }
    s += ".SH \"EXIT STATUS\"\n" + RoffEscape(source.exitStatus) + "\n";
    if (!source.environment.empty())
        s += ".SH ENVIRONMENT\n" + source.environment;
    return s + SeeAlso(c, root, source);
}

} // namespace

std::string RoffEscape(const std::string &text)
{
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

std::vector<ManPage> ManPagesFor(const Command &root, const ManPageSource &source)
{
    std::vector<ManPage> pages { { source.program + ".1", Page(root, root, source) } };
    for (const Command &sub : root.subcommands)
        pages.push_back({ PageName(sub, source.program) + ".1", Page(sub, root, source) });
    return pages;
}

} // namespace vb::installgen
