#pragma once

// The Unicode block table the characters page offers (the 154 blocks of Unicode 5.0, in the
// order of their first code), and character names from ICU.

#include <QString>

#include <span>

namespace vb::runtime
{

struct UnicodeBlock {
    const char16_t *name; // "Basic Latin" carries a leading space so that it sorts first
    char32_t first;
    char32_t last;
};

std::span<const UnicodeBlock> UnicodeBlocks();

// "name XXXX-XXXX": the block's name and its range in upper-case hexadecimal of at least
// four digits.
QString UnicodeBlockItemText(const UnicodeBlock &block);

// The character's Unicode name ("LATIN CAPITAL LETTER A"); a code without one (a control,
// an unassigned code) gets its label in angle brackets ("<control-0007>"). Empty when the
// code is beyond U+10FFFF or the name data cannot be read.
QString UnicodeCharacterName(char32_t code);

} // namespace vb::runtime
