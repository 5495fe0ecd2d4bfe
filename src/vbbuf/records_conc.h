#pragma once

// The dazazevance settings record (also holding collocate, cluster and search settings).

#include "vbbuf/common.h"

#include <cstdint>
#include <type_traits>

namespace vb::vbbuf
{

struct TConcSaveRec {
    // Search words.
    char16_t search_word[kShortChars];
    char16_t excluding[kShortChars];
    char16_t context_word[kShortChars];
    bool stop_list_affects_search_words;
    bool separate_search_words;
    std::int32_t entries_wanted_per_sw; // "max. dazazevance entries wanted", all search words together
    std::int32_t avoid_hits_within; // -1: no restriction
    bool randomising;
    std::int32_t random_range; // "1 in" 2..1000
    bool skip_punctuation; // skip punctuation between words / in word clusters
    // Display.
    std::uint8_t sort_keys[3]; // first, second and third sort preference
    bool hide_undefined_tags;
    bool hide_tag_file_tags;
    bool hide_words;
    bool show_sentence_only;
    bool hide_search_word;
    bool show_filename_with_path;
    bool show_percentages;
    bool pad_search_word;
    bool blanking;
    bool plot_files_before_search_words;
    bool show_collocate_zero_frequencies;
    std::int32_t characters_to_save; // 500..3000 from the settings file
    std::int32_t max_tag_gap; // 100..1000 from the settings file
    bool ignore_conc_text_stats; // inverse of "thorough" index-based dazazevancing
    // Collocates.
    std::int32_t min_collocate_length;
    std::int32_t min_collocate_frequency;
    std::int32_t min_collocate_texts;
    std::int16_t collocate_horizon_left;
    std::int16_t collocate_horizon_right;
    bool collocates_case_sensitive;
    bool merge_search_words_in_collocation;
    std::uint8_t collocates_stop_at; // index in the list of collocate blockers
    std::int16_t context_horizon_left;
    std::int16_t context_horizon_right;
    // Clusters.
    std::int16_t cluster_to_left;
    std::int16_t cluster_to_right;
    std::int16_t cluster_min_freq;
    std::int16_t cluster_n_min;
    std::int16_t cluster_n_max;
    bool cluster_case_sensitive;
    // Entries wanted per search word (a script's "fetch", the search settings); 0 or less:
    // no limit. After every other field, so that none of theirs moves.
    std::int32_t entries_per_search_word;
    // Collocate statistics shown beyond the usual set, bits: 1 delta P (both directions), 2 MI2,
    // 4 log odds ratio, 8 minimum sensitivity. Also after every other field.
    std::uint32_t collocate_statistics;
    bool operator==(const TConcSaveRec &) const = default;
};
static_assert(std::is_trivially_copyable_v<TConcSaveRec>);

} // namespace vb::vbbuf
