#pragma once

// The suite's folders on this system. Folders are returned without a trailing "/".
//
//   program data        $VERBARIUM_DATA_DIR when set; else <exe dir>/../share/verbarium7 when it
//                       exists; else the installed data folder when it exists; else the build
//                       tree's data/ folder
//   per-user documents  $VERBARIUM_HOME when set (tests); else <Documents>/Verbarium7
//   temporary           <temp>/verbarium7-<uid>, created 0700 and checked to be the user's;
//                       when that name is taken by anything else, <cache>/verbarium7/temp-<uid>
//                       (a message names the refused folder)
//   settings-folder info <config>/verbarium7/settings_folder.ini (a fixed name, independent of
//                       the application's name)

#include <QString>

#include <string>

namespace vb::platform
{

// Full path of the running executable, and its folder.
QString ExecutablePath();
QString ExecutableFolder();

QString ProgramDataFolder();
QString UserDocumentsFolder();
// The suite's temporary folder, private to the user (owned, mode 0700, not a link). When the
// usual name is taken by someone else's folder, a link or a file, a message names it and the
// private fallback folder is used, the same for every process of the user; when that cannot
// be made either, a fresh folder of this process's own. Empty only when nothing private can be
// made.
QString TempFolder();

// Creates `path` with mode 0700 when missing (unless `create` is false) and tightens a loosened
// mode. Empty when `path` is now a folder of the user's that nobody else can enter; otherwise
// why it cannot be one ("belongs to another user (uid 65534)", "is a link", ...).
std::string PrivateFolderProblem(const std::string &path, bool create = true);

// Opens `path`, a file inside one of the user's private folders (TempFolder(), SessionDir()),
// without following a link (O_NOFOLLOW), close-on-exec, and refuses anything but a regular file
// of the user. `flags` as for open(2); O_CREAT makes the file 0600; O_TRUNC empties the file
// only after the checks. The descriptor, or -1 with errno (ELOOP for a link, EACCES for
// another owner, EINVAL for what is not a regular file).
int OpenPrivateFile(const std::string &path, int flags);
int OpenPrivateFile(const QString &path, int flags);

// Prints `message` to stderr once per process (the same text again is not repeated).
void WarnOnce(const std::string &message);
// The suite's own folder inside the user's configuration folder (<config>/verbarium7).
QString ConfigFolder();
QString SettingsFolderInfoFile();

} // namespace vb::platform
