/*
 * Supplies a fixed table of named Unicode code ranges and two text helpers built on it and on ICU.
 * UnicodeBlocks exposes the table as a span over static constexpr storage, so the span stays valid
 * for the whole program. UnicodeBlockItemText formats one entry as its name followed by its range
 * in hexadecimal. UnicodeCharacterName asks ICU's u_charName for the standard name and, when that
 * is empty, for the extended label. No state is shared beyond the constant table, so calls may
 * come in any order.
 */
#include "runtime/unicode_blocks.h"

#include <unicode/uchar.h>

#include <array>

namespace vb::runtime
{

namespace
{

// Entries are in ascending order of their first code, and each range includes both ends. The table
// leaves gaps, such as 0x0800 to 0x08FF between NKo and Devanagari, so a code can fall in no
// entry. The leading space of " Basic Latin" is part of the name and shows up in
// UnicodeBlockItemText.
constexpr UnicodeBlock kBlocks[] = {
    { u" Basic Latin", 0x0000, 0x007F },
    { u"Latin-1 Supplement", 0x0080, 0x00FF },
    { u"Latin Extended-A", 0x0100, 0x017F },
    { u"Latin Extended-B", 0x0180, 0x024F },
    { u"IPA Extensions", 0x0250, 0x02AF },
    { u"Spacing Modifier Letters", 0x02B0, 0x02FF },
    { u"Combining Diacritical Marks", 0x0300, 0x036F },
    { u"Greek and Coptic", 0x0370, 0x03FF },
    { u"Cyrillic", 0x0400, 0x04FF },
    { u"Cyrillic Supplement", 0x0500, 0x052F },
    { u"Armenian", 0x0530, 0x058F },
    { u"Hebrew", 0x0590, 0x05FF },
    { u"Arabic", 0x0600, 0x06FF },
    { u"Syriac", 0x0700, 0x074F },
    { u"Arabic Supplement", 0x0750, 0x077F },
    { u"Thaana", 0x0780, 0x07BF },
    { u"NKo", 0x07C0, 0x07FF },
    { u"Devanagari", 0x0900, 0x097F },
    { u"Bengali", 0x0980, 0x09FF },
    { u"Gurmukhi", 0x0A00, 0x0A7F },
    { u"Gujarati", 0x0A80, 0x0AFF },
    { u"Oriya", 0x0B00, 0x0B7F },
    { u"Tamil", 0x0B80, 0x0BFF },
    { u"Telugu", 0x0C00, 0x0C7F },
    { u"Kannada", 0x0C80, 0x0CFF },
    { u"Malayalam", 0x0D00, 0x0D7F },
    { u"Sinhala", 0x0D80, 0x0DFF },
    { u"Thai", 0x0E00, 0x0E7F },
    { u"Lao", 0x0E80, 0x0EFF },
    { u"Tibetan", 0x0F00, 0x0FFF },
    { u"Myanmar", 0x1000, 0x109F },
    { u"Georgian", 0x10A0, 0x10FF },
    { u"Hangul Jamo", 0x1100, 0x11FF },
    { u"Ethiopic", 0x1200, 0x137F },
    { u"Ethiopic Supplement", 0x1380, 0x139F },
    { u"Cherokee", 0x13A0, 0x13FF },
    { u"Unified Canadian Aboriginal Syllabics", 0x1400, 0x167F },
    { u"Ogham", 0x1680, 0x169F },
    { u"Runic", 0x16A0, 0x16FF },
    { u"Tagalog", 0x1700, 0x171F },
    { u"Hanunoo", 0x1720, 0x173F },
    { u"Buhid", 0x1740, 0x175F },
    { u"Tagbanwa", 0x1760, 0x177F },
    { u"Khmer", 0x1780, 0x17FF },
    { u"Mongolian", 0x1800, 0x18AF },
    { u"Limbu", 0x1900, 0x194F },
    { u"Tai Le", 0x1950, 0x197F },
    { u"New Tai Lue", 0x1980, 0x19DF },
    { u"Khmer Symbols", 0x19E0, 0x19FF },
    { u"Buginese", 0x1A00, 0x1A1F },
    { u"Balinese", 0x1B00, 0x1B7F },
    { u"Phonetic Extensions", 0x1D00, 0x1D7F },
    { u"Phonetic Extensions Supplement", 0x1D80, 0x1DBF },
    { u"Combining Diacritical Marks Supplement", 0x1DC0, 0x1DFF },
    { u"Latin Extended Additional", 0x1E00, 0x1EFF },
    { u"Greek Extended", 0x1F00, 0x1FFF },
    { u"General Punctuation", 0x2000, 0x206F },
    { u"Superscripts and Subscripts", 0x2070, 0x209F },
    { u"Currency Symbols", 0x20A0, 0x20CF },
    { u"Combining Diacritical Marks for Symbols", 0x20D0, 0x20FF },
    { u"Letterlike Symbols", 0x2100, 0x214F },
    { u"Number Forms", 0x2150, 0x218F },
    { u"Arrows", 0x2190, 0x21FF },
    { u"Mathematical Operators", 0x2200, 0x22FF },
    { u"Miscellaneous Technical", 0x2300, 0x23FF },
    { u"Control Pictures", 0x2400, 0x243F },
    { u"Optical Character Recognition", 0x2440, 0x245F },
    { u"Enclosed Alphanumerics", 0x2460, 0x24FF },
    { u"Box Drawing", 0x2500, 0x257F },
    { u"Block Elements", 0x2580, 0x259F },
    { u"Geometric Shapes", 0x25A0, 0x25FF },
    { u"Miscellaneous Symbols", 0x2600, 0x26FF },
    { u"Dingbats", 0x2700, 0x27BF },
    { u"Miscellaneous Mathematical Symbols-A", 0x27C0, 0x27EF },
    { u"Supplemental Arrows-A", 0x27F0, 0x27FF },
    { u"Braille Patterns", 0x2800, 0x28FF },
    { u"Supplemental Arrows-B", 0x2900, 0x297F },
    { u"Miscellaneous Mathematical Symbols-B", 0x2980, 0x29FF },
    { u"Supplemental Mathematical Operators", 0x2A00, 0x2AFF },
    { u"Miscellaneous Symbols and Arrows", 0x2B00, 0x2BFF },
    { u"Glagolitic", 0x2C00, 0x2C5F },
    { u"Latin Extended-C", 0x2C60, 0x2C7F },
    { u"Coptic", 0x2C80, 0x2CFF },
    { u"Georgian Supplement", 0x2D00, 0x2D2F },
    { u"Tifinagh", 0x2D30, 0x2D7F },
    { u"Ethiopic Extended", 0x2D80, 0x2DDF },
    { u"Supplemental Punctuation", 0x2E00, 0x2E7F },
    { u"CJK Radicals Supplement", 0x2E80, 0x2EFF },
    { u"Kangxi Radicals", 0x2F00, 0x2FDF },
    { u"Ideographic Description Characters", 0x2FF0, 0x2FFF },
    { u"CJK Symbols and Punctuation", 0x3000, 0x303F },
    { u"Hiragana", 0x3040, 0x309F },
    { u"Katakana", 0x30A0, 0x30FF },
    { u"Bopomofo", 0x3100, 0x312F },
    { u"Hangul Compatibility Jamo", 0x3130, 0x318F },
    { u"Kanbun", 0x3190, 0x319F },
    { u"Bopomofo Extended", 0x31A0, 0x31BF },
    { u"CJK Strokes", 0x31C0, 0x31EF },
    { u"Katakana Phonetic Extensions", 0x31F0, 0x31FF },
    { u"Enclosed CJK Letters and Months", 0x3200, 0x32FF },
    { u"CJK Compatibility", 0x3300, 0x33FF },
    { u"CJK Unified Ideographs Extension A", 0x3400, 0x4DBF },
    { u"Yijing Hexagram Symbols", 0x4DC0, 0x4DFF },
    { u"CJK Unified Ideographs", 0x4E00, 0x9FFF },
    { u"Yi Syllables", 0xA000, 0xA48F },
    { u"Yi Radicals", 0xA490, 0xA4CF },
    { u"Modifier Tone Letters", 0xA700, 0xA71F },
    { u"Latin Extended-D", 0xA720, 0xA7FF },
    { u"Syloti Nagri", 0xA800, 0xA82F },
    { u"Phags-pa", 0xA840, 0xA87F },
    { u"Hangul Syllables", 0xAC00, 0xD7AF },
    { u"High Surrogates", 0xD800, 0xDB7F },
    { u"High Private Use Surrogates", 0xDB80, 0xDBFF },
    { u"Low Surrogates", 0xDC00, 0xDFFF },
    { u"Private Use Area", 0xE000, 0xF8FF },
    { u"CJK Compatibility Ideographs", 0xF900, 0xFAFF },
    { u"Alphabetic Presentation Forms", 0xFB00, 0xFB4F },
    { u"Arabic Presentation Forms-A", 0xFB50, 0xFDFF },
    { u"Variation Selectors", 0xFE00, 0xFE0F },
    { u"Vertical Forms", 0xFE10, 0xFE1F },
    { u"Combining Half Marks", 0xFE20, 0xFE2F },
    { u"CJK Compatibility Forms", 0xFE30, 0xFE4F },
    { u"Small Form Variants", 0xFE50, 0xFE6F },
    { u"Arabic Presentation Forms-B", 0xFE70, 0xFEFF },
    { u"Halfwidth and Fullwidth Forms", 0xFF00, 0xFFEF },
    { u"Specials", 0xFFF0, 0xFFFF },
    { u"Linear B Syllabary", 0x10000, 0x1007F },
    { u"Linear B Ideograms", 0x10080, 0x100FF },
    { u"Aegean Numbers", 0x10100, 0x1013F },
    { u"Ancient Greek Numbers", 0x10140, 0x1018F },
    { u"Old Italic", 0x10300, 0x1032F },
    { u"Gothic", 0x10330, 0x1034F },
    { u"Ugaritic", 0x10380, 0x1039F },
    { u"Old Persian", 0x103A0, 0x103DF },
    { u"Deseret", 0x10400, 0x1044F },
    { u"Shavian", 0x10450, 0x1047F },
    { u"Osmanya", 0x10480, 0x104AF },
    { u"Cypriot Syllabary", 0x10800, 0x1083F },
    { u"Phoenician", 0x10900, 0x1091F },
    { u"Kharoshthi", 0x10A00, 0x10A5F },
    { u"Cuneiform", 0x12000, 0x123FF },
    { u"Cuneiform Numbers and Punctuation", 0x12400, 0x1247F },
    { u"Byzantine Musical Symbols", 0x1D000, 0x1D0FF },
    { u"Musical Symbols", 0x1D100, 0x1D1FF },
    { u"Ancient Greek Musical Notation", 0x1D200, 0x1D24F },
    { u"Tai Xuan Jing Symbols", 0x1D300, 0x1D35F },
    { u"Counting Rod Numerals", 0x1D360, 0x1D37F },
    { u"Mathematical Alphanumeric Symbols", 0x1D400, 0x1D7FF },
    { u"CJK Unified Ideographs Extension B", 0x20000, 0x2A6DF },
    { u"CJK Compatibility Ideographs Supplement", 0x2F800, 0x2FA1F },
    { u"Tags", 0xE0000, 0xE007F },
    { u"Variation Selectors Supplement", 0xE0100, 0xE01EF },
    { u"Supplementary Private Use Area-A", 0xF0000, 0xFFFFF },
    { u"Supplementary Private Use Area-B", 0x100000, 0x10FFFF },
};
// Ties the table to the 154 entries the header describes. Adding or removing a row without
// updating this count stops the build.
static_assert(std::size(kBlocks) == 154);

QString Hex(char32_t code)
{
    // Pads to at least four hexadecimal digits and upper-cases them: 0x7F gives "007F", 0x10000
    // gives "10000" and 0x10FFFF gives "10FFFF".
    return QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

// A name of at most 100 characters, as the page's label holds.
constexpr int kNameCapacity = 101;

// Returns the ICU name of the given kind as Latin-1 text. The result is empty when ICU fails or
// when the name does not fit the buffer.
QString NameOfKind(char32_t code, UCharNameChoice kind)
{
    // The buffer is zero-initialised so unused bytes are null. ICU may write up to all 101 bytes.
    std::array<char, kNameCapacity> buffer {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length
        = u_charName(UChar32(code), kind, buffer.data(), int32_t(buffer.size()), &status);
    // A name of exactly 101 characters fills the buffer with no terminator and is rejected through
    // the warning. A longer name gives a buffer overflow error, which U_FAILURE catches. So only
    // names of at most 100 characters get through.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return {};
    // The returned length, not a terminator, bounds the copy. ICU character names and labels are
    // plain ASCII, so Latin-1 decoding keeps them unchanged.
    return QString::fromLatin1(buffer.data(), length);
}

} // namespace

std::span<const UnicodeBlock> UnicodeBlocks()
{
    // The array converts to a span of all 154 entries. Because the storage is static, callers may
    // keep the span.
    return kBlocks;
}

QString UnicodeBlockItemText(const UnicodeBlock &block)
{
    // For the Latin-1 Supplement entry this gives "Latin-1 Supplement 0080-00FF". Basic Latin
    // gives " Basic Latin 0000-007F", with the leading space included.
    return QString::fromUtf16(block.name) + QLatin1Char(' ') + Hex(block.first) + QLatin1Char('-')
        + Hex(block.last);
}

QString UnicodeCharacterName(char32_t code)
{
    // Codes past the last Unicode code point are refused before reaching ICU.
    if (code > 0x10FFFF)
        return {};
    // For a code with no standard name, such as a control or an unassigned code, the
    // U_UNICODE_CHAR_NAME request yields an empty string.
    const QString name = NameOfKind(code, U_UNICODE_CHAR_NAME);
    // The extended request then supplies the angle-bracket label, so U+0007 gives
    // "<control-0007>". If that request also fails, the result stays empty.
    return name.isEmpty() ? NameOfKind(code, U_EXTENDED_CHAR_NAME) : name;
}

} // namespace vb::runtime
