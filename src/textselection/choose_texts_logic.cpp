/*
 * Works out what the choose-texts window shows and decides without touching a display: cell,
 * status and summary texts for both file lists, the question asked before storing folders or
 * archives, column sorts, row removal, random selection and shuffling, and text dates. The
 * functions are free-standing and share no state of their own; they work on the TVBFileDetails set
 * of chosen texts and the TVBFileStringlist of the left list passed in by the caller.
 * StoreQuestion and ClickStoredColumn update caller-owned flags, so the caller must keep them
 * between calls. Auto-dating reads a name-to-date table with ReadAutoDateLines and then applies it
 * with ApplyAutoDates.
 */
#include "textselection/choose_texts_logic.h"

#include "textselection/textselection_support.h"

#include "runtime/file_contents.h"
#include "runtime/julian.h"
#include "runtime/texts.h"
#include "vbbuf/vbbuf.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace vb::textselection
{

using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

bool IsArchiveKind(TFileItemType t)
{
    // Relies on the archive item kinds lying in one unbroken enum range from tf_zip_file to
    // tf_zip_in_zip.
    return t >= tf_zip_file && t <= tf_zip_in_zip;
}

bool IsFolderItem(TFileItemType t)
{
    return t == tf_folder || t == tf_folder_in_zip;
}

QString ShellSizeText(const TVBFileItemRec &item)
{
    if (IsFolderItem(item.ItemType))
        return {};
    // Integer division truncates: 3,000,000 bytes shows as "2Mb", 5,000 bytes as "4Kb", and
    // exactly 2,048 stays in bytes.
    if (item.Size > 2097152)
        return runtime::IntToDecStr(item.Size / 1048576) + QStringLiteral("Mb");
    if (item.Size > 2048)
        return runtime::IntToDecStr(item.Size / 1024) + QStringLiteral("Kb");
    return runtime::IntToDecStr(item.Size);
}

QString ShellAttributesText(const TVBFileItemRec &item)
{
    QString s;
    if (item.ItemType == tf_folder_in_zip)
        s = QStringLiteral("ZF");
    else if (IsArchiveKind(item.ItemType))
        s = QStringLiteral("Z");
    const struct {
        int32_t bit;
        char letter;
    } bits[]
        = { { fa_readonly, 'R' }, { fa_hidden, 'H' }, { fa_system, 'S' }, { fa_archive, 'A' } };
    // Letters follow the archive prefix in the fixed order R H S A, so a read-only archived zip
    // gives "ZRA".
    for (const auto &b : bits)
        if (item.Attributes & b.bit)
            s += QLatin1Char(b.letter);
    return s;
}

QString ShellModifiedText(double mod_date)
{
    if (mod_date == 0)
        return {};
    return QLocale().toString(runtime::QDateTimeFromDateTime(mod_date), QLocale::ShortFormat);
}

win_filesort_type ShellSortColumn(int column)
{
    // Column numbers are cast straight to the sort enum, so columns 0..4 must match its first five
    // values; anything else sorts by name.
    return column >= 0 && column <= 4 ? win_filesort_type(column) : win_sort_nome;
}

QString StoreFolderOf(const QString &shell_folder)
{
    QString folder = shell_folder;
    // The size check keeps a lone "/" so the root stays the root; "/texts//" becomes "/texts".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

std::optional<QString> StoreQuestion(const std::vector<TVBFileItemRec> &selected,
    const QString &folder, const QString &specs, bool sub_folders, StoreWarnings &warnings)
{
    if (warnings.folders && warnings.zips)
        return std::nullopt;
    QString folders;
    bool zips = false;
    for (const TVBFileItemRec &item : selected) {
        if (item.ItemType == tf_folder) {
            // Only the first folder carries the full path; later ones add just their short names,
            // e.g. "/texts/a, b".
            if (folders.isEmpty())
                folders = (folder == u"/" ? folder : folder + u'/') + item.Shortname;
            else
                folders += QStringLiteral(", ") + item.Shortname;
        } else if (IsArchiveKind(item.ItemType)) {
            zips = true;
        }
    }
    if (folders.isEmpty() && !zips)
        return std::nullopt;
    // A folder already asked about is not asked about again; zips only once.
    if (folders.isEmpty() || warnings.folders) {
        // Reached when no folders were selected or folders were already asked about, so only a
        // not-yet-asked zip question can remain.
        if (!zips || warnings.zips)
            return std::nullopt;
        // Drops the folder names so folders already warned about are not named again in the
        // zip-only question.
        folders.clear();
    }
    QString question;
    if (!folders.isEmpty()) {
        question = specs != u"*.*" ? Msgf(Text::p_VBStoreDir, specs, folders)
                                   : Msgf(Text::p_VBStoreAllDir, folders);
        if (sub_folders)
            question += u'\n' + Msg(Text::p_VBAndSubFolders);
        // Flags are set as soon as the question is built, whatever the user answers, so the same
        // kind is never asked twice.
        warnings.folders = true;
    }
    if (zips && !warnings.zips) {
        warnings.zips = true;
        question = question.isEmpty() ? Msg(Text::p_VBIncludeZipFiles)
                                      : question + u'\n' + Msg(Text::p_VBAndZipFiles);
    }
    return question + u'?';
}

QString CountText(int n, bool folders)
{
    if (n == 1)
        return Msg(folders ? Text::p_VB1Folder : Text::p_VB1Text);
    return Msgf(Text::p_VBNManyX, n, Msg(folders ? Text::p_VBFolders : Text::p_VBFiles));
}

QString TotalSizeText(int64_t bytes)
{
    // Thresholds are a step above those of ShellSizeText: 2,147,483,648 bytes is reported as 2048
    // megabytes.
    if (bytes > 1073741824)
        return Msgf(Text::p_VBNMBytes, bytes / 1048576);
    if (bytes > 1048576)
        return Msgf(Text::p_VBNKBytes, bytes / 1024);
    return Msgf(Text::p_VBNBytes, bytes);
}

QString SummaryText(const QString &tool_name, const TVBFileDetails &set)
{
    const QString head = tool_name + QStringLiteral(": ");
    const int n = set.Count();
    if (n == 0)
        return head + Msg(Text::p_VBNoTextsChosen);
    // The shared flag is set only when there is at least one entry.
    vbbuf::SetUserHasUsedVerbar(true);
    if (n == 1)
        return head + set.Entry(0).filename;
    int folder = set.Entry(0).folder_index;
    for (int i = 1; i < n; ++i)
        if (set.Entry(i).folder_index != folder) {
            // -2 marks that at least two entries lie in different folders, which selects the
            // folder-count wording below.
            folder = -2;
            break;
        }
    if (folder != -2)
        return head + Msgf(Text::p_VBNmanyFilesInFolderX, n, set.Folders().value(folder));
    QSet<int> folders;
    for (int i = 0; i < n; ++i)
        folders.insert(set.Entry(i).folder_index);
    return head + Msgf(Text::p_VBNmanyFilesInDFolders, n, int(folders.size()));
}

QString RowStatusText(int row, const TVBFileDetails &set)
{
    if (row < 0 || row >= set.Count())
        return {};
    // Adds the missing slash: row 2 of 10 in "/texts" gives "3/10: /texts/" plus the file name.
    QString folder = set.FolderName(row);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return runtime::IntToDecStr(row + 1) + u'/' + runtime::IntToDecStr(set.Count())
        + QStringLiteral(": ") + folder + set.Entry(row).filename;
}

uint8_t StoredSortKey(int column)
{
    // Index order matches the seven right-list columns; out-of-range columns fall back to the
    // file-name key.
    static const uint8_t keys[kStoredColumns]
        = { sk_folder, sk_filename, sk_size, sk_words, sk_kind, sk_date, sk_wanted };
    return column >= 0 && column < kStoredColumns ? keys[column] : uint8_t(sk_filename);
}

void ClickStoredColumn(TVBFileDetails &set, int column, bool &down_sort_chosen)
{
    const uint8_t key = StoredSortKey(column);
    // Only a click on the current primary column flips the direction; another column keeps the
    // current direction.
    if (key == set.sort_keys[0])
        down_sort_chosen = !down_sort_chosen;
    set.SetSortTo(key, sk_filename);
    set.DoASort(down_sort_chosen);
}

QString StoredCellText(TVBFileDetails &set, int row, int column, int time_line_base)
{
    // Returns empty while a sort is running so the view does not read entries mid-sort.
    if (set.sorting_now || row < 0 || row >= set.Count())
        return {};
    const TChosenFile_BaseRec &r = set.Entry(row);
    switch (column) {
    case 0:
        return set.FolderName(row);
    case 1:
        return r.filename;
    case 2:
        return TVBFileDetails::SizeAsString(r.byte_size);
    case 3:
        return TVBFileDetails::WordsAsString(r.word_count);
    case 4:
        return r.byte_size > 0 ? TVBFileDetails::KindAsString(r.contents_kind)
                               : Msg(Text::p_VBZeroSize);
    case 5:
        return TVBFileDetails::FormatJulianDateAsString(r.text_date, time_line_base);
    case 6:
        return TVBFileDetails::WantedAsString(r.wanted_state);
    default:
        return {};
    }
}

RemoveResult RemoveRows(TVBFileDetails &set, std::vector<int> rows)
{
    RemoveResult result;
    // Sorting, removing duplicates and dropping out-of-range rows means repeated or stale row
    // numbers are ignored.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(
                   rows.begin(), rows.end(), [&set](int r) { return r < 0 || r >= set.Count(); }),
        rows.end());
    if (rows.empty() || int(rows.size()) == set.Count()) {
        set.ClearThem();
        result.cleared_all = true;
        return result;
    }
    // Deleting from the highest row down keeps the lower row numbers valid: for rows 2 and 5, row
    // 5 goes first.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        set.Delete(*it);
    // With 5 entries and row 2 removed, 4 remain and row 2 is selected; when the removed row was
    // at or beyond the new last index, nothing is selected.
    if (rows.size() == 1 && rows.front() < set.Count() - 1)
        result.select_row = rows.front();
    return result;
}

bool KeepRandomSelection(TVBFileDetails &set, const QString &answer, bool down_sort_chosen)
{
    bool ok = false;
    const int n = answer.trimmed().toInt(&ok);
    // With 10 entries, "10" is refused because keeping all would change nothing.
    if (!ok || n < 1 || n >= set.Count())
        return false;
    const uint8_t primary = set.sort_keys[0];
    // The primary key is swapped to random only for this sort and then restored, so later sorts
    // use the user's column.
    set.sort_keys[0] = sk_random;
    set.DoASort(down_sort_chosen);
    set.Truncate(n);
    set.sort_keys[0] = primary;
    return true;
}

void ShuffleSetAndList(TVBFileDetails &set, TVBFileStringlist &list, std::mt19937_64 &random)
{
    const uint8_t primary = set.sort_keys[0];
    set.sort_keys[0] = sk_random;
    set.DoASort(true);
    set.sort_keys[0] = primary;
    // Entries before index list.folders are left in place; shuffling starts after them.
    const int first = list.folders;
    const int count = list.Count();
    if (count - first < 2)
        return;
    std::uniform_int_distribution<int> pick(first, count - 1);
    for (int i = first; i < count; ++i) {
        if (IsFolderItem(list.ItemRef(i).ItemType))
            continue;
        const int j = pick(random);
        // The partner index is drawn from the whole range; a folder on either side or a self-pick
        // means no swap for this step.
        if (j != i && !IsFolderItem(list.ItemRef(j).ItemType))
            list.Exchange(i, j);
    }
}

// ---- dates ----------------------------------------------------------------------------------

int RoundedYear(int delicacy, int year)
{
    // The sign puts the midpoint on the far side from zero: delicacy 2 turns 1987 into 1950 and
    // -1987 into -1950, since division truncates toward zero.
    const int sign = year < 0 ? -1 : 1;
    switch (delicacy) {
    case 1:
        return year / 1000 * 1000 + 500 * sign;
    case 2:
        return year / 100 * 100 + 50 * sign;
    case 3:
        return year / 10 * 10 + 5 * sign;
    default:
        return year;
    }
}

int YearStep(int delicacy)
{
    switch (delicacy) {
    case 1:
        return 1000;
    case 2:
        return 100;
    case 3:
        return 10;
    default:
        return 1;
    }
}

double ComposedDate(int year, int month, int day, int hour)
{
    // Only years above 1000 with a valid date and hour carry the hour; otherwise the hour is
    // dropped and only year, month and day count.
    if (year > 1000 && QDate::isValid(year, month, day) && hour >= 0 && hour < 24) {
        const QDateTime dt(QDate(year, month, day), QTime(hour, 0));
        return runtime::DateTimeToJulianAddingConst(runtime::DateTimeFromQDateTime(dt));
    }
    return runtime::YearMonthDayToJulianAddingConst(year, month, day);
}

QHash<QString, QString> ReadAutoDateLines(const QString &file_name)
{
    QHash<QString, QString> dates;
    QByteArray bytes;
    // Files over 64 MiB or unreadable ones give an empty table.
    if (runtime::ReadRegularFile(file_name, bytes, qint64(64) * 1024 * 1024)
        != runtime::FileReadStatus::Ok)
        return dates;
    const QString text = runtime::DecodeTextFile(bytes, true);
    for (const QString &line : text.split(u'\n')) {
        const qsizetype tab = line.indexOf(u'\t');
        // Skips lines without a tab and lines starting with one (no name).
        if (tab <= 0)
            continue;
        // Names are case-folded to match ApplyAutoDates; a later line with the same name replaces
        // an earlier one.
        const QString name = line.left(tab).trimmed().toCaseFolded();
        const QString date = line.mid(tab + 1).trimmed();
        if (!name.isEmpty() && !date.isEmpty())
            dates.insert(name, date);
    }
    return dates;
}

int ApplyAutoDates(TVBFileDetails &set, const QHash<QString, QString> &dates,
    const std::function<void(int percent)> &progress)
{
    int dated = 0;
    const int n = set.Count();
    for (int i = 0; i < n; ++i) {
        // The 64-bit product avoids overflow; n is above zero inside the loop, so the division is
        // safe.
        if (progress)
            progress(int(int64_t(i) * 100 / n));
        YieldToMessageLoop();
        // completeBaseName drops only the last extension: "essay.v2.txt" is looked up as
        // "essay.v2".
        const QString name = QFileInfo(set.Entry(i).filename).completeBaseName().toCaseFolded();
        const auto it = dates.constFind(name);
        if (it == dates.constEnd())
            continue;
        // Dates that do not parse leave the entry undated and are not counted.
        if (const auto julian = runtime::ParseUserDateAndTime(*it)) {
            set.SetTextDate(i, *julian);
            ++dated;
        }
    }
    return dated;
}

} // namespace vb::textselection
