#pragma once
// The tokenizer: a hand-written scanner over UTF-8 with the character classes of the Basic
// Multilingual Plane cached in a table (built from ICU once per set of language rules).
#include "engine/bits.h"
#include "engine/settings.h"
#include "engine/text_source.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // The rules leave ASCII letters plain letters, and blanks, line feeds, commas, semicolons
    // and colons plain separators, so runs of them may be split into words 64 bytes at a time.
    bool PlainAsciiLetters() const { return m_plainAscii; }
    char32_t Lower(char32_t c) const;
    bool IsLower(char32_t c) const { return c < 0x80 ? (c >= 'a' && c <= 'z') : IsLowerOutsideAscii(c); }

private:
    uint8_t Supplementary(char32_t c) const;
    bool IsLowerOutsideAscii(char32_t c) const;
    std::unique_ptr<uint8_t[]> m_bmp;
    bool m_plainAscii = false;
};

// Bit masks over 64 bytes of text (bit i for byte i): ASCII letters, the upper-case ones
// among them, blanks (space, tab, carriage return), line feeds, and the punctuation that only
// separates words (comma, semicolon, colon).
struct AsciiBlock {
    uint64_t letters = 0, upper = 0, blanks = 0, newlines = 0, punctuation = 0;
};

// The bytes a block may hold: letters and the separators above.
inline bool IsPlainByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == ':' ||
           ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

#if defined(__SSE2__)
inline AsciiBlock ClassifyAsciiBlock(const char *p)
{
    AsciiBlock b;
    const __m128i caseBit = _mm_set1_epi8(0x20), beforeA = _mm_set1_epi8('A' - 1),
                  afterZ = _mm_set1_epi8('Z' + 1), beforeLowerA = _mm_set1_epi8('a' - 1),
                  afterLowerZ = _mm_set1_epi8('z' + 1);
    auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    auto bits = [](__m128i m, int k) { return uint64_t(uint32_t(_mm_movemask_epi8(m))) << (16 * k); };
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        // Bytes from 0x80 on are negative in these signed comparisons, so never letters.
        const __m128i folded = _mm_or_si128(v, caseBit);
        b.letters |= bits(_mm_and_si128(_mm_cmpgt_epi8(folded, beforeLowerA),
                                        _mm_cmplt_epi8(folded, afterLowerZ)), k);
        b.upper |= bits(_mm_and_si128(_mm_cmpgt_epi8(v, beforeA), _mm_cmplt_epi8(v, afterZ)), k);
        b.blanks |= bits(_mm_or_si128(_mm_or_si128(is(v, ' '), is(v, '\t')), is(v, '\r')), k);
        b.newlines |= bits(is(v, '\n'), k);
        b.punctuation |= bits(_mm_or_si128(_mm_or_si128(is(v, ','), is(v, ';')), is(v, ':')), k);
    }
    return b;
}
constexpr bool kAsciiBlocks = true;
#else
inline AsciiBlock ClassifyAsciiBlock(const char *) { return {}; }
constexpr bool kAsciiBlocks = false;
#endif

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

// A sink that takes the words of a plain block at once: PlainWords(block, starts, ends, upper)
// with bit i of `starts` (`ends`) set where a word starts (ends) at block[i], words wholly of
// ASCII letters, `upper` marking the upper-case letters (a call may hold some of the block's
// words only). Its words come in text order between
// the other calls, as Word() would have had them.
template <class Sink>
concept TakesPlainBlocks = requires(Sink &s, const char *p, uint64_t m) { s.PlainWords(p, m, m, m); };

// Calls f(first, bytes) for each word of a plain block's masks, in text order.
template <class F>
void ForEachPlainWord(uint64_t starts, uint64_t ends, F &&f)
{
    while (starts) {
        const int first = __builtin_ctzll(starts), last = __builtin_ctzll(ends);
        starts &= starts - 1;
        ends &= ends - 1;
        f(uint32_t(first), uint32_t(last - first + 1));
    }
}

// Scans a UTF-8 text; calls sink.Word(Token), sink.SentenceEnd(), sink.ParagraphEnd().
// Paragraphs end at empty lines; a text without any empty line has one paragraph per line
// (the scanner reports line ends through sink.LineEnd() and the caller decides).
// Stretches of ASCII letters and plain separators are split 64 bytes at a time (`blocks`);
// the words and events are the same either way. A set `stop` flag ends the scan within a megabyte.
template <class Sink>
void Tokenize(std::string_view text, const CharTable &table, bool numbersIncluded,
              const LanguageRules &rules, Sink &sink, bool blocks = true,
              const std::atomic<bool> *stop = nullptr)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    const uint8_t *const asciiClass = table.AsciiClasses();
    uint32_t wordsInSentence = 0;
    uint32_t wordsInLine = 0;
    bool lineEmptySoFar = true;
    blocks = blocks && kAsciiBlocks && table.PlainAsciiLetters();
    // A line ends: it held words, or it was empty (a paragraph break), or it held only
    // other characters.
    auto lineEnd = [&] {
        if (wordsInLine)
            sink.LineEnd(false);
        else if (lineEmptySoFar)
            sink.LineEnd(true);
        wordsInLine = 0;
        lineEmptySoFar = true;
    };
    // After a block that gave no word, the next is tried only from here on.
    const char *nextBlockTry = p;
    constexpr ptrdiff_t kStopCheckBytes = 1 << 20;
    const char *nextStopCheck = p + kStopCheckBytes;
    while (p < end) {
        if (p >= nextStopCheck) {
            if (stop && stop->load(std::memory_order_relaxed))
                return;
            nextStopCheck = p + kStopCheckBytes;
        }
        // Here p is never inside a word. The words wholly within the block's leading run of
        // letters and separators, ended by a separator, come straight from the bit masks, with
        // the line ends among them; the rest is left to the byte-by-byte scan below.
        if (blocks && p >= nextBlockTry && end - p >= 64 && IsPlainByte(*p)) {
            const AsciiBlock blk = ClassifyAsciiBlock(p);
            const uint64_t separators = blk.blanks | blk.newlines | blk.punctuation;
            const uint64_t plain = blk.letters | separators;
            const uint64_t run = ~plain ? (~plain & (0 - ~plain)) - 1 : ~uint64_t(0);
            const uint64_t ending = separators & run;
            if (ending) {
                const int last = 63 - __builtin_clzll(ending);
                const uint64_t done = last == 63 ? ~uint64_t(0) : (uint64_t(1) << (last + 1)) - 1;
                const uint64_t letters = blk.letters & done;
                const uint64_t starts = letters & ~(letters << 1);
                const uint64_t ends = letters & ~(letters >> 1);
                auto words = [&](uint64_t first, uint64_t lastBytes) {
                    if constexpr (TakesPlainBlocks<Sink>) {
                        const auto n = CountBits(first);
                        lineEmptySoFar = false;
                        wordsInSentence += n;
                        wordsInLine += n;
                        sink.PlainWords(p, first, lastBytes, blk.upper);
                    } else {
                        ForEachPlainWord(first, lastBytes, [&](uint32_t from, uint32_t bytes) {
                            const uint64_t span = ((uint64_t(1) << bytes) - 1) << from;
                            lineEmptySoFar = false;
                            ++wordsInSentence;
                            ++wordsInLine;
                            sink.Word(Token{p + from, bytes, bytes, (blk.upper & span) != 0, false, true});
                        });
                    }
                };
                // Line by line: the words and separators before each line feed, then its event.
                uint64_t newlines = rules.paragraphsByMarks ? 0 : blk.newlines & done;
                uint64_t consumed = 0;
                for (;;) {
                    const uint64_t upto = newlines ? (newlines & (0 - newlines)) - 1 : done;
                    const uint64_t line = upto & ~consumed;
                    if (starts & line)
                        words(starts & line, ends & line);
                    if (blk.punctuation & line)
                        lineEmptySoFar = false;
                    if (!newlines)
                        break;
                    lineEnd();
                    consumed = upto | (newlines & (0 - newlines));
                    newlines &= newlines - 1;
                }
                // No word in the run (text of another script, say): leave the next 64
                // bytes to the byte-by-byte scan.
                if (!letters)
                    nextBlockTry = p + 64;
                p += last + 1;
                continue;
            }
        }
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
            if (rules.structureMarks && (c == char32_t(kSentenceMark) || c == char32_t(kParagraphMark))) {
                // A marker of the text format: the sentence ends; for a paragraph marker the
                // line (and with it the paragraph) ends too.
                if (wordsInSentence) {
                    sink.SentenceEnd();
                    wordsInSentence = 0;
                }
                if (c == char32_t(kParagraphMark) && rules.paragraphsByMarks) {
                    if (wordsInLine)
                        sink.LineEnd(false);
                    sink.LineEnd(true);
                    wordsInLine = 0;
                    lineEmptySoFar = true;
                }
                p += len;
                continue;
            }
            if ((cls & kNewline) && rules.paragraphsByMarks) {
                // Lines do not make paragraphs: a line break is a blank.
            } else if (cls & kNewline) {
                lineEnd();
            } else if (cls & kSentenceEnd) {
                lineEmptySoFar = false;
                if (wordsInSentence && rules.sentencesByPunctuation) {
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
