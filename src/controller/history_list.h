#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vb::controller
{

// A list of strings each carrying a date-time, in the list's own order.
class TStringListWithDate
{
public:
    struct Entry {
        QString text;
        QDateTime date;
    };

    int Count() const { return static_cast<int>(m_entries.size()); }
    const Entry &at(int i) const { return m_entries[i]; }
    int IndexOf(const QString &text) const;
    bool Contains(const QString &text) const { return m_texts.contains(text); }
    // Adds at the front or at the end.
    void AddOne(const QString &text, const QDateTime &date, bool atFront);
    void Move(int from, int to);
    void Clear();
    // Descending: by text ignoring case, or by date.
    void SortByTextDescending();
    void SortByDateDescending();

private:
    std::vector<Entry> m_entries;
    QSet<QString> m_texts;
};

// The buffer values the history reads and sets; the shared settings buffer in the program,
// plain functions in checks.
struct HistoryBufferHooks {
    std::function<QString(int kind)> GetLastUsedFile;
    std::function<void(int kind, const QString &)> SetLastUsedFile;
    std::function<QString(int tool)> GetLastMainToolFileName;
    std::function<void(int tool, const QString &)> SetLastMainToolFileName;
    std::function<void(int style)> SetFileChooseListStyle;
    std::function<void()> SetUserHasUsedVerbar;

    static HistoryBufferHooks SharedBuffer();
    static HistoryBufferHooks None();
};

// Window state that travels in the history file.
struct HistoryWindowState {
    int speed = 0; // the progress window's speed figure, rounded
    bool rememberScreenPosition = false;
    QRect position; // the main window: left, top, width, height
    std::optional<int> fileChooseViewStyle; // only while the choose-texts window exists
};

// What loading found besides the entries.
struct HistoryLoadResult {
    bool fileRead = false;
    std::optional<int> speed;
    std::optional<int> left, top;
    bool useSecondMonitor = false;
    std::optional<int> fileChooseViewStyle;
};

// The previous-results history: four categories of result files (dazazevances, key-word
// lists, word lists, everything else), kept in "history_list.txt" in the user folder.
class THistoryList
{
public:
    static constexpr int kCategoryCount = 4;
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    explicit THistoryList(
        QString userFolder, HistoryBufferHooks hooks = HistoryBufferHooks::SharedBuffer());

    // Adds an existing file to its category; returns the category, or -1 when the file does
    // not exist.
    int AddToHistory(const QString &name, bool bring_to_top);
    // Reads "history_list.txt" when it exists. `monitors` and `firstMonitorWidth` decide
    // whether a remembered position lies on a second monitor.
    HistoryLoadResult LoadHistory(
        bool rememberScreenPosition, int monitors = 1, int firstMonitorWidth = 0);
    HistoryLoadResult LoadHistoryFromBytes(const QByteArray &bytes, bool rememberScreenPosition,
        int monitors = 1, int firstMonitorWidth = 0);
    // Writes the file whole (keeping the old one as ".bak"); false when it could not be written.
    bool SaveHistory(const HistoryWindowState &state);
    QByteArray HistoryBytes(const HistoryWindowState &state) const;

    // A tool saved results (command 615): remember the name as the last results file and add
    // it at the top. Returns the category to show, or -1.
    int HandleResultsSaved(const QString &name);
    // The same with the name the tool left in the shared settings buffer.
    int HandleResultsSavedFromBuffer();

    static int CategoryOfFile(const QString &name);
    static QString CategoryCaption(int category);
    QString HistoryFileName() const;
    const TStringListWithDate &Category(int i) const { return m_categories[i]; }
    TStringListWithDate &Category(int i) { return m_categories[i]; }

    QString last_history_file;
    // Called with the category after every change of a category's entries.
    std::function<void(int category)> onChanged;

private:
    void rememberAsLastUsed(const QString &name);

    QString m_userFolder;
    HistoryBufferHooks m_hooks;
    TStringListWithDate m_categories[kCategoryCount];
};

} // namespace vb::controller
