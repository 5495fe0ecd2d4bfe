#include "completions.h"

namespace vb::installgen {

namespace {

const char *kGenerated = "# Generated from the program's command-line definitions; do not edit.\n";

std::string Join(const std::vector<std::string> &words, const std::string &separator = " ")
{
    std::string out;
    for (const std::string &w : words)
        out += (out.empty() ? "" : separator) + w;
    return out;
}

std::string PathKey(const Command &c)
{
    return Join(c.path);
}

// `text` inside single quotes of a POSIX shell.
std::string SingleQuoted(const std::string &text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// --- bash ---------------------------------------------------------------------------------

// How many arguments the command takes; a last argument that repeats takes any number.
size_t PositionalCount(const Command &c)
{
    if (!c.positionals.empty() && c.positionals.back().repeatable)
        return 1000;
    return c.positionals.size();
}

std::string BashNode(const Command &c)
{
    std::vector<std::string> subs, opts, valueOpts, numberOpts;
    for (const Command &s : c.subcommands)
        subs.push_back(s.name);
    for (const CommandOption &o : c.options)
        for (const std::string &n : o.dashedNames()) {
            (o.takesValue() ? valueOpts : opts).push_back(n);
            if (o.takesNumber())
                numberOpts.push_back(n);
        }
    std::vector<std::string> all = opts;
    all.insert(all.end(), valueOpts.begin(), valueOpts.end());
    return "        " + SingleQuoted(PathKey(c)) + ")\n            subs=" + SingleQuoted(Join(subs))
        + " opts=" + SingleQuoted(Join(all)) + " valopts=" + SingleQuoted(Join(valueOpts))
        + " numopts=" + SingleQuoted(Join(numberOpts))
        + " args=" + std::to_string(PositionalCount(c)) + " ;;\n";
}

std::string BashChoices(const Command &c)
{
    std::string s;
    for (const CommandOption &o : c.options)
        if (!o.choices.empty())
            for (const std::string &n : o.dashedNames())
                s += "        " + SingleQuoted(PathKey(c) + "|" + n) + ") echo "
                    + SingleQuoted(Join(o.choices)) + " ;;\n";
    for (size_t i = 0; i < c.positionals.size(); ++i)
        if (!c.positionals[i].choices.empty())
            s += "        " + SingleQuoted(PathKey(c) + "|#" + std::to_string(i)) + ") echo "
                + SingleQuoted(Join(c.positionals[i].choices)) + " ;;\n";
    return s;
}

const char *kBashMain = R"(
_@P@()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local path="" word i positional=0 subs opts valopts numopts args choices
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        _@P@_node "$path"
        if [[ " $valopts " == *" $word "* ]]; then
            ((i++))
        elif [[ " $subs " == *" $word "* ]]; then
            path=${path:+$path }$word
            positional=0
        elif [[ $word != -* ]]; then
            ((positional++))
        fi
    done
    _@P@_node "$path"
    COMPREPLY=()
    if [[ " $numopts " == *" $prev "* ]]; then
        return
    elif [[ " $valopts " == *" $prev "* ]]; then
        choices=$(_@P@_choices "$path|$prev")
    elif [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$opts" -- "$cur")
        return
    elif [[ -n $subs ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$subs" -- "$cur")
        return
    elif ((positional < args)); then
        choices=$(_@P@_choices "$path|#$positional")
    else
        return
    fi
    if [[ -n $choices ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$choices" -- "$cur")
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}
)";

// --- zsh ----------------------------------------------------------------------------------

std::string ZshFunctionName(const Command &c, const std::string &program)
{
    std::string name = "_" + program;
    for (const std::string &w : c.path)
        name += "_" + w;
    for (char &ch : name)
        if (ch == '-')
            ch = '_';
    return name;
}

// Text inside the brackets or a message of an _arguments spec.
std::string ZshSpecText(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string ZshAction(const CommandOption &o)
{
    if (!o.choices.empty())
        return "(" + Join(o.choices) + ")";
    return o.takesNumber() ? " " : "_files";
}

std::string ZshOptionSpec(const CommandOption &o)
{
    const std::vector<std::string> names = o.dashedNames();
    std::string exclusion, spec;
    if (names.size() > 1) {
        exclusion = "'(" + Join(names) + ")'";
        spec = exclusion + "{" + Join(names, ",") + "}";
    } else {
        spec = names.front();
    }
    std::string rest = "[" + ZshSpecText(o.description) + "]";
    if (o.takesValue())
        rest += ":" + ZshSpecText(o.valueLabel) + ":" + ZshAction(o);
    return names.size() > 1 ? spec + SingleQuoted(rest) : SingleQuoted(spec + rest);
}

std::string ZshPositionalSpec(const CommandOption &p, size_t index)
{
    const std::string message = ZshSpecText(p.positionalName)
        + (p.description.empty() ? "" : " -- " + ZshSpecText(p.description));
    const std::string position = p.repeatable ? "*" : std::to_string(index + 1);
    const std::string optional = p.required || p.repeatable ? "" : ":";
    return SingleQuoted(position + ":" + optional + message + ":" + ZshAction(p));
}

std::string ZshFunction(const Command &c, const std::string &program)
{
    std::string s = ZshFunctionName(c, program) + "()\n{\n";
    std::vector<std::string> specs;
    for (const CommandOption &o : c.options)
        specs.push_back(ZshOptionSpec(o));
    if (c.subcommands.empty()) {
        for (size_t i = 0; i < c.positionals.size(); ++i)
            specs.push_back(ZshPositionalSpec(c.positionals[i], i));
        s += "    _arguments -s";
        for (const std::string &spec : specs)
            s += " \\\n        " + spec;
        return s + "\n}\n\n";
    }
    s += "    local curcontext=$curcontext state line\n    _arguments -C";
    for (const std::string &spec : specs)
        s += " \\\n        " + spec;
    s += " \\\n        '1:command:->command' \\\n        '*::argument:->argument'\n";
    s += "    case $state in\n    command)\n        local -a commands=(\n";
    for (const Command &sub : c.subcommands)
        s += "            " + SingleQuoted(ZshSpecText(sub.name) + ":" + sub.description) + "\n";
    s += "        )\n        _describe -t commands command commands ;;\n    argument)\n"
         "        case $line[1] in\n";
    for (const Command &sub : c.subcommands)
        s += "        " + sub.name + ") " + ZshFunctionName(sub, program) + " ;;\n";
    return s + "        esac ;;\n    esac\n}\n\n";
}

// --- fish ---------------------------------------------------------------------------------

std::string FishCondition(const Command &c, const std::string &program)
{
    return "'__" + program + "_at \"" + PathKey(c) + "\"'";
}

std::string FishLines(const Command &c, const std::string &program)
{
    const std::string head = "complete -c " + program + " -n " + FishCondition(c, program);
    std::string s;
    for (const Command &sub : c.subcommands)
        s += head + " -f -a " + SingleQuoted(sub.name) + " -d " + SingleQuoted(sub.description)
            + "\n";
    for (const CommandOption &o : c.options) {
        s += head;
        for (const std::string &l : o.longNames)
            s += " -l " + l;
        for (const std::string &n : o.shortNames)
            s += " -s " + n;
        if (!o.choices.empty())
            s += " -x -a " + SingleQuoted(Join(o.choices));
        else if (o.takesNumber())
            s += " -x";
        else if (o.takesValue())
            s += " -r -F";
        s += " -d " + SingleQuoted(o.description) + "\n";
    }
    for (const CommandOption &p : c.positionals)
        s += head + (p.choices.empty() ? " -F" : " -f -a " + SingleQuoted(Join(p.choices)))
            + " -d " + SingleQuoted(p.positionalName + (p.description.empty() ? "" : ": " + p.description)) + "\n";
    return s;
}

} // namespace

std::string BashCompletion(const Command &root)
{
    std::string s = "# bash completion for " + root.name + "\n" + kGenerated + "\n";
    s += "# _" + root.name + "_node PATH: the subcommands, options, options taking a value, options\n"
         "# taking a number and number of arguments of the command PATH (the words after the\n"
         "# program's name).\n";
    s += "_" + root.name + "_node()\n{\n    case $1 in\n";
    for (const Command *c : AllCommands(root))
        s += BashNode(*c);
    s += "        *) subs='' opts='' valopts='' numopts='' args=0 ;;\n    esac\n}\n\n";
    s += "# _" + root.name + "_choices 'PATH|OPTION' or 'PATH|#N' (the Nth argument): the values\n"
         "# it allows, when it names them.\n";
    s += "_" + root.name + "_choices()\n{\n    case $1 in\n";
    for (const Command *c : AllCommands(root))
        s += BashChoices(*c);
    s += "    esac\n}\n";
    std::string main = kBashMain;
    for (auto at = main.find("@P@"); at != std::string::npos; at = main.find("@P@", at))
        main.replace(at, 3, root.name);
    s += main;
    return s + "complete -F _" + root.name + " " + root.name + "\n";
}

std::string ZshCompletion(const Command &root)
{
    std::string s = "#compdef " + root.name + "\n# zsh completion for " + root.name + "\n"
        + kGenerated + "\n";
    const std::vector<const Command *> all = AllCommands(root);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        s += ZshFunction(**it, root.name);
    return s + ZshFunctionName(root, root.name) + " \"$@\"\n";
}

std::string FishCompletion(const Command &root)
{
    std::string s = "# fish completion for " + root.name + "\n" + kGenerated + "\n";
    s += "# True when the words typed so far name the subcommand path $argv[1], e.g. \"settings show\".\n";
    s += "function __" + root.name + "_at\n    set -l path ''\n"
         "    for word in (commandline -opc)[2..-1]\n"
         "        set -l next (string trim -- \"$path $word\")\n        switch $next\n";
    std::vector<std::string> paths;
    for (const Command *c : AllCommands(root))
        if (!c->path.empty())
            paths.push_back(SingleQuoted(PathKey(*c)));
    s += "            case " + Join(paths) + "\n                set path $next\n        end\n"
         "    end\n    test \"$path\" = \"$argv[1]\"\nend\n\n";
    s += "complete -c " + root.name + " -f\n";
    for (const Command *c : AllCommands(root))
        s += FishLines(*c, root.name);
    return s;
}

} // namespace vb::installgen
