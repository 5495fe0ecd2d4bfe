#pragma once
// Exports of results, chosen by the format byte: 0 plain text, 1 XML, 2 Excel, 3 rich text.
//
//  - plain text: UTF-8, tab-separated, one heading row, one row per entry; the further tables
//    of a result (statistics, collocates, clusters) go to sibling files "<stem>_<table>.txt";
//  - XML: UTF-8, <results kind=".."><settings><setting name="..">..</setting></settings>
//    <table name=".."><row><cell name="heading">value</cell>...</row></table>...</results>;
//  - Excel: one worksheet per table (heading row in bold), a last sheet "settings";
//  - rich text: RTF 1 with \uN escapes, one table per result table, cells separated by tabs.
#include "engine/results.h"

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace vb::engine {

enum ExportFormat : uint8_t { kPlainText = 0, kXml = 1, kExcel = 2, kRichText = 3, kNoFormat = 4 };

using Cell = std::variant<std::string, double, int64_t>;

struct Table {
    std::string name;
    std::vector<std::string> headings;
    std::vector<std::vector<Cell>> rows;
    // Rows made while they are written, after `rows` (tables too large to hold at once):
    // fills the next row and returns true, or returns false when there is none.
    std::function<bool(std::vector<Cell> &row)> more = {};
};

// The tables each result exports, in order (the first is the main one). A table may make its
// rows from the result as they are written: the result must outlive the tables.
std::vector<Table> TablesOf(const WordListResult &r);
std::vector<Table> TablesOf(const ConcResult &r, int saveTextCharacters);
std::vector<Table> TablesOf(const KeywordResult &r);
// The headings and cells of the collocate statistics `bits` asks for beyond the usual set
// (stats::AssociationExtra), for tables of collocates made elsewhere.
std::vector<std::string> CollocateExtraHeadings(uint32_t bits);
std::vector<Cell> CollocateExtraCells(const CollocateEntry &c, uint32_t bits);

bool ExportTables(const std::vector<Table> &tables, const ResultHeader &header,
                  const std::string &kind, const std::string &path, ExportFormat format,
                  std::string &error);

// The file extension of a format (".txt", ".xml", ".xlsx", ".rtf"); "" for none.
std::string ExtensionOf(ExportFormat format);

} // namespace vb::engine
