#pragma once
// The tokenizer: a hand-written scanner over UTF-8 with the character classes of the Basic
// Multilingual Plane cached in a table (built from ICU once per set of language rules).
#include "engine/settings.h"
#include "engine/text_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vb::engine {

enum CharClass : uint8_t {
    kLetter = 1,
    kDigit = 2,
    kExtra = 4,   // allowed within a word (and at its edges when the rules say so)
    kHyphen = 8,
    kSentenceEnd = 16,
    kNewline = 32,
    kSpace = 64,
    kUpper = 128, // changes under lower-casing
};

class CharTable {
public:
    explicit CharTable(const LanguageRules &rules);
    uint8_t Class(char32_t c) const { return c < 0x10000 ? m_bmp[c] : Supplementary(c); }
    const uint8_t *AsciiClasses() const { return m_bmp.get(); }
    char32_t Lower(char32_t c) const;
    bool IsLower(char32_t c) const;

private:
    uint8_t Supplementary(char32_t c) const;
    std::unique_ptr<uint8_t[]> m_bmp;
};

// One table per distinct set of rules, shared and kept for the life of the process.
std::shared_ptr<const CharTable> CharTableFor(const LanguageRules &rules);

// What the scanner reports for each word.
struct Token {
    const char *start;
    uint32_t bytes;
    uint32_t chars;
    bool upper;    // holds characters that change under lower-casing
    bool number;   // made of digits (and separators) only
    bool ascii;
};

// Scans a UTF-8 text; calls sink.Word(Token), sink.SentenceEnd(), sink.ParagraphEnd().
// Paragraphs end at empty lines; a text without any empty line has one paragraph per line
// (the scanner reports line ends through sink.LineEnd() and the caller decides).
template <class Sink>
void Tokenize(std::string_view text, const CharTable &table, bool numbersIncluded,
              const LanguageRules &rules, Sink &sink)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    const uint8_t *const asciiClass = table.AsciiClasses();
    uint32_t wordsInSentence = 0;
    uint32_t wordsInLine = 0;
    bool lineEmptySoFar = true;
    while (p < end) {
        unsigned char b = static_cast<unsigned char>(*p);
        char32_t c;
        int len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else {
            c = DecodeUtf8At(p, end, len);
        }
        uint8_t cls = table.Class(c);
        const bool startsWord = (cls & (kLetter | kDigit)) ||
                                ((cls & kExtra) && rules.allowSymbolsAtStart);
        if (!startsWord) {
            if (cls & kNewline) {
                if (wordsInLine)
                    sink.LineEnd(false);
                else if (lineEmptySoFar)
                    sink.LineEnd(true);
                wordsInLine = 0;
                lineEmptySoFar = true;
            } else if (cls & kSentenceEnd) {
                lineEmptySoFar = false;
                if (wordsInSentence) {
                    // Look past blanks, quotes and brackets: a lower-case letter next means
                    // an abbreviation, not the end of a sentence.
                    const char *q = p + len;
                    bool end_ = true;
                    while (q < end) {
                        int l2;
                        char32_t d = static_cast<unsigned char>(*q) < 0x80 ? char32_t(*q) : DecodeUtf8At(q, end, l2);
                        if (static_cast<unsigned char>(*q) < 0x80)
                            l2 = 1;
                        uint8_t dc = table.Class(d);
                        if (dc & kLetter) {
                            end_ = !table.IsLower(d);
                            break;
                        }
                        if (dc & (kDigit | kSentenceEnd))
                            break;
                        if (!(dc & (kSpace | kNewline)) && d != '"' && d != '\'' && d != ')' &&
                            d != 0x201D && d != 0x2019 && d != ']')
                            break;
                        if (dc & kNewline)
                            break;
                        q += l2;
                    }
                    if (end_) {
                        sink.SentenceEnd();
                        wordsInSentence = 0;
                    }
                }
            } else if (!(cls & kSpace)) {
                lineEmptySoFar = false;
            }
            p += len;
            continue;
        }
        // A word: letters, digits and marks, with extra symbols and hyphens inside.
        const char *start = p;
        uint32_t chars = 0;
        bool upper = false, ascii = true, letters = false;
        const char *lastGood = p;
        uint32_t charsAtLastGood = 0;
        while (p < end) {
            // A run of ASCII letters and digits, the common case, in a tight loop.
            {
                const char *const runStart = p;
                uint8_t seen = 0;
                while (p < end) {
                    const unsigned char a = static_cast<unsigned char>(*p);
                    if (a >= 0x80)
                        break;
                    const uint8_t k = asciiClass[a];
                    if (!(k & (kLetter | kDigit)))
                        break;
                    seen |= k;
                    ++p;
                }
                if (p != runStart) {
                    letters |= (seen & kLetter) != 0;
                    upper |= (seen & kUpper) != 0;
                    chars += uint32_t(p - runStart);
                    lastGood = p;
                    charsAtLastGood = chars;
                    if (p >= end)
                        break;
                }
            }
            if (static_cast<unsigned char>(*p) < 0x80) {
                c = static_cast<unsigned char>(*p);
                len = 1;
            } else {
                c = DecodeUtf8At(p, end, len);
                ascii = false;
            }
            cls = table.Class(c);
            if (cls & (kLetter | kDigit)) {
                letters |= (cls & kLetter) != 0;
                upper |= (cls & kUpper) != 0;
                p += len;
                ++chars;
                lastGood = p;
                charsAtLastGood = chars;
                continue;
            }
            const bool joiner = (cls & kExtra) || ((cls & kHyphen) && !rules.hyphenBreaksWord) ||
                                ((c == '.' || c == ',') && !letters);
            if (joiner && chars > 0) {
                // Joins only when a letter or digit follows (or the rules allow a trailing
                // symbol).
                const char *q = p + len;
                if (q < end) {
                    int l2 = 1;
                    char32_t d = static_cast<unsigned char>(*q) < 0x80 ? char32_t(static_cast<unsigned char>(*q)) : DecodeUtf8At(q, end, l2);
                    uint8_t dc = table.Class(d);
                    bool ok = (c == '.' || c == ',') ? (dc & kDigit) != 0 : (dc & (kLetter | kDigit)) != 0;
                    if (ok) {
                        p += len;
                        ++chars;
                        continue;
                    }
                }
                if ((cls & kExtra) && rules.allowSymbolsAtEnd) {
                    p += len;
                    ++chars;
                    lastGood = p;
                    charsAtLastGood = chars;
                }
                break;
            }
            if (chars == 0 && (cls & kExtra)) {
                // A leading symbol (allowed at start): keep it only before a letter.
                const char *q = p + len;
                int l2 = 1;
                if (q < end) {
                    char32_t d = static_cast<unsigned char>(*q) < 0x80 ? char32_t(static_cast<unsigned char>(*q)) : DecodeUtf8At(q, end, l2);
                    if (table.Class(d) & kLetter) {
                        p += len;
                        ++chars;
                        continue;
                    }
                }
                p += len;
                lastGood = p;
                charsAtLastGood = 0;
                break;
            }
            break;
        }
        if (charsAtLastGood == 0) {
            if (p == start)
                p += len;
            continue;
        }
        p = lastGood;
        const bool number = !letters;
        if (number && !numbersIncluded)
            continue;
        lineEmptySoFar = false;
        ++wordsInSentence;
        ++wordsInLine;
        sink.Word(Token{start, uint32_t(lastGood - start), charsAtLastGood, upper, number, ascii});
    }
    if (wordsInLine)
        sink.LineEnd(false);
    if (wordsInSentence)
        sink.SentenceEnd();
}

// Lower-cases a token into `scratch` when needed; returns the key to count it under.
std::string_view FoldToken(const Token &t, const CharTable &table, bool caseSensitive,
                           std::string &scratch);

// Lower-cases a whole UTF-8 string.
std::string FoldString(std::string_view s, const CharTable &table);

// Counts paragraphs from the line events of the scanner.
struct ParagraphCounter {
    uint64_t lines = 0;       // lines holding words
    uint64_t blocks = 0;      // runs of such lines between empty lines
    bool sawEmpty = false;
    bool inBlock = false;
    void Line(bool empty)
    {
        if (empty) {
            sawEmpty = true;
            inBlock = false;
        } else {
            ++lines;
            if (!inBlock)
                ++blocks;
            inBlock = true;
        }
    }
    uint64_t Paragraphs() const { return sawEmpty ? blocks : lines; }
};

} // namespace vb::engine
