#pragma once

// The progress block that tools hand to the Controller's progress window.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vb::vbbuf
{

// 832 bytes, the same layout in every process of the suite.
struct tProgressParams {
    std::int32_t reserved_0; // always 0
    std::int32_t this_percent;
    std::int32_t overall_percent;
    std::int32_t centre_x;
    std::int32_t centre_y;
    std::int32_t reserved_20; // always 0
    std::int32_t running_words;
    char16_t short_message[201]; // 28: at most 200 characters
    char16_t long_message[201]; // 430
    bool operator==(const tProgressParams &) const = default;
};
static_assert(sizeof(tProgressParams) == 832);
static_assert(offsetof(tProgressParams, running_words) == 24);
static_assert(offsetof(tProgressParams, short_message) == 28);
static_assert(offsetof(tProgressParams, long_message) == 430);
static_assert(std::is_trivially_copyable_v<tProgressParams>);

} // namespace vb::vbbuf
