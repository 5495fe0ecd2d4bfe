#pragma once

// The suite's folders on this system. Folders are returned without a trailing "/".
//
//   program data        $VERBARIUM_DATA_DIR when set; else <exe dir>/../share/verbarium7 when it
//                       exists; else the installed data folder when it exists; else the build
//                       tree's data/ folder
//   per-user documents  $VERBARIUM_HOME when set (tests); else <Documents>/Verbarium7
//   temporary           <temp>/verbarium7-<uid>, created 0700 and checked to be the user's
//   settings-folder info <config>/verbarium7/settings_folder.ini (a fixed name, independent of
//                       the application's name)

#include <QString>

namespace vb::platform
{

// Full path of the running executable, and its folder.
QString ExecutablePath();
QString ExecutableFolder();

QString ProgramDataFolder();
QString UserDocumentsFolder();
// Empty when the folder cannot be made private to the user.
QString TempFolder();
// The suite's own folder inside the user's configuration folder (<config>/verbarium7).
QString ConfigFolder();
QString SettingsFolderInfoFile();

} // namespace vb::platform
