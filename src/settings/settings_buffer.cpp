/*
 * Copies every setting between the vbbuf setting store and a SettingsImage, in both directions.
 * ImageFromBuffer takes a snapshot of the current values. ImageToBuffer writes a snapshot back; it
 * skips empty file and folder names so that current values stay, and it keeps the current language
 * details of the text settings. Menu state goes through MenuHooks installed with SetMenuHooks.
 * When a hook is missing, the right-click actions and menu shortcut text are kept in local statics
 * instead, so an image written and read back in a process without windows returns the same text.
 */
#include "settings/settings_image.h"

#include "runtime/list_types.h"
#include "runtime/tools.h"

#include <QFileInfo>

namespace vb::settings {

// This flag has no vbbuf getter or setter; both ImageFromBuffer and ImageToBuffer read and write
// it here directly.
bool g_never_warn_slow_network = false;

namespace {

// The hooks live in a function-local static built on first use; SetMenuHooks replaces the whole
// set at once.
MenuHooks &Hooks()
{
    static MenuHooks hooks;
    return hooks;
}

// What the menus hold when no menus are installed (a process without windows).
QString &StoredRightClickActions()
{
    // ImageToBuffer always stores here, while ImageFromBuffer reads from here only when no
    // currentRightClickActions hook is installed.
    static QString s;
    return s;
}

QString &StoredMenuShortcuts()
{
    static QString s;
    return s;
}

} // namespace

// Any hook left empty in the new set is simply skipped by its callers.
void SetMenuHooks(MenuHooks hooks)
{
    Hooks() = std::move(hooks);
}

const MenuHooks &GetMenuHooks()
{
    return Hooks();
}

SettingsImage ImageFromBuffer()
{
    using namespace vbbuf;
    // Fields are filled in roughly the same order in which ImageToBuffer writes them back.
    SettingsImage i;
    i.may_save_vbbuffer_file = GetMaySaveVBBufferFile();
    i.never_warn_slow_network = g_never_warn_slow_network;
    i.update_check_frequency = GetUpdateCheckFrequency();
    i.interface_language = GetChosenLanguageInterface();
    i.help_access_mode = GetVBHelpAccessMode();
    i.settings_simple = GetSettingsSimple();
    i.startup = GetStartupOptions();
    i.words_per_million = GetDisplayWordsPerMillion();
    i.open_save_option = GetOpenAndSaveDialogOption();
    i.instructions_folder = GetInstructionsFolder();
    i.chargram = GetCharGramSettings();
    i.concgram = GetConcgramSettings();
    i.concgram_checks = GetConcgramMutualChecks();
    i.media = GetMediaMarkers();
    i.download_media_folder = GetDownloadMediaFolder();
    i.printer = GetPrinterPrefs();
    // The confirmation flag comes from its own getter and overrides whatever GetPrinterPrefs put
    // in that field.
    i.printer.confirm_printing = GetPrintConfirmation();
    i.colours = GetColourSettings();
    for (int t = 0; t < kToolCount; ++t)
        i.default_folder[t] = GetDefaultFolder(t);
    i.default_text_folder = GetDefaultTextFolder();
    i.text = GetTextSettings();
    i.tags = GetTagSettings();
    i.default_text_specs = GetDefaultTextSpecs();
    // List files are indexed by list tool and list kind; each of the other per-tool arrays has one
    // entry per list tool.
    for (int t = 0; t < kListToolCount; ++t) {
        for (int k = 0; k < kListKindCount; ++k)
            i.list_files[t][k] = GetLemmaMatchStopFilename(t, k);
        i.stop[t] = GetStopListSettings(t);
        i.match[t] = GetMatchListSettings(t);
        i.lemma[t] = GetLemmaListSettings(t);
        for (int c = 0; c < kColumnCount; ++c)
            i.column_visible[t][c] = GetDefaultColumnVisible(t, c);
        i.base_headings_width[t] = GetBaseHeadingsWidth(t);
        i.fast_minimal[t] = GetFastMinimalProcessing(t);
        i.zip_all[t] = GetZipAllResults(t);
        i.use_user_filter[t] = GetUseUserFilter(t);
    }
    i.conc = GetConcSaveRec();
    i.conc_sw_marker = GetConc_SW_TXT_Marker();
    i.conc_context_marker = GetConc_Context_W_TXT_Marker();
    i.conc_chars_text_only = GetConcCharactersForTextOnly();
    i.keywords = GetKeywordsSettings();
    i.keywords_db = GetKeywordsDatabaseSettings();
    i.wordlist = GetWordlistSettings();
    i.dispersion_divisions = GetTallierDispersionDivisions();
    i.cut_low_case = GetCutLowCase();
    i.splitter_eot = GetSplitterEOTMarker();
    i.index = GetWordlistIndexSettings();
    // The index file name is the last used file of kind vl_index.
    i.index_filename = GetLastUsedFile(runtime::vl_index);
    i.string_loading_limit = GetStringLoadingSafetyLimit();
    i.unc_checking = GetUNCNetworkFilesChecking();
    i.plot = GetPlotSettings();
    i.ask_save_run_conc = GetAskWhetherToSaveRunConcData();
    i.post_process_save = GetPostProcessSaveFilenames();
    i.ask_save_modified = GetAskWhetherToSaveModifiedData();
    i.timeline_rounding = GetTimeLinePlotBaseRounding();
    i.timeline_base = GetTimeLinePlotBase();
    i.proxy = GetProxySettings();
    i.convert_options = GetConvertTextFileOptions();
    i.user_dll = GetUserDLLFileName();
    // When the hook is installed, the live menus are read; otherwise the text last given to
    // ImageToBuffer is used.
    i.right_click_actions = Hooks().currentRightClickActions ? Hooks().currentRightClickActions()
                                                             : StoredRightClickActions();
    i.menu_shortcuts = Hooks().currentMenuShortcuts ? Hooks().currentMenuShortcuts()
                                                    : StoredMenuShortcuts();
    i.deadkey_customised = GetDeadKeyListCustomised();
    i.keyboard_choice = GetKeyboardChoice();
    i.keyboard_always = GetKeyboardChoiceAlways();
    i.collocate_script = GetCollocateScriptSettings();
    return i;
}

void ImageToBuffer(const SettingsImage &i)
{
    using namespace vbbuf;
    // The hooks are fetched once by reference and used for all of the menu steps below.
    const MenuHooks &hooks = Hooks();
    // GENERAL
    SetMaySaveVBBufferFile(i.may_save_vbbuffer_file);
    g_never_warn_slow_network = i.never_warn_slow_network;
    SetUpdateCheckFrequency(i.update_check_frequency);
    SetChosenLanguageInterface(i.interface_language);
    SetVBHelpAccessMode(i.help_access_mode);
    SetSettingsSimple(i.settings_simple);
    SetStartupOptions(i.startup);
    // Menu check marks are updated only when a window has installed checkMenuItem; the settings
    // themselves are still stored below.
    if (hooks.checkMenuItem) {
        hooks.checkMenuItem(81, i.startup.show_toolbar);
        hooks.checkMenuItem(80, i.startup.show_statusbar);
        // The display choice picks item 107 minus its value; for example, 2 ticks item 105 and 4
        // ticks item 103, while values outside 2 to 4 tick nothing.
        if (i.words_per_million >= 2 && i.words_per_million <= 4)
            hooks.checkMenuItem(107 - i.words_per_million, true);
    }
    SetDisplayWordsPerMillion(i.words_per_million);
    SetOpenAndSaveDialogOption(i.open_save_option);
    // An empty folder in the image leaves the current instructions folder in place.
    if (!i.instructions_folder.isEmpty())
        SetInstructionsFolder(i.instructions_folder);
    // Character n-grams, concgrams
    SetCharGramSettings(i.chargram);
    SetConcgramSettings(i.concgram);
    SetConcgramMutualChecks(i.concgram_checks);
    // MEDIA FILES
    SetMediaMarkers(i.media);
    SetDownloadMediaFolder(i.download_media_folder);
    // PRINTING
    SetPrinterPrefs(i.printer);
    // The printer record's own copy of the preferences is updated too, so it agrees with the
    // values set by SetPrinterPrefs.
    TPrinterRec printer = GetPrinterRec();
    printer.prefs = i.printer;
    SetPrinterRec(printer);
    SetPrintConfirmation(i.printer.confirm_printing);
    // COLOURS
    SetCurrentTMSStyle(i.colours.style);
    SetColourSettings(i.colours);
    // FOLDERS
    SetDefaultTextFolder(i.default_text_folder);
    // Each tool's default folder is replaced only when the image has one for that tool.
    for (int t = 0; t < kToolCount; ++t)
        if (!i.default_folder[t].isEmpty())
            SetDefaultFolder(t, i.default_folder[t]);
    // TAGS and TEXT CHARACTERISTICS (the tag files only when set)
    const QString include = FromFixed(i.tags.include_filename);
    const QString exclude = FromFixed(i.tags.exclude_filename);
    const QString translate = FromFixed(i.tags.translate_filename);
    if (!exclude.isEmpty())
        SetTagsToExcludeFilename(exclude);
    if (!include.isEmpty())
        SetTagsToIncludeFilename(include);
    if (!translate.isEmpty())
        SetTagsToTranslateFilename(translate);
    TTextSettingsRec text = GetTextSettings();
    // The current language's details belong to the language table, not to this file.
    TLangDetailsRec lang = text.lang;
    text = i.text;
    text.lang = lang;
    SetTextSettings(text);
    // Empty text specifications leave the current ones in place.
    if (!i.default_text_specs.isEmpty())
        SetDefaultTextSpecs(i.default_text_specs);
    // Per-tool lists and columns
    for (int t = 0; t < kListToolCount; ++t) {
        for (int k = 0; k < kListKindCount; ++k)
            if (!i.list_files[t][k].isEmpty())
                SetLemmaMatchStopFilename(t, k, i.list_files[t][k]);
        SetStopListSettings(t, i.stop[t]);
        SetMatchListSettings(t, i.match[t]);
        SetLemmaListSettings(t, i.lemma[t]);
        for (int c = 0; c < kColumnCount; ++c)
            SetDefaultColumnVisible(t, c, i.column_visible[t][c]);
        SetBaseHeadingsWidth(t, i.base_headings_width[t]);
        SetFastMinimalProcessing(t, i.fast_minimal[t]);
        SetZipAllResults(t, i.zip_all[t]);
        SetUseUserFilter(t, i.use_user_filter[t]);
    }
    SetConcSaveRec(i.conc);
    SetConc_SW_TXT_Marker(i.conc_sw_marker);
    SetConc_Context_W_TXT_Marker(i.conc_context_marker);
    SetConcCharactersForTextOnly(i.conc_chars_text_only);
    SetKeywordsSettings(i.keywords);
    SetKeywordsDatabaseSettings(i.keywords_db);
    SetWordlistSettings(i.wordlist);
    SetTallierDispersionDivisions(i.dispersion_divisions);
    SetCutLowCase(i.cut_low_case);
    // SPLITTER, INDEXING
    SetSplitterEOTMarker(i.splitter_eot);
    SetWordlistIndexSettings(i.index);
    // The index file is recorded as the last vl_index file. When it is an existing regular file,
    // it is also recorded under the list kind given by its extension, but only if that kind is
    // between 0 and vl_none.
    if (!i.index_filename.isEmpty()) {
        SetLastUsedFile(runtime::vl_index, i.index_filename);
        if (QFileInfo(i.index_filename).isFile()) {
            const int kind = runtime::ListTypeFromFileExt(i.index_filename);
            if (kind >= 0 && kind < runtime::vl_none)
                SetLastUsedFile(kind, i.index_filename);
        }
    }
    // ADVANCED
    SetStringLoadingSafetyLimit(i.string_loading_limit);
    SetUNCNetworkFilesChecking(i.unc_checking);
    SetPlotSettings(i.plot);
    SetAskWhetherToSaveRunConcData(i.ask_save_run_conc);
    SetPostProcessSaveFilenames(i.post_process_save);
    SetAskWhetherToSaveModifiedData(i.ask_save_modified);
    SetTimeLinePlotBaseRounding(i.timeline_rounding);
    SetTimeLinePlotBase(i.timeline_base);
    // Only the server and port are taken from the image; every other field keeps the value in the
    // current proxy settings.
    TProxySettingsRec proxy = GetProxySettings();
    CopyToFixed(proxy.server, FromFixed(i.proxy.server));
    CopyToFixed(proxy.port, FromFixed(i.proxy.port));
    SetProxySettings(proxy);
    SetConvertTextFileOptions(i.convert_options);
    SetUserDLLFileName(i.user_dll);
    // Both texts are stored before the hooks run, so ImageFromBuffer without hooks returns what
    // was written here.
    StoredRightClickActions() = i.right_click_actions;
    StoredMenuShortcuts() = i.menu_shortcuts;
    if (hooks.applyRightClickActions)
        hooks.applyRightClickActions(i.right_click_actions);
    if (hooks.applyMenuShortcuts)
        hooks.applyMenuShortcuts(i.menu_shortcuts);
    SetDeadKeyListCustomised(i.deadkey_customised);
    SetKeyboardChoice(i.keyboard_choice, i.keyboard_always);
    // The precomposed-character flag is passed to its own setter as well as being part of the text
    // settings set above.
    SetTextSettingsRequirePrecomposedCharacters(i.text.require_precomposed);
    SetCollocateScriptSettings(i.collocate_script);
}

} // namespace vb::settings
