#pragma once

// Key-words settings and key-words database settings.

#include "vbbuf/common.h"

#include <cstdint>
#include <type_traits>

namespace vb::vbbuf
{

struct TKeywordsSettingsRec {
    char16_t reference_corpus[kPathChars];
    std::int32_t max_keywords;
    std::int32_t min_frequency;
    double min_percent_of_texts;
    double min_bic;
    double min_log_ratio;
    double max_p;
    bool bic_for_plot_keyness;
    bool full_lemma_processing;
    bool text_dispersion_keyness;
    bool exclude_negative;
    bool output_all_to_one_file;
    std::int32_t min_link_type_frequency;
    std::int32_t min_link_distance;
    std::int32_t max_link_distance;
    std::int32_t min_link_strength;
    std::int32_t max_compute_link_frequency;
    std::int32_t min_cluster_frequency;
    char16_t sort; // upper-case first letter of the sort, 'B' = by keyness
    // The keyness statistic, which also gives the p value: 0 log-likelihood, 1 chi-square.
    // After every other field, so that none of theirs moves.
    std::uint8_t keyness_statistic;
    // Added later still, after every other field (no padding before them): the p threshold's
    // correction for the number of words tested (0 none, 1 Bonferroni, 2 Benjamini-Hochberg);
    // the statistics shown beyond the usual set, bits: 1 log ratio 95% confidence interval,
    // 2 odds ratio, 4 Yates' chi-square, 8 Fisher's exact p, 16 ELL, 32 Simple Maths; and
    // Simple Maths' smoothing constant.
    std::uint8_t p_correction;
    std::uint32_t extra_statistics;
    double simple_maths_k;
    bool operator==(const TKeywordsSettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TKeywordsSettingsRec>);

struct TKeywordsDatabaseSettingsRec {
    bool compute_followup_scores;
    std::int32_t max_followups;
    std::int32_t min_clump_match_percent;
    std::int32_t min_kws_per_text;
    std::int32_t min_frequency;
    std::int32_t min_associates_texts;
    std::uint8_t associates_statistic;
    std::int32_t min_strength; // 0..100
    std::int32_t max_associates_per_entry;
    bool operator==(const TKeywordsDatabaseSettingsRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TKeywordsDatabaseSettingsRec>);

} // namespace vb::vbbuf
