/*
 * Holds the shared interface texts in one table indexed by the Text enum, built on first use. The
 * table keeps the English patterns, the patterns now in use, the identifiers as language files
 * spell them, and a hash from name to index. Msg and its siblings read the table.
 * LoadInterfaceLanguageFromData replaces in-use patterns from "Identifier=text" lines, but only
 * when a replacement's conversion letters match the English pattern's. ResetInterfaceTexts copies
 * English back. EnglishLanguageFileData writes the table in the same line format the loader reads.
 */
#include "runtime/texts.h"

#include <QFile>
#include <QHash>

#include <array>

namespace vb::runtime
{

namespace
{

// Pairs a Text value with its English pattern. The table places each wording by its id, not by its
// position in kWordings.
struct Wording {
    Text id;
    const char *english;
};

// English wording of every shared text. Conversions follow text_format.h.
constexpr Wording kWordings[] = {
    { Text::p_VB1Folder, "1 folder" },
    { Text::p_VB1Text, "1 text" },
    { Text::p_VBAndSubFolders, "and its sub-folders" },
    { Text::p_VBAndZipFiles, "and the zip files in it" },
    { Text::p_VBAutomaticallyLoaded, "%s was loaded automatically." },
    { Text::p_VBDate, "Date" },
    { Text::p_VBFilename, "File name" },
    { Text::p_VBFiles, "files" },
    { Text::p_VBFolders, "folders" },
    { Text::p_VBHowMany, "How many?" },
    { Text::p_VBIncludeDocs,
        "Include word-processor and PDF documents? Only plain text is read well" },
    { Text::p_VBIncludeZipFiles, "Include the texts inside zip files" },
    { Text::p_VBMarkerNotFoundInMarkup, "No files matching %s were found in %s." },
    { Text::p_VBNBytes, "%n bytes" },
    { Text::p_VBNKBytes, "%n KB" },
    { Text::p_VBNmanyFilesInDFolders, "%n files in %n folders" },
    { Text::p_VBNmanyFilesInFolderX, "%n files in %s" },
    { Text::p_VBNManyTextFilesLoadedFrom, "%n text files loaded from %s" },
    { Text::p_VBNManyX, "%n %s" },
    { Text::p_VBNMBytes, "%n MB" },
    { Text::p_VBNoTextsChosen, "no texts chosen" },
    { Text::p_VBNRandomlySortedFiles, "%n files in random order" },
    { Text::p_VBNStored, "%n stored" },
    { Text::p_VBRandomSelection, "Random selection" },
    { Text::p_VBSelect, "Select" },
    { Text::p_VBSelectFolder, "Select a folder" },
    { Text::p_VBSettingsTextAndLanguages, "See Settings | Text and Languages." },
    { Text::p_VBSize, "Size" },
    { Text::p_VBStoreAllDir, "Store all the files of %s" },
    { Text::p_VBStoreDir, "Store the %s files of %s" },
    { Text::p_VBTheseFiles, "files from %s" },
    { Text::p_VBToChooseTheRightLanguage,
        "Remember to choose the right language for these texts." },
    { Text::p_VBTookNSeconds, "took %n seconds" },
    { Text::p_VBUnicode, "Unicode" },
    { Text::p_VBWanted, "Wanted" },
    { Text::p_VBWords, "Words" },
    { Text::p_VBXTextFiles, "%s: text files" },
    { Text::p_VBZeroSize, "empty" },
    { Text::VBAction, "Action" },
    { Text::VBAdd, "Add" },
    { Text::VBCharacterEntities, "Character entities" },
    { Text::VBCheckForUpdates, "check for updates" },
    { Text::VBClear, "Clear" },
    { Text::VBClearCaption, "Clear" },
    { Text::VBClosedATool, "closed %s" },
    { Text::VBCloseThisWindow, "close this window" },
    { Text::VBCloseVerbarium, "Close Verbarium Tools and all the tools that are open?" },
    { Text::VBContinue, "continue?" },
    { Text::VBCut, "Cut" },
    { Text::VBCutXCharacters, "cut %d characters from the start of every line" },
    { Text::VBDate, "Date" },
    { Text::VBDefaultsFile, "default settings in %s" },
    { Text::VBEntries, "entries" },
    { Text::VBError, "Error" },
    { Text::VBFailedToSaveX, "Failed to save %s" },
    { Text::VBFilename, "File name" },
    { Text::VBFinished, "Finished" },
    { Text::VBFunctionNFound, "%s found: %n" },
    { Text::VBHalting, "Halting" },
    { Text::VBHasaHoleAtBytes, " has a zero byte at byte %n" },
    { Text::VBIncludeXQ, "Include %s?" },
    { Text::VBKeep, "Keep" },
    { Text::VBLatestVersionDate, "Latest version: %s" },
    { Text::VBLemmaFileS, "Lemma list file %s" },
    { Text::VBLoadCaption, "Load" },
    { Text::VBMatchListFileS, "Match list file %s" },
    { Text::VBNFilesLoaded, "%n files loaded" },
    { Text::VBNFilesSaved, "%n files saved" },
    { Text::VBNLemmasFound, "%n lemmas found for %s" },
    { Text::VBNmanyEntriesFound, "%n entries found" },
    { Text::VBNMatchesFound, "%n match entries found for %s" },
    { Text::VBNo, "No" },
    { Text::VBNoHitsGetSkipped, "no hits get skipped" },
    { Text::VBNoLaterVersionAvailable, "No later version is available." },
    { Text::VBNoLimits, "no limits" },
    { Text::VBNone, "(none)" },
    { Text::VBNoXfound, "No %s found" },
    { Text::VBNResultsOutOFNAtCurrentSettings, "%d results out of %d at the current settings: %s" },
    { Text::VBNStopListWordsFound, "%n stop-list words found for %s" },
    { Text::VBOrStr, "or" },
    { Text::VBProblemHandling, "Problem handling the %s" },
    { Text::VBRestore, "Restore" },
    { Text::VBRestoreFactoryDefaults, "restore all the factory default settings" },
    { Text::VBScript, "script" },
    { Text::VBSearchWordFile, "search-word file" },
    { Text::VBSelected, "selected" },
    { Text::VBSelectedX, "selected %s" },
    { Text::VBSetAllToMinimum, "set all to minimum" },
    { Text::VBSetMinimumLinkSpanAbove1, "set the minimum link span above 1" },
    { Text::VBSetNumber, "Set %d" },
    { Text::VBShortcut, "Shortcut" },
    { Text::VBStartingATool, "starting %s" },
    { Text::VBStopAtEndOfText, "stop at the end of the text" },
    { Text::VBStopAtXBreak, "stop at a break" },
    { Text::VBStopListFileS, "Stop list file %s" },
    { Text::VBStopped, "Stopped" },
    { Text::VBSwitchOnNeedsSwitchOff,
        "Every end marker needs a start marker, and markers come in pairs." },
    { Text::VBTagFile, "Tag file" },
    { Text::VBTagFormatWrong, "\"%s\" is not in the right format for %s" },
    { Text::VBTags, "Tags" },
    { Text::VBTagSetNameQ, "Name of the tag set?" },
    { Text::VBTagsToTranslate, "Tags to translate" },
    { Text::VBToolProgress, "%s progress" },
    { Text::VBToolStopping, "%s is stopping" },
    { Text::VBToStr, "to" },
    { Text::VBUnloading, "Unloading" },
    { Text::VBUNusualLine, "Unusual lines" },
    { Text::VBWarning, "Warning" },
    { Text::VBWithinSameWord, "within the same word" },
    { Text::VBWords, "words" },
    { Text::VBWordsPastLastHit, "words past the last hit" },
    { Text::VBXNCopies, "%s (%d copies)" },
    { Text::VBXNotFound, "%s not found" },
    { Text::VBXSavedOK, "%s saved OK" },
    { Text::VBXToolsOpen, "These tools are open: %s." },
    { Text::VBYes, "Yes" },
    { Text::FailedToSave, "Failed to save %s" },
    { Text::SavedOK, "Saved %s" },
    { Text::OKtoDelete, "OK to delete %s?" },
    { Text::FailedToFind, "Failed to find %s" },
    { Text::FailedToRead, "Failed to read %s" },
    { Text::FailedToRename, "Failed to rename %s to %s" },
    { Text::FailedToFindIni, "Failed to find the settings file %s" },
    { Text::OKtoReplaceWithNewVersion, "Replace %s (file %d) with the new version?" },
    { Text::ProceedIfLittleDiskSpace,
        "There may not be enough room in %s (%n bytes are needed). Go ahead anyway?" },
    { Text::OKToDoX, "OK to %s?" },
    { Text::AreYouSureYouWantTo, "Are you sure you want to %s?" },
    { Text::NoStopList,
        "No stop list is loaded. Load one first, or choose to ignore the stop list." },
    { Text::InvalidNumber, "\"%s\" is not a valid number." },
    { Text::RegistryAltered, "These file types now open with Verbarium Tools: %s" },
    { Text::RegistryCleared, "These file types no longer open with Verbarium Tools: %s" },
    { Text::FailedToAlterRegistry, "The file types could not be registered." },
    { Text::NFilesLoaded, "%n files loaded." },
    { Text::NFilesSaved, "%n files saved." },
    { Text::NoFilesSelected, "No files are selected." },
    { Text::FirstChooseTexts, "First choose some texts." },
    { Text::NFilesPresentOnDisk, "%n of the %n files are present on disk." },
    { Text::DoQuickTextFormatCheck,
        "Do a quick check of the text formats? (No: check every byte, which takes longer.)" },
    { Text::ConvertMixedFormatsToUNicode,
        "The texts are in mixed formats. Convert them to Unicode (UTF-16)?" },
    { Text::IsntACurrentVerbarFile, "%s is not a file of chosen texts of this version." },
    { Text::ChoosingTextFilesForOK, "You are choosing texts for %s. Is that right?" },
    { Text::ReportedAFact, "%s" },
    { Text::MenuShortcutAlreadyInUse,
        "The shortcut %s cannot be given to \"%s\": it is in use for \"%s\"." },
    { Text::NFilesDeleted, "%n files deleted." },
    { Text::ClosingAndRestarting, "Verbarium Tools will now close and start again." },
    { Text::ClearLogFile, "Clear the log file %s?" },
    { Text::OKtoSaveAgainAs, "Save the changes to %s?" },
    { Text::BeAwareNetworkIsSlow,
        "Verbarium Tools is running from a network drive: reading and saving may be slow." },
    { Text::BeAwareContinuousStoplistingIsSlow, "Continuous stop-listing makes processing slow." },
    { Text::ConfirmDoThisOnNetworkVersion,
        "This is a network installation. Do you really want to %s?" },
    { Text::OKToCloseNowForDownloadCheck,
        "Verbarium Tools must close to check for updates. Close now?" },
    { Text::TextFilenameHandlingError, "Text filename handling error" },
    { Text::EstimatedTimeRemaining, "about %s to go" },
};

// Identifier names are stringised from the same X-macro as the enum, so element i is the name of
// Text value i.
constexpr const char *kIdentifiers[] = {
#define VB_TEXT_NAME(name) #name,
    VB_RUNTIME_TEXTS(VB_TEXT_NAME)
#undef VB_TEXT_NAME
};
// Both arrays must hold kTextCount entries. A text added to VB_RUNTIME_TEXTS without a wording, or
// a wording without a text, stops compilation.
static_assert(sizeof(kIdentifiers) / sizeof(kIdentifiers[0]) == kTextCount);
static_assert(sizeof(kWordings) / sizeof(kWordings[0]) == kTextCount,
    "every text needs exactly one English wording");

// The three arrays all use the Text value as index. english is not changed after construction;
// current is what Msg returns and what language files overwrite.
struct Table {
    std::array<QString, kTextCount> english;
    std::array<QString, kTextCount> current;
    std::array<QString, kTextCount> names;
    QHash<QString, int> by_name;

    Table()
    {
        for (int i = 0; i < kTextCount; ++i) {
            QString name = QString::fromLatin1(kIdentifiers[i]);
            // Restores the leading underscore of the language-file spelling, so "p_VBFiles" is
            // stored as "_VBFiles".
            if (name.startsWith(QLatin1String("p_")))
                name = QLatin1Char('_') + name.mid(2);
            names[i] = name;
            by_name.insert(name, i);
        }
        for (const Wording &w : kWordings)
            english[static_cast<int>(w.id)] = QString::fromUtf8(w.english);
        // The in-use patterns start out as English, so texts missing from a language file keep
        // their English wording.
        current = english;
    }
};

// Built on the first call through a function-local static, so every function here works on the
// same single table.
Table &TheTable()
{
    static Table t;
    return t;
}

// Maps a Text to its table slot. Values outside 0..kTextCount-1, such as Text::Count, give -1, and
// the callers then return an empty text.
int Index(Text id)
{
    const int i = static_cast<int>(id);
    return i >= 0 && i < kTextCount ? i : -1;
}

// Decodes the four escapes a language file may use: "\n", "\r", "\t" and "\\". Any other
// backslash, including one at the very end, is kept as it stands, so "a\qb" stays "a\qb".
QString Unescape(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar e = s[i + 1];
            if (e == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (e == QLatin1Char('r')) {
                out += QLatin1Char('\r');
                ++i;
                continue;
            }
            if (e == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (e == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Inverse of Unescape for the same four characters. A backslash is doubled, so text holding a
// literal backslash followed by "n" is written as "\\n" and reads back unchanged.
QString Escape(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else
            out += c;
    }
    return out;
}

} // namespace

// Returns the in-use pattern, which reflects any language file loaded since the last reset. An
// out-of-range id gives an empty text.
QString Msg(Text id)
{
    const int i = Index(id);
    return i < 0 ? QString() : TheTable().current[i];
}

QString EnglishText(Text id)
{
    const int i = Index(id);
    return i < 0 ? QString() : TheTable().english[i];
}

QString TextIdentifier(Text id)
{
    const int i = Index(id);
    return i < 0 ? QString() : TheTable().names[i];
}

// The lookup is exact and case-sensitive on the language-file spelling, so "_VBFiles" is found and
// "p_VBFiles" is not. id is left unchanged when false is returned.
bool TextFromIdentifier(const QString &identifier, Text &id)
{
    const auto it = TheTable().by_name.constFind(identifier);
    if (it == TheTable().by_name.constEnd())
        return false;
    id = static_cast<Text>(it.value());
    return true;
}

// Looks the text up by its language-file spelling and returns the in-use pattern, not the English
// one.
QString VBText(const QString &identifier)
{
    Text id;
    return TextFromIdentifier(identifier, id) ? Msg(id) : QString();
}

// Parses "Identifier=text" lines and writes accepted values over the in-use patterns. Nothing is
// reset first, so texts replaced by an earlier file stay replaced unless this data names them
// again. When an identifier appears twice, the later line wins and both lines count as replaced.
// Blank and comment lines are counted in neither total.
int LoadInterfaceLanguageFromData(const QByteArray &data, LanguageFileReport *report)
{
    LanguageFileReport r;
    Table &t = TheTable();
    // Only the first 4 MiB are decoded. A UTF-8 byte-order mark is dropped so that it does not
    // become part of the first identifier.
    QByteArrayView bytes(data.constData(), std::min<qsizetype>(data.size(), 4 * 1024 * 1024));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const QString text = QString::fromUtf8(bytes);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Lines ending in CR LF keep their CR after the split on LF, so it is removed here.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))
            || trimmed.startsWith(QLatin1Char(';')))
            continue;
        // The "=" is searched for in the untrimmed line. A line without one, or one that starts
        // with it, is ignored. A name made only of spaces is not in by_name, so that line is
        // ignored too.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            ++r.ignored;
            continue;
        }
        const QString name = line.left(eq).trimmed().toString();
        const auto it = t.by_name.constFind(name);
        if (it == t.by_name.constEnd()) {
            ++r.ignored;
            continue;
        }
        // Everything after the first "=" is the value, including surrounding spaces; only the name
        // is trimmed.
        const QString value = Unescape(line.mid(eq + 1));
        // A replacement must have the same conversion letters, in the same order, as the English
        // pattern. English "%n files loaded" has the signature "n", so "%d Dateien" (signature
        // "d") is refused, while "%n Dateien geladen" is taken.
        if (ConversionSignature(value) != ConversionSignature(t.english[it.value()])) {
            ++r.ignored;
            continue;
        }
        t.current[it.value()] = value;
        ++r.replaced;
    }
    // report is optional; when it is given, it receives both counts.
    if (report)
        *report = r;
    return r.replaced;
}

// -1 means only that the file could not be opened; an opened file with no usable lines gives 0. At
// most 4 MiB are read.
int LoadInterfaceLanguage(const QString &filename, LanguageFileReport *report)
{
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return LoadInterfaceLanguageFromData(f.read(4 * 1024 * 1024), report);
}

// Copies English over every in-use pattern, undoing every language file loaded so far.
void ResetInterfaceTexts()
{
    Table &t = TheTable();
    t.current = t.english;
}

// Adds a "/" only when it is missing: "data" and "data/" with language "Deutsch" both give
// "data/interfaces/Deutsch.lng".
QString InterfaceLanguageFile(const QString &user_folder, const QString &language)
{
    QString folder = user_folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("interfaces/") + language + QStringLiteral(".lng");
}

// The header line starts with "#", so LoadInterfaceLanguageFromData skips it. Every other line is
// "Identifier=escaped English pattern" in enum order. Each escaped pattern unescapes to itself and
// so has its own signature, which means loading this output puts English wording back for every
// text.
QByteArray EnglishLanguageFileData()
{
    QString out = QStringLiteral("# Verbarium Tools interface texts: Identifier=text (UTF-8)\n");
    const Table &t = TheTable();
    for (int i = 0; i < kTextCount; ++i)
        out += t.names[i] + QLatin1Char('=') + Escape(t.english[i]) + QLatin1Char('\n');
    return out.toUtf8();
}

// Uses the in-use patterns, so the words follow the loaded language.
QString YesorNo(bool value)
{
    return Msg(value ? Text::VBYes : Text::VBNo);
}

} // namespace vb::runtime
