// vbinstallgen OUTDIR: writes the files the suite installs for the desktop and the shell,
// generated from the program's own definitions so that they never drift from the code: the
// manual pages and completion scripts of `verbarium` (from its command line), the desktop
// entries and the MIME package (from the runtime's tool and list-type tables), and the
// manual-page links of the tool programs.
#include "command_line.h"
#include "completions.h"
#include "desktop_files.h"
#include "man_pages.h"

#include "controller/version.h"
#include "runtime/tools.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using namespace vb::installgen;
namespace fs = std::filesystem;

// Text of the EXIT STATUS section on every page. ManPagesFor passes it through RoffEscape, so it
// is written as plain text, not roff.
const char *kExitStatus = "0 when the command succeeded, 1 when it failed, 2 on a usage error "
                          "(an unknown option, a missing argument, a file that cannot be used).";

// Roff text placed on the program's own page after its one-line description. It is inserted
// unescaped, so its \fB and .PP requests stay markup, and a literal backslash written here must
// already be a roff escape.
const char *kOverview = "\\fBverbarium\\fR gives scripts and terminals the work of the suite: it "
                        "runs batch scripts headlessly, reads and checks settings files, keeps "
                        "chosen-texts sets and text lists, compiles tag lists and draws "
                        "moving-window plots. It talks to the suite running in its session, "
                        "or works on its own when none runs.\n"
                        ".PP\nEach command has a page of its own, and "
                        "\\fBverbarium \\fICOMMAND\\fB \\-\\-help\\fR prints its options.\n";

// Roff text of the ENVIRONMENT section, inserted unescaped like kOverview: each .TP item names a
// variable and gives its default.
const char *kEnvironment = ".TP\n.B VERBARIUM_SESSION\n"
                           "The session whose running suite the command talks to "
                           "(default: \\(lqdefault\\(rq).\n"
                           ".TP\n.B VERBARIUM_DATA_DIR\n"
                           "The folder of the suite's installed data (default: "
                           "\\fIshare/verbarium7\\fR beside the program's folder).\n"
                           ".TP\n.B VERBARIUM_HOME\n"
                           "The suite's folder of the user's documents (default: "
                           "\\fIVerbarium7\\fR in the user's documents folder).\n";

// The result of create_directories is ignored on purpose. A folder that could not be made makes
// the open fail, and the stream test after close catches that case as well as a failed write or
// flush. It prints the path and returns false.
bool Write(const fs::path &file, const std::string &text)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "vbinstallgen: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

bool WriteCommandLineFiles(const fs::path &out)
{
    // The same CLI11 app the verbarium program builds, with every command added. It is only
    // described here, never parsed or run, so the man pages and the bash, zsh and fish completions
    // all come from one Command tree.
    CLI::App app { vb::cli::kCommandLineDescription, "verbarium" };
    app.require_subcommand(1);
    int exitCode = 0;
    vb::cli::AddAllCommands(app, exitCode);
    const Command root = DescribeCommandLine(app, "verbarium");

    ManPageSource source;
    source.program = "verbarium";
    source.version = std::string("Verbarium Tools ") + vb::controller::kControllerVersion;
    source.overview = kOverview;
    source.exitStatus = kExitStatus;
    source.environment = kEnvironment;
    source.seeAlso = { "verbarium7(1)" };
    bool ok = true;
    for (const ManPage &page : ManPagesFor(root, source))
        ok = Write(out / "man/man1" / page.fileName, page.text) && ok;
    ok = Write(out / "completions/bash/verbarium", BashCompletion(root)) && ok;
    ok = Write(out / "completions/zsh/_verbarium", ZshCompletion(root)) && ok;
    return Write(out / "completions/fish/verbarium.fish", FishCompletion(root)) && ok;
}

// The tool programs are the stand-in tool under other names: their pages are its page.
bool WriteToolManPageLinks(const fs::path &out)
{
    bool ok = true;
    // Tool numbers run from 0 up to tool_controller, exclusive. Each gets a one-line page whose
    // .so request makes man show vbtool's page under the tool's own program name.
    for (int tool = 0; tool < vb::runtime::tool_controller; ++tool) {
        const std::string program = vb::runtime::GetShortToolFilename(tool).toStdString();
        ok = Write(out / "man/man1" / (program + ".1"), ".so man1/vbtool.1\n") && ok;
    }
    return ok;
}

bool WriteDesktopFiles(const fs::path &out)
{
    std::string error;
    // When DesktopEntries fails, it fills error and nothing of this step is written, not even the
    // MIME package.
    const auto entries = DesktopEntries(error);
    if (!entries) {
        std::fprintf(stderr, "vbinstallgen: %s\n", error.c_str());
        return false;
    }
    bool ok = true;
    for (const GeneratedFile &f : *entries)
        ok = Write(out / f.path, f.text) && ok;
    const GeneratedFile mime = MimePackage();
    return Write(out / mime.path, mime.text) && ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Exactly one argument, the output folder, is accepted; anything else exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vbinstallgen OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    // All three steps run even after a failure, so one run reports every file it could not write.
    // The exit status is 1 if any step failed.
    bool ok = WriteCommandLineFiles(out);
    ok = WriteToolManPageLinks(out) && ok;
    ok = WriteDesktopFiles(out) && ok;
    return ok ? 0 : 1;
}
