#pragma once

// Text settings: the current language's details and how texts are read.

#include "vbbuf/common.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vb::vbbuf
{

// One language's details: name, sort locale, code pages, font and word characters.
// 1040 bytes at fixed offsets; the language-choices table and the text settings share it.
// Bytes not named here are carried along unchanged.
struct TLangDetailsRec {
    std::uint8_t allow_symbols_at_end; // 0
    std::uint8_t allow_symbols_at_start; // 1
    std::uint8_t reserved_2[2];
    std::uint32_t sort_as_in; // 4: locale identifier
    std::uint8_t reserved_8[35];
    std::uint8_t preference; // 43: 0 not installed, 1 available, 2 alternative, 3 main
    std::uint8_t reserved_44;
    std::uint8_t hyphen_breaks_word; // 45
    std::uint16_t windows_codepage; // 46
    std::uint16_t dos_codepage; // 48
    char16_t extra_symbols[11]; // 50: at most 10, zero-terminated
    std::uint8_t reserved_72[258];
    std::uint8_t font_charset; // 330
    std::uint8_t font_size; // 331
    char16_t font_name[101]; // 332: at most 100
    std::uint8_t reserved_534[402];
    char16_t language_name[51]; // 936: at most 50
    std::uint8_t reserved_1038[2];
    bool operator==(const TLangDetailsRec &) const = default;
};
static_assert(sizeof(TLangDetailsRec) == 1040);
static_assert(offsetof(TLangDetailsRec, sort_as_in) == 4);
static_assert(offsetof(TLangDetailsRec, preference) == 43);
static_assert(offsetof(TLangDetailsRec, hyphen_breaks_word) == 45);
static_assert(offsetof(TLangDetailsRec, windows_codepage) == 46);
static_assert(offsetof(TLangDetailsRec, dos_codepage) == 48);
static_assert(offsetof(TLangDetailsRec, extra_symbols) == 50);
static_assert(offsetof(TLangDetailsRec, font_charset) == 330);
static_assert(offsetof(TLangDetailsRec, font_size) == 331);
static_assert(offsetof(TLangDetailsRec, font_name) == 332);
static_assert(offsetof(TLangDetailsRec, language_name) == 936);
static_assert(std::is_trivially_copyable_v<TLangDetailsRec>);

// Numbers of the text-format markers (SetStandardTextMarkers).
enum TextMarker : int {
    kEndOfSentence = 0,
    kStartOfSentence,
    kStartOfHeading,
    kEndOfHeading,
    kStartOfParagraph,
    kEndOfParagraph,
    kStartOfSection,
    kEndOfSection,
    kTextMarkerCount
};

// The shared text settings. Its first 1040 bytes are the current language's details.
struct TTextSettingsRec {
    TLangDetailsRec lang;
    // Text-format markers by TextMarker number, line breaks and tabs as real characters.
    char16_t markers[kTextMarkerCount][kMarkerChars];
    bool auto_sentence_detection; // "end of sentence marker" = "auto"
    bool numbers_included; // numbers included in word lists
    bool si_numbers;
    bool require_precomposed;
    std::int32_t max_texts; // word lists: at most this many texts
    // Mark-up.
    std::uint8_t tag_treatment; // 0 excluded, 1 included, 2 only tags, 3 only tagged words
    std::uint8_t tag_visibility; // tag display
    bool clearing_default_markup; // "tags to ignore activated"
    bool cut_header; // cut the document header up to end_of_header
    char16_t ignore_tags[kMarkerChars]; // the mark-up to ignore, e.g. "<*>,[*]"
    std::int32_t ignore_tags_span; // tag search span
    char16_t end_of_header[kMarkerChars];
    bool operator==(const TTextSettingsRec &) const = default;
};
static_assert(offsetof(TTextSettingsRec, lang) == 0);
static_assert(std::is_trivially_copyable_v<TTextSettingsRec>);

} // namespace vb::vbbuf
