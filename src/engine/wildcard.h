#pragma once

#include <string_view>

namespace vb::engine {

// Whether `text` matches `pattern`, compared code point by code point: "*" stands for any run
// of characters (also none), "?" for one character. Greedy with one back-tracking point, so it
// runs in linear time for any pattern.
inline bool MatchWildcard(std::u32string_view pattern, std::u32string_view text)
{
    size_t i = 0, j = 0, star = std::u32string_view::npos, mark = 0;
    while (j < text.size()) {
        if (i < pattern.size() && (pattern[i] == U'?' || pattern[i] == text[j])) {
            ++i;
            ++j;
        } else if (i < pattern.size() && pattern[i] == U'*') {
            star = i++;
            mark = j;
        } else if (star != std::u32string_view::npos) {
            i = star + 1;
            j = ++mark;
        } else {
            return false;
        }
    }
    while (i < pattern.size() && pattern[i] == U'*')
        ++i;
    return i == pattern.size();
}

} // namespace vb::engine
