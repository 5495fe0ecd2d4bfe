#pragma once

// Everything the settings file holds, as one value: a snapshot of the shared settings
// buffer's persistent part. The settings-file walk reads and writes this snapshot; moving it
// to and from the live buffer is a separate step, so that a file can also be read or
// normalised without touching the settings of a running suite.

#include "vbbuf/vbbuf.h"

#include <QString>

#include <array>
#include <functional>

namespace vb::settings {

// The three tools with their own list settings: 0 word lists, 1 dazazevances, 2 key words.
inline constexpr int kListToolCount = 3;

struct SettingsImage {
    // GENERAL
    bool may_save_vbbuffer_file = false;
    bool never_warn_slow_network = false;
    int update_check_frequency = 1;
    int interface_language = 0;
    int help_access_mode = 0;
    bool settings_simple = true;
    vbbuf::TStartupOptionsRec startup{};
    int words_per_million = 0;
    int open_save_option = 0;
    // NETWORK (network installations only)
    QString instructions_folder;
    // Character n-grams, concgrams
    vbbuf::TCharGramSettingsRec chargram{};
    vbbuf::TConcgramSettingsRec concgram{};
    vbbuf::TConcgramMutualChecksRec concgram_checks{};
    // MEDIA FILES
    vbbuf::TMediaMarkersRec media{};
    QString download_media_folder;
    // PRINTING
    vbbuf::TPrinterPrefsRec printer{};
    // COLOURS
    vbbuf::TColourSettingsRec colours{};
    // FOLDERS
    std::array<QString, vbbuf::kToolCount> default_folder;
    QString default_text_folder;
    // TAGS, TEXT CHARACTERISTICS
    vbbuf::TTextSettingsRec text{};
    vbbuf::TTagSettingsRec tags{};
    QString default_text_specs;
    // Per-tool lists and columns (tools 0..2)
    std::array<std::array<QString, vbbuf::kListKindCount>, kListToolCount> list_files;
    std::array<vbbuf::TStopListSettingsRec, kListToolCount> stop{};
    std::array<vbbuf::TMatchListSettingsRec, kListToolCount> match{};
    std::array<vbbuf::TLemmaListSettingsRec, kListToolCount> lemma{};
    std::array<std::array<bool, vbbuf::kColumnCount>, kListToolCount> column_visible{};
    std::array<int, kListToolCount> base_headings_width{};
    std::array<bool, kListToolCount> fast_minimal{};
    std::array<bool, kListToolCount> zip_all{};
    std::array<bool, kListToolCount> use_user_filter{};
    // Dazazevances
    vbbuf::TConcSaveRec conc{};
    QString conc_sw_marker;
    QString conc_context_marker;
    int conc_chars_text_only = 80;
    // Key words
    vbbuf::TKeywordsSettingsRec keywords{};
    vbbuf::TKeywordsDatabaseSettingsRec keywords_db{};
    // Word lists
    vbbuf::TWordlistSettingsRec wordlist{};
    int dispersion_divisions = 8;
    bool cut_low_case = false;
    // SPLITTER, INDEXING
    QString splitter_eot;
    vbbuf::TWordlistIndexSettingsRec index{};
    QString index_filename;
    // ADVANCED
    int string_loading_limit = 5000;
    bool unc_checking = false;
    vbbuf::TPlotSettingsRec plot{};
    bool ask_save_run_conc = true;
    bool post_process_save = false;
    bool ask_save_modified = true;
    bool timeline_rounding = true;
    int timeline_base = 0;
    vbbuf::TProxySettingsRec proxy{};
    std::uint8_t convert_options = 0;
    QString user_dll;
    QString right_click_actions;
    QString menu_shortcuts;
    bool deadkey_customised = false;
    std::uint32_t keyboard_choice = 0;
    bool keyboard_always = false;
    vbbuf::TCollocateScriptSettingsRec collocate_script{};
};

// The snapshot of the live buffer, and storing a snapshot back into it (each record with its
// setter, section by section in file order).
SettingsImage ImageFromBuffer();
void ImageToBuffer(const SettingsImage &image);

// Hooks for what the settings file holds but the menus own: the right-click menu items, the
// menu shortcuts and the check marks that some keys set. The Controller installs them; without
// them the values only travel through the snapshot.
struct MenuHooks {
    std::function<QString()> currentRightClickActions;
    std::function<QString()> currentMenuShortcuts;
    std::function<void(const QString &)> applyRightClickActions;
    std::function<void(const QString &)> applyMenuShortcuts;
    std::function<void(int, bool)> checkMenuItem;
    // The menus take the shortcuts the buffer now holds (after the shortcut editor changed them).
    std::function<void()> reloadMenuShortcuts;
};
void SetMenuHooks(MenuHooks hooks);
const MenuHooks &GetMenuHooks();

// The program-wide flag "never warn about slow network read".
extern bool g_never_warn_slow_network;

} // namespace vb::settings
