#pragma once

// Tag files and tag preferences.

#include "vbbuf/common.h"

#include <cstdint>
#include <type_traits>

namespace vb::vbbuf
{

// The three user tag files (keep, exclude, translate), whether each list was changed since
// the tools last read it, and how many entries each holds (0: not wanted).
struct TTagSettingsRec {
    char16_t include_filename[kPathChars];
    char16_t exclude_filename[kPathChars];
    char16_t translate_filename[kPathChars];
    bool include_modified;
    bool exclude_modified;
    bool translate_modified;
    std::int32_t include_wanted;
    std::int32_t exclude_wanted;
    std::int32_t translate_wanted;
    bool operator==(const TTagSettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TTagSettingsRec>);

struct TTagPreferencesRec {
    std::uint8_t show_descriptions;
    std::uint8_t reserved[15];
    bool operator==(const TTagPreferencesRec &) const = default;
};
static_assert(sizeof(TTagPreferencesRec) == 16);

} // namespace vb::vbbuf
