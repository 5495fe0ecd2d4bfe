#pragma once

// The utilities shown on the main window's tool bar and utilities panel, in their order.

#include <array>

namespace vb::controller
{

struct UtilityEntry {
    int tool;
    int tag; // the tag the entry's buttons carry
};

inline constexpr std::array<UtilityEntry, 11> kUtilities { {
    { 5, 306 }, // viewer and aligner
    { 9, 304 }, { 3, 159 }, // character n-grams
    { 13, 303 }, { 8, 302 }, { 12, 301 }, // file viewer
    { 10, 62 }, // language chooser
    { 7, 300 }, { 15, 308 }, { 14, 307 }, // version checker
    { 4, 160 }, // concgrams
} };

// The entry whose buttons carry `tag`; -1 when none.
constexpr int UtilityIndexOfTag(int tag)
{
    for (int i = 0; i < static_cast<int>(kUtilities.size()); ++i)
        if (kUtilities[static_cast<std::size_t>(i)].tag == tag)
            return i;
    return -1;
}

// The tag of the entry for `tool`; -1 when none.
constexpr int UtilityTagOfTool(int tool)
{
    for (const auto &entry : kUtilities)
        if (entry.tool == tool)
            return entry.tag;
    return -1;
}

} // namespace vb::controller
