#pragma once

// Per-tool stop, lemma and match list settings.

#include "vbbuf/common.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vb::vbbuf
{

// Case-sensitivity values as stored in the list records.
inline constexpr std::uint8_t kCaseInsensitive = 0;
inline constexpr std::uint8_t kCaseSensitive = 1;

// 4 bytes.
struct TStopListSettingsRec {
    std::uint8_t search_word_stop; // 0: the stop list applies to search words too
    std::uint8_t continuous; // 1: continuous stop-listing
    std::uint8_t subtract_word_lengths; // 2: subtract stop-listed word lengths in statistics
    std::uint8_t case_sensitivity; // 3
    bool operator==(const TStopListSettingsRec &) const = default;
};
static_assert(sizeof(TStopListSettingsRec) == 4);

// 1 byte.
struct TLemmaListSettingsRec {
    std::uint8_t case_sensitivity;
    bool operator==(const TLemmaListSettingsRec &) const = default;
};
static_assert(sizeof(TLemmaListSettingsRec) == 1);

// 106 bytes.
struct TMatchListSettingsRec {
    std::uint8_t basis; // 0: 0 text file, 1 template
    std::uint8_t reserved_1;
    char16_t match_template[51]; // 2: at most 50 characters
    std::uint8_t case_sensitivity; // 104
    std::uint8_t reserved_105;
    bool operator==(const TMatchListSettingsRec &) const = default;
};
static_assert(sizeof(TMatchListSettingsRec) == 106);
static_assert(offsetof(TMatchListSettingsRec, match_template) == 2);
static_assert(offsetof(TMatchListSettingsRec, case_sensitivity) == 104);

} // namespace vb::vbbuf
