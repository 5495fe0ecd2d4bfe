#pragma once
// What the dazazevance scan and the dazazevance from an index share: the search words
// compiled, the context of a line, and the settings a result records.
#include "engine/compute.h"
#include "engine/wildcard.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vb::engine
{

// One word of a search pattern: exact, or with "*" and "?" wildcards.
struct PatternWord {
    bool wildcard = false;
    std::string exact;
    std::u32string pattern;
};

struct Alternative {
    uint32_t searchWord;
    std::vector<uint32_t> words; // pattern word numbers, in phrase order
};

// Search words compiled: pattern words and the alternatives (phrases) built of them.
struct Compiled {
    std::vector<PatternWord> words;
    std::vector<Alternative> alternatives;
    std::vector<PatternWord> context, excluding;

    static std::vector<std::vector<std::string>> Split(const std::string &spec)
    {
        std::vector<std::vector<std::string>> alts;
        size_t start = 0;
        while (start <= spec.size()) {
            size_t slash = spec.find('/', start);
            if (slash == std::string::npos)
                slash = spec.size();
            std::vector<std::string> phrase;
            std::string cur;
            for (size_t i = start; i < slash; ++i) {
                char c = spec[i];
                if (c == '"')
                    continue;
                if (c == ' ' || c == '\t') {
                    if (!cur.empty())
                        phrase.push_back(cur);
                    cur.clear();
                } else {
                    cur.push_back(c);
                }
            }
            if (!cur.empty())
                phrase.push_back(cur);
            if (!phrase.empty())
                alts.push_back(phrase);
            start = slash + 1;
        }
        return alts;
    }

    static PatternWord Word(const std::string &w, bool caseSensitive, const CharTable &table)
    {
        PatternWord p;
        std::string f = caseSensitive ? w : FoldString(w, table);
        if (f.find_first_of("*?") != std::string::npos) {
            p.wildcard = true;
            p.pattern = Utf8ToUtf32(f);
        } else {
            p.exact = f;
        }
        return p;
    }

    void Build(const std::vector<std::string> &searchWords, const ConcSettings &cs,
        bool caseSensitive, const CharTable &table)
    {
        for (uint32_t s = 0; s < searchWords.size(); ++s) {
            for (const auto &phrase : Split(searchWords[s])) {
                Alternative alt { s, {} };
                for (const auto &w : phrase) {
                    alt.words.push_back(uint32_t(words.size()));
                    words.push_back(Word(w, caseSensitive, table));
                }
                alternatives.push_back(std::move(alt));
            }
        }
        for (const auto &phrase : Split(cs.contextWord))
            for (const auto &w : phrase)
                context.push_back(Word(w, caseSensitive, table));
        for (const auto &phrase : Split(cs.excludingWord))
            for (const auto &w : phrase)
                excluding.push_back(Word(w, caseSensitive, table));
    }

    static bool Matches(const PatternWord &p, std::string_view key, const std::u32string &wide)
    {
        return p.wildcard ? MatchWildcard(p.pattern, wide) : p.exact == key;
    }
};

// The context of a hit at `offset` (`bytes` long) in `text`: up to chars/2 code points either
// side, line ends, tabs and structure marks made blanks; hitStart is the hit's byte within it.
std::string MakeConcordanceContext(
    std::string_view text, uint32_t offset, uint32_t bytes, int chars, uint32_t &hitStart);

// The collocates (by word: counts at L..1 then 1..R) and clusters counted over all hits, with
// the collocates' corpus frequencies, filtered and sorted into the result, whose hitsFound and
// corpusTokens are set.
void AddCollocatesAndClusters(const ConcSettings &cs,
    const std::unordered_map<std::string, std::vector<uint32_t>> &colloc,
    const std::unordered_map<std::string, uint64_t> &corpusFreq,
    const std::unordered_map<std::string, uint64_t> &clusters, ConcResult &out);

// Whether every byte is below 0x80.
bool AllAscii(std::string_view s);

// Starts `out` afresh as every way of computing a dazazevance does: its header (creation time,
// texts, the dazazevance settings) and its search words.
void StartConcordanceResult(const ComputeContext &ctx, const std::vector<std::string> &searchWords,
                            ConcResult &out);

} // namespace vb::engine
