/*
 * Loads and queries word lists (stop, match, lemma and relation lists) for each of three tools.
 * ParseListText turns decoded UTF-8 text into an immutable WordListData: folded exact entries and
 * wildcard patterns for stop, match and relation lists, and head-to-variants tables for lemma
 * lists. Lemmatiser holds one shared_ptr per tool and kind behind a mutex. It parses outside the
 * lock and swaps the pointer in, so a computation already holding a list keeps using it.
 * TraversedOne fills a snapshot that GetAString then reads by index.
 */
#include "engine/lemmatiser.h"
#include "engine/wildcard.h"

#include "engine/text_source.h"
#include "engine/tokenizer.h"

#include <algorithm>

namespace vb::engine {

namespace {

// Built once, from default LanguageRules, and used to fold every case-insensitive list, whatever
// language its texts are in.
const CharTable &DefaultTable()
{
    static const auto table = CharTableFor(LanguageRules{});
    return *table;
}

// Every byte up to and including a space counts as blank, so tabs and control characters go too.
// The unsigned cast keeps UTF-8 lead bytes (0x80 and above) from reading as negative blanks.
std::string Trim(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && (static_cast<unsigned char>(s[a]) <= ' '))
        ++a;
    while (b > a && (static_cast<unsigned char>(s[b - 1]) <= ' '))
        --b;
    return std::string(s.substr(a, b - a));
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

} // namespace

// Case-sensitive lists keep the bytes as given, so lookups must not fold either.
std::string WordListData::Fold(std::string_view word) const
{
    return caseSensitive ? std::string(word) : FoldString(word, DefaultTable());
}

// The exact hash set is tried first, and patterns are scanned one by one only on a miss. Both
// sides are converted to UTF-32 before wildcard matching.
bool WordListData::Contains(std::string_view word) const
{
    if (exact.count(std::string(word)))
        return true;
    if (patterns.empty())
        return false;
    const std::u32string w = Utf8ToUtf32(word);
    for (const auto &p : patterns)
        if (MatchWildcard(Utf8ToUtf32(p), w))
            return true;
    return false;
}

// Heads are looked up before variants. After "a -> b" and then "b -> c", "b" resolves to its own
// entry (index 1), not to "a".
int WordListData::LemmaOf(std::string_view word) const
{
    const std::string w(word);
    if (auto it = headToLemma.find(w); it != headToLemma.end())
        return int(it->second);
    if (auto it = variantToLemma.find(w); it != variantToLemma.end())
        return int(it->second);
    return -1;
}

std::shared_ptr<WordListData> ParseListText(std::string_view text, ListKind kind,
                                            bool caseSensitive,
                                            const std::function<void(int)> &count)
{
    auto data = std::make_shared<WordListData>();
    data->kind = kind;
    data->caseSensitive = caseSensitive;
    size_t pos = 0;
    int n = 0;
    // Duplicates are judged after folding: in a case-insensitive list, "The" after "the" is
    // dropped. Only the first spelling is kept in entries, and only accepted entries advance the
    // progress count.
    auto addEntry = [&](std::string entry) {
        if (entry.empty())
            return;
        std::string folded = data->Fold(entry);
        if (HasWildcard(folded)) {
            if (std::find(data->patterns.begin(), data->patterns.end(), folded) != data->patterns.end())
                return;
            data->patterns.push_back(folded);
        } else if (!data->exact.insert(folded).second) {
            return;
        }
        data->entries.push_back(std::move(entry));
        if (count && (++n % 1000) == 0)
            count(n);
    };
    while (pos < text.size()) {
        size_t eol = text.find_first_of("\r\n", pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        // On a CRLF ending this lands on the "\n", which then yields an empty line that the check
        // below skips.
        pos = eol + 1;
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';')
            continue;
        // Lemma lists never fill entries; their Count is the number of distinct heads.
        if (kind == kLemmaList) {
            std::string head, rest;
            size_t arrow = trimmed.find("->");
            if (arrow == std::string::npos) {
                head = Trim(trimmed);
            } else {
                head = Trim(std::string_view(trimmed).substr(0, arrow));
                rest = trimmed.substr(arrow + 2);
            }
            if (head.empty())
                continue;
            const std::string fh = data->Fold(head);
            uint32_t index;
            // A head repeated on a later line adds its variants to the existing entry rather than
            // creating a second one.
            if (auto it = data->headToLemma.find(fh); it != data->headToLemma.end()) {
                index = it->second;
            } else {
                index = uint32_t(data->lemmas.size());
                data->lemmas.push_back({head, {}});
                data->headToLemma.emplace(fh, index);
                if (count && (++n % 1000) == 0)
                    count(n);
            }
            size_t start = 0;
            // Uses <= so the text after the last comma is still read. An empty rest runs once with
            // an empty variant and stops.
            while (start <= rest.size()) {
                size_t comma = rest.find(',', start);
                if (comma == std::string::npos)
                    comma = rest.size();
                std::string v = Trim(std::string_view(rest).substr(start, comma - start));
                start = comma + 1;
                if (v.empty())
                    continue;
                const std::string fv = data->Fold(v);
                // A variant is dropped when it equals its head, already belongs to any lemma, or
                // is already a head. Each folded word therefore maps to at most one variant entry.
                if (fv == fh || data->variantToLemma.count(fv) || data->headToLemma.count(fv))
                    continue;
                data->variantToLemma.emplace(fv, index);
                data->lemmas[index].second.push_back(v);
            }
            continue;
        }
        // Stop, match and relation lists: commas separate entries on a line.
        size_t start = 0;
        while (start <= trimmed.size()) {
            size_t comma = trimmed.find(',', start);
            if (comma == std::string::npos)
                comma = trimmed.size();
            std::string e = Trim(std::string_view(trimmed).substr(start, comma - start));
            start = comma + 1;
            // A ";" at the start of an entry ends the line, so "a, b ; note, c" keeps a and b
            // only.
            if (!e.empty() && e[0] == ';')
                break;
            addEntry(std::move(e));
        }
    }
    // A final report gives the exact total even when it is not a multiple of 1000.
    if (count)
        count(int(data->Count()));
    return data;
}

bool Lemmatiser::LoadedOne(uint8_t tool, const std::string &fileName, uint8_t kind,
                           const CountCallback &count, const YieldCallback &yield,
                           uint32_t /*localeId*/, bool caseSensitive)
{
    // Indices are checked before use because tool and kind arrive as raw bytes.
    if (tool >= kTools || kind >= kKinds)
        return false;
    std::string text, reason;
    // Reads at most 256 MiB (256 << 20 bytes). The localeId parameter is not used.
    if (!ReadTextBytes(TextItem{fileName, ""}, text, reason, 256u << 20))
        return false;
    if (!DecodeToUtf8(text, "windows-1252", reason))
        return false;
    if (yield)
        yield();
    // Each progress report also yields, so a caller's interface can stay responsive while a large
    // list is parsed.
    auto data = ParseListText(text, ListKind(kind), caseSensitive, [&](int n) {
        if (count)
            count(n);
        if (yield)
            yield();
    });
    data->fileName = fileName;
    // Only the swap is locked; parsing above ran without holding the mutex.
    std::lock_guard lock(m_mutex);
    m_lists[tool][kind] = std::move(data);
    return true;
}

void Lemmatiser::Clear(uint8_t tool, uint8_t kind)
{
    if (tool >= kTools || kind >= kKinds)
        return;
    std::lock_guard lock(m_mutex);
    m_lists[tool][kind].reset();
}

void Lemmatiser::SetMatchTemplate(uint8_t tool, const std::string &templ, bool caseSensitive)
{
    if (tool >= kTools)
        return;
    // The template is parsed as match-list text, so "*ing, *ed" gives two patterns.
    auto data = ParseListText(templ, kMatchList, caseSensitive);
    std::lock_guard lock(m_mutex);
    m_lists[tool][kMatchList] = std::move(data);
}

std::shared_ptr<const WordListData> Lemmatiser::List(uint8_t tool, uint8_t kind) const
{
    if (tool >= kTools || kind >= kKinds)
        return nullptr;
    std::lock_guard lock(m_mutex);
    return m_lists[tool][kind];
}

int Lemmatiser::StopListWordsCount(uint8_t tool) const
{
    auto l = List(tool, kStopList);
    return l ? int(l->Count()) : 0;
}

int Lemmatiser::MatchListWordsCount(uint8_t tool) const
{
    auto l = List(tool, kMatchList);
    return l ? int(l->Count()) : 0;
}

int Lemmatiser::LemmaPairEntriesAltogether(uint8_t tool) const
{
    auto l = List(tool, kLemmaList);
    return l ? int(l->Count()) : 0;
}

int Lemmatiser::TraversedOne(uint8_t tool, int limit, uint8_t kind)
{
    auto l = List(tool, kind);
    std::vector<std::string> out;
    if (l) {
        if (kind == kLemmaList) {
            // Copies at most limit heads (lemma lists) or entries (other kinds) in list order. The
            // list is immutable, so it is walked outside the lock.
            for (const auto &[head, variants] : l->lemmas) {
                if (int(out.size()) >= limit)
                    break;
                out.push_back(head);
            }
        } else {
            for (const auto &e : l->entries) {
                if (int(out.size()) >= limit)
                    break;
                out.push_back(e);
            }
        }
    }
    std::lock_guard lock(m_mutex);
    m_traversed = std::move(out);
    return int(m_traversed.size());
}

// The bool and locale parameters are ignored. An index outside the last snapshot gives an empty
// string.
std::string Lemmatiser::GetAString(int index, bool, uint32_t) const
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || size_t(index) >= m_traversed.size())
        return {};
    return m_traversed[size_t(index)];
}

std::string Lemmatiser::LemmaHeadWords(uint8_t tool, int index) const
{
    auto l = List(tool, kLemmaList);
    if (!l || index < 0 || size_t(index) >= l->lemmas.size())
        return {};
    return l->lemmas[size_t(index)].first;
}

std::string Lemmatiser::LemmaVariantsOf(uint8_t tool, const std::string &head,
                                        const std::string &separator) const
{
    auto l = List(tool, kLemmaList);
    if (!l)
        return {};
    // The head is folded the same way the list was, so "Run" finds "run" in a case-insensitive
    // list. Variants come back in file order: "ran, runs" with separator ", ".
    auto it = l->headToLemma.find(l->Fold(head));
    if (it == l->headToLemma.end())
        return {};
    std::string out;
    for (const auto &v : l->lemmas[it->second].second) {
        if (!out.empty())
            out += separator;
        out += v;
    }
    return out;
}

Lemmatiser &SharedLemmatiser()
{
    // A function-local static, so it is created once on first use.
    static Lemmatiser instance;
    return instance;
}

} // namespace vb::engine
