/*
 * Manages the suite's settings files outside the main file itself. A fixed table lists the
 * installed files by base name, archive and extension kind, and the settings-file kinds pick which
 * of them are copied into a user folder. Copies go through CopyOneSettingsFile, which asks through
 * replaceable dialog callbacks, backs up the old file and copies through a temporary name. A small
 * info file records which folder holds the settings, and SaveAllSettings writes it before the
 * settings file itself. The dialog callbacks and the test folder override are process-wide statics
 * that every function here reads.
 */
#include "settings/settings_persistence.h"

#include "platform/folders.h"
#include "runtime/logging.h"
#include "runtime/texts.h"
#include "settings/mem_ini_file.h"
#include "settings/settings_file.h"
#include "vbbuf/vbbuf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace vb::settings {

namespace {

// Each entry is a base name, the archive it ships in, and an index into InstalledFileExtensions().
// Order matters, because SettingsFileList keeps it and CopySettingsFiles numbers the files by
// their position.
const std::vector<InstalledFile> kInstalledFiles = {
    {"programs", "programs.zip", 4},
    {"verbarium7", "programs.zip", 0},
    {"contexa7", "programs.zip", 0},
    {"salient7", "programs.zip", 0},
    {"tallier7", "programs.zip", 0},
    {"chargrams7", "programs.zip", 0},
    {"concgrams7", "programs.zip", 0},
    {"viewer7", "programs.zip", 0},
    {"tidier7", "programs.zip", 0},
    {"encoder7", "programs.zip", 0},
    {"renamer7", "programs.zip", 0},
    {"fetcher7", "programs.zip", 0},
    {"languages7", "programs.zip", 0},
    {"sampler7", "programs.zip", 0},
    {"filesviewer7", "programs.zip", 0},
    {"pairfinder7", "programs.zip", 0},
    {"scripteditor7", "programs.zip", 0},
    {"versioncheck7", "programs.zip", 0},
    {"teacher7", "programs.zip", 0},
    {"help", "help.zip", 4},
    {"Verbarium7", "help.zip", 14},
    {"help_manual", "help_manual.zip", 4},
    {"Verbarium7", "help_manual.zip", 7},
    {"readme_etc", "readme_etc.zip", 4},
    {"VB7_language_choices", "readme_etc.zip", 8},
    {"verbarium7", "readme_etc.zip", 8},
    {"sample_match_list", "readme_etc.zip", 9},
    {"archaic_match_list", "readme_etc.zip", 9},
    {"sample_lemma_list", "readme_etc.zip", 9},
    {"dazazevance_search_words", "readme_etc.zip", 9},
    {"corpus_dates", "readme_etc.zip", 9},
    {"corpus_categories", "readme_etc.zip", 9},
    {"conversion_list", "readme_etc.zip", 9},
    {"scripts/sample_script", "readme_etc.zip", 9},
    {"language_names", "readme_etc.zip", 9},
    {"language_codes", "readme_etc.zip", 9},
    {"unicode_words", "readme_etc.zip", 9},
    {"html_entities", "readme_etc.zip", 9},
    {"downloaded_media_files", "readme_etc.zip", 9},
    {"language_information", "readme_etc.zip", 9},
    {"SAYINGS", "readme_etc.zip", 9},
    {"readme", "readme_etc.zip", 9},
    {"sample_english", "readme_etc.zip", 9},
    {"sample_german", "readme_etc.zip", 9},
    {"sample_french", "readme_etc.zip", 9},
    {"stop_english", "readme_etc.zip", 10},
    {"stop_german", "readme_etc.zip", 10},
    {"stop_french", "readme_etc.zip", 10},
    {"stop_spanish", "readme_etc.zip", 10},
    {"custom_tag_settings", "readme_etc.zip", 11},
    {"html_tags", "readme_etc.zip", 12},
    {"xml_tags", "readme_etc.zip", 12},
    {"markup_to_exclude", "readme_etc.zip", 12},
    {"tags_to_translate", "readme_etc.zip", 12},
    {"entity_tags", "readme_etc.zip", 12},
    {"section_tags", "readme_etc.zip", 12},
    {"utilities", "utilities.zip", 4},
    {"teacher7", "utilities.zip", 13},
    {"viewer7", "utilities.zip", 8},
    {"tidier7", "utilities.zip", 8},
    {"renamer7", "utilities.zip", 8},
    {"libraries", "libraries.zip", 4},
    {"vb7_general_api", "libraries.zip", 1},
    {"vbbuf7", "libraries.zip", 1},
    {"vb7_lemmatiser", "libraries.zip", 1},
    {"vb7_charnames", "libraries.zip", 1},
    {"vb7_zip", "libraries.zip", 1},
    {"vb7_xlsx", "libraries.zip", 1},
    {"vb7_icu_data", "libraries.zip", 1},
    {"vb7_crash_report", "libraries.zip", 1},
    {"vb7pkg_core", "libraries.zip", 2},
    {"vb7pkg_files", "libraries.zip", 2},
    {"vb7pkg_dialogs", "libraries.zip", 2},
    {"vb7pkg_grids", "libraries.zip", 2},
    {"vb7pkg_strings", "libraries.zip", 2},
    {"vb7pkg_dates", "libraries.zip", 2},
    {"vb7pkg_zip", "libraries.zip", 2},
    {"vb7pkg_logging", "libraries.zip", 2},
    {"vb7pkg_colours", "libraries.zip", 2},
    {"vb7pkg_tools", "libraries.zip", 2},
    {"vb7pkg_menus", "libraries.zip", 2},
    {"vb7pkg_styles", "libraries.zip", 2},
    {"vb7pkg_pagers", "libraries.zip", 2},
    {"vb7pkg_spinedits", "libraries.zip", 2},
    {"vb7pkg_shellviews", "libraries.zip", 2},
    {"vb7pkg_printing", "libraries.zip", 2},
    {"vb7pkg_plots", "libraries.zip", 2},
    {"vb7pkg_messages", "libraries.zip", 2},
    {"vb7pkg_help", "libraries.zip", 2},
    {"vb7pkg_web", "libraries.zip", 2},
    {"vb7pkg_tags", "libraries.zip", 2},
    {"vb7pkg_lists", "libraries.zip", 2},
    {"vb7pkg_languages", "libraries.zip", 2},
    {"vb7pkg_progress", "libraries.zip", 2},
    {"vb7pkg_streams", "libraries.zip", 2},
    {"vb7pkg_masks", "libraries.zip", 2},
    {"vb7pkg_folders", "libraries.zip", 2},
    {"vb7pkg_registry", "libraries.zip", 2},
    {"vb7pkg_clipboard", "libraries.zip", 2},
    {"vb7pkg_keyboard", "libraries.zip", 2},
    {"vb7pkg_fonts", "libraries.zip", 2},
    {"vb7pkg_sorting", "libraries.zip", 2},
    {"vb7pkg_statistics", "libraries.zip", 2},
    {"vb7pkg_index", "libraries.zip", 2},
    {"vb7pkg_clusters", "libraries.zip", 2},
    {"vb7pkg_collocates", "libraries.zip", 2},
    {"vb7pkg_keywords", "libraries.zip", 2},
    {"vb7pkg_dispersion", "libraries.zip", 2},
    {"vb7pkg_wordclouds", "libraries.zip", 2},
    {"vb7pkg_timeline", "libraries.zip", 2},
    {"vb7pkg_media", "libraries.zip", 2},
    {"vb7pkg_scripts", "libraries.zip", 2},
    {"vb7pkg_batch", "libraries.zip", 2},
    {"vb7pkg_archive", "libraries.zip", 2},
    {"vb7pkg_charts", "libraries.zip", 2},
    {"vb7pkg_images", "libraries.zip", 2},
    {"vb7pkg_network", "libraries.zip", 2},
    {"vb7pkg_updates", "libraries.zip", 2},
    {"vb7pkg_layout", "libraries.zip", 2},
    {"vb7pkg_buttons", "libraries.zip", 2},
    {"vb7pkg_trees", "libraries.zip", 2},
    {"vb7pkg_memos", "libraries.zip", 2},
    {"vb7pkg_editors", "libraries.zip", 2},
    {"vb7pkg_checks", "libraries.zip", 2},
    {"vb7pkg_combos", "libraries.zip", 2},
    {"vb7pkg_docking", "libraries.zip", 2},
    {"vb7pkg_ribbons", "libraries.zip", 2},
    {"vb7pkg_toolbars", "libraries.zip", 2},
    {"vb7pkg_statusbars", "libraries.zip", 2},
    {"vb7pkg_hints", "libraries.zip", 2},
    {"vb7_toolbar_images", "libraries.zip", 16},
    {"vb7_menu_images", "libraries.zip", 16},
    {"vb7_tool_icons", "libraries.zip", 16},
    {"vb7_file_icons", "libraries.zip", 16},
    {"vb7_state_images", "libraries.zip", 16},
    {"vb7_button_glyphs", "libraries.zip", 16},
};

// A function-local static that holds the dialog callbacks. Every function here reads it, and until
// SetPersistenceDialogs fills it, the fall-back paths of each caller apply.
PersistenceDialogs &Dialogs()
{
    static PersistenceDialogs dialogs;
    return dialogs;
}

QString &ProgramFolderOverride()
{
    static QString folder;
    return folder;
}

QString WithoutTrailingSlash(QString f)
{
    // Strips any number of trailing slashes or backslashes but keeps a lone "/", so the root
    // folder still names something.
    while (f.size() > 1 && (f.endsWith('/') || f.endsWith('\\')))
        f.chop(1);
    return f;
}

bool SameFolder(const QString &a, const QString &b)
{
    // Cleans both paths and compares them ignoring case, so "/Data/VB/" and "/data/vb" count as
    // the same folder.
    return QDir::cleanPath(WithoutTrailingSlash(a))
               .compare(QDir::cleanPath(WithoutTrailingSlash(b)), Qt::CaseInsensitive) == 0;
}

} // namespace

const QStringList &InstalledFileExtensions()
{
    static const QStringList exts = {".exe", ".dll", ".bpl", ".dat", ".zip", ".hlp",
                                     ".cnt", ".pdf", ".ini", ".txt", ".stp", ".xml",
                                     ".tag", ".rtf", ".chm", ".els", ".res"};
    return exts;
}

const std::vector<InstalledFile> &InstalledFiles()
{
    return kInstalledFiles;
}

bool IsSettingsFileKind(int kind)
{
    // Kinds 3 and 5 through 15, that is ".dat" and ".hlp" up to ".els". So "stop_english" (kind
    // 10, ".stp") is a settings file, while "vbbuf7" (kind 1, ".dll") is not.
    return kind == 3 || (kind >= 5 && kind <= 15);
}

QString InstalledFileName(const InstalledFile &file)
{
    const QString base = QString::fromLatin1(file.base);
    // value() gives an empty string for a kind outside 0..16, so such a file gets no extension.
    QString ext = InstalledFileExtensions().value(file.kind);
    // A name written in capitals ("SAYINGS") keeps its extension in capitals too, as the
    // programs that read it ask for it.
    if (base == base.toUpper() && base != base.toLower())
        ext = ext.toUpper();
    return base + ext;
}

void SetPersistenceDialogs(PersistenceDialogs dialogs)
{
    Dialogs() = std::move(dialogs);
}

const PersistenceDialogs &GetPersistenceDialogs()
{
    return Dialogs();
}

QString ProgramSettingsFolder()
{
    // An empty override means the platform's program data folder is used.
    return ProgramFolderOverride().isEmpty() ? platform::ProgramDataFolder() : ProgramFolderOverride();
}

void SetProgramSettingsFolderForTesting(const QString &folder)
{
    ProgramFolderOverride() = folder;
}

bool RunningFromUSBStick()
{
    // The executable's block device (or the disk it is a partition of) is removable.
    const QString device = QString::fromLocal8Bit(QStorageInfo(platform::ExecutableFolder()).device());
    // Only device paths under /dev can be looked up in sysfs; anything else counts as not
    // removable.
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    QString name = QFileInfo(device).fileName();
    // At most two lookups are made: the device's own name, then the same name with its trailing
    // digits stripped.
    for (int tries = 0; tries < 2 && !name.isEmpty(); ++tries) {
        QFile f(QStringLiteral("/sys/class/block/") + name + QStringLiteral("/removable"));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
        // A partition: look at its disk ("sdb1" -> "sdb").
        while (!name.isEmpty() && name.back().isDigit())
            name.chop(1);
    }
    return false;
}

void WriteSettingsFolderInfo(const QString &folder)
{
    const QString info = platform::SettingsFolderInfoFile();
    QDir().mkpath(QFileInfo(info).absolutePath());
    // On a removable stick the folder is stored as "self", so Get_Ini_Folder resolves it against
    // wherever the program runs from next time.
    const QString value = RunningFromUSBStick() ? QStringLiteral("self") : folder;
    runtime::AddToLogFile(QStringLiteral("writing ini_folder info in %1 as %2").arg(info, value));
    TMyMemIniFile ini;
    // The object is never opened on the existing info file, so the file is written from this one
    // key rather than merged with its old contents.
    ini.WriteString(QStringLiteral("Settings"), QStringLiteral("folder"), value);
    ini.SaveTo(info);
}

QString Get_Ini_Folder()
{
    TMyMemIniFile ini;
    if (!ini.Open(platform::SettingsFolderInfoFile()))
        return {};
    const QString folder = ini.ReadString(QStringLiteral("Settings"), QStringLiteral("folder"), QString());
    // "self" maps back to the executable's folder; a missing key gives the empty default.
    if (folder == QLatin1String("self"))
        return platform::ExecutableFolder();
    return folder;
}

bool ProceedIfLittleDiskSpace(const QString &folder, qint64 bytes)
{
    QString probe = folder;
    // Climbs to the nearest folder that exists, because storage for a folder that does not exist
    // yet cannot be queried. "/home/u/new/sub" becomes "/home/u/new", then "/home/u". Reaching a
    // root that equals its own parent empties the probe.
    while (!probe.isEmpty() && !QFileInfo(probe).exists())
        probe = QFileInfo(probe).absolutePath() == probe ? QString() : QFileInfo(probe).absolutePath();
    const QStorageInfo storage(probe.isEmpty() ? QDir::rootPath() : probe);
    // An invalid volume is let through rather than blocking the copy.
    if (!storage.isValid() || storage.bytesAvailable() >= bytes)
        return true;
    // Only a shortfall reaches the dialog; without one, the shortfall is logged and the caller
    // stops.
    if (Dialogs().ProceedIfLittleDiskSpace)
        return Dialogs().ProceedIfLittleDiskSpace(folder, bytes);
    runtime::AddToLogFile(QStringLiteral("not enough room in %1 for %2 bytes").arg(folder).arg(bytes));
    return false;
}

QStringList SettingsFileList(const QString &folder)
{
    QStringList names;
    for (const InstalledFile &f : kInstalledFiles)
        if (IsSettingsFileKind(f.kind))
            names << InstalledFileName(f);
    // Interface-language files are found on disk, sorted by name, and hidden and system files are
    // included. They come after the table's files.
    const QDir interfaces(QDir(folder).filePath(QStringLiteral("interfaces")));
    const QStringList lng = interfaces.entryList({QStringLiteral("*.lng")},
                                                 QDir::Files | QDir::Hidden | QDir::System,
                                                 QDir::Name);
    for (const QString &name : lng)
        names << QStringLiteral("interfaces/") + name;
    return names;
}

ReplaceAnswer CopyOneSettingsFile(const QString &source, const QString &target, bool &ask, int number)
{
    // A missing source counts as Yes, so the caller carries on to the next file.
    if (!QFileInfo(source).isFile())
        return ReplaceAnswer::Yes;
    QDir().mkpath(QFileInfo(target).absolutePath());
    ReplaceAnswer answer = ReplaceAnswer::Yes;
    const bool exists = QFileInfo::exists(target);
    // Only an existing target is asked about, and only while `ask` holds. No and NoToAll return
    // before anything is touched. YesToAll clears the caller's `ask`, so later replacements in the
    // same run go ahead without a question.
    if (exists && ask) {
        answer = Dialogs().OKtoReplaceWithNewVersion
                     ? Dialogs().OKtoReplaceWithNewVersion(target, number)
                     : ReplaceAnswer::Yes;
        if (answer == ReplaceAnswer::No || answer == ReplaceAnswer::NoToAll)
            return answer;
        if (answer == ReplaceAnswer::YesToAll)
            ask = false;
    }
    if (exists) {
        // The old target is saved under its backup name, replacing any earlier backup, before it
        // is overwritten.
        const QString bak = BackupNameFor(target);
        QFile::remove(bak);
        QFile::copy(target, bak);
    }
    // Copy beside the target first, so that a failed copy leaves the old file in place.
    const QString temp = target + QStringLiteral(".copying");
    QFile::remove(temp);
    if (QFile::copy(source, temp)) {
        QFile::remove(target);
        if (!QFile::rename(temp, target))
            QFile::remove(temp);
    }
    // The answer is returned even if the copy itself failed; callers react only to NoToAll.
    return answer;
}

void CopySettingsFiles(const QString &from, const QString &to)
{
    runtime::AddToLogFile(QStringLiteral("copying settings from %1 to %2").arg(from, to));
    // Copying a folder onto itself would back up and replace each file with itself, so it is
    // skipped, including when the paths differ only in case or trailing slashes.
    if (SameFolder(from, to)) {
        runtime::AddToLogFile(QStringLiteral("they match, so quit this"));
        return;
    }
    const QStringList names = SettingsFileList(from);
    // The list is built from the source first; a refused space check then stops the whole run
    // before any file is copied.
    if (!ProceedIfLittleDiskSpace(to, kSettingsCopySpace))
        return;
    bool ask = true;
    // `number` is the position in the full list, counted from 1, so files skipped for being
    // missing still take up numbers.
    for (int i = 0; i < names.size(); ++i) {
        const QString source = QDir(from).filePath(names[i]);
        if (!QFileInfo(source).isFile())
            continue;
        if (CopyOneSettingsFile(source, QDir(to).filePath(names[i]), ask, i + 1) == ReplaceAnswer::NoToAll)
            break;
    }
}

void UpdateUserFolderFiles(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return;
    const QString current = QDir(folder).filePath(QString::asprintf("VB%d_language_choices.ini", 7));
    const QString older = QDir(folder).filePath(QStringLiteral("language_choices.ini"));
    // The older name is renamed only when the current name is still free, so an existing current
    // file is never overwritten.
    if (!QFileInfo::exists(current) && QFileInfo::exists(older)) {
        if (!QFile::rename(older, current)) {
            if (Dialogs().FailedToRename)
                Dialogs().FailedToRename(older, current);
            else
                runtime::AddToLogFile(QStringLiteral("failed to rename %1 to %2").arg(older, current));
        }
    }
    const QString program = ProgramSettingsFolder();
    // When the user folder is the program folder, there is nothing to compare or offer.
    if (SameFolder(program, folder))
        return;
    const QStringList names = SettingsFileList(program);
    bool ask = true;
    for (int i = 0; i < names.size(); ++i) {
        const QFileInfo source(QDir(program).filePath(names[i]));
        const QFileInfo target(QDir(folder).filePath(names[i]));
        if (!source.isFile())
            continue;
        // A file is offered only when the user has no copy or the program's copy is strictly
        // newer; equal times are skipped.
        if (target.exists() && !(source.lastModified() > target.lastModified()))
            continue;
        if (CopyOneSettingsFile(source.filePath(), target.filePath(), ask, i + 1) == ReplaceAnswer::NoToAll)
            break;
    }
}

bool SaveAllSettings(const SaveAllHooks &hooks)
{
    // Both page hooks run first, presumably so that the buffer holds what the settings pages show
    // before it is snapshotted; either hook may be absent.
    if (hooks.storeAdvancedSettingsPages)
        hooks.storeAdvancedSettingsPages();
    if (hooks.storeShownSettingsPages)
        hooks.storeShownSettingsPages();
    const QString folder = vbbuf::GetUserReadWriteFolder();
    // The info file is written before the settings file and is not undone when the settings file
    // then fails.
    WriteSettingsFolderInfo(folder);
    const QString ini = IniFileName(folder);
    // A failed write stops here, so the language table is not saved and the tools are not told.
    if (!ReadWriteIni(ini, false)) {
        if (Dialogs().FailedToSave)
            Dialogs().FailedToSave(ini);
        else
            runtime::AddToLogFile(QStringLiteral("failed to save ") + ini);
        return false;
    }
    // A zero result reports nothing. A positive one shows the language file as saved, and a
    // negative one reports it as failed.
    if (hooks.saveLanguageTable) {
        QString languageFile;
        const int saved = hooks.saveLanguageTable(folder, languageFile);
        if (saved > 0 && Dialogs().SavedOK)
            Dialogs().SavedOK(languageFile);
        else if (saved < 0 && Dialogs().FailedToSave)
            Dialogs().FailedToSave(languageFile);
    }
    // This message is shown or logged after the language table's own message.
    const QString done = runtime::Msgf(runtime::Text::VBDefaultsFile, ini);
    if (Dialogs().SavedOK)
        Dialogs().SavedOK(done);
    else
        runtime::AddToLogFile(done);
    // The tools are told last, once both files are on disk.
    if (hooks.tellToolsSettingsChanged)
        hooks.tellToolsSettingsChanged();
    return true;
}

} // namespace vb::settings
