// Any bytes as a corpus text: decoded to UTF-8, its mark-up cleaned and its words scanned, as
// every tool does with each text it reads. The first byte picks the settings. Decoded text is
// valid UTF-8 (or refused as binary), every word lies inside the text it was found in, and the
// scan by 64-byte blocks reports exactly what the scan byte by byte does.
#include "engine/text_source.h"
#include "engine/tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vb::engine;

namespace
{

bool ValidUtf8(const std::string &s)
{
    const char *p = s.data();
    const char *const end = p + s.size();
    while (p < end) {
        const auto b = static_cast<unsigned char>(*p);
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || end - p < n)
            return false;
        for (int i = 1; i < n; ++i)
            if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
                return false;
        p += n;
    }
    return true;
}

struct CheckingSink {
    const char *begin = nullptr;
    const char *end = nullptr;
    const CharTable *table = nullptr;
    bool caseSensitive = false;
    std::string scratch;
    size_t words = 0;
    void Word(const Token &t)
    {
        if (t.start < begin || t.start + t.bytes > end || t.bytes == 0 || t.chars > t.bytes)
            std::abort();
        (void)FoldToken(t, *table, caseSensitive, scratch);
        ++words;
    }
    void SentenceEnd() { }
    void LineEnd(bool) { }
};

// Every event in order, to compare the scan by blocks with the scan byte by byte.
struct RecordingSink {
    std::string events;
    void Word(const Token &t)
    {
        events.append(t.start, t.bytes);
        events += t.upper ? "^" : "";
        events += t.number ? "#" : "";
        events += std::to_string(t.chars) + ' ';
    }
    void SentenceEnd() { events += "| "; }
    void LineEnd(bool empty) { events += empty ? "[] " : "[-] "; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t plan = data[0];
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);

    TextSettings settings;
    settings.caseSensitive = plan & 1;
    settings.numbersIncluded = plan & 2;
    settings.ignoreTagsActive = plan & 4;
    if (plan & 8)
        settings.ignoreTags.push_back({ U'[', U']' });
    settings.tagSearchSpan = (plan & 16) ? 3 : 200;
    if (plan & 32) {
        settings.headerEnd = "</teiHeader>";
        settings.endOfTextMarker = "</text>";
    }
    if (plan & 64)
        settings.sectionMarker = "<div";
    settings.language.allowSymbolsAtStart = plan & 128;
    settings.language.allowSymbolsAtEnd = plan & 64;
    settings.language.hyphenBreaksWord = plan & 32;
    settings.ansiCodepage = (plan & 2) ? "windows-1252" : "windows-1251";
    if (plan & 16) {
        // Sentences and paragraphs by the text format's markers.
        settings.sentenceMarkers = { "<s>" };
        settings.paragraphMarkers = { "<p>", "\n\t" };
        settings.autoSentenceDetection = plan & 1;
    }

    DeriveStructureRules(settings);

    std::string reason;
    if (!DecodeToUtf8(text, settings.ansiCodepage, reason))
        return 0;
    if (!ValidUtf8(text))
        std::abort();

    MarkupLists lists;
    lists.exclude.push_back({ "<note", "</note>" });
    lists.entities.push_back({ "&amp;", "&" });
    lists.entities.push_back({ "&eacute;", "\xC3\xA9" });
    std::vector<SectionMark> sections;
    CleanMarkup(text, settings, lists, (plan & 64) ? &sections : nullptr);
    for (const SectionMark &s : sections)
        if (s.offset > text.size())
            std::abort();

    const auto table = CharTableFor(settings.language);
    CheckingSink sink;
    sink.begin = text.data();
    sink.end = text.data() + text.size();
    sink.table = table.get();
    sink.caseSensitive = settings.caseSensitive;
    Tokenize(text, *table, settings.numbersIncluded, settings.language, sink);
    RecordingSink blockwise, bytewise;
    Tokenize(text, *table, settings.numbersIncluded, settings.language, blockwise, true);
    Tokenize(text, *table, settings.numbersIncluded, settings.language, bytewise, false);
    if (blockwise.events != bytewise.events)
        std::abort();
    (void)FoldString(text.substr(0, 256), *table);
    return 0;
}
