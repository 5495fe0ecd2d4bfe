#pragma once

// The Controller's start-up record, filled once from the command line.

#include "runtime/globals.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vb::controller
{

// Bits of TStartupParams::switches.
enum StartupSwitch : std::uint16_t {
    sw_logging = 1u << 0, // "/log" was given
    sw_named_tool = 1u << 2, // a parameter equals a tool's short file name
    sw_C = 1u << 3,
    sw_K = 1u << 4,
    sw_W = 1u << 5,
    sw_I = 1u << 6,
    sw_G = 1u << 7,
    sw_F = 1u << 8, // set by "F" and by "Y"
    sw_Y = 1u << 9, // set by "Y", cleared by "F"
};

struct TStartupParams {
    // The parameters that are neither "/log", nor its file name, nor a switch, joined by
    // single blanks in command-line order (usually one file to open).
    QString request;
    QString log_filename;
    std::uint16_t switches = 0;
    runtime::mini_tool_type named_tool = 17;
};

// What ParseCommandLine does when it meets "/log"; the default names the runtime's log file,
// switches logging on and starts a new section, and answers the name the runtime reports.
using LogSwitchHandler = QString (*)(const QString &requestedName);
QString SwitchOnLogging(const QString &requestedName);

// Parses the parameters (without the program's own name).
TStartupParams ParseCommandLine(
    const QStringList &parameters, LogSwitchHandler onLog = &SwitchOnLogging);

// The process-wide record.
TStartupParams &StartupParams();

} // namespace vb::controller
