#pragma once
// Plain settings records of the corpus engine. The engine knows nothing of the shared settings
// buffer: its callers translate their records into these (see src/batch/settings_bridge.h).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vb::engine {

// What makes a word in one language.
struct LanguageRules {
    std::u32string extraSymbolsWithin = U"'\u2019"; // allowed inside a word between letters
    bool allowSymbolsAtStart = false;                // the extra symbols may also begin a word
    bool allowSymbolsAtEnd = false;                  // ... and end it
    bool hyphenBreaksWord = false;                   // false: "well-known" is one word
    std::string locale = "en";                       // ICU locale for case mapping
    // The text format's structure, derived from the text settings (DeriveStructureRules):
    // sentences end at . ! ? (automatic detection) or only at the sentence markers;
    // paragraphs are told by empty lines, or only by the paragraph markers. The markers reach
    // the scanner as kSentenceMark and kParagraphMark characters (text_source.h), which it
    // reads as such only when `structureMarks` is set.
    bool sentencesByPunctuation = true;
    bool paragraphsByMarks = false;
    bool structureMarks = false;
};

// What one zip archive may hand out: the unpacked size of each member read as a text, and of
// all its members together (as the archive's directory states them; a member that unpacks to
// more than it states is refused). No real text reaches them; they stop archives that unpack
// into endless data.
constexpr uint64_t kDefaultZipMemberLimit = uint64_t(512) << 20; // 512 MiB
constexpr uint64_t kDefaultZipArchiveLimit = uint64_t(16) << 30; // 16 GiB

// How texts are read: encodings, mark-up, tokens.
struct TextSettings {
    LanguageRules language;
    bool caseSensitive = false;
    bool numbersIncluded = true;
    // Mark-up to ignore: pairs of opening and closing characters ("<*>" gives '<', '>').
    std::vector<std::pair<char32_t, char32_t>> ignoreTags{{U'<', U'>'}};
    bool ignoreTagsActive = true;
    int tagSearchSpan = 200; // a tag longer than this many characters is not a tag
    std::string headerEnd;   // document header end mark ("" none), cut when cutHeader
    bool cutHeader = true;
    std::string endOfTextMarker;   // text ends at its first occurrence ("" none)
    std::string sectionMarker;     // start of a section, e.g. "<chapter" ("" none)
    // The text format's markers that start or end a sentence, and a paragraph (none empty),
    // and whether sentences are also found by their punctuation.
    std::vector<std::string> sentenceMarkers, paragraphMarkers;
    bool autoSentenceDetection = true;
    std::string tagsToExcludeFile; // swap file of mark-up stretches to drop ("" none)
    std::string entitiesFile;      // swap file of entities to translate ("" none)
    std::string ansiCodepage = "windows-1252"; // 8-bit texts without a UTF-8 form
    std::string tempFolder;                    // where zip members may be extracted
    uint64_t zipMemberLimit = kDefaultZipMemberLimit;   // see kDefaultZipMemberLimit
    uint64_t zipArchiveLimit = kDefaultZipArchiveLimit; // see kDefaultZipArchiveLimit
    int maxTexts = 2147483647;
};

// The scanner's structure rules from the markers: automatic sentence detection stays on
// while it is asked for, or when no sentence marker is given (a text never becomes one
// sentence by accident); paragraph markers replace line-based paragraphs.
inline void DeriveStructureRules(TextSettings &t)
{
    t.language.sentencesByPunctuation = t.autoSentenceDetection || t.sentenceMarkers.empty();
    t.language.paragraphsByMarks = !t.paragraphMarkers.empty();
    t.language.structureMarks = !t.sentenceMarkers.empty() || !t.paragraphMarkers.empty();
}

struct WordlistSettings {
    int minTexts = 1, maxTexts = 2147483647;
    int minWordLength = 1, maxWordLength = 50;
    int64_t minFreq = 1, maxFreq = 2147483647;
    int dispersionDivisions = 8;
    int ttrBasis = 1000;
    bool continuousStopList = false;
    bool subtractStopList = false; // stop-listed words leave the token count
    int clusterMin = 2, clusterMax = 3;
    uint32_t extraColumns = 0; // stats::DispersionExtra bits: DP, ARF
};

struct ConcSettings {
    int64_t entriesWanted = 2147483647; // all search words together
    int64_t entriesWantedPerSw = 2147483647;
    int charactersToSave = 1000; // characters kept around each hit
    int saveTextCharacters = 80; // characters each side in plain-text exports
    // The lines' contexts are kept in memory up to this many bytes, the rest in an unlinked
    // temporary file (in the text settings' temporary folder, else $TMPDIR) until saved.
    uint64_t contextMemoryBytes = uint64_t(16) << 20;
    int contextLeft = 5, contextRight = 5;
    std::string contextWord; // "" none; "/" alternatives, "*"/"?" wildcards
    std::string excludingWord;
    int collocateLeft = 5, collocateRight = 5;
    int minCollocateLength = 1;
    int minCollocateFrequency = 1;
    bool collocatesCaseSensitive = false;
    int clusterMin = 2, clusterMax = 3;
    int clusterMinFreq = 2;
    int avoidHitsWithin = -1; // -1: no restriction
    bool computeCollocates = true;
    // Single literal search words without collocates are found without a vocabulary (same
    // results; off only to compare the two ways).
    bool literalScan = true;
    uint32_t collocateColumns = 0; // stats::AssociationExtra bits (also whole-list collocates)
};

// Corrections of the key words' p threshold for testing many words at once.
enum PCorrection : int { kNoPCorrection = 0, kBonferroni = 1, kBenjaminiHochberg = 2 };

struct KeywordSettings {
    int maxWanted = 500;
    int64_t minFreq = 3;
    double minPercentTexts = 5.0;
    double maxP = 0.0000001;
    double minBIC = -1e300;      // no BIC threshold unless set
    double minLogRatio = -1e300; // no log-ratio threshold unless set
    bool excludeNegative = false;
    int statistic = 0; // 0 log-likelihood, 1 chi-square (decides keyness and p)
    uint32_t extraColumns = 0;  // stats::KeynessExtra bits
    double simpleMathsK = 1.0;  // the smoothing constant of Simple Maths
    int pCorrection = kNoPCorrection; // of the max. p threshold for the number of tests
};

struct IndexSettings {
    int minTexts = 1;
    int minToShow = 5;
    bool omitSame = true;
    bool omitHash = true;
    int span = 5;
    int minJointFreq = 5;
    int minWord2Freq = 5;
    double minMI = 3.0;
    double maxPercent = 2.0;
};

// The ten limits of the whole-word-list collocate computation.
struct CollocateScriptSettings {
    int32_t WordMaxLength = 50, WordMinLength = 1;
    int32_t WordMaxFreq = 1000000, WordMinFreq = 1;
    int32_t MaxNFiles = 1000000, MinNFiles = 1;
    int32_t MaxInTotalCol = 1000000, MinInTotalCol = 1;
    int32_t MaxCollocList = 1000000, MinCollocList = 1;
};

struct MovingWindowSettings {
    int windowSize = 1000;
    int runs = 10;
    int lowFrequencyFilter = 2; // words rarer than this in the text are left out
    int maxGrammarWords = 100;  // the most frequent words are left out
};

// List-related choices of the current tool.
struct ListChoices {
    bool useStopList = false;
    bool useLemmaList = false;
    bool useMatchList = false;
    bool stopListAffectsSearchWords = false;
};

struct AllSettings {
    TextSettings text;
    WordlistSettings wordlist;
    ConcSettings conc;
    KeywordSettings keywords;
    IndexSettings index;
    CollocateScriptSettings collocateScript;
    MovingWindowSettings movingWindow;
    ListChoices lists;
};

} // namespace vb::engine
