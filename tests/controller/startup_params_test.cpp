/*
 * Table-driven checks of ParseCommandLine. Each case gives a parameter list and the expected
 * request, switch bits, named tool and log file name, with RecordLog standing in for the log-name
 * resolver. A second test parses without a callback and checks that the log file lands in the
 * private temporary folder. It then switches logging off and restores TMPDIR.
 */
#include "controller/startup_params.h"
#include "platform/folders.h"
#include "runtime/logging.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb::controller;

namespace
{

QString g_logAsked;
// Reset before each case so the loop can check that the callback ran once exactly when the logging
// bit is expected, and never otherwise.
int g_logCalls = 0;
// An empty name, as from /log with no file after it, maps to a fixed placeholder path. Any other
// name comes back unchanged, so the expected log field shows which branch the parser took.
QString RecordLog(const QString &name)
{
    ++g_logCalls;
    g_logAsked = name;
    return name.isEmpty() ? QStringLiteral("<temp>/VBlog.txt") : name;
}

// One table row: what labels the trace, request is the text left after switches are taken out, and
// named_tool is 17 in every row without a tool name.
struct ParseCase {
    const char *what;
    QStringList params;
    QString request;
    std::uint16_t switches;
    int named_tool;
    QString log; // expected log_filename
};

} // namespace

TEST(ParseCommandLine, Cases)
{
    const ParseCase cases[] = {
        { "nothing", {}, "", 0, 17, "" },
        { "log alone", { "/log" }, "", sw_logging, 17, "<temp>/VBlog.txt" },
        { "log, its file, then a file", { "/log", "run.log", "results.lst" }, "results.lst",
            sw_logging, 17, "run.log" },
        { "log switch is case-sensitive", { "/LOG" }, "/LOG", 0, 17, "" },
        { "lower-case switch dropped", { "-c" }, "", 0, 17, "" },
        { "upper-case switch", { "-C" }, "", sw_C, 17, "" },
        { "every switch letter and prefix", { "-C", "/K", "\\W", "-I", "-G" }, "",
            sw_C | sw_K | sw_W | sw_I | sw_G, 17, "" },
        { "unknown switch letter ignored", { "-Z", "/9" }, "", 0, 17, "" },
        { "Y sets 8 and 9", { "-Y" }, "", sw_F | sw_Y, 17, "" },
        { "F after Y clears 9", { "-Y", "-F" }, "", sw_F, 17, "" },
        { "Y after F", { "-F", "-Y" }, "", sw_F | sw_Y, 17, "" },
        { "double slash and backslash are parameters", { "//", "\\\\" }, "// \\\\", 0, 17, "" },
        { "three characters are a parameter", { "-CK" }, "-CK", 0, 17, "" },
        { "two parameters joined by one blank", { "a.lst", "b c.kws" }, "a.lst b c.kws", 0, 17,
            "" },
        { "empty parameters skipped", { "", "x.cnc", "" }, "x.cnc", 0, 17, "" },
        { "a tool's program name", { "contexa7" }, "contexa7", sw_named_tool, 1, "" },
        { "tool names are case-sensitive", { "Contexa7" }, "Contexa7", 0, 17, "" },
        { "a later tool name wins", { "tallier7", "salient7" }, "tallier7 salient7", sw_named_tool,
            2, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        g_logCalls = 0;
        const TStartupParams p = ParseCommandLine(c.params, &RecordLog);
        EXPECT_EQ(p.request, c.request);
        EXPECT_EQ(p.switches, c.switches);
        EXPECT_EQ(p.named_tool, c.named_tool);
        EXPECT_EQ(p.log_filename, c.log);
        // The callback must run only for rows expecting the logging bit, so a name resolved
        // without /log fails here.
        EXPECT_EQ(g_logCalls, (c.switches & sw_logging) ? 1 : 0);
        // Bit 1 and bits 10 to 15 are never set.
        EXPECT_EQ(p.switches & 0xFC02, 0);
    }
}

TEST(ParseCommandLine, LogAloneGoesToTheTemporaryFolder)
{
    QTemporaryDir tmp;
    // TMPDIR is pointed at a fresh folder so the log path can be checked to lie under it, and the
    // old value is kept for restoring.
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toUtf8());
    const TStartupParams p = ParseCommandLine({ QStringLiteral("/log") });
    // The suite's own private folder there, not a fixed name that another user could prepare.
    EXPECT_EQ(p.log_filename, vb::platform::TempFolder() + QStringLiteral("/VBlog.txt"));
    EXPECT_TRUE(p.log_filename.startsWith(tmp.path() + QStringLiteral("/verbarium7-")));
    EXPECT_TRUE(vb::runtime::global_keeping_log);
    // Parsing /log turned global logging on, so it is turned off and the name cleared before later
    // tests run.
    vb::runtime::SetLogging(false);
    vb::runtime::SetLogFilename(QString());
    qputenv("TMPDIR", old);
}
