#pragma once

// Word-list, index, cluster, concgram, character n-gram and collocate-script settings.

#include "vbbuf/common.h"

#include <cstdint>
#include <type_traits>

namespace vb::vbbuf
{

struct TWordlistSettingsRec {
    std::int32_t min_texts;
    std::int32_t min_word_length;
    std::int32_t max_word_length;
    std::int32_t min_frequency;
    std::int32_t max_frequency;
    std::int32_t type_token_basis; // standardised type/token basis
    bool omit_phrase_frames;
    bool include_dispersion;
    std::int16_t cluster_n_min;
    std::int16_t cluster_n_max;
    bool case_sensitive;
    bool lemma_headword_frequency_only;
    bool omit_headword_from_lemma_column;
    std::int32_t consistency_min_frequency; // detailed consistency
    std::int32_t consistency_min_texts;
    // Dispersion shown beyond Juilland's D, bits: 1 Gries's DP, 2 ARF (average reduced
    // frequency). After every other field, so that none of theirs moves.
    std::uint32_t extra_statistics;
    bool operator==(const TWordlistSettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TWordlistSettingsRec>);

// Relationship thresholds, in this order.
enum IndexThreshold : int {
    kDice = 0,
    kMutualInfo,
    kMI3,
    kZScore,
    kLogLikelihood,
    kTScore,
    kLogRatio,
    kCProbA,
    kCProbB,
    kDeltaPA,
    kDeltaPB,
    kIndexThresholdCount
};

// Index, cluster and relationship settings of the word-list tool's index.
struct TWordlistIndexSettingsRec {
    // Clusters from the index.
    std::int32_t cluster_from;
    std::int32_t cluster_to;
    std::int32_t min_to_show; // "index min. to show" / "show if frequency at least"
    std::int32_t cluster_min_texts;
    std::int32_t cluster_min_frequency;
    double max_frequency_percent;
    std::int32_t max_seconds_per_word; // 0: unlimited
    bool omit_phrase_frames;
    bool save_only_phrase_frames;
    bool dont_save_phrase_frames;
    bool dispersion;
    // Relationships.
    std::uint8_t stop_at;
    bool omit_same_pair;
    bool omit_numbers;
    bool pairs_both_ways;
    bool recompute_tokens;
    bool both_sides;
    std::uint8_t stoplist_mode; // 0..3
    bool any_threshold;
    std::int32_t span;
    std::int32_t min_joint_freq;
    float max_percent;
    float thresholds[kIndexThresholdCount];
    std::int32_t min_texts;
    std::int32_t min_word2_freq;
    bool operator==(const TWordlistIndexSettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TWordlistIndexSettingsRec>);

// Ten 32-bit integers, in this order.
struct TCollocateScriptSettingsRec {
    std::int32_t WordMaxLength;
    std::int32_t WordMinLength;
    std::int32_t WordMaxFreq;
    std::int32_t WordMinFreq;
    std::int32_t MaxNFiles;
    std::int32_t MinNFiles;
    std::int32_t MaxInTotalCol;
    std::int32_t MinInTotalCol;
    std::int32_t MaxCollocList;
    std::int32_t MinCollocList;
    bool operator==(const TCollocateScriptSettingsRec &) const = default;
};
static_assert(sizeof(TCollocateScriptSettingsRec) == 40);

struct TConcgramSettingsRec {
    bool show_as_tree;
    bool sort_by_frequency;
    bool process_all_words;
    bool test_any; // "test ANY statistics selected" (else ALL)
    bool thorough;
    char16_t separator[9]; // as stored: "\t" is backslash and t
    std::int32_t min_frequency;
    std::int32_t min_texts;
    std::int32_t span;
    std::int32_t max_frequency_percent;
    char16_t required_words[kShortChars];
    bool operator==(const TConcgramSettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TConcgramSettingsRec>);

// Relations tested by the concgram mutual checks, in this order.
enum ConcgramRelation : int {
    kSpecificMI = 0,
    kConcgramMI3,
    kConcgramLogLikelihood,
    kConcgramTScore,
    kConcgramZScore,
    kConcgramDice,
    kConcgramRelationCount
};

struct TConcgramMutualChecksRec {
    bool used[kConcgramRelationCount];
    float threshold[kConcgramRelationCount];
    bool operator==(const TConcgramMutualChecksRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TConcgramMutualChecksRec>);

struct TCharGramSettingsRec {
    bool omit_few_contexts;
    std::int32_t min_freq;
    std::int32_t max_freq;
    std::int32_t min_texts;
    std::int32_t max_texts;
    std::int32_t min_characters;
    std::int32_t max_characters;
    std::int32_t min_context_occurrences;
    std::int32_t max_context_words;
    std::int32_t min_pattern_frequency;
    bool word_initial;
    bool word_medial;
    bool word_final;
    bool include_punctuation;
    bool include_digits;
    bool ignore_word_positions;
    bool operator==(const TCharGramSettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TCharGramSettingsRec>);

} // namespace vb::vbbuf
