#pragma once

// Plots, moving window, clipboard, printing, proxy and start-up options.

#include "vbbuf/common.h"

#include <cstdint>
#include <type_traits>

namespace vb::vbbuf
{

struct TPlotSettingsRec {
    bool include_contexts;
    bool uniform;
    bool hover;
    std::int32_t max_contexts;
    std::int32_t context_length;
    bool operator==(const TPlotSettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TPlotSettingsRec>);

struct TMovingWindowSettingsRec {
    std::int32_t window_size;
    std::int32_t processing_runs;
    std::int32_t low_frequency_filter;
    std::int32_t max_grammar_words;
    bool operator==(const TMovingWindowSettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TMovingWindowSettingsRec>);

struct TClipboardSettingsRec {
    bool picture;
    bool editable_text;
    bool number_column;
    bool heading_row;
    bool operator==(const TClipboardSettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TClipboardSettingsRec>);

// Host and port come from the settings file and the system; user name and password only
// live in the buffer and are never written to the settings file.
struct TProxySettingsRec {
    bool use_proxy;
    char16_t server[kPathChars]; // at most 260
    char16_t port[31]; // decimal text, at most 30
    char16_t username[kShortChars];
    char16_t password[kShortChars];
    bool operator==(const TProxySettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TProxySettingsRec>);

inline constexpr std::uint8_t kPortrait = 0;
inline constexpr std::uint8_t kLandscape = 1;
inline constexpr std::uint8_t kCentimetres = 0;
inline constexpr std::uint8_t kInches = 1;

// What the user chose for printing.
struct TPrinterPrefsRec {
    bool in_colour;
    bool confirm_printing;
    std::uint8_t orientation; // kPortrait, kLandscape
    std::uint8_t units; // kCentimetres, kInches
    double margin_left; // in units
    double margin_right;
    double margin_top;
    double margin_bottom;
    bool show_header;
    bool show_footer;
    char16_t header[kShortChars];
    char16_t footer[kShortChars];
    bool operator==(const TPrinterPrefsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TPrinterPrefsRec>);

// The current printer and the preferences.
struct TPrinterRec {
    TPrinterPrefsRec prefs;
    char16_t printer_name[kPathChars];
    double page_width_inches; // portrait paper width
    double page_height_inches; // portrait paper height
    double printable_width_inches; // portrait printable width
    double printable_height_inches;
    bool operator==(const TPrinterRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TPrinterRec>);

struct TStartupOptionsRec {
    bool remember_screen_position;
    bool restore_last_file;
    bool show_help;
    bool show_toolbar;
    bool show_statusbar;
    bool operator==(const TStartupOptionsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TStartupOptionsRec>);

} // namespace vb::vbbuf
