/*
 * Keeps the previous-results history as four TStringListWithDate lists, one per category, and
 * moves it to and from the history file. Loading decodes the bytes into lines, takes the optional
 * speed, position and view-style header lines, and passes every other line to AddToHistory.
 * AddToHistory files an existing file under its category and fills empty last-used slots through
 * the hooks. Saving writes the header lines and then each category's entries in list order as
 * UTF-16LE with a byte-order mark, keeping the previous file as a backup.
 */
#include "controller/history_list.h"

#include "runtime/file_contents.h"
#include "runtime/globals.h"
#include "runtime/list_types.h"
#include "vbbuf/vbbuf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace vb::controller
{

// ---- TStringListWithDate -----------------------------------------------------------------

int TStringListWithDate::IndexOf(const QString &text) const
{
    // The set answers a miss without walking the list; a hit still needs the walk to find the
    // position, and the first match wins.
    if (!m_texts.contains(text))
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (m_entries[i].text == text)
            return i;
    return -1;
}

// Adding at the front shifts every later index by one; no duplicate check is made here, so callers
// look the text up first, as AddToHistory does.
void TStringListWithDate::AddOne(const QString &text, const QDateTime &date, bool atFront)
{
    if (atFront)
        m_entries.insert(m_entries.begin(), { text, date });
    else
        m_entries.push_back({ text, date });
    m_texts.insert(text);
}

// Out-of-range or equal indexes do nothing. The entry is taken out before inserting, so `to`
// counts positions in the list without it: Move(3, 0) on A B C D gives D A B C.
void TStringListWithDate::Move(int from, int to)
{
    if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to)
        return;
    Entry e = std::move(m_entries[from]);
    m_entries.erase(m_entries.begin() + from);
    m_entries.insert(m_entries.begin() + to, std::move(e));
}

void TStringListWithDate::Clear()
{
    m_entries.clear();
    m_texts.clear();
}

// The stable sort keeps the current order of entries whose texts differ only in case, such as
// "a.txt" and "A.txt".
void TStringListWithDate::SortByTextDescending()
{
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) > 0;
    });
}

// Entries with equal dates keep their current relative order.
void TStringListWithDate::SortByDateDescending()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
        [](const Entry &a, const Entry &b) { return a.date > b.date; });
}

// ---- Buffer hooks --------------------------------------------------------------------------

HistoryBufferHooks HistoryBufferHooks::SharedBuffer()
{
    // Each hook forwards to the shared settings buffer; SetUserHasUsedVerbar always passes true.
    HistoryBufferHooks h;
    h.GetLastUsedFile = [](int kind) { return vbbuf::GetLastUsedFile(kind); };
    h.SetLastUsedFile = [](int kind, const QString &f) { vbbuf::SetLastUsedFile(kind, f); };
    h.GetLastMainToolFileName = [](int tool) { return vbbuf::GetLastMainToolFileName(tool); };
    h.SetLastMainToolFileName
        = [](int tool, const QString &f) { vbbuf::SetLastMainToolFileName(tool, f); };
    h.SetFileChooseListStyle = [](int style) { vbbuf::SetFileChooseListStyle(style); };
    h.SetUserHasUsedVerbar = [] { vbbuf::SetUserHasUsedVerbar(true); };
    return h;
}

HistoryBufferHooks HistoryBufferHooks::None()
{
    // The getters return empty strings, so rememberAsLastUsed always sees a free slot and calls
    // the setters, which do nothing.
    HistoryBufferHooks h;
    h.GetLastUsedFile = [](int) { return QString(); };
    h.SetLastUsedFile = [](int, const QString &) {};
    h.GetLastMainToolFileName = [](int) { return QString(); };
    h.SetLastMainToolFileName = [](int, const QString &) {};
    h.SetFileChooseListStyle = [](int) {};
    h.SetUserHasUsedVerbar = [] {};
    return h;
}

// ---- THistoryList --------------------------------------------------------------------------

namespace
{

// sizeof of each prefix counts the closing NUL, so sizeof - 1 is its length: "speed:" gives 7 - 1
// = 6, and mid(6) starts at the number.
const char kSpeed[] = "speed:";
const char kPosition[] = "POSITION=";
const char kViewStyle[] = "FILE CHOOSE VIEW STYLE=";

// Surrounding spaces are allowed and anything else rejects the text: " 12 " gives 12, while "12px"
// and "" give nullopt.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The history file is UTF-16 with a byte-order mark; a file without one (written by hand) is
// taken as UTF-8.
QStringList historyLines(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    else
        text = QString::fromUtf8(bytes);
    // Removing every carriage return turns CRLF into LF. Trailing empty lines are dropped, while
    // empty lines in between stay and are later rejected by AddToHistory.
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

THistoryList::THistoryList(QString userFolder, HistoryBufferHooks hooks)
    : m_userFolder(std::move(userFolder))
    , m_hooks(std::move(hooks))
{
}

QString THistoryList::HistoryFileName() const
{
    return QDir(m_userFolder).filePath(QStringLiteral("history_list.txt"));
}

// Any list type other than the three named ones falls into category 3.
int THistoryList::CategoryOfFile(const QString &name)
{
    switch (runtime::ListTypeFromFileExt(runtime::FileExtension(name))) {
    case runtime::vl_dazazevance:
        return 0;
    case runtime::vl_keywords:
        return 1;
    case runtime::vl_wordlist:
        return 2;
    default:
        return 3;
    }
}

QString THistoryList::CategoryCaption(int category)
{
    static const char *captions[kCategoryCount]
        = { "Dazazevances", "Key Word lists", "Word lists", "Indexes, KW Databases etc." };
    return category >= 0 && category < kCategoryCount ? QString::fromLatin1(captions[category])
                                                      : QString();
}

// Fills a last-used slot only while it is still empty, so of several names for one slot the first
// one added wins; during loading that is the earliest line in the file. The extension comparison
// is exact, so ".KDB" goes to the tool branch.
void THistoryList::rememberAsLastUsed(const QString &name)
{
    const QString ext = runtime::FileExtension(name); // compared exactly, case and all
    if (ext == QLatin1String(".kdb")) {
        if (m_hooks.GetLastUsedFile(runtime::vl_keyword_database).isEmpty())
            m_hooks.SetLastUsedFile(runtime::vl_keyword_database, name);
    } else if (ext == QLatin1String(".tokens")) {
        if (m_hooks.GetLastUsedFile(23).isEmpty())
            m_hooks.SetLastUsedFile(23, name);
    } else {
        const int tool = runtime::ToolTypeFromFileExt(ext);
        if (m_hooks.GetLastMainToolFileName(tool).isEmpty())
            m_hooks.SetLastMainToolFileName(tool, name);
    }
}

int THistoryList::AddToHistory(const QString &name, bool bring_to_top)
{
    // Empty names and paths that are not existing regular files are rejected before anything is
    // touched.
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return -1;
    rememberAsLastUsed(name);
    const int category = CategoryOfFile(name);
    TStringListWithDate &list = m_categories[category];
    const int at = list.IndexOf(name);
    // A new name gets the file's modification time as its date. A name already present keeps its
    // old date and is moved to the front only when asked and not already there.
    if (at < 0)
        list.AddOne(name, QFileInfo(name).lastModified(), bring_to_top);
    else if (bring_to_top && at > 0)
        list.Move(at, 0);
    // The callback runs even when the entry was already present and nothing moved.
    if (onChanged)
        onChanged(category);
    return category;
}

HistoryLoadResult THistoryList::LoadHistory(
    bool rememberScreenPosition, int monitors, int firstMonitorWidth)
{
    QFile file(HistoryFileName());
    // Without a readable history file the user is still marked as having used the program, and the
    // default result reports fileRead false.
    if (runtime::OpenRegularFile(HistoryFileName(), file) != runtime::FileReadStatus::Ok) {
        m_hooks.SetUserHasUsedVerbar();
        return {};
    }
    // At most kMaxFileBytes are read; fileRead becomes true even when the file held no usable
    // lines.
    HistoryLoadResult result = LoadHistoryFromBytes(
        file.read(kMaxFileBytes), rememberScreenPosition, monitors, firstMonitorWidth);
    result.fileRead = true;
    return result;
}

HistoryLoadResult THistoryList::LoadHistoryFromBytes(
    const QByteArray &bytes, bool rememberScreenPosition, int monitors, int firstMonitorWidth)
{
    HistoryLoadResult result;
    QStringList lines = historyLines(bytes.left(kMaxFileBytes));
    // The speed line is recognised only as the very first line, which is where HistoryBytes writes
    // it.
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1String(kSpeed))) {
        result.speed = wholeNumber(lines.first().mid(int(sizeof kSpeed) - 1));
        lines.removeFirst();
    }
    // Every remaining line, the position and view-style lines included, has the user-folder marker
    // expanded before it is examined.
    for (QString &line : lines)
        line = runtime::ExpandUserFolderMarker(line, m_userFolder);
    // The position line is recognised only right after the speed line. When rememberScreenPosition
    // is false it stays in the list and reaches the entry loop as an ordinary line.
    if (rememberScreenPosition && !lines.isEmpty()
        && lines.first().startsWith(QLatin1String(kPosition))) {
        const QStringList parts
            = lines.first().mid(int(sizeof kPosition) - 1).split(QLatin1Char(','));
        lines.removeFirst();
        if (parts.size() >= 2) {
            result.left = wholeNumber(parts[0]);
            result.top = wholeNumber(parts[1]);
            // Only left and top of the four saved numbers are read. With two monitors and
            // firstMonitorWidth 1920, a left of 2000 sets useSecondMonitor but 1920 does not,
            // since the test is strictly greater.
            if (result.left && monitors > 1 && firstMonitorWidth < *result.left)
                result.useSecondMonitor = true;
        }
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // The view style is looked for only among the first five remaining lines. A value outside
        // 0..3 is ignored, but its line is still consumed rather than treated as a file.
        if (i < 5 && line.startsWith(QLatin1String(kViewStyle))) {
            const auto style = wholeNumber(line.mid(int(sizeof kViewStyle) - 1));
            if (style && *style >= 0 && *style <= 3) {
                result.fileChooseViewStyle = style;
                m_hooks.SetFileChooseListStyle(*style);
            }
            continue;
        }
        AddToHistory(line, false);
    }
    m_hooks.SetUserHasUsedVerbar();
    return result;
}

// Header lines come in the order the loader expects: speed, then position only when remembered,
// then the view style when set. Entries follow category by category, with the user folder replaced
// by its marker.
QByteArray THistoryList::HistoryBytes(const HistoryWindowState &state) const
{
    QStringList lines;
    lines << QLatin1String(kSpeed) + QString::number(state.speed);
    if (state.rememberScreenPosition)
        lines << QLatin1String(kPosition)
                + QStringLiteral("%1,%2,%3,%4")
                      .arg(state.position.left())
                      .arg(state.position.top())
                      .arg(state.position.width())
                      .arg(state.position.height());
    if (state.fileChooseViewStyle)
        lines << QLatin1String(kViewStyle) + QString::number(*state.fileChooseViewStyle);
    for (const TStringListWithDate &list : m_categories)
        for (int i = 0; i < list.Count(); ++i)
            lines << runtime::AddUserFolderMarker(list.at(i).text, m_userFolder);
    // Every line ends in CRLF, the last one included; the loader strips the carriage returns and
    // the trailing empty line.
    const QString text = lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    // Each UTF-16 code unit is written low byte first to match the FF FE mark, so a surrogate pair
    // passes through as two units.
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

bool THistoryList::SaveHistory(const HistoryWindowState &state)
{
    const QString name = HistoryFileName();
    // QFile::copy does not overwrite, so the old backup is removed first; history_list.txt is
    // copied to history_list.bak in the same folder.
    if (QFile::exists(name)) {
        const QString bak = QFileInfo(name).path() + QLatin1Char('/')
            + QFileInfo(name).completeBaseName() + QStringLiteral(".bak");
        QFile::remove(bak);
        QFile::copy(name, bak);
    }
    // QSaveFile replaces the history file only on commit, so a failed write leaves the previous
    // file in place.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(HistoryBytes(state));
    return file.commit();
}

int THistoryList::HandleResultsSaved(const QString &name)
{
    // The name is recorded even when empty; an empty name then returns -1 without touching the
    // history.
    last_history_file = name;
    if (name.isEmpty())
        return -1;
    return AddToHistory(name, true);
}

int THistoryList::HandleResultsSavedFromBuffer()
{
    return HandleResultsSaved(vbbuf::GetMyTempFilename());
}

} // namespace vb::controller
