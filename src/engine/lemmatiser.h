#pragma once
// The lemmatiser library: stop, lemma, match and relation-words lists of each tool.
//
// List-file syntax (UTF-8 or UTF-16 with a byte-order mark, UTF-8, else the 8-bit code page):
//  - stop, match and relation-words lists: entries separated by line breaks or commas; an
//    entry beginning with ";" is a comment to the end of its line; blanks around entries are
//    trimmed. Entries may hold "*" and "?" wildcards ("*ing").
//  - lemma lists: one head word per line with its variants, "head -> variant, variant"; a
//    line without "->" names a head word alone; ";" lines are comments.
// Matching is without regard to case unless the list was loaded case sensitive.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vb::engine {

enum ListKind : uint8_t { kLemmaList = 0, kMatchList = 1, kStopList = 2, kRelationList = 3 };

// One loaded list, immutable once built (the engine holds it while computing).
struct WordListData {
    ListKind kind = kStopList;
    bool caseSensitive = false;
    std::string fileName;
    std::vector<std::string> entries;                // stop, match, relation: in file order
    std::unordered_set<std::string> exact;           // folded entries without wildcards
    std::vector<std::string> patterns;               // folded entries with wildcards
    std::vector<std::pair<std::string, std::vector<std::string>>> lemmas; // head, variants
    std::unordered_map<std::string, uint32_t> variantToLemma; // folded variant -> lemmas index
    std::unordered_map<std::string, uint32_t> headToLemma;    // folded head -> lemmas index

    // `word` is already folded when the list is case-insensitive.
    bool Contains(std::string_view word) const;
    // The lemma entry a word belongs to (as head or variant), or -1.
    int LemmaOf(std::string_view word) const;
    std::string Fold(std::string_view word) const;
    size_t Count() const { return kind == kLemmaList ? lemmas.size() : entries.size(); }
};

// Parses a list file's text (already decoded to UTF-8).
std::shared_ptr<WordListData> ParseListText(std::string_view text, ListKind kind,
                                            bool caseSensitive,
                                            const std::function<void(int)> &count = {});

class Lemmatiser {
public:
    using CountCallback = std::function<void(int)>;
    using YieldCallback = std::function<void()>;

    // Loads a list file for a tool (0 word list, 1 dazazevance, 2 key words) and kind; true
    // when the file was read (an empty list counts as loaded).
    bool LoadedOne(uint8_t tool, const std::string &fileName, uint8_t kind,
                   const CountCallback &count, const YieldCallback &yield, uint32_t localeId,
                   bool caseSensitive);
    void Clear(uint8_t tool, uint8_t kind);
    // Replaces the match list of a tool by one template such as "*ing".
    void SetMatchTemplate(uint8_t tool, const std::string &templ, bool caseSensitive);

    int StopListWordsCount(uint8_t tool) const;
    int MatchListWordsCount(uint8_t tool) const;
    int LemmaPairEntriesAltogether(uint8_t tool) const;
    int TraversedOne(uint8_t tool, int limit, uint8_t kind);
    std::string GetAString(int index, bool ok, uint32_t localeId) const;
    std::string LemmaHeadWords(uint8_t tool, int index) const;
    std::string LemmaVariantsOf(uint8_t tool, const std::string &head,
                                const std::string &separator) const;

    std::shared_ptr<const WordListData> List(uint8_t tool, uint8_t kind) const;

private:
    static constexpr int kTools = 3, kKinds = 4;
    mutable std::mutex m_mutex;
    std::shared_ptr<const WordListData> m_lists[kTools][kKinds];
    std::vector<std::string> m_traversed;
};

// The process-wide instance, shared by the settings window and the engine.
Lemmatiser &SharedLemmatiser();

} // namespace vb::engine
