/*
 * Scans from an opener to the first closer, counting UTF-8 characters against the span limit, and
 * rejects the tag on a second opener, a sentence or paragraph mark, a blank line or too long a
 * span.
 */
#include "engine/tag_end.h"

#include "engine/text_source.h"

#include <algorithm>

namespace vb::engine {

namespace {

// Continuation bytes (10xxxxxx) are not counted, so the span is measured in characters.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

} // namespace

size_t TagEnd(std::string_view text, size_t open, std::string_view opener, std::string_view closer,
              int spanChars)
{
    if (opener.empty() || closer.empty() || open + opener.size() > text.size())
        return std::string_view::npos;
    const size_t limit = size_t(std::max(1, spanChars));
    size_t chars = 0;
    for (size_t i = open; i < open + opener.size(); ++i)
        chars += !Continuation(text[i]);
    int lineEnds = 0; // line ends since the last character that is not a blank
    for (size_t i = open + opener.size(); i < text.size(); ++i) {
        const char c = text[i];
        if (text.compare(i, closer.size(), closer) == 0) {
            for (size_t k = i; k < i + closer.size(); ++k)
                chars += !Continuation(text[k]);
            return chars <= limit ? i + closer.size() : std::string_view::npos;
        }
        // Example: with a limit of 10 and a two-character opener, eight more non-closer characters
        // bring the count to 10, and no closer can fit.
        if (!Continuation(c) && ++chars >= limit)
            return std::string_view::npos; // no room left for the closer
        if (c == opener[0] && text.compare(i, opener.size(), opener) == 0)
            return std::string_view::npos;
        if (c == kSentenceMark || c == kParagraphMark)
            return std::string_view::npos;
        // A lone '\r' is a line end, but a '\r' before '\n' is not, so CRLF counts once.
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            if (++lineEnds == 2)
                return std::string_view::npos;
        } else if (!Blank(c) && c != '\r') {
            lineEnds = 0;
        }
    }
    return std::string_view::npos;
}

} // namespace vb::engine
