#pragma once
// The rule that tells a tag to ignore from text that merely holds its opening character.
#include <cstddef>
#include <string_view>

namespace vb::engine {

// A tag opens with `opener` at `open` and ends with the first `closer` after it, provided
//  - it holds no second `opener` and no blank line (two line ends with only blanks between)
//    nor a sentence or paragraph mark (markers that were themselves taken out as tags), and
//  - it is at most `spanChars` characters long, opener and closer included.
// Returns the byte position just past the closer, or npos when the opener is plain text (its
// words then stay in the text).
size_t TagEnd(std::string_view text, size_t open, std::string_view opener, std::string_view closer,
              int spanChars);

} // namespace vb::engine
