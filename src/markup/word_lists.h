#pragma once

// The stop, lemma and match lists of the three main tools (and the relation words of the
// relationship settings), as the Controller handles them: loading a list file into the
// lemmatiser library or clearing it, the loading report, the per-tool list settings of the
// shared settings buffer (case sensitivity, the match template and its basis, file names, the
// wanted flags), the notifications that tell the tools, and the automatic reload of every
// stored list. The lists page supplies what it shows and whom it tells through
// WordListEnvironment, so all of it runs without a display.

#include "markup/colour_string_list.h"
#include "vbbuf/records_lists.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vb::engine
{
class Lemmatiser;
}

namespace vb::markup
{

// List kinds, as the lemmatiser library numbers them.
enum class WordListKind : int { Lemma = 0, Match = 1, Stop = 2, Relation = 3 };
inline constexpr int kWordListKinds = 4;
// Tools with lists of their own: 0 Tallier, 1 Contexa, 2 Salient.
inline constexpr int kWordListTools = 3;
// The longest match template, in UTF-16 code units.
inline constexpr int kMatchTemplateMax = 50;
// Entries listed in a loading report before "etc.".
inline constexpr int kReportedEntries = 50;
// The limit of a walk through a list: all of it.
inline constexpr int kWalkWholeList = 2147483647;

// The buffer's case-sensitivity value and a check box's state.
bool CaseSensitivityToBoolean(std::uint8_t caseSensitivity);
std::uint8_t BooleanToCaseSensitivity(bool caseSensitive);

// The lists page shows one tab per tool: Contexa, Salient, Tallier. Any other tab is Contexa.
int ListsTabToTool(int tab);
int ListsToolToTab(int tool);

// The match record's template, up to its terminating zero.
QString MatchTemplateText(const vbbuf::TMatchListSettingsRec &rec);
// Puts at most the first kMatchTemplateMax code units of `text` into the record, zero-filled.
void SetMatchTemplateText(vbbuf::TMatchListSettingsRec &rec, const QString &text);

// The notification posted to the shell window when a kind changed: 25 lemma, 7 match, 65 stop
// (0 for relation words, which have none).
std::uint16_t ListChangedCommand(WordListKind kind);
// The stored case sensitivity of a tool's list of that kind (relation words: never).
bool StoredCaseSensitive(int tool, WordListKind kind);

// The message-dialogue content of a loading report.
struct WordListReport {
    QString message;
    TColourWideStringList lines;
    int helpContext = 0;
    QString fontName; // the text settings' typeface, for the lines
};

struct WordListEnvironment {
    engine::Lemmatiser *library = nullptr;
    std::uint32_t localeId = 0; // the text settings' locale identifier
    QString fontName;
    // Posts a notification to the suite's shell window.
    std::function<void(std::uint16_t command)> postToShell;
    // Command 233 to every open tool window.
    std::function<void()> tellTools;
    // Pending messages are processed (while loading and after a load or clear).
    std::function<void()> processMessages;
    std::function<void(const WordListReport &)> showReport;
    // The warning that continuous stop-listing is slow.
    std::function<void(const QString &text)> warn;
    // Around a load: the progress window (and the busy cursor) shown and hidden; the running
    // count of entries read so far.
    std::function<void()> loadStarted;
    std::function<void(int count)> loadCount;
    std::function<void()> loadEnded;
};

// An environment bound to the program's lemmatiser, the shared settings buffer's text
// settings and the shell window. Telling the tools, showing and progress are the caller's.
WordListEnvironment SettingsBufferWordListEnvironment();

// What the controls of one tool's lists show.
struct ToolListsView {
    QString stopFile, matchFile, lemmaFile;
    bool stopCaseSensitive = false, lemmaCaseSensitive = false, matchCaseSensitive = false;
    bool searchWordStopList = false, continuousStopList = false, subtractWordLengths = false;
    int matchBasis = 0; // 0 text file, 1 template
    QString matchTemplate;
};

class TWordListsLogic
{
public:
    explicit TWordListsLogic(WordListEnvironment env);

    // The Load button's caption for a tool's list: "(count) Clear" while the library holds
    // entries, else "Load".
    QString LoadButtonCaption(int tool, WordListKind kind) const;
    // The labels of the tool's stop and lemma files and the match group's caption.
    static QString StopListLabel(int tool);
    static QString LemmaListLabel(int tool);
    static QString MatchListCaption(int tool);

    // The tool's settings as the controls show them.
    static ToolListsView Read(int tool);
    // Stores the controls into the tool's settings, warns while continuous stop-listing is on
    // and tells the tools (always).
    void Store(int tool, const ToolListsView &view);

    struct LoadResult {
        bool loaded = false;
        QString caption; // the button's new caption
    };
    // A click on the Load button of a list whose caption is `caption`: clears the list when
    // the caption is not the load caption, else loads `fileName` and reports it; the tools
    // are notified in every case and the wanted flag follows the result.
    LoadResult LoadButtonClick(
        int tool, WordListKind kind, const QString &caption, const QString &fileName);
    // The loading report of a tool's list (nothing shown for an empty one); the count.
    int ShowLoadingReport(int tool, WordListKind kind);

    // Loads every list whose stored file exists again, for every tool and kind, without
    // reports.
    void ReloadStoredLists();

    // Relation words of the relationship settings: loaded with the words read so far told,
    // the number of words, or -1 when the file could not be read.
    int LoadRelationWords(
        int tool, const QString &fileName, const std::function<void(int)> &wordsSoFar);
    // Clears them and marks them not wanted.
    void ClearRelationWords(int tool);
    // After a load: the tool's relation-words file, wanted.
    static void StoreRelationWordsFile(int tool, const QString &fileName);
    bool StopListLoaded(int tool) const;

    // The last count the library reported while loading.
    int LastCountInFile() const { return m_lastCountInFile; }
    WordListEnvironment &environment() { return m_env; }

private:
    int EntryCount(int tool, WordListKind kind) const;
    bool Load(int tool, WordListKind kind, const QString &fileName, bool withCount);

    WordListEnvironment m_env;
    int m_lastCountInFile = 0;
};

} // namespace vb::markup
