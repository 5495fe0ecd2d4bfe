#pragma once

// What the choose-texts window decides without a display: the texts of the left list's
// columns, the question asked before a store, the status and summary texts, the column sorts
// of both lists, removing rows, the random orders, and dating texts (one date composed from a
// delicacy, or many dates from an auto-date file).
#include "textselection/file_listing.h"
#include "textselection/vb_file_details.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace vb::textselection
{

// ---- the left list ---------------------------------------------------------------------------

bool IsArchiveKind(TFileItemType t); // zip file, folder or file in a zip, zip in a zip
bool IsFolderItem(TFileItemType t); // folder or folder in a zip
// "Size": empty for folders; above 2,097,152 bytes in "Mb", above 2,048 in "Kb", else bytes.
QString ShellSizeText(const TVBFileItemRec &item);
// "Attributes": "ZF" for a folder in an archive, "Z" for the other archive kinds, then R H S A.
QString ShellAttributesText(const TVBFileItemRec &item);
// "Modified": the user's short date and time, empty for 0.
QString ShellModifiedText(double mod_date);
// The sort column of the left list's column (0..4).
win_filesort_type ShellSortColumn(int column);

// The folder that stored files are given: the shell folder without trailing delimiter.
QString StoreFolderOf(const QString &shell_folder);

// ---- storing ---------------------------------------------------------------------------------

struct StoreWarnings {
    bool folders = false; // WarnedAboutFolders
    bool zips = false; // WarnedAboutZips
};

// The question before storing the selected items (folder + "/" + name of each folder, any
// archive kind seen), or nothing when the store goes ahead without one. Updates the warnings
// as asking does.
std::optional<QString> StoreQuestion(const std::vector<TVBFileItemRec> &selected,
    const QString &folder, const QString &specs, bool sub_folders, StoreWarnings &warnings);

// ---- status and summary ---------------------------------------------------------------------

QString CountText(int n, bool folders); // "1 text" / "%n files", "1 folder" / "%n folders"
QString TotalSizeText(int64_t bytes);
// "<tool>: <what is chosen>"; sets the shared flag that the user has chosen texts when there
// are entries.
QString SummaryText(const QString &tool_name, const TVBFileDetails &set);
// Panel text of a clicked row of the right list: "3/10: /texts/" + file name.
QString RowStatusText(int row, const TVBFileDetails &set);

// ---- the selected-files list ---------------------------------------------------------------

inline constexpr int kStoredColumns = 7;
// The sort key of a column of the right list (Folder, Filename, Size, Words, Unicode, Date,
// Wanted).
uint8_t StoredSortKey(int column);
// A click on a column of the right list: a click on the column of the current primary key
// first reverses the direction; then the set is sorted (secondary key: file name).
void ClickStoredColumn(TVBFileDetails &set, int column, bool &down_sort_chosen);
// The row text of column `column` of entry `row`.
QString StoredCellText(TVBFileDetails &set, int row, int column, int time_line_base);

struct RemoveResult {
    bool cleared_all = false;
    int select_row = -1; // row to select afterwards, -1 for none
};
// Removes the selected rows (every or no row selected: everything).
RemoveResult RemoveRows(TVBFileDetails &set, std::vector<int> rows);

// Random selection: keeps n entries in random order when 1 <= n < Count(); false otherwise.
bool KeepRandomSelection(TVBFileDetails &set, const QString &answer, bool down_sort_chosen);
// Shuffles the set and the files of the left list (folders keep their places).
void ShuffleSetAndList(TVBFileDetails &set, TVBFileStringlist &list, std::mt19937_64 &random);

// ---- dates ----------------------------------------------------------------------------------

// Year rounded to the middle of the delicacy's unit (1 thousands, 2 hundreds, 3 tens).
int RoundedYear(int delicacy, int year);
int YearStep(int delicacy);
// The Julian day of year, month, day and hour (Algorithms of the date window).
double ComposedDate(int year, int month, int day, int hour);
// Reads "name<TAB>date" lines; names are matched without letter case.
QHash<QString, QString> ReadAutoDateLines(const QString &file_name);
// Dates the entries whose file name without extension is in `dates`; the number dated.
int ApplyAutoDates(TVBFileDetails &set, const QHash<QString, QString> &dates,
    const std::function<void(int percent)> &progress = {});

} // namespace vb::textselection
