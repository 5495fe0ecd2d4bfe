#pragma once

// Where the Controller keeps its persistent data: the settings-folder info file, the copies of
// the suite's settings files in the user's folder, and "save all settings".

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vb::settings {

// ---- The installed-file table ----------------------------------------------------------------

// Extensions by kind (indices 0..16).
const QStringList &InstalledFileExtensions();

struct InstalledFile {
    const char *base;    // base name (may hold a sub-folder: "scripts/...")
    const char *archive; // the download archive that carries it
    int kind;            // index into InstalledFileExtensions()
};

// All 136 files installed with the suite, in their fixed order.
const std::vector<InstalledFile> &InstalledFiles();
// Whether a kind is one of the settings files' kinds (copied to the user's folder).
bool IsSettingsFileKind(int kind);
// Base name plus the kind's extension.
QString InstalledFileName(const InstalledFile &file);

// ---- Dialog answers (the Controller shows the runtime's dialogs; tests answer directly) -------

enum class ReplaceAnswer { Yes = 1, No, YesToAll, NoToAll };

struct PersistenceDialogs {
    // The target file and its number in the run.
    std::function<ReplaceAnswer(const QString &file, int number)> OKtoReplaceWithNewVersion;
    std::function<void(const QString &oldName, const QString &newName)> FailedToRename;
    // Asked only when the folder has less room than needed; true to go on anyway.
    std::function<bool(const QString &folder, qint64 bytesNeeded)> ProceedIfLittleDiskSpace;
    std::function<void(const QString &text)> SavedOK;
    std::function<void(const QString &file)> FailedToSave;
};
// Without dialogs: replacing answers Yes, little disk space stops, the rest is logged.
void SetPersistenceDialogs(PersistenceDialogs dialogs);
const PersistenceDialogs &GetPersistenceDialogs();

// ---- Folders -----------------------------------------------------------------------------------

// The folder the suite's settings files are installed in (the program data folder).
QString ProgramSettingsFolder();
void SetProgramSettingsFolderForTesting(const QString &folder); // empty: back to the default

bool RunningFromUSBStick();
// Writes the settings-folder info file: section "Settings", key "folder", the folder (or
// "self" when running from a removable stick). Errors are ignored.
void WriteSettingsFolderInfo(const QString &folder);
// The folder the info file records; "self" gives the program folder; empty when none.
QString Get_Ini_Folder();

// True when `folder` has `bytes` free, or when the user chooses to go on anyway.
bool ProceedIfLittleDiskSpace(const QString &folder, qint64 bytes);
inline constexpr qint64 kSettingsCopySpace = 10485760; // 10 MB

// ---- Copying -----------------------------------------------------------------------------------

// The settings files relative to `folder`, in table order, then "interfaces/<name>.lng" for
// every interface-language file in the folder's "interfaces" sub-folder.
QStringList SettingsFileList(const QString &folder);
// Copies every settings file (first run, user folder moved).
void CopySettingsFiles(const QString &from, const QString &to);
// One copy; `ask` is cleared by "Yes to all". Returns the answer (Yes when nothing was asked).
ReplaceAnswer CopyOneSettingsFile(const QString &source, const QString &target, bool &ask,
                                  int number = 0);
// At each start: renames an older language-choices file, and offers files newer than the
// user's copies.
void UpdateUserFolderFiles(const QString &folder);

// ---- Save all settings -------------------------------------------------------------------------

// The steps that belong to windows and other parts; the Controller plugs them in.
struct SaveAllHooks {
    std::function<void()> storeAdvancedSettingsPages; // step 1, when that window exists
    std::function<void()> storeShownSettingsPages;    // step 2
    // Step 5: saves the language table when the current language changed. Returns 0 when
    // nothing was saved, 1 saved, -1 failed; `fileName` names the file.
    std::function<int(const QString &folder, QString &fileName)> saveLanguageTable;
    std::function<void()> tellToolsSettingsChanged;   // step 7 (command 233 to every tool)
};
// Runs "save all settings" in its order; false when the settings file could not be written.
bool SaveAllSettings(const SaveAllHooks &hooks);

} // namespace vb::settings
