/*
 * Builds the character class tables the tokenizer scans with, from ICU properties, and lower-cases
 * tokens and strings. CharTableFor keeps one table per distinct set of extra symbols and rule
 * flags, in a process-wide cache guarded by a mutex. The constructor classifies every code point
 * of the Basic Multilingual Plane once; higher code points are classified on each call. FoldToken
 * returns either the token's own bytes or a view of the caller's scratch string, which holds only
 * until that string changes.
 */
#include "engine/tokenizer.h"

#include <map>
#include <mutex>
#include <unicode/uchar.h>

namespace vb::engine {

namespace {

uint8_t Classify(char32_t c, const LanguageRules &rules)
{
    uint8_t cls = 0;
    const UChar32 u = UChar32(c);
    const int8_t type = u_charType(u);
    if (u_isalpha(u) || type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
        type == U_ENCLOSING_MARK || type == U_LETTER_NUMBER)
        cls |= kLetter;
    if (type == U_DECIMAL_DIGIT_NUMBER)
        cls |= kDigit;
    // A character that is already a letter or digit never also gets kExtra.
    if (rules.extraSymbolsWithin.find(c) != std::u32string::npos && !(cls & (kLetter | kDigit)))
        cls |= kExtra;
    if (c == '-' || c == 0x2010 || c == 0x2011)
        cls |= kHyphen;
    if (c == '.' || c == '!' || c == '?' || c == 0x3002 || c == 0xFF01 || c == 0xFF1F ||
        c == 0xFF0E || c == 0x0964 || c == 0x0965 || c == 0x061F || c == 0x06D4 || c == 0x2026 ||
        c == 0x203C || c == 0x2047 || c == 0x2048 || c == 0x2049)
        cls |= kSentenceEnd;
    // The newline and blank classes exclude each other; a carriage return is a blank, so CRLF
    // gives one line end.
    if (c == '\n' || c == 0x2029 || c == 0x2028 || c == 0x0B || c == 0x0C || c == 0x85)
        cls |= kNewline;
    else if (u_isUWhiteSpace(u) || c == '\r' || c == '\t')
        cls |= kSpace;
    // kUpper only for letters whose lower case differs: 'A' gets it, a digit never does.
    if ((cls & kLetter) && u_tolower(u) != u)
        cls |= kUpper;
    return cls;
}

} // namespace

CharTable::CharTable(const LanguageRules &rules) : m_bmp(new uint8_t[0x10000])
{
    // Surrogate code points get no class at all.
    for (char32_t c = 0; c < 0x10000; ++c)
        m_bmp[c] = (c >= 0xD800 && c < 0xE000) ? 0 : Classify(c, rules);
    // Holds only if the rules leave ASCII with exactly the classes ClassifyAsciiBlock assumes; a
    // comma made an extra symbol turns it off.
    m_plainAscii = m_bmp[' '] == kSpace && m_bmp['\t'] == kSpace && m_bmp['\r'] == kSpace &&
                   m_bmp['\n'] == kNewline && m_bmp[','] == 0 && m_bmp[';'] == 0 && m_bmp[':'] == 0;
    for (char32_t c = 'a'; c <= 'z'; ++c)
        m_plainAscii = m_plainAscii && m_bmp[c] == kLetter && m_bmp[c - 32] == (kLetter | kUpper);
}

uint8_t CharTable::Supplementary(char32_t c) const
{
    // Default rules: the rules' extra symbols are ignored above the Basic Multilingual Plane.
    static const LanguageRules plain;
    return Classify(c, plain);
}

char32_t CharTable::Lower(char32_t c) const
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return char32_t(u_tolower(UChar32(c)));
}

bool CharTable::IsLowerOutsideAscii(char32_t c) const { return u_islower(UChar32(c)); }

std::shared_ptr<const CharTable> CharTableFor(const LanguageRules &rules)
{
    static std::mutex mutex;
    static std::map<std::pair<std::u32string, int>, std::shared_ptr<const CharTable>> cache;
    const int flags = (rules.allowSymbolsAtStart ? 1 : 0) | (rules.allowSymbolsAtEnd ? 2 : 0) |
                      (rules.hyphenBreaksWord ? 4 : 0);
    std::lock_guard lock(mutex);
    auto &slot = cache[{rules.extraSymbolsWithin, flags}];
    if (!slot)
        slot = std::make_shared<CharTable>(rules);
    return slot;
}

std::string_view FoldToken(const Token &t, const CharTable &table, bool caseSensitive,
                           std::string &scratch)
{
    if (caseSensitive || !t.upper)
        return {t.start, t.bytes};
    scratch.clear();
    // ASCII folding keeps the byte count, so scratch is sized once.
    if (t.ascii) {
        scratch.resize(t.bytes);
        for (uint32_t i = 0; i < t.bytes; ++i) {
            char ch = t.start[i];
            scratch[i] = (ch >= 'A' && ch <= 'Z') ? char(ch + 32) : ch;
        }
        return scratch;
    }
    // Decodes and lower-cases each character; the folded key's byte length may differ from
    // t.bytes.
    const char *p = t.start, *end = t.start + t.bytes;
    while (p < end) {
        int len = 1;
        char32_t c = DecodeUtf8At(p, end, len);
        AppendUtf8(scratch, table.Lower(c));
        p += len;
    }
    return scratch;
}

std::string FoldString(std::string_view s, const CharTable &table)
{
    std::string out;
    const char *p = s.data(), *end = p + s.size();
    while (p < end) {
        int len = 1;
        char32_t c = DecodeUtf8At(p, end, len);
        AppendUtf8(out, table.Lower(c));
        p += len;
    }
    return out;
}

} // namespace vb::engine
