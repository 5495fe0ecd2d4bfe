#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vb::runtime
{

// The suite's kinds of result list (`TVerbariumList`), 0..42. Each has a default file
// extension (with its dot, lower case, unique across the table) and the tool that opens it.
enum TVerbariumList : int {
    vl_wordlist = 0,
    vl_keywords = 1,
    vl_keyword_database = 2,
    vl_associates = 3,
    vl_clumps = 4,
    vl_index = 5,
    vl_clusters = 6,
    vl_consistency = 7,
    vl_detailed_consistency = 8,
    vl_mutual_information = 9,
    vl_dazazevance = 10,
    vl_collocates = 11,
    vl_patterns = 12,
    vl_dazazevance_plot = 13,
    vl_dispersion = 14,
    vl_chargrams = 15,
    vl_concgrams = 16,
    vl_aligned_text = 17,
    vl_moving_window = 18,
    vl_statistics = 19,
    vl_lemma_list = 20,
    vl_match_list = 21,
    vl_plain_text = 22,
    vl_tag_file = 23,
    vl_stop_list = 24,
    vl_chosen_texts = 25,
    vl_favourites = 26,
    vl_script = 27,
    vl_html = 28,
    vl_xml = 29,
    vl_settings = 30,
    vl_zip = 31,
    vl_keyness_plot = 32,
    vl_key_dispersion = 33,
    vl_tidied_text = 34,
    vl_converted_text = 35,
    vl_rename_list = 36,
    vl_web_list = 37,
    vl_sample = 38,
    vl_pairs = 39,
    vl_word_cloud = 40,
    vl_text_list = 41,
    vl_none = 42,
};
inline constexpr int kListTypeCount = 43;

// ".lst" for 0, ".kws" for 1, ".cnc" for 10, ".txt" for 22 ...; "" outside 0..42 and for 42.
QString DefaultExtFromListType(int list_type);
// The tool that opens a file of that kind (17 when no tool does).
int ToolTypeFromListType(int list_type);
// A short English description of the kind ("word list", ...), for file dialogs.
QString ListTypeDescription(int list_type);
// The list type whose default extension equals `ext` ignoring case ("lst" and ".lst" both
// work; a full file name works too: its last extension is taken); vl_none (42) when none.
int ListTypeFromFileExt(const QString &ext);
// ToolTypeFromListType(ListTypeFromFileExt(ext)); 17 when no list type matches.
int ToolTypeFromFileExt(const QString &ext);
// The extensions of the suite's own file kinds (those opened by tools 0..5 other than plain
// text, html and xml), without dots, separated by ";" ("lst;kws;kdb;...").
QString VBFileExtensions();

// A batch-results archive: a zip whose file members all carry the default extension of one
// list type opened by tool 0, 1 or 2 (as the script runner zips its results). Returns that
// list type, or nothing for any other file.
std::optional<int> BatchZipListType(const QString &zip_path);
bool IsABatchZipFileForListType(const QString &zip_path, int &list_type);

// The last extension of a file name with its dot ("a.b.txt" -> ".txt"; "" when none).
QString FileExtension(const QString &filename);

} // namespace vb::runtime
