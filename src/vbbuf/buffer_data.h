#pragma once

// The layout of the shared segment (inside the settings buffer only; not a public header).

#include "vbbuf/vbbuf.h"

#include <cstdint>
#include <pthread.h>
#include <type_traits>

namespace vb::vbbuf
{
// Colour defaults of a style (defaults.cpp).
void DefaultColours(TColourSettingsRec &colours, int style);
Colour DefaultPercentBandColour(int band);
} // namespace vb::vbbuf

namespace vb::vbbuf::detail
{

inline constexpr std::size_t kRequestChars = 1025;
inline constexpr std::size_t kLongTextChars = 1025;

// Values that live while the suite runs; SetAllDefaults leaves them alone.
struct RunState {
    WindowId shell_window;
    std::int32_t shell_pid; // the process that registered the shell window
    bool shell_initialised;
    WindowId active_main[kToolCount];
    WindowId active_child[kToolCount];
    WindowId progress_window;
    std::int32_t tools_open[kToolCount];
    bool settings_altered[kToolCount];
    char16_t chosen_file[kToolCount][kPathChars];
    std::int32_t chosen_count[kToolCount];
    char16_t request[kRequestChars];
    tProgressParams progress;
    char16_t temp_strings[kTempStringCount][kPathChars];
    std::uint32_t temp_one32char;
    std::int32_t temp2[2];
};

// Every setting; SetAllDefaults rewrites all of it.
struct Settings {
    // Text and mark-up.
    TTextSettingsRec text;
    TTagSettingsRec tags;
    TTagPreferencesRec tag_prefs;
    bool custom_language_tags_loaded;
    // Lists per tool.
    TStopListSettingsRec stop[kToolCount];
    TLemmaListSettingsRec lemma[kToolCount];
    TMatchListSettingsRec match[kToolCount];
    char16_t list_files[kToolCount][kListKindCount][kPathChars];
    bool list_wanted[kToolCount][kListKindCount];
    // Section selection and media.
    TSelectTextFile_RecW at_all[kSelectionSlotCount];
    TSelectTextFile_RecW within[kSelectionSlotCount];
    bool selecting_at_all;
    bool selecting_within;
    std::int32_t cut_start_of_line;
    TMediaMarkersRec media;
    // Dazazevance.
    TConcSaveRec conc;
    bool remove_duplicates[kToolCount];
    char16_t conc_sw_marker[kTinyChars];
    char16_t conc_context_marker[kTinyChars];
    std::int32_t conc_chars_text_only;
    // Per tool.
    std::int32_t headings_width[kToolCount];
    bool fast_minimal[kToolCount];
    bool zip_all[kToolCount];
    bool column_visible[kToolCount][kColumnCount];
    bool use_user_filter[kToolCount];
    // Word lists and friends.
    TWordlistSettingsRec wordlist;
    std::int32_t dispersion_divisions;
    char16_t cluster_tag[kTinyChars];
    bool cut_low_case;
    bool exact_word_length;
    TWordlistIndexSettingsRec index;
    TCollocateScriptSettingsRec collocate_script;
    TConcgramSettingsRec concgram;
    TConcgramMutualChecksRec concgram_checks;
    TCharGramSettingsRec chargram;
    char16_t words_start_end[2];
    TKeywordsSettingsRec keywords;
    TKeywordsDatabaseSettingsRec keywords_db;
    // Display.
    TPlotSettingsRec plot;
    TMovingWindowSettingsRec moving_window;
    TClipboardSettingsRec clipboard;
    TPrinterRec printer;
    TProxySettingsRec proxy;
    TStartupOptionsRec startup;
    TColourSettingsRec colours;
    // Folders and names.
    char16_t user_folder[kPathChars];
    char16_t temp_zip_folder[kPathChars];
    char16_t help_file[kPathChars];
    char16_t instructions_folder[kPathChars];
    char16_t download_media_folder[kPathChars];
    char16_t log_file[kPathChars];
    bool logging;
    char16_t last_used[kListTypeCount][kPathChars];
    char16_t last_main_tool_file[kToolCount][kPathChars];
    char16_t default_folder[kToolCount][kPathChars];
    char16_t default_text_folder[kPathChars];
    char16_t default_text_specs[kPathChars];
    char16_t user_dll[kPathChars];
    char16_t favourite_languages[kLongTextChars];
    char16_t version_info[kPathChars];
    char16_t splitter_eot[kTinyChars];
    // General.
    bool may_save_vbbuffer;
    std::int32_t interface_language;
    std::int32_t help_mode;
    bool settings_simple;
    std::int32_t update_frequency;
    std::int32_t open_save_option;
    std::int32_t words_per_million;
    std::int32_t string_loading_limit;
    bool unc_checking;
    bool ask_run_conc;
    bool ask_modified;
    bool post_process_save;
    bool auto_save;
    std::int32_t auto_save_minutes;
    bool timeline_rounding;
    std::int32_t timeline_base;
    std::uint8_t convert_options;
    bool deadkeys_customised;
    std::uint32_t keyboard;
    bool keyboard_always;
    bool procedure_flags[kProcedureFlagCount];
    bool user_has_used;
    bool restrict_3_letter;
    std::int32_t file_choose_style;
    bool print_confirmation;
    // Menus.
    std::uint16_t shortcuts[kMenuTagCount];
    bool popup_in_use[kMenuTagCount];
    bool menu_checked[kMenuTagCount];
};

struct VbbufData {
    RunState run;
    Settings settings;
};
static_assert(std::is_trivially_copyable_v<VbbufData>);

// Fills `s` with the defaults of the settings file; `userFolder` is the user folder to keep.
void FillDefaults(Settings &s, const QString &userFolder);

// Header at the start of the segment; its first 24 bytes keep this layout in every version,
// so that a process can recognise a segment of another layout.
struct SegmentHeader {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint64_t size;
    std::uint32_t state; // 0 fresh, 1 being initialised, 2 ready
    std::uint32_t reserved;
};

struct Segment {
    SegmentHeader header;
    pthread_mutex_t mutex;
    VbbufData data;
};

inline constexpr std::uint32_t kMagic = 0x56424246; // "VBBF"
inline constexpr std::uint32_t kLayoutVersion = 1;

// The attached segment (attaching on first use); never null.
Segment *CurrentSegment();

// Holds the buffer's lock for its lifetime.
class Lock
{
public:
    Lock();
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    VbbufData &data() { return m_segment->data; }

private:
    Segment *m_segment;
    bool m_locked = false;
};

} // namespace vb::vbbuf::detail
