#pragma once

// The shared settings buffer: one store of settings seen alike by every process of the
// suite of one user and session. Every Get copies the stored value out; every Set copies
// it in and returns whether the stored value changed. Any accessor attaches the process to
// the buffer on first use (SetupVbbufSharing). Tools are numbered 0..17; an accessor given
// a tool, kind or slot out of range returns the empty value (or false) and stores nothing.

#include "vbbuf/common.h"
#include "vbbuf/records_colours.h"
#include "vbbuf/records_conc.h"
#include "vbbuf/records_display.h"
#include "vbbuf/records_keywords.h"
#include "vbbuf/records_lists.h"
#include "vbbuf/records_progress.h"
#include "vbbuf/records_selection.h"
#include "vbbuf/records_tags.h"
#include "vbbuf/records_text.h"
#include "vbbuf/records_wordlist.h"

#include <QString>
#include <array>
#include <cstdint>
#include <utility>

namespace vb::vbbuf
{

// ---- Sharing ---------------------------------------------------------------------------

// Attaches this process to the buffer of its session (VERBARIUM_SESSION and the user),
// creating it with the defaults when it does not exist. Once per process; later calls do
// nothing. Returns true when the buffer is shared; false when shared memory could not be
// used, in which case the process works on a private buffer of its own.
bool SetupVbbufSharing();
// Attaches only when the session's buffer already exists; false when there is none.
bool AttachExistingVbbuf();
// Detaches this process, so that a later call attaches again (to the session named by the
// environment at that time).
void DetachVbbufSharing();
// Whether this process is attached to a shared buffer.
bool VbbufIsShared();
// Removes the session's buffer name from the system (processes attached keep theirs).
void UnlinkVbbuf();
// Resets every setting to the defaults of the settings file. Shell identity, open-tool
// counts, window numbering and chosen texts are kept.
void SetAllDefaults();

// ---- Shell identity --------------------------------------------------------------------

WindowId GetShellWnd();
// Registers the Controller window (0 unregisters) and remembers the registering process.
bool SetShellWnd(WindowId window);
bool GetVShellInitialised();
bool SetVShellInitialised(bool initialised);
bool SetActiveMainToolWindow(int tool, WindowId window);
WindowId GetActiveMainToolWindow(int tool);
bool SetActiveChildToolWindow(int tool, WindowId window);
WindowId GetActiveChildToolWindow(int tool);
// Forgets `window` as the active main or child window of `tool`.
void UnSetWnd(int tool, WindowId window);
bool SetProgressWnd(WindowId window);
WindowId GetProgressWnd();
// A new window number, unique within the session (never 0).
WindowId NewWindowId();
// Posts a window message to the registered shell window; false when none is registered or
// it is gone.
bool PostToShell(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam);

// ---- Open tools ------------------------------------------------------------------------

bool SetToolsOpen(int tool, int count);
int GetToolsOpen(int tool);
bool SetSettingsAlteredByTool(int tool, bool altered);
bool GetSettingsAlteredByTool(int tool);

// ---- Chosen texts (written by the choose-texts window, read by the tools) ---------------

bool SetChosenTextsFile(int tool, const QString &fileName, int count);
QString GetChosenTextsFile(int tool);
int GetChosenTextsCount(int tool);

// ---- Folders and names -----------------------------------------------------------------

bool SetUserReadWriteFolder(const QString &folder);
QString GetUserReadWriteFolder();
// The request text of a start (a file to open), or the name of a tool's saved results. With
// `tellShell`, as a second start of the Controller hands its request over, the registered
// Controller's window (of another process) receives message 5724.
bool SetMyTempFilename(const QString &request, bool tellShell = false);
QString GetMyTempFilename();
bool SetTempZipFolder(const QString &folder);
QString GetTempZipFolder();
bool SetHelpfilename(const QString &fileName);
QString GetHelpfilename();
bool SetInstructionsFolder(const QString &folder);
QString GetInstructionsFolder();
bool SetDownloadMediaFolder(const QString &folder);
QString GetDownloadMediaFolder();
bool SetTheLogFileName(const QString &fileName);
QString GetTheLogFileName();
bool SetLogging(bool on);
bool GetLogging();
// Last-used file per result-list kind (0..42).
bool SetLastUsedFile(int kind, const QString &fileName);
QString GetLastUsedFile(int kind);
bool SetLastMainToolFileName(int tool, const QString &fileName);
QString GetLastMainToolFileName(int tool);
// Default results folder per tool.
bool SetDefaultFolder(int tool, const QString &folder);
QString GetDefaultFolder(int tool);
bool SetDefaultTextFolder(const QString &folder);
QString GetDefaultTextFolder();
bool SetDefaultTextSpecs(const QString &specs);
QString GetDefaultTextSpecs();
bool SetUserDLLFileName(const QString &fileName);
QString GetUserDLLFileName();
// Language names joined by tabs.
bool SetNamesOfFavouriteLanguages(const QString &namesWithTabs);
QString GetNamesOfFavouriteLanguages();
bool SetVersionInfo(const QString &info);
QString GetVersionInfo();
bool SetSplitterEOTMarker(const QString &marker);
QString GetSplitterEOTMarker();
// The per-user documents folder of the suite: <Documents>/Verbarium7.
QString GetMyDocumentsVerbarFolder();

// ---- Text settings ---------------------------------------------------------------------

TTextSettingsRec GetTextSettings();
bool SetTextSettings(const TTextSettingsRec &settings);
// The first 1040 bytes of the text settings.
TLangDetailsRec GetLangDetails();
bool SetLangDetails(const TLangDetailsRec &details);
bool SetTextSettingsMaxTexts(int maxTexts);
bool SetTextSettingsNumbersIncluded(bool included);
bool SetTextSettingsRequirePrecomposedCharacters(bool required);
// Stores marker `marker` (TextMarker). A sentence start or end marker that reads "auto" in
// any case switches automatic sentence detection on; it is on while either of them does.
bool SetStandardTextMarkers(int marker, const QString &text);
QString GetStandardTextMarker(int marker);
bool SetTagTreatment(int treatment);
bool SetTagVisibility(int visibility);
bool SetIgnoreTags(const QString &pattern);
QString GetIgnoreTags();
bool SetClearingDefaultMarkup(bool on);
bool GetClearingDefaultMarkup();
bool SetIgnoreTagsSpan(int span);
int GetIgnoreTagsSpan();
bool SetEndOfTextHeader(const QString &endMark, bool cutHeader);
QString GetEndOfTextHeader();
bool GetCutEndOfTextHeader();

// ---- Tags ------------------------------------------------------------------------------

TTagSettingsRec GetTagSettings();
bool SetTagSettings(const TTagSettingsRec &settings);
bool SetTagsToIncludeFilename(const QString &fileName);
QString GetTagsToIncludeFilename();
bool SetTagsToExcludeFilename(const QString &fileName);
QString GetTagsToExcludeFilename();
bool SetTagsToTranslateFilename(const QString &fileName);
QString GetTagsToTranslateFilename();
bool SetTagModified(bool modified);
bool GetTagModified();
bool SetTagsExcludeModified(bool modified);
bool GetTagsExcludeModified();
bool SetTagTranslateModified(bool modified);
bool GetTagTranslateModified();
// Entry counts of the loaded lists (0: none wanted).
bool SetTagsWanted(int count);
int GetTagsWanted();
bool SetTagsExcludeWanted(int count);
int GetTagsExcludeWanted();
bool SetTagsTranslateWanted(int count);
int GetTagsTranslateWanted();
TTagPreferencesRec GetTagPreferences();
bool SetTagPreferences(const TTagPreferencesRec &prefs);
bool SetCustomLanguageTagsLoaded(bool loaded);
bool GetCustomLanguageTagsLoaded();

// ---- Stop, lemma and match lists (tools 0..2 matter; kinds 0..3) ------------------------

TStopListSettingsRec GetStopListSettings(int tool);
bool SetStopListSettings(int tool, const TStopListSettingsRec &settings);
TLemmaListSettingsRec GetLemmaListSettings(int tool);
bool SetLemmaListSettings(int tool, const TLemmaListSettingsRec &settings);
TMatchListSettingsRec GetMatchListSettings(int tool);
bool SetMatchListSettings(int tool, const TMatchListSettingsRec &settings);
bool SetMatchListBasis(int tool, int basis);
bool SetLemmaMatchStopFilename(int tool, int kind, const QString &fileName);
QString GetLemmaMatchStopFilename(int tool, int kind);
bool SetLemmaMatchStopWanted(int tool, int kind, bool wanted);
bool GetLemmaMatchStopWanted(int tool, int kind);

// ---- Section selection and media -------------------------------------------------------

// Slots are numbered 1..28.
TSelectTextFile_RecW GetTextSelectAtAllString(int slot);
bool SetTextSelectAtAllString(int slot, const TSelectTextFile_RecW &rec);
TSelectTextFile_RecW GetTextSelectWithinContext(int slot);
bool SetTextSelectWithinContext(int slot, const TSelectTextFile_RecW &rec);
bool SetTextSelectingAtAll(bool on);
bool GetTextSelectingAtAll();
bool SetTextSelectingWithin(bool on);
bool GetTextSelectingWithin();
bool SetCutStartOfTextLine(int characters);
int GetCutStartOfTextLine();
TMediaMarkersRec GetMediaMarkers();
bool SetMediaMarkers(const TMediaMarkersRec &markers);

// ---- Progress --------------------------------------------------------------------------

tProgressParams GetProgressParams();
bool SetProgressParams(const tProgressParams &params);

// ---- Dazazevance -----------------------------------------------------------------------

TConcSaveRec GetConcSaveRec();
bool SetConcSaveRec(const TConcSaveRec &rec);
bool SetConcSaveRecAvoidHitsWithin(int words);
bool SetConcSaveRecClusterNMax(int n);
bool SetConcSaveRecClusterNMIn(int n);
bool SetConcSaveRecClusterSettingsMinFreq(int freq);
bool SetConcSaveRecClusterSettingsToLeft(int words);
bool SetConcSaveRecClusterSettingsToRight(int words);
bool SetConcSaveRecCollocatesCaseSensitive(bool on);
bool SetConcSaveRecCollocatesStopAt(int index);
bool SetConcSaveRecEntriesWantedPerSw(int entries);
// Collocate statistics beyond the usual set (TConcSaveRec::collocate_statistics bits).
bool SetConcSaveRecCollocateStatistics(std::uint32_t bits);
std::uint32_t GetConcSaveRecCollocateStatistics();
bool SetConcSaveRecIgnoreConcTextStats(bool ignore);
bool SetConcSaveRecSkipPunctuation(bool skip);
bool SetRandomising(bool on);
bool SetRandomRange(int oneIn);
bool SetRemoveDuplicatesAutomatically(int tool, bool on);
bool GetRemoveDuplicatesAutomatically(int tool);
bool SetConc_SW_TXT_Marker(const QString &marker);
QString GetConc_SW_TXT_Marker();
bool SetConc_Context_W_TXT_Marker(const QString &marker);
QString GetConc_Context_W_TXT_Marker();
bool SetConcCharactersForTextOnly(int characters);
int GetConcCharactersForTextOnly();

// ---- Per-tool single values ------------------------------------------------------------

bool SetBaseHeadingsWidth(int tool, int width);
int GetBaseHeadingsWidth(int tool);
bool SetFastMinimalProcessing(int tool, bool on);
bool GetFastMinimalProcessing(int tool);
bool SetZipAllResults(int tool, bool on);
bool GetZipAllResults(int tool);
bool SetDefaultColumnVisible(int tool, int column, bool visible);
bool GetDefaultColumnVisible(int tool, int column);
bool SetUseUserFilter(int tool, bool on);
bool GetUseUserFilter(int tool);

// ---- Word lists, index, clusters, concgrams, character n-grams ------------------------

TWordlistSettingsRec GetWordlistSettings();
bool SetWordlistSettings(const TWordlistSettingsRec &settings);
bool SetTallierDispersionDivisions(int divisions); // never below 0
int GetTallierDispersionDivisions();
// Dispersion beyond Juilland's D (TWordlistSettingsRec::extra_statistics bits).
bool SetWordlistExtraStatistics(std::uint32_t bits);
std::uint32_t GetWordlistExtraStatistics();
bool SetTallierClusterTag(const QString &tag);
QString GetTallierClusterTag();
bool SetCutLowCase(bool on); // store capitalised words only
bool GetCutLowCase();
bool SetExactWordLength(bool abbreviate);
bool GetExactWordLength();
TWordlistIndexSettingsRec GetWordlistIndexSettings();
bool SetWordlistIndexSettings(const TWordlistIndexSettingsRec &settings);
TCollocateScriptSettingsRec GetCollocateScriptSettings();
bool SetCollocateScriptSettings(const TCollocateScriptSettingsRec &settings);
TConcgramSettingsRec GetConcgramSettings();
bool SetConcgramSettings(const TConcgramSettingsRec &settings);
TConcgramMutualChecksRec GetConcgramMutualChecks();
bool SetConcgramMutualChecks(const TConcgramMutualChecksRec &checks);
TCharGramSettingsRec GetCharGramSettings();
bool SetCharGramSettings(const TCharGramSettingsRec &settings);
// Start and end characters of "words starting with specific characters".
bool SetWordsStartEndChars(char16_t start, char16_t end);
std::pair<char16_t, char16_t> GetWordsStartEndChars();

// ---- Key words -------------------------------------------------------------------------

TKeywordsSettingsRec GetKeywordsSettings();
bool SetKeywordsSettings(const TKeywordsSettingsRec &settings);
// Key-word statistics beyond the usual set (TKeywordsSettingsRec::extra_statistics bits), the
// p threshold's correction (0 none, 1 Bonferroni, 2 Benjamini-Hochberg; others are refused)
// and Simple Maths' smoothing constant (greater than 0, else refused).
bool SetKeywordsExtraStatistics(std::uint32_t bits);
std::uint32_t GetKeywordsExtraStatistics();
bool SetKeywordsPCorrection(int method);
int GetKeywordsPCorrection();
bool SetKeywordsSimpleMathsConstant(double k);
double GetKeywordsSimpleMathsConstant();
TKeywordsDatabaseSettingsRec GetKeywordsDatabaseSettings();
bool SetKeywordsDatabaseSettings(const TKeywordsDatabaseSettingsRec &settings);

// ---- Plots, moving window, clipboard, printing, proxy, start-up ------------------------

TPlotSettingsRec GetPlotSettings();
bool SetPlotSettings(const TPlotSettingsRec &settings);
TMovingWindowSettingsRec GetMovingWindowSettings();
bool SetMovingWindowSettings(const TMovingWindowSettingsRec &settings);
TClipboardSettingsRec GetClipboardSettings();
bool SetClipboardSettings(const TClipboardSettingsRec &settings);
TPrinterRec GetPrinterRec();
bool SetPrinterRec(const TPrinterRec &rec);
TPrinterPrefsRec GetPrinterPrefs();
bool SetPrinterPrefs(const TPrinterPrefsRec &prefs);
bool SetPrintConfirmation(bool confirm);
bool GetPrintConfirmation();
TProxySettingsRec GetProxySettings();
bool SetProxySettings(const TProxySettingsRec &settings);
TStartupOptionsRec GetStartupOptions();
bool SetStartupOptions(const TStartupOptionsRec &options);

// ---- Colours ---------------------------------------------------------------------------

TColourSettingsRec GetColourSettings();
bool SetColourSettings(const TColourSettingsRec &settings);
// Selects the colour style; ResetToDefaultColours then gives every colour its default.
bool SetCurrentTMSStyle(int style);
int GetCurrentTMSStyle();
void ResetToDefaultColours();
// Defaults of a style, for writing only the colours that differ from them.
Colour DefaultWordHandling1Colour(int style, int entry);
TWordHandling4Rec DefaultWordHandling4(int style, int entry);
bool SetWordHandling1Colour(int entry, Colour colour);
Colour GetWordHandling1Colour(int entry);
bool SetWordHandling4Colour(int entry, int which, Colour colour);
Colour GetWordHandling4Colour(int entry, int which);
bool SetWordHandling4Typeface(int entry, int which, std::uint8_t styles);
std::uint8_t GetWordHandling4Typeface(int entry, int which);
bool SetWordHandling4ColourRecAndTypeface(int entry, const TWordHandling4Rec &rec);
TWordHandling4Rec GetWordHandling4ColourRecAndTypeface(int entry);
TRulerPlotWordCloudFeaturesRec GetRulerPlotWordCloudFeatures();
bool SetRulerPlotWordCloudFeatures(const TRulerPlotWordCloudFeaturesRec &features);
TPercentColourRangesRec GetPercentColourRanges();
bool SetPercentColourRanges(const TPercentColourRangesRec &ranges);
// The colour of the band holding `percent` (0..100); a band not set gives its default.
Colour GetAPercentageColour(int percent);

// ---- General single values -------------------------------------------------------------

bool SetMaySaveVBBufferFile(bool may);
bool GetMaySaveVBBufferFile();
bool SetChosenLanguageInterface(int language);
int GetChosenLanguageInterface();
bool SetVBHelpAccessMode(int mode); // 0 local help, 1 web help
int GetVBHelpAccessMode();
bool SetSettingsSimple(bool simple);
bool GetSettingsSimple();
bool SetUpdateCheckFrequency(int frequency); // 0..3
int GetUpdateCheckFrequency();
bool SetOpenAndSaveDialogOption(int option); // 0..6
int GetOpenAndSaveDialogOption();
bool SetDisplayWordsPerMillion(int mode); // 0 off, 2 per 100, 3 per 1000, 4 per million
int GetDisplayWordsPerMillion();
bool SetStringLoadingSafetyLimit(int limit);
int GetStringLoadingSafetyLimit();
bool SetUNCNetworkFilesChecking(bool on);
bool GetUNCNetworkFilesChecking();
bool SetAskWhetherToSaveRunConcData(bool ask);
bool GetAskWhetherToSaveRunConcData();
bool SetAskWhetherToSaveModifiedData(bool ask);
bool GetAskWhetherToSaveModifiedData();
bool SetPostProcessSaveFilenames(bool on);
bool GetPostProcessSaveFilenames();
bool SetAutoSave(bool on);
bool GetAutoSave();
bool SetAutoSaveMinutes(int minutes);
int GetAutoSaveMinutes();
bool SetTimeLinePlotBaseRounding(bool on);
bool GetTimeLinePlotBaseRounding();
bool SetTimeLinePlotBase(int base);
int GetTimeLinePlotBase();
// Text-conversion options, bits 0..5.
bool SetConvertTextFileOptions(std::uint8_t bits);
std::uint8_t GetConvertTextFileOptions();
bool SetDeadKeyListCustomised(bool customised);
bool GetDeadKeyListCustomised();
bool SetKeyboardChoice(std::uint32_t keyboard, bool always);
std::uint32_t GetKeyboardChoice();
bool GetKeyboardChoiceAlways();
bool SetCarryoutProcedureTagBoolean(int flag, bool on);
bool GetCarryoutProcedureTagBoolean(int flag);
bool SetUserHasUsedVerbar(bool used);
bool GetUserHasUsedVerbar();
bool SetRestrictTo3LetterExtensions(bool on);
bool GetRestrictTo3LetterExtensions();
bool SetFileChooseListStyle(int style); // 0..3
int GetFileChooseListStyle();

// ---- Menus -----------------------------------------------------------------------------

using MenuShortcuts = std::array<std::uint16_t, kMenuTagCount>;
MenuShortcuts GetMenuCurrentShortcuts();
std::uint16_t GetMenuShortcut(int tag);
bool SetMenuShortcut(int tag, std::uint16_t shortcut);
void SetMenuCurrentShortcutsToDefaultValues();
MenuShortcuts DefaultMenuShortcuts();
bool SetPopupMenuTagInUse(int tag, bool inUse);
bool GetPopupMenuTagInUse(int tag);
void ClearPopupMenuTagsInUse();
bool SetMenuItemChecked(int tag, bool checked);
bool GetMenuItemChecked(int tag);

// ---- Scratch values handed between processes with a command ---------------------------

bool SetATempString(int n, const QString &text); // n = 0..7
QString GetATempString(int n);
bool SetTempOne32char(std::uint32_t code);
std::uint32_t GetTempOne32char();
bool SetTemp2Longint(std::int32_t first, std::int32_t second);
std::pair<std::int32_t, std::int32_t> GetTemp2Longint();

} // namespace vb::vbbuf
