#pragma once

// Colours and typefaces of lists, plots, rulers and word clouds.

#include "vbbuf/common.h"

#include <cstdint>
#include <type_traits>

namespace vb::vbbuf
{

inline constexpr int kWordHandlingCount = 12; // entries 0..11 of both colour tables

// Typeface style bits.
inline constexpr std::uint8_t kBold = 1;
inline constexpr std::uint8_t kItalics = 2;
inline constexpr std::uint8_t kStrikeout = 4;
inline constexpr std::uint8_t kUnderline = 8;

// One text-colour entry ("normal text", "highlighted", ...): two typefaces and four colours
// (0 foreground, 1 background, 2 and 3 second foreground and background).
struct TWordHandling4Rec {
    std::uint8_t typeface[2];
    Colour colours[4];
    bool operator==(const TWordHandling4Rec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TWordHandling4Rec>);

// Ruler, plot and word-cloud features. A colour of kColourUnset keeps the style's colour.
struct TRulerPlotWordCloudFeaturesRec {
    Colour plot_marks;
    Colour ruler_marks;
    Colour margins;
    Colour wordcloud_shapes;
    Colour wordcloud_window;
    Colour matched;
    Colour joined;
    Colour marked_head;
    Colour marked_member;
    std::int32_t ruler_divisions; // at least 2
    std::uint8_t wordcloud_shape; // 1..3
    bool wordcloud_frequency_coloured;
    bool wordcloud_background_filled;
    bool operator==(const TRulerPlotWordCloudFeaturesRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TRulerPlotWordCloudFeaturesRec>);

// Colours of the percentage bands 0-33, 34-67, 68-85, 86-100 (kColourUnset: not set).
struct TPercentColourRangesRec {
    Colour band[4];
    bool operator==(const TPercentColourRangesRec &) const = default;
};
static_assert(sizeof(TPercentColourRangesRec) == 16);

// All colour settings of the current style.
struct TColourSettingsRec {
    std::int32_t style; // colour style number
    Colour word_handling1[kWordHandlingCount];
    TWordHandling4Rec word_handling4[kWordHandlingCount];
    TRulerPlotWordCloudFeaturesRec features;
    TPercentColourRangesRec percent;
    bool operator==(const TColourSettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TColourSettingsRec>);

} // namespace vb::vbbuf
