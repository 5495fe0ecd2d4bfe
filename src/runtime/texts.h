#pragma once

#include "runtime/text_format.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace vb::runtime
{

// Every user-visible text that parts of the suite share, by identifier. An identifier that
// begins with "_" (the short phrases of the choose-texts window and text lists) is spelt
// here with a leading "p" ("_VBFiles" is Text::p_VBFiles); the name used in interface-language
// files is always the original one ("_VBFiles").
//
// Patterns use printf-like conversions (see text_format.h): %s text, %d whole number,
// %n number with digit grouping. The comment after each name lists its arguments.
#define VB_RUNTIME_TEXTS(X)                                                                        \
    X(p_VB1Folder) /* none */                                                                      \
    X(p_VB1Text) /* none */                                                                        \
    X(p_VBAndSubFolders) /* none */                                                                \
    X(p_VBAndZipFiles) /* none */                                                                  \
    X(p_VBAutomaticallyLoaded) /* file name */                                                     \
    X(p_VBDate) /* none */                                                                         \
    X(p_VBFilename) /* none */                                                                     \
    X(p_VBFiles) /* none */                                                                        \
    X(p_VBFolders) /* none */                                                                      \
    X(p_VBHowMany) /* none */                                                                      \
    X(p_VBIncludeDocs) /* none */                                                                  \
    X(p_VBIncludeZipFiles) /* none */                                                              \
    X(p_VBMarkerNotFoundInMarkup) /* specifications, folder */                                     \
    X(p_VBNBytes) /* number */                                                                     \
    X(p_VBNKBytes) /* number */                                                                    \
    X(p_VBNmanyFilesInDFolders) /* number of files, number of folders */                           \
    X(p_VBNmanyFilesInFolderX) /* number of files, folder */                                       \
    X(p_VBNManyTextFilesLoadedFrom) /* number, list file */                                        \
    X(p_VBNManyX) /* number, what (p_VBFiles / p_VBFolders) */                                     \
    X(p_VBNMBytes) /* number */                                                                    \
    X(p_VBNoTextsChosen) /* none */                                                                \
    X(p_VBNRandomlySortedFiles) /* number */                                                       \
    X(p_VBNStored) /* number */                                                                    \
    X(p_VBRandomSelection) /* none */                                                              \
    X(p_VBSelect) /* none */                                                                       \
    X(p_VBSelectFolder) /* none */                                                                 \
    X(p_VBSettingsTextAndLanguages) /* none */                                                     \
    X(p_VBSize) /* none */                                                                         \
    X(p_VBStoreAllDir) /* folder text */                                                           \
    X(p_VBStoreDir) /* specifications, folder text */                                              \
    X(p_VBTheseFiles) /* folder names */                                                           \
    X(p_VBToChooseTheRightLanguage) /* none */                                                     \
    X(p_VBTookNSeconds) /* seconds */                                                              \
    X(p_VBUnicode) /* none */                                                                      \
    X(p_VBWanted) /* none */                                                                       \
    X(p_VBWords) /* none */                                                                        \
    X(p_VBXTextFiles) /* tool name */                                                              \
    X(p_VBZeroSize) /* none */                                                                     \
    X(VBAction) /* none */                                                                         \
    X(VBAdd) /* none */                                                                            \
    X(VBCharacterEntities) /* none */                                                              \
    X(VBCheckForUpdates) /* none */                                                                \
    X(VBClear) /* none; contains VBClearCaption */                                                 \
    X(VBClearCaption) /* none */                                                                   \
    X(VBClosedATool) /* tool name */                                                               \
    X(VBCloseThisWindow) /* none */                                                                \
    X(VBCloseVerbarium) /* none */                                                                 \
    X(VBContinue) /* none */                                                                       \
    X(VBCut) /* none */                                                                            \
    X(VBCutXCharacters) /* number */                                                               \
    X(VBDate) /* none */                                                                           \
    X(VBDefaultsFile) /* file name */                                                              \
    X(VBEntries) /* none */                                                                        \
    X(VBError) /* none */                                                                          \
    X(VBFailedToSaveX) /* file */                                                                  \
    X(VBFilename) /* none */                                                                       \
    X(VBFinished) /* none */                                                                       \
    X(VBFunctionNFound) /* what, number */                                                         \
    X(VBHalting) /* none */                                                                        \
    X(VBHasaHoleAtBytes) /* byte offset */                                                         \
    X(VBIncludeXQ) /* tag */                                                                       \
    X(VBKeep) /* none */                                                                           \
    X(VBLatestVersionDate) /* date text */                                                         \
    X(VBLemmaFileS) /* "(tool name)" */                                                            \
    X(VBLoadCaption) /* none */                                                                    \
    X(VBMatchListFileS) /* "(tool name)" */                                                        \
    X(VBNFilesLoaded) /* number */                                                                 \
    X(VBNFilesSaved) /* number */                                                                  \
    X(VBNLemmasFound) /* number, tool name */                                                      \
    X(VBNmanyEntriesFound) /* number */                                                            \
    X(VBNMatchesFound) /* number, tool name */                                                     \
    X(VBNo) /* none: "No" */                                                                       \
    X(VBNoHitsGetSkipped) /* none */                                                               \
    X(VBNoLaterVersionAvailable) /* none */                                                        \
    X(VBNoLimits) /* none */                                                                       \
    X(VBNone) /* none */                                                                           \
    X(VBNoXfound) /* what */                                                                       \
    X(VBNResultsOutOFNAtCurrentSettings) /* results, total, file */                                \
    X(VBNStopListWordsFound) /* number, tool name */                                               \
    X(VBOrStr) /* none */                                                                          \
    X(VBProblemHandling) /* what */                                                                \
    X(VBRestore) /* none */                                                                        \
    X(VBRestoreFactoryDefaults) /* none */                                                         \
    X(VBScript) /* none */                                                                         \
    X(VBSearchWordFile) /* none */                                                                 \
    X(VBSelected) /* none */                                                                       \
    X(VBSelectedX) /* what */                                                                      \
    X(VBSetAllToMinimum) /* none */                                                                \
    X(VBSetMinimumLinkSpanAbove1) /* none */                                                       \
    X(VBSetNumber) /* number */                                                                    \
    X(VBShortcut) /* none */                                                                       \
    X(VBStartingATool) /* tool name */                                                             \
    X(VBStopAtEndOfText) /* none */                                                                \
    X(VBStopAtXBreak) /* none */                                                                   \
    X(VBStopListFileS) /* "(tool name)" */                                                         \
    X(VBStopped) /* none */                                                                        \
    X(VBSwitchOnNeedsSwitchOff) /* none */                                                         \
    X(VBTagFile) /* none */                                                                        \
    X(VBTagFormatWrong) /* entry, list name */                                                     \
    X(VBTags) /* none */                                                                           \
    X(VBTagSetNameQ) /* none */                                                                    \
    X(VBTagsToTranslate) /* none */                                                                \
    X(VBToolProgress) /* tool name */                                                              \
    X(VBToolStopping) /* tool name */                                                              \
    X(VBToStr) /* none */                                                                          \
    X(VBUnloading) /* none */                                                                      \
    X(VBUNusualLine) /* none */                                                                    \
    X(VBWarning) /* none */                                                                        \
    X(VBWithinSameWord) /* none */                                                                 \
    X(VBWords) /* none */                                                                          \
    X(VBWordsPastLastHit) /* none */                                                               \
    X(VBXNCopies) /* tool name, number of copies */                                                \
    X(VBXNotFound) /* what */                                                                      \
    X(VBXSavedOK) /* file */                                                                       \
    X(VBXToolsOpen) /* list of open tools */                                                       \
    X(VBYes) /* none: "Yes" */                                                                     \
    X(FailedToSave) /* file */                                                                     \
    X(SavedOK) /* what was saved */                                                                \
    X(OKtoDelete) /* what */                                                                       \
    X(FailedToFind) /* name */                                                                     \
    X(FailedToRead) /* file */                                                                     \
    X(FailedToRename) /* old name, new name */                                                     \
    X(FailedToFindIni) /* file */                                                                  \
    X(OKtoReplaceWithNewVersion) /* file, its number in the run */                                 \
    X(ProceedIfLittleDiskSpace) /* folder, bytes needed */                                         \
    X(OKToDoX) /* what (may be empty) */                                                           \
    X(AreYouSureYouWantTo) /* what */                                                              \
    X(NoStopList) /* none */                                                                       \
    X(InvalidNumber) /* the text */                                                                \
    X(RegistryAltered) /* extensions */                                                            \
    X(RegistryCleared) /* extensions */                                                            \
    X(FailedToAlterRegistry) /* none */                                                            \
    X(NFilesLoaded) /* number */                                                                   \
    X(NFilesSaved) /* number */                                                                    \
    X(NoFilesSelected) /* none */                                                                  \
    X(FirstChooseTexts) /* none */                                                                 \
    X(NFilesPresentOnDisk) /* remaining, previous */                                               \
    X(DoQuickTextFormatCheck) /* none */                                                           \
    X(ConvertMixedFormatsToUNicode) /* none */                                                     \
    X(IsntACurrentVerbarFile) /* file */                                                           \
    X(ChoosingTextFilesForOK) /* tool name */                                                      \
    X(ReportedAFact) /* the fact */                                                                \
    X(MenuShortcutAlreadyInUse) /* shortcut, caption, other caption */                             \
    X(NFilesDeleted) /* number */                                                                  \
    X(ClosingAndRestarting) /* none */                                                             \
    X(ClearLogFile) /* file */                                                                     \
    X(OKtoSaveAgainAs) /* file */                                                                  \
    X(BeAwareNetworkIsSlow) /* none */                                                             \
    X(BeAwareContinuousStoplistingIsSlow) /* none */                                               \
    X(ConfirmDoThisOnNetworkVersion) /* what */                                                    \
    X(OKToCloseNowForDownloadCheck) /* none */                                                     \
    X(TextFilenameHandlingError) /* none */                                                        \
    X(EstimatedTimeRemaining) /* time text */

enum class Text : int {
#define VB_TEXT_ENUM(name) name,
    VB_RUNTIME_TEXTS(VB_TEXT_ENUM)
#undef VB_TEXT_ENUM
        Count
};
inline constexpr int kTextCount = static_cast<int>(Text::Count);

// The pattern of a text in the current interface language (English unless a language file
// replaced it).
QString Msg(Text id);
// The pattern, formatted with the arguments: Msgf(Text::VBXNCopies, name, 2).
template <typename... Args> QString Msgf(Text id, const Args &...args)
{
    return FormatText(Msg(id), { TextArg(args)... });
}
// The identifier as language files spell it ("_VBFiles", "VBXToolsOpen").
QString TextIdentifier(Text id);
// The identifier's text, or an empty text for an unknown identifier.
QString VBText(const QString &identifier);
// The English pattern, whatever language is loaded.
QString EnglishText(Text id);
// Looks an identifier up; false when unknown.
bool TextFromIdentifier(const QString &identifier, Text &id);

// Interface-language files ("<language>.lng" in "interfaces/" of the user folder) are UTF-8
// text, one "Identifier=text" per line; blank lines and lines starting with "#" or ";" are
// skipped; in the text "\n", "\r", "\t" and "\\" stand for a line break, carriage return,
// tab and backslash. A replacement is taken only when it has the same conversions (%s, %d,
// %n ...) in the same order as the English pattern; others, and unknown identifiers, are
// ignored and counted. Returns the number of texts replaced, or -1 when the file cannot be
// read. Texts not in the file keep their English wording.
struct LanguageFileReport {
    int replaced = 0;
    int ignored = 0; // unknown identifiers, malformed lines, unsuitable patterns
};
int LoadInterfaceLanguage(const QString &filename, LanguageFileReport *report = nullptr);
// Same, from the bytes of a language file (at most 4 MB are looked at).
int LoadInterfaceLanguageFromData(const QByteArray &data, LanguageFileReport *report = nullptr);
// Back to English.
void ResetInterfaceTexts();
// "<user folder>/interfaces/<language>.lng"
QString InterfaceLanguageFile(const QString &user_folder, const QString &language);
// Writes the English table as a language file (a start for translators).
QByteArray EnglishLanguageFileData();

// Yes/no words of the interface ("Yes"/"No").
QString YesorNo(bool value);

} // namespace vb::runtime
