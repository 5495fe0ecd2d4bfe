#pragma once

// Section selection strings and media markers.

#include "vbbuf/common.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vb::vbbuf
{

inline constexpr int kSelectionSlotCount = 28; // slots 1..28

// One selection string: its text and, at offset 492, the slot's kind. 496 bytes.
struct TSelectTextFile_RecW {
    char16_t text[246];
    std::uint8_t kind; // 492
    std::uint8_t reserved[3];
    bool operator==(const TSelectTextFile_RecW &) const = default;
};
static_assert(sizeof(TSelectTextFile_RecW) == 496);
static_assert(offsetof(TSelectTextFile_RecW, kind) == 492);

// How media files named in the mark-up are found and played. 1316 bytes.
struct TMediaMarkersRec {
    std::uint8_t location_method; // 0: 0 in the mark-up, 1 matches text name, 2 lookup table
    std::uint8_t reserved_1;
    char16_t lookup_table_file[261]; // 2
    char16_t media_folder[261]; // 524
    char16_t filename_start[31]; // 1046
    std::int32_t default_duration; // 1108: seconds
    char16_t duration_marker[11]; // 1112
    char16_t start_marker[11]; // 1134
    char16_t extensions[6][11]; // 1156: lower case, without "*"
    float grow_shrink; // 1288
    std::uint8_t reserved_1292[24];
    bool operator==(const TMediaMarkersRec &) const = default;
};
static_assert(sizeof(TMediaMarkersRec) == 1316);
static_assert(offsetof(TMediaMarkersRec, lookup_table_file) == 2);
static_assert(offsetof(TMediaMarkersRec, media_folder) == 524);
static_assert(offsetof(TMediaMarkersRec, filename_start) == 1046);
static_assert(offsetof(TMediaMarkersRec, default_duration) == 1108);
static_assert(offsetof(TMediaMarkersRec, duration_marker) == 1112);
static_assert(offsetof(TMediaMarkersRec, start_marker) == 1134);
static_assert(offsetof(TMediaMarkersRec, extensions) == 1156);
static_assert(offsetof(TMediaMarkersRec, grow_shrink) == 1288);

} // namespace vb::vbbuf
