#pragma once

#include "runtime/globals.h"

#include <QString>

namespace vb::runtime
{

// Tool identifiers (`mini_tool_type`). 0..15 are startable programs; 16 is the Controller
// (the "shell"), 17 means none.
enum ToolId : mini_tool_type {
    tool_tallier = 0, // word lists
    tool_contexa = 1, // dazazevances
    tool_salient = 2, // key words
    tool_chargrams = 3, // character n-grams
    tool_concgrams = 4, // concgrams
    tool_viewer = 5, // viewer and aligner; opens plain .txt files
    tool_tidier = 6, // corpus tidier
    tool_encoder = 7, // encoding converter
    tool_renamer = 8, // batch renamer
    tool_fetcher = 9, // web fetcher
    tool_languages = 10, // language chooser
    tool_sampler = 11, // corpus sampler
    tool_filesviewer = 12, // file viewer
    tool_pairfinder = 13, // pair finder
    tool_versioncheck = 14, // version checker
    tool_scripteditor = 15, // script editor
    tool_controller = 16, // the Controller itself
    tool_none = 17,
};
inline constexpr int kToolCount = 18;

inline constexpr bool IsValidTool(int tool)
{
    return tool >= 0 && tool < kToolCount;
}

// Display name ("Tallier", "Contexa", "Salient", ...). Unknown identifiers give "".
QString Tool_Name(int tool);
// The executable's file name without folder ("tallier7", ...); "" for 17 and unknown ones.
QString GetShortToolFilename(int tool);
// Program folder + short name; "" when the tool has no executable.
QString GetFullToolFilename(int tool);

// The folder of the suite's executables: the folder of the running executable unless
// replaced (tests, or a launcher that installs the tools elsewhere). Ends without "/".
QString ToolProgramFolder();
void SetToolProgramFolder(const QString &folder);

// The tool whose short file name equals `name` exactly (case-sensitive), or 17.
int ToolFromShortFilename(const QString &name);

} // namespace vb::runtime
