#pragma once

#include <QString>

namespace vb::runtime
{

// True while logging is on (set by SetLogging / "/log").
extern bool global_keeping_log;

// Appends one line (with a time stamp) when logging is on, or always when `force` is set
// and a log file is named. The file is opened, appended and closed per line so that a crash
// loses nothing.
void AddToLogFile(const QString &text, bool force = false);
// Names the log file; an empty name means "VBlog.txt" in the suite's private temporary folder
// (platform::TempFolder()), which is opened without following links.
void SetLogFilename(const QString &filename);
QString GetLogFilename();
// Switches logging on or off (a log file must be named for lines to be written).
void SetLogging(bool on);
// Writes a separator line with the date and time, so that runs can be told apart.
void StartNewLogSection();
// Empties the log file.
bool ClearLogFileContents();

} // namespace vb::runtime
