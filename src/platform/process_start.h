#pragma once

// Starting programs and finding the application that opens a file. Arguments always travel as a
// list straight to the program: nothing goes through a shell.
//
// The default application of a file comes from the freedesktop.org databases: the file's MIME
// type (shared-mime-info), then `xdg-mime query default <type>` (or, without xdg-utils, the
// [Default Applications] of the mimeapps.list files), tried for the type and then its parent
// types (so a C source falls back to the text/plain application), and the .desktop entry found
// in the applications folders.

#include <QString>
#include <QStringList>
#include <optional>

namespace vb::platform
{

// Starts `program` (a path, or a name looked up on PATH) without waiting for it. The working
// folder is the program's own folder when `workingFolder` is empty. False when it cannot start.
bool StartDetached(const QString &program, const QStringList &arguments,
    const QString &workingFolder = {}, qint64 *pid = nullptr);

// A parameter string as a desktop command line writes it ("a \"b c\" d") split into arguments.
QStringList SplitParameters(const QString &parameters);

// Shell execution: an executable `file` is started with `parameters` (verbs "open", "runas"
// and "" all mean a plain start: nothing is elevated); any other file is opened with its
// default application (the parameters are then ignored). False when nothing could start.
bool ShellExecute(const QString &verb, const QString &file, const QString &parameters,
    const QString &workingFolder = {});

struct DefaultApplication {
    QString desktopId; // "org.example.Editor.desktop"
    QString desktopFile; // full path of the entry
    QString program; // full path of the program its Exec line starts (may be empty)
    QStringList exec; // the Exec line split into arguments, field codes still in place
    bool isTextEditor = false; // Categories has TextEditor
    bool inTerminal = false; // Terminal=true: it runs inside a terminal window
};

// The default application for a MIME type (or one of its parents).
std::optional<DefaultApplication> DefaultApplicationForType(const QString &mimeType);
// The default application for a file, by the file's MIME type.
std::optional<DefaultApplication> DefaultApplicationForFile(const QString &file);

// The program that opens `file`: the path of its default application's program, else the
// desktop id; empty when the file has none.
QString FindExecutable(const QString &file);

// Opens `file` with `app`, its Exec field codes (%f %F %u %U) replaced by the file.
bool LaunchApplication(const DefaultApplication &app, const QString &file);

// Opens a file in a plain text editor: $VISUAL, else $EDITOR (either may carry arguments),
// else the default application of text/plain. False when none could start.
bool TryToEdit(const QString &file);

} // namespace vb::platform
