/*
 * Writes result tables to disk as tab-separated text, XML, RTF or an Excel workbook, and builds
 * those tables from word list, concordance and keyword results. Every writer walks a table through
 * ForEachRow: first the rows it holds, then those its `more` callback makes, so large tables are
 * made and written one row at a time. The text writers gather output in an Output buffer that is
 * appended to the file as it grows and committed at the end. The workbook writer lets
 * libxlsxwriter write into a private folder beside the target, then syncs the file and renames it
 * over the target. ExportTables picks the writer from the format; TablesOf and the extra-column
 * helpers fill headings and cells in the same column order.
 */
#include "engine/exports.h"

// GCC 12 misreads moves of std::variant<std::string, ...> inside vectors as uses of
// uninitialised memory.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/result_files.h"
#include "engine/text_source.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace vb::engine {

namespace {

std::string Num(double v)
{
    if (!std::isfinite(v))
        return v > 0 ? "inf" : (v < 0 ? "-inf" : "nan");
    char buf[64];
    if (v != 0 && (std::fabs(v) < 0.0001 || std::fabs(v) >= 1e15))
        std::snprintf(buf, sizeof buf, "%.6g", v);
    else
        std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// Renders a cell as text whatever alternative it holds; doubles go through Num, so the text, XML
// and RTF writers show numbers the same way.
std::string CellText(const Cell &c)
{
    if (auto s = std::get_if<std::string>(&c))
        return *s;
    if (auto d = std::get_if<double>(&c))
        return Num(*d);
    // With the string and double cases handled, the remaining alternative is int64_t.
    return std::to_string(std::get<int64_t>(c));
}

// A tab or line break inside a value would split it into extra columns or rows of the
// tab-separated file, so each becomes a space. The string is taken by value and changed in place.
std::string TsvSafe(std::string s)
{
    for (char &c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

// Escapes the characters that would close an attribute value or start markup. Other control
// characters below 0x20, which XML 1.0 does not allow, become spaces; tab, newline and carriage
// return are kept. Every attribute written in this file is quoted with double quotes, so the
// apostrophe is left as it is.
std::string XmlEscape(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += ' ';
            else
                out.push_back(c);
        }
    }
    return out;
}

std::string RtfEscape(std::string_view s)
{
    std::string out;
    const char *p = s.data(), *end = p + s.size();
    while (p < end) {
        int len = 1;
        char32_t c = DecodeUtf8At(p, end, len);
        p += len;
        if (c == '\\' || c == '{' || c == '}') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c == '\t' || c == '\n' || c == '\r') {
            out.push_back(' ');
        } else if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x10000) {
            out += "\\u" + std::to_string(int16_t(uint16_t(c))) + "?";
        } else {
            c -= 0x10000;
            out += "\\u" + std::to_string(int16_t(uint16_t(0xD800 + (c >> 10)))) + "?";
            out += "\\u" + std::to_string(int16_t(uint16_t(0xDC00 + (c & 0x3FF)))) + "?";
        }
    }
    return out;
}

// Calls f(row) for the table's rows, those it holds and then those it makes, at most `limit`.
template <class F>
void ForEachRow(const Table &tab, F &&f, size_t limit = SIZE_MAX)
{
    // n counts held and made rows together, so limit caps their total; a held row past the limit
    // ends the walk before any row is made.
    size_t n = 0;
    for (const auto &row : tab.rows) {
        if (n++ >= limit)
            return;
        f(row);
    }
    // Without a `more` callback the held rows are the whole table.
    if (!tab.more)
        return;
    // One row vector is reused for every made row and cleared before `more` fills it, so f must
    // not keep a reference to it past the call.
    std::vector<Cell> row;
    while (n < limit) {
        row.clear();
        if (!tab.more(row))
            return;
        ++n;
        f(row);
    }
}

// Output gathered in memory and handed to the file a megabyte at a time.
class Output {
public:
    explicit Output(const std::string &path) : m_file(path) {}
    std::string &Text() { return m_text; }
    // Appends the buffer to the file once it reaches 1 MiB (1u << 20 bytes), or at once when
    // always is set, then empties it. The writers call this after each row, so memory stays near a
    // megabyte plus one row.
    void Flush(bool always = false)
    {
        if (always || m_text.size() >= (1u << 20)) {
            m_file.Append(m_text);
            m_text.clear();
        }
    }
    // Whatever is still buffered goes to the file before m_file.Commit, whose result and message
    // in error are returned.
    bool Commit(std::string &error)
    {
        Flush(true);
        return m_file.Commit(error);
    }

private:
    AtomicFileWriter m_file;
    std::string m_text;
};

// Writes one tab-separated file per table: the first to path itself, each later one beside it,
// named from path's stem and the table name and always ending in .txt. For path "/out/list.txt"
// and table "statistics" that is "/out/list_statistics.txt". Files are committed one by one, so a
// failure on a later table returns false with the earlier files already written.
bool WriteTxt(const std::vector<Table> &tables, const std::string &path, std::string &error)
{
    for (size_t t = 0; t < tables.size(); ++t) {
        const Table &tab = tables[t];
        std::string file = path;
        if (t > 0) {
            std::filesystem::path p(path);
            file = (p.parent_path() / (p.stem().string() + "_" + tab.name + ".txt")).string();
        }
        Output out(file);
        std::string &text = out.Text();
        for (size_t i = 0; i < tab.headings.size(); ++i) {
            if (i)
                text += '\t';
            text += tab.headings[i];
        }
        text += '\n';
        // Cells are joined by tabs without quoting, so TsvSafe is what keeps each row on one line.
        ForEachRow(tab, [&](const std::vector<Cell> &row) {
            for (size_t i = 0; i < row.size(); ++i) {
                if (i)
                    text += '\t';
                text += TsvSafe(CellText(row[i]));
            }
            text += '\n';
            out.Flush();
        });
        if (!out.Commit(error))
            return false;
    }
    return true;
}

// Builds one XML document: the header's settings and text names first, then each table as rows of
// cells. Each cell is named after the heading in its column, and a cell beyond the last heading
// gets an empty name.
bool WriteXml(const std::vector<Table> &tables, const ResultHeader &h, const std::string &kind,
              const std::string &path, std::string &error)
{
    Output out(path);
    std::string &text = out.Text();
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<results kind=\"" + XmlEscape(kind) +
           "\" created=\"" + XmlEscape(h.created) + "\">\n<settings>\n";
    for (const auto &[k, v] : h.settings)
        text += "  <setting name=\"" + XmlEscape(k) + "\">" + XmlEscape(v) + "</setting>\n";
    text += "</settings>\n<texts>\n";
    for (const auto &t : h.texts)
        text += "  <text>" + XmlEscape(t) + "</text>\n";
    text += "</texts>\n";
    for (const auto &tab : tables) {
        text += "<table name=\"" + XmlEscape(tab.name) + "\">\n";
        ForEachRow(tab, [&](const std::vector<Cell> &row) {
            text += "  <row>";
            for (size_t i = 0; i < row.size(); ++i)
                text += "<cell name=\"" + XmlEscape(i < tab.headings.size() ? tab.headings[i] : "") +
                        "\">" + XmlEscape(CellText(row[i])) + "</cell>";
            text += "</row>\n";
            out.Flush();
        });
        text += "</table>\n";
    }
    text += "</results>\n";
    return out.Commit(error);
}

bool WriteRtf(const std::vector<Table> &tables, const ResultHeader &h, const std::string &kind,
              const std::string &path, std::string &error)
{
    Output out(path);
    std::string &text = out.Text();
    text = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\fs20\n";
    text += "{\\b " + RtfEscape(kind) + "}\\par\n";
    for (const auto &[k, v] : h.settings)
        text += RtfEscape(k) + ": " + RtfEscape(v) + "\\par\n";
    for (const auto &tab : tables) {
        text += "\\par{\\b " + RtfEscape(tab.name) + "}\\par\n{\\b ";
        for (size_t i = 0; i < tab.headings.size(); ++i)
            text += (i ? "\\tab " : "") + RtfEscape(tab.headings[i]);
        text += "}\\par\n";
        ForEachRow(tab, [&](const std::vector<Cell> &row) {
            for (size_t i = 0; i < row.size(); ++i)
                text += (i ? "\\tab " : "") + RtfEscape(CellText(row[i]));
            text += "\\par\n";
            out.Flush();
        });
    }
    text += "}\n";
    return out.Commit(error);
}

// Makes a table name usable as a worksheet name. Characters Excel refuses in sheet names become
// '_', the name is cut to 31 bytes, and an empty name becomes "sheet".
std::string SheetName(std::string s)
{
    for (char &c : s)
        if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos)
            c = '_';
    if (s.size() > 31)
        s.resize(31);
    return s.empty() ? "sheet" : s;
}

// A folder of this process's own beside an output ("<path>.part<pid>-XXXXXX", mode 0700),
// for writers that open their file by name: nobody else can plant a name inside it. It goes
// with whatever is left in it.
class PrivateFolderBeside {
public:
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder. On failure m_folder
    // stays empty, Ok() is false and errno holds the cause for the caller. A name over 255 bytes,
    // the usual limit for one path component, is replaced by a short one without the file's name.
    explicit PrivateFolderBeside(const std::string &path)
    {
        const std::filesystem::path target(path);
        std::string name = target.filename().string() + ".part" + std::to_string(::getpid()) + "-XXXXXX";
        if (name.size() > 255)
            name = ".part" + std::to_string(::getpid()) + "-XXXXXX";
        std::string tmpl = (target.parent_path() / name).string();
        if (::mkdtemp(tmpl.data()))
            m_folder = tmpl;
    }
    // Errors go to ec and are ignored, so destruction never throws. After a successful
    // SyncAndRename the workbook is no longer inside the folder.
    ~PrivateFolderBeside()
    {
        if (m_folder.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    PrivateFolderBeside(const PrivateFolderBeside &) = delete;
    PrivateFolderBeside &operator=(const PrivateFolderBeside &) = delete;
    bool Ok() const { return !m_folder.empty(); }
    std::string File(const std::string &name) const { return m_folder + "/" + name; }

private:
    std::string m_folder;
};

// Flushes a finished file to the disk and renames it over `path`.
bool SyncAndRename(const std::string &from, const std::string &path)
{
    // O_NOFOLLOW makes open fail when the name is a symbolic link. The private folder sits in
    // path's own folder, and rename there replaces path in one step, so readers see either the old
    // file or the whole new one; on failure errno holds the cause.
    const int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !SyncAndClose(fd))
        return false;
    return std::rename(from.c_str(), path.c_str()) == 0;
}

bool WriteXlsx(const std::vector<Table> &tables, const ResultHeader &h, const std::string &path,
               std::string &error)
{
    // The library opens its file by name: it writes inside a folder of our own.
    PrivateFolderBeside folder(path);
    if (!folder.Ok()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string tmp = folder.File("book.xlsx");
    // Rows go to disk as they are written, so a large table never sits in memory whole.
    lxw_workbook_options options{};
    // In this mode libxlsxwriter writes out a row once a later row is begun, so rows must arrive
    // in increasing order; heading row 0 followed by rows r + 1 keeps that order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(tmp.c_str(), &options);
    if (!wb) {
        error = path + ": cannot create the workbook";
        return false;
    }
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    // When the library refuses a sheet, for instance because its name is already in use, it
    // returns null and that table is left out of the workbook without an error.
    auto addSheet = [&](const Table &tab) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, SheetName(tab.name).c_str());
        if (!ws)
            return;
        for (size_t i = 0; i < tab.headings.size(); ++i)
            worksheet_write_string(ws, 0, lxw_col_t(i), tab.headings[i].c_str(), bold);
        // A worksheet holds at most 1,048,576 rows.
        size_t r = 0;
        // The limit 1048575 leaves room for the heading row within the 1,048,576 rows a worksheet
        // can hold.
        ForEachRow(tab, [&](const std::vector<Cell> &row) {
            for (size_t i = 0; i < row.size(); ++i) {
                const auto rr = lxw_row_t(r + 1);
                const auto cc = lxw_col_t(i);
                if (auto s = std::get_if<std::string>(&row[i])) {
                    // Longer strings are cut to 32767 bytes, the most characters an Excel cell
                    // holds.
                    std::string v = s->size() > 32767 ? s->substr(0, 32767) : *s;
                    worksheet_write_string(ws, rr, cc, v.c_str(), nullptr);
                } else if (auto d = std::get_if<double>(&row[i])) {
                    // Excel cannot store infinities or NaN as numbers, so they are written as
                    // Num's text instead.
                    if (std::isfinite(*d))
                        worksheet_write_number(ws, rr, cc, *d, nullptr);
                    else
                        worksheet_write_string(ws, rr, cc, Num(*d).c_str(), nullptr);
                } else {
                    // int64 values become doubles; values above 2^53 lose their lowest digits.
                    worksheet_write_number(ws, rr, cc, double(std::get<int64_t>(row[i])), nullptr);
                }
            }
            ++r;
        }, 1048575);
    };
    for (const auto &tab : tables)
        addSheet(tab);
    // The settings sheet comes last, with columns for name and value, and is built from held rows
    // only.
    Table settings{"settings", {"setting", "value"}, {}};
    for (const auto &[k, v] : h.settings)
        settings.rows.push_back({k, v});
    addSheet(settings);
    // workbook_close writes the whole package, and only once it succeeds is the file synced and
    // renamed.
    if (workbook_close(wb) != LXW_NO_ERROR) {
        error = path + ": cannot write the workbook";
        return false;
    }
    if (!SyncAndRename(tmp, path)) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

// Any other value, kNoFormat included, gives an empty extension.
std::string ExtensionOf(ExportFormat format)
{
    switch (format) {
    case kPlainText: return ".txt";
    case kXml: return ".xml";
    case kExcel: return ".xlsx";
    case kRichText: return ".rtf";
    default: return "";
    }
}

// Hands the tables to the writer for format. Plain text uses neither header nor kind, and Excel
// does not use kind. Any other value, such as kNoFormat, fails with a message in error.
bool ExportTables(const std::vector<Table> &tables, const ResultHeader &header,
                  const std::string &kind, const std::string &path, ExportFormat format,
                  std::string &error)
{
    switch (format) {
    case kPlainText: return WriteTxt(tables, path, error);
    case kXml: return WriteXml(tables, header, kind, path, error);
    case kExcel: return WriteXlsx(tables, header, path, error);
    case kRichText: return WriteRtf(tables, header, kind, path, error);
    default: error = "no export format chosen"; return false;
    }
}

// ---- tables of each result ----

namespace {

// A p value as shown: one below 1e-300 (a double cannot tell it from 0) as "< 1e-300".
Cell PValueCell(double p)
{
    // NaN compares false here and is returned as a double, which Num shows as "nan".
    if (p < 1e-300)
        return std::string("< 1e-300");
    return p;
}

// The columns asked for beyond the usual set go after all others, so readers of the usual
// columns find them where they were.
template <class Entry>
void AddExtraHeadings(Table &t, const std::vector<ExtraColumn<Entry>> &columns, uint32_t bits)
{
    // Headings follow the columns' order, filtered by bits, exactly as AddExtraCells walks them,
    // so the nth extra heading sits over the nth extra cell.
    for (const auto &c : columns)
        if (bits & c.bit)
            t.headings.emplace_back(c.heading);
}

// A value not computed (a statistic undefined for the entry) is an empty cell.
template <class Entry>
void AddExtraCells(std::vector<Cell> &row, const std::vector<ExtraColumn<Entry>> &columns, uint32_t bits,
                   const Entry &e)
{
    // A column whose bit is clear is skipped here just as in AddExtraHeadings, so rows stay as
    // wide as their headings; p-value columns go through PValueCell.
    for (const auto &c : columns) {
        if (!(bits & c.bit))
            continue;
        const double v = c.get(e);
        if (std::isnan(v))
            row.emplace_back(std::in_place_type<std::string>);
        else if (c.pValue)
            row.push_back(PValueCell(v));
        else
            row.emplace_back(v);
    }
}

} // namespace

// Returns only the extra cells, for the caller to append to a row it builds itself.
std::vector<Cell> CollocateExtraCells(const CollocateEntry &c, uint32_t bits)
{
    std::vector<Cell> row;
    AddExtraCells(row, CollocateExtraColumns(), bits, c);
    return row;
}

std::vector<std::string> CollocateExtraHeadings(uint32_t bits)
{
    // A scratch Table lets the shared AddExtraHeadings fill in the headings, which are then
    // returned on their own.
    Table t;
    AddExtraHeadings(t, CollocateExtraColumns(), bits);
    return t.headings;
}

// Returns three tables: the main list (named clusters or wordlist), a statistics table with an
// Overall row followed by one row per text, and the word-length distribution.
std::vector<Table> TablesOf(const WordListResult &r)
{
    std::vector<Table> out;
    Table main{r.clusters ? "clusters" : "wordlist",
               {"N", r.clusters ? "Cluster" : "Word", "Freq.", "%", "Texts", "% Texts", "Dispersion",
                "Lemmas", "Set"},
               {}};
    AddExtraHeadings(main, WordListExtraColumns(), r.extraColumns);
    // A list of a large corpus has millions of entries: rows are made as they are written.
    main.more = [&r, n = size_t(0)](std::vector<Cell> &row) mutable {
        if (n >= r.entries.size())
            return false;
        const WordEntry &e = r.entries[n++];
        // Set is "*" for matched entries and empty otherwise; the extra cells follow the nine
        // usual ones, matching the headings.
        row = {int64_t(n), e.word, int64_t(e.freq), r.Percent(e.freq), int64_t(e.texts),
               r.TextPercent(e.texts), e.dispersion, e.lemmas, std::string(e.matched ? "*" : "")};
        AddExtraCells(row, WordListExtraColumns(), r.extraColumns, e);
        return true;
    };
    out.push_back(std::move(main));
    Table st{"statistics", {"Text", "Characters", "Tokens (running words)", "Tokens used for word list",
                            "Types (distinct words)", "Type/token ratio (%)", "Standardised TTR (%)",
                            "Standardised TTR std. dev.", "STTR basis", "Mean word length (characters)",
                            "Word length std. dev.", "Sentences", "Mean sentence length (words)",
                            "Paragraphs", "Sections"},
             {}};
    auto addStats = [&](const TextStatistics &s, const std::string &name) {
        st.rows.push_back({name, int64_t(s.characters), int64_t(s.tokens), int64_t(s.tokensUsed),
                           int64_t(s.types), s.TypeTokenRatio(), s.Sttr(), s.SttrSd(),
                           int64_t(r.ttrBasis), s.MeanWordLength(), s.WordLengthSd(),
                           int64_t(s.sentences), s.MeanSentenceLength(), int64_t(s.paragraphs),
                           int64_t(s.sections)});
    };
    addStats(r.overall, "Overall");
    for (const auto &s : r.perText)
        addStats(s, s.name);
    out.push_back(std::move(st));
    Table lengths{"lengths", {"Length (characters)", "Words"}, {}};
    // Bucket 0 is skipped and only lengths that have words get a row; the bucket at
    // kMaxLengthBucket is labelled with a trailing "+".
    for (size_t i = 1; i < r.overall.lengths.size(); ++i)
        if (r.overall.lengths[i])
            lengths.rows.push_back({std::to_string(i) + (i == kMaxLengthBucket ? "+" : ""),
                                    int64_t(r.overall.lengths[i])});
    out.push_back(std::move(lengths));
    return out;
}

// Returns the lines table, a collocates table whose position columns depend on the result's left
// and right spans, and a clusters table.
std::vector<Table> TablesOf(const ConcResult &r, int saveTextCharacters)
{
    std::vector<Table> out;
    Table lines{"dazazevance", {"N", "Left", "Hit", "Right", "Search word", "Text", "Word #",
                                "Sentence", "Paragraph", "Position %"},
                {}};
    // At least one character of context is kept on each side, even when saveTextCharacters is zero
    // or negative.
    const size_t keep = size_t(std::max(1, saveTextCharacters));
    // Contexts are cut in code points after conversion to UTF-32, so a multi-byte character is
    // never split. With keep 3, the left context "a big cat" keeps "cat" and the right context
    // "sat down" keeps "sat".
    auto lastChars = [&](std::string_view s) {
        std::u32string u = Utf8ToUtf32(s);
        if (u.size() > keep)
            u.erase(0, u.size() - keep);
        return Utf32ToUtf8(u);
    };
    auto firstChars = [&](std::string_view s) {
        std::u32string u = Utf8ToUtf32(s);
        if (u.size() > keep)
            u.resize(keep);
        return Utf32ToUtf8(u);
    };
    int64_t n = 0;
    std::string context, unread;
    for (const auto &l : r.lines) {
        // context and unread are reused for every line, and Context refills them each time.
        r.Context(l, context, unread);
        std::string_view c(context);
        // hitStart and hitLength count bytes of the context, which is split into left, hit and
        // right. A search word or text number out of range gives an empty cell.
        lines.rows.push_back(
            {++n, lastChars(c.substr(0, l.hitStart)), std::string(c.substr(l.hitStart, l.hitLength)),
             firstChars(c.substr(l.hitStart + l.hitLength)),
             l.searchWord < r.searchWords.size() ? r.searchWords[l.searchWord] : std::string(),
             l.text < r.header.texts.size() ? r.header.texts[l.text] : std::string(),
             int64_t(l.wordNumber), int64_t(l.sentence), int64_t(l.paragraph), double(l.position)});
    }
    out.push_back(std::move(lines));
    Table col{"collocates", {"N", "Word", "Total", "Left", "Right", "Corpus freq.", "MI", "MI3",
                             "T score", "Z score", "Log-likelihood", "Dice", "Log Dice"},
              {}};
    // Position headings run from the farthest left down to L1, then from R1 outward. Each
    // collocate's byPosition values fill them in order, so their count and order must match these
    // headings.
    for (int i = r.collocateLeft; i >= 1; --i)
        col.headings.push_back("L" + std::to_string(i));
    for (int i = 1; i <= r.collocateRight; ++i)
        col.headings.push_back("R" + std::to_string(i));
    AddExtraHeadings(col, CollocateExtraColumns(), r.collocateColumns);
    n = 0;
    for (const auto &c : r.collocates) {
        std::vector<Cell> row;
        // Room for the 13 usual cells plus one per position; extra cells may still grow the row.
        row.reserve(13 + c.byPosition.size());
        row.emplace_back(++n);
        row.emplace_back(std::in_place_type<std::string>, c.word);
        for (uint64_t v : {c.total, c.left, c.right, c.corpusFreq})
            row.emplace_back(int64_t(v));
        for (double v : {c.stats.mi, c.stats.mi3, c.stats.t, c.stats.z, c.stats.logLikelihood,
                         c.stats.dice, c.stats.logDice})
            row.emplace_back(v);
        for (uint32_t v : c.byPosition)
            row.push_back(int64_t(v));
        AddExtraCells(row, CollocateExtraColumns(), r.collocateColumns, c);
        col.rows.push_back(std::move(row));
    }
    out.push_back(std::move(col));
    Table cl{"clusters", {"N", "Cluster", "Freq."}, {}};
    n = 0;
    for (const auto &c : r.clusters)
        cl.rows.push_back({++n, c.words, int64_t(c.freq)});
    out.push_back(std::move(cl));
    return out;
}

// One keywords table, numbered from 1, with the p value through PValueCell and any extra columns
// last.
std::vector<Table> TablesOf(const KeywordResult &r)
{
    std::vector<Table> out;
    Table t{"keywords", {"N", "Key word", "Freq.", "%", "Texts", "RC. Freq.", "RC. %", "Keyness",
                         "P", "Log-likelihood", "Chi-square", "Log ratio", "BIC", "%DIFF"},
            {}};
    AddExtraHeadings(t, KeywordExtraColumns(), r.extraColumns);
    int64_t n = 0;
    for (const auto &e : r.entries) {
        t.rows.push_back({++n, e.word, int64_t(e.freq), e.percent, int64_t(e.texts),
                          int64_t(e.refFreq), e.refPercent, e.keyness, PValueCell(e.p), e.k.logLikelihood,
                          e.k.chiSquare, e.k.logRatio, e.k.bic, e.k.percentDiff});
        AddExtraCells(t.rows.back(), KeywordExtraColumns(), r.extraColumns, e);
    }
    out.push_back(std::move(t));
    return out;
}

} // namespace vb::engine
