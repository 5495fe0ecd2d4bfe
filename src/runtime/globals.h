#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace vb::runtime
{

// A window of the suite, as the messaging layer numbers it (0 = none). The same type as the
// platform's WindowId.
using WindowId = std::uint32_t;

// Tool identifier (0..17); see tools.h for the table.
using mini_tool_type = std::uint8_t;

// --- Process-wide state shared by every part of a program -----------------------------------
// All of these are touched from the user-interface thread only.

// True while settings pages and dialogs fill their controls, so change handlers store nothing.
extern bool Global_BusySetting_Components;
// Raised by Stop buttons and Esc; long loops test it between steps and stop.
extern bool global_cancel_flag;
// Set by silent runs (scripts): no error dialog may interrupt them.
extern bool Global_run_without_error_messages;
// Failure text of the last computation-library call; empty after a success.
extern QString Global_FailureMessage;
// Set while the Controller closes down; progress handling ignores late messages then.
extern bool Global_ShellCloseDown;
// The stop level chosen in the progress window: 0 continue, 1 stop at end of file, 2 stop
// as soon as possible, 3 panic stop.
extern int global_panic_state;
// This program's own tool identifier (16 in the Controller).
extern mini_tool_type mini_current_tool_var;
// This program's own main window.
extern WindowId mini_global_own_HWnd;
// The tool the user is currently working for (the choose-texts window's tool).
extern mini_tool_type current_tool_var;
// "Fast exit": skip every check on leaving.
extern bool no_check_exit;
// The user's read/write folder as published by the Controller at start.
extern QString Global_user_ReadWrite_folder;
// The help context of the message dialog being shown (for the Help button).
extern int Global_MessageHelpCtx;
// Per list kind (0 lemma, 1 match, 2 stop, 3 relation words): the last user action,
// 1 loaded, 2 cleared, 0 nothing yet.
extern int file_reload[4];

// --- Fixed values of the suite ----------------------------------------------------------------
inline constexpr int CurrentSignature = 7;
// "VERBARIUM_CHOSEN_TEXTS_(7)"
QString ChosenTextsIdentification(int signature = CurrentSignature);
// The settings file's yes and no words.
inline constexpr const char *ident_YES = "yes";
inline constexpr const char *ident_NO = "no";

// The Controller's window title.
QString VerbariumControllerCaption();

// --- Yield -------------------------------------------------------------------------------------
// Processes pending events (window messages included) once. Long loops call it between steps.
// A program or test may replace what it does; an empty hook restores the default
// (QCoreApplication::processEvents when an application object exists, else nothing).
void MyYieldProcess();
void SetYieldHook(std::function<void()> hook);

// --- Folders -----------------------------------------------------------------------------------
// The suite's temporary folder, platform::TempFolder(): <TempLocation>/verbarium7-<uid>, created
// 0700 and checked to be the user's own (another user's folder or a link there is refused for
// a private fallback folder). Files in it are opened with platform::OpenPrivateFile. Ends with
// "/"; empty only when no private folder can be made. SetTempFolderForTesting replaces it
// (empty: back to the default).
QString my_temp_path();
void SetTempFolderForTesting(const QString &folder);

// User-folder marker for stored paths; recognised only at the start of a value.
inline constexpr const char *kUserFolderMarker = "$(VBUSERFOLDER)";
// Replaces a leading `user_folder` (compared case-sensitively, at a path boundary) by the
// marker. Values outside the folder are returned unchanged.
QString AddUserFolderMarker(const QString &value, const QString &user_folder);
// Replaces a leading marker by `user_folder` (a separator is kept between them).
QString ExpandUserFolderMarker(const QString &value, const QString &user_folder);

// True when the file (or folder) exists; "drive ready" is implied on this platform when the
// path's mount point exists, which an existing path always has.
bool DriveAndFileExist(const QString &path);
bool DriveAndFolderExist(const QString &path);

} // namespace vb::runtime
