/*
 * Connects the lists page to the lemmatiser library and the shared settings buffer for each tool's
 * lemma, match, stop and relation-word lists. TWordListsLogic works through its
 * WordListEnvironment. The library pointer is never null once constructed. Every callback is
 * checked before use, so any of them may be left empty. Read and Store copy a tool's three
 * settings records to and from a ToolListsView. LoadButtonClick either clears a list or loads and
 * reports it, then posts the kind's change command, pumps messages and sets the wanted flag.
 * ReloadStoredLists reloads every stored file that exists, without counts or reports.
 */
#include "markup/word_lists.h"

#include "engine/lemmatiser.h"
#include "runtime/globals.h"
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "vbbuf/shell_messages.h"
#include "vbbuf/vbbuf.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vb::markup
{

using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

namespace
{

bool ValidTool(int tool)
{
    // Guards the buffer and library calls: with kWordListTools at 3, only tools 0, 1 and 2 pass.
    return tool >= 0 && tool < kWordListTools;
}

bool IsExistingFile(const QString &fileName)
{
    // An empty name fails at once; otherwise both the runtime drive check and QFileInfo must agree
    // that a regular file is there.
    return !fileName.isEmpty() && runtime::DriveAndFileExist(fileName)
        && QFileInfo(fileName).isFile();
}

QString FromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

// The tool's name in parentheses, as the list labels show it.
QString ToolInParentheses(int tool)
{
    return QLatin1Char('(') + runtime::Tool_Name(tool) + QLatin1Char(')');
}

struct ReportTexts {
    Text message;
    int helpContext;
};

ReportTexts ReportTextsOf(WordListKind kind)
{
    switch (kind) {
    case WordListKind::Lemma:
        return { Text::VBNLemmasFound, 2780 };
    case WordListKind::Match:
        return { Text::VBNMatchesFound, 1330 };
    case WordListKind::Stop:
    case WordListKind::Relation:
        break;
    }
    // Stop and Relation both end here with the stop-list texts; ShowLoadingReport returns before
    // asking for Relation, so only Stop uses them.
    return { Text::VBNStopListWordsFound, 1460 };
}

} // namespace

bool CaseSensitivityToBoolean(std::uint8_t caseSensitivity)
{
    // Any value other than vbbuf::kCaseSensitive reads as insensitive.
    return caseSensitivity == vbbuf::kCaseSensitive;
}

std::uint8_t BooleanToCaseSensitivity(bool caseSensitive)
{
    return caseSensitive ? vbbuf::kCaseSensitive : vbbuf::kCaseInsensitive;
}

int ListsTabToTool(int tab)
{
    // Tab 0 and any out-of-range tab give Contexa; e.g. tab 5 yields tool_contexa.
    switch (tab) {
    case 1:
        return runtime::tool_salient;
    case 2:
        return runtime::tool_tallier;
    default:
        return runtime::tool_contexa;
    }
}

int ListsToolToTab(int tool)
{
    // Any tool other than Tallier or Salient lands on tab 0, the Contexa tab.
    return tool == runtime::tool_tallier ? 2 : tool == runtime::tool_salient ? 1 : 0;
}

QString MatchTemplateText(const vbbuf::TMatchListSettingsRec &rec)
{
    const auto *begin = std::begin(rec.match_template);
    // Stops at the first zero; an array filled to the end with no zero is taken whole.
    const auto *end = std::find(begin, std::end(rec.match_template), u'\0');
    return QString::fromUtf16(begin, qsizetype(end - begin));
}

void SetMatchTemplateText(vbbuf::TMatchListSettingsRec &rec, const QString &text)
{
    // Zero-filling first leaves a terminator after shorter text and clears what a longer earlier
    // template left behind.
    std::fill(std::begin(rec.match_template), std::end(rec.match_template), u'\0');
    // Cut to kMatchTemplateMax code units; e.g. a 60-unit template keeps its first 50.
    const qsizetype n = std::min<qsizetype>(text.size(), kMatchTemplateMax);
    std::copy_n(reinterpret_cast<const char16_t *>(text.utf16()), n, rec.match_template);
}

std::uint16_t ListChangedCommand(WordListKind kind)
{
    switch (kind) {
    case WordListKind::Lemma:
        return runtime::cmd_lemma_list_changed;
    case WordListKind::Match:
        return runtime::cmd_match_list_changed;
    case WordListKind::Stop:
        return runtime::cmd_stop_list_changed;
    case WordListKind::Relation:
        break;
    }
    // Relation words have no change command; 0 tells LoadButtonClick to post nothing.
    return 0;
}

// The stored setting, not the view's, is what Load hands to the library as the case flag.
bool StoredCaseSensitive(int tool, WordListKind kind)
{
    switch (kind) {
    case WordListKind::Lemma:
        return CaseSensitivityToBoolean(vbbuf::GetLemmaListSettings(tool).case_sensitivity);
    case WordListKind::Match:
        return CaseSensitivityToBoolean(vbbuf::GetMatchListSettings(tool).case_sensitivity);
    case WordListKind::Stop:
        return CaseSensitivityToBoolean(vbbuf::GetStopListSettings(tool).case_sensitivity);
    case WordListKind::Relation:
        break;
    }
    return false;
}

WordListEnvironment SettingsBufferWordListEnvironment()
{
    WordListEnvironment env;
    // Bound to the program-wide lemmatiser; tellTools, showReport, warn and the three load
    // callbacks stay empty for the caller to fill.
    env.library = &engine::SharedLemmatiser();
    const vbbuf::TTextSettingsRec text = vbbuf::GetTextSettings();
    env.localeId = text.lang.sort_as_in;
    const auto *name = std::begin(text.lang.font_name);
    // The typeface is taken up to its terminating zero, as MatchTemplateText does for the
    // template.
    env.fontName = QString::fromUtf16(
        name, qsizetype(std::find(name, std::end(text.lang.font_name), u'\0') - name));
    env.postToShell = [](std::uint16_t command) { vbbuf::SendRelayToShell(command); };
    env.processMessages = [] { runtime::MyYieldProcess(); };
    return env;
}

TWordListsLogic::TWordListsLogic(WordListEnvironment env)
    : m_env(std::move(env))
{
    // A null library is replaced by the shared lemmatiser, so the members below dereference
    // m_env.library without checking.
    if (!m_env.library)
        m_env.library = &engine::SharedLemmatiser();
}

int TWordListsLogic::EntryCount(int tool, WordListKind kind) const
{
    // The library takes tools and kinds as bytes.
    const auto t = std::uint8_t(tool);
    switch (kind) {
    case WordListKind::Lemma:
        return m_env.library->LemmaPairEntriesAltogether(t);
    case WordListKind::Match:
        return m_env.library->MatchListWordsCount(t);
    case WordListKind::Stop:
        return m_env.library->StopListWordsCount(t);
    case WordListKind::Relation:
        break;
    }
    // Only Relation gets here: it is looked up as a generic list by its kind number, and a missing
    // list counts as zero.
    const auto list = m_env.library->List(t, std::uint8_t(kind));
    return list ? int(list->Count()) : 0;
}

QString TWordListsLogic::LoadButtonCaption(int tool, WordListKind kind) const
{
    // An invalid tool or an empty list shows the load caption; e.g. 12 entries give "(12) " and
    // the clear text, which LoadButtonClick then treats as "not the load caption".
    const int n = ValidTool(tool) ? EntryCount(tool, kind) : 0;
    if (n <= 0)
        return Msg(Text::VBLoadCaption);
    return QStringLiteral("(%1) ").arg(n) + Msg(Text::VBClear);
}

QString TWordListsLogic::StopListLabel(int tool)
{
    return Msgf(Text::VBStopListFileS, ToolInParentheses(tool));
}

QString TWordListsLogic::LemmaListLabel(int tool)
{
    return Msgf(Text::VBLemmaFileS, ToolInParentheses(tool));
}

QString TWordListsLogic::MatchListCaption(int tool)
{
    return Msgf(Text::VBMatchListFileS, ToolInParentheses(tool));
}

ToolListsView TWordListsLogic::Read(int tool)
{
    ToolListsView v;
    // An invalid tool gets the view's defaults: empty names, every flag false, basis 0.
    if (!ValidTool(tool))
        return v;
    const auto stop = vbbuf::GetStopListSettings(tool);
    const auto lemma = vbbuf::GetLemmaListSettings(tool);
    const auto match = vbbuf::GetMatchListSettings(tool);
    v.lemmaCaseSensitive = CaseSensitivityToBoolean(lemma.case_sensitivity);
    v.matchCaseSensitive = CaseSensitivityToBoolean(match.case_sensitivity);
    v.stopCaseSensitive = CaseSensitivityToBoolean(stop.case_sensitivity);
    v.searchWordStopList = stop.search_word_stop != 0;
    v.subtractWordLengths = stop.subtract_word_lengths != 0;
    v.continuousStopList = stop.continuous != 0;
    v.stopFile = vbbuf::GetLemmaMatchStopFilename(tool, int(WordListKind::Stop));
    v.matchFile = vbbuf::GetLemmaMatchStopFilename(tool, int(WordListKind::Match));
    v.lemmaFile = vbbuf::GetLemmaMatchStopFilename(tool, int(WordListKind::Lemma));
    v.matchTemplate = MatchTemplateText(match);
    // Any stored basis other than 1 is shown as the text-file basis 0.
    v.matchBasis = match.basis == 1 ? 1 : 0;
    return v;
}

void TWordListsLogic::Store(int tool, const ToolListsView &view)
{
    if (!ValidTool(tool))
        return;
    // The current records are read first so fields the view does not cover keep their stored
    // values.
    auto stop = vbbuf::GetStopListSettings(tool);
    auto lemma = vbbuf::GetLemmaListSettings(tool);
    auto match = vbbuf::GetMatchListSettings(tool);
    lemma.case_sensitivity = BooleanToCaseSensitivity(view.lemmaCaseSensitive);
    match.case_sensitivity = BooleanToCaseSensitivity(view.matchCaseSensitive);
    stop.case_sensitivity = BooleanToCaseSensitivity(view.stopCaseSensitive);
    if (view.matchBasis == 1) {
        // While the template is the basis, the file names are left as they are.
        match.basis = 1;
        SetMatchTemplateText(match, view.matchTemplate);
    } else {
        match.basis = 0;
        // Names are trimmed before storing, and only on the text-file basis.
        vbbuf::SetLemmaMatchStopFilename(tool, int(WordListKind::Stop), view.stopFile.trimmed());
        vbbuf::SetLemmaMatchStopFilename(tool, int(WordListKind::Match), view.matchFile.trimmed());
        vbbuf::SetLemmaMatchStopFilename(tool, int(WordListKind::Lemma), view.lemmaFile.trimmed());
    }
    stop.subtract_word_lengths = view.subtractWordLengths ? 1 : 0;
    stop.search_word_stop = view.searchWordStopList ? 1 : 0;
    stop.continuous = view.continuousStopList ? 1 : 0;
    // Warned on every Store while continuous stop-listing is on, not only when it is switched on.
    if (view.continuousStopList && m_env.warn)
        m_env.warn(Msg(Text::BeAwareContinuousStoplistingIsSlow));
    // All three records are written back before the tools are told, so they read the new settings.
    vbbuf::SetMatchListSettings(tool, match);
    vbbuf::SetStopListSettings(tool, stop);
    vbbuf::SetLemmaListSettings(tool, lemma);
    if (m_env.tellTools)
        m_env.tellTools();
}

// Progress counting is set up only when withCount is true, while the yield callback always pumps
// messages. The case flag comes from the buffer, so a changed check box reaches the library only
// after Store.
bool TWordListsLogic::Load(int tool, WordListKind kind, const QString &fileName, bool withCount)
{
    engine::Lemmatiser::CountCallback count;
    if (withCount)
        count = [this](int n) {
            if (m_env.processMessages)
                m_env.processMessages();
            // Recorded before the environment is told, so LastCountInFile matches what the
            // progress window shows.
            m_lastCountInFile = n;
            if (m_env.loadCount)
                m_env.loadCount(n);
        };
    const engine::Lemmatiser::YieldCallback yield = [this] {
        if (m_env.processMessages)
            m_env.processMessages();
    };
    // The file name reaches the library in the local 8-bit file-system encoding.
    return m_env.library->LoadedOne(std::uint8_t(tool), QFile::encodeName(fileName).toStdString(),
        std::uint8_t(kind), count, yield, m_env.localeId, StoredCaseSensitive(tool, kind));
}

TWordListsLogic::LoadResult TWordListsLogic::LoadButtonClick(
    int tool, WordListKind kind, const QString &caption, const QString &fileName)
{
    // An invalid tool returns the caption unchanged at once. A missing file also keeps the
    // caption, but the notification, the message pump and a false wanted flag still follow.
    LoadResult result { false, caption };
    if (!ValidTool(tool))
        return result;
    const int k = int(kind);
    // Any caption other than the load text means a list is held, so the click clears it.
    if (caption != Msg(Text::VBLoadCaption)) {
        // The Controller's copy goes too, so the caption of every tab tells the truth.
        m_env.library->Clear(std::uint8_t(tool), std::uint8_t(k));
        runtime::file_reload[k] = 2;
        result.caption = Msg(Text::VBLoadCaption);
    } else if (IsExistingFile(fileName)) {
        if (m_env.loadStarted)
            m_env.loadStarted();
        const bool loaded = Load(tool, kind, fileName, true);
        if (m_env.loadEnded)
            m_env.loadEnded();
        if (loaded) {
            runtime::file_reload[k] = 1;
            // The report comes first and its count builds the caption; the file name is stored
            // only after a successful load.
            const int n = ShowLoadingReport(tool, kind);
            vbbuf::SetLemmaMatchStopFilename(tool, k, fileName);
            // Loading a match file switches the match list back to the text-file basis.
            if (kind == WordListKind::Match)
                vbbuf::SetMatchListBasis(tool, 0);
            result.caption = QStringLiteral("(%1) ").arg(n) + Msg(Text::VBClear);
            result.loaded = true;
        } else {
            // A failed load shows the clear text without a count, so the next click takes the
            // clearing branch.
            result.caption = Msg(Text::VBClear);
        }
    }
    if (const std::uint16_t command = ListChangedCommand(kind); command && m_env.postToShell)
        m_env.postToShell(command);
    if (m_env.processMessages)
        m_env.processMessages();
    // True only after a successful load; a clear, a missing file or a failed load all set it
    // false.
    vbbuf::SetLemmaMatchStopWanted(tool, k, result.loaded);
    return result;
}

int TWordListsLogic::ShowLoadingReport(int tool, WordListKind kind)
{
    if (!ValidTool(tool))
        return 0;
    const auto t = std::uint8_t(tool);
    // Lemma lists count their head-word pairs; other kinds are walked in full by TraversedOne, and
    // its result is the count.
    const int count = kind == WordListKind::Lemma
        ? m_env.library->LemmaPairEntriesAltogether(t)
        : m_env.library->TraversedOne(t, kWalkWholeList, std::uint8_t(kind));
    // Relation words and empty lists show nothing; a negative count is returned as 0.
    if (count <= 0 || kind == WordListKind::Relation)
        return std::max(count, 0);
    const ReportTexts texts = ReportTextsOf(kind);
    WordListReport report;
    report.message = Msgf(texts.message, count, runtime::Tool_Name(tool));
    report.helpContext = texts.helpContext;
    report.fontName = m_env.fontName;
    // At most kReportedEntries lines; e.g. 120 entries list 50 and then "etc.".
    const int shown = std::min(count, kReportedEntries);
    for (int i = 0; i < shown; ++i) {
        if (kind != WordListKind::Lemma) {
            // Non-lemma entries are read by index through GetAString, which takes no tool
            // argument.
            report.lines.Add(FromStd(m_env.library->GetAString(i, true, m_env.localeId)), -1, -1);
            continue;
        }
        const std::string head = m_env.library->LemmaHeadWords(t, i);
        // Empty head words are skipped, so a lemma report can have fewer lines than the count
        // shown.
        if (head.empty())
            continue;
        // A lemma line reads as the head word followed by its comma-joined variants in
        // parentheses.
        report.lines.Add(FromStd(head) + QStringLiteral(" (")
                + FromStd(m_env.library->LemmaVariantsOf(t, head, ",")) + QLatin1Char(')'),
            -1, -1);
    }
    if (count > kReportedEntries)
        report.lines.Add(QStringLiteral("etc."), -1, -1);
    if (m_env.showReport)
        m_env.showReport(report);
    return count;
}

void TWordListsLogic::ReloadStoredLists()
{
    // Relation words are included. A stored name whose file is missing is skipped, and the list
    // already loaded for it is left as it is.
    for (int tool = 0; tool < kWordListTools; ++tool)
        for (int k = 0; k < kWordListKinds; ++k) {
            const QString file = vbbuf::GetLemmaMatchStopFilename(tool, k);
            if (IsExistingFile(file))
                Load(tool, WordListKind(k), file, false);
        }
}

int TWordListsLogic::LoadRelationWords(
    int tool, const QString &fileName, const std::function<void(int)> &wordsSoFar)
{
    // -1 covers both bad input and a failed library load.
    if (!ValidTool(tool) || !IsExistingFile(fileName))
        return -1;
    const auto t = std::uint8_t(tool);
    const auto kind = std::uint8_t(WordListKind::Relation);
    // wordsSoFar is captured by reference and used only during LoadedOne, while the caller's
    // function is still alive.
    const engine::Lemmatiser::CountCallback count = [this, &wordsSoFar](int n) {
        m_lastCountInFile = n;
        if (wordsSoFar)
            wordsSoFar(n);
    };
    const engine::Lemmatiser::YieldCallback yield = [this] {
        if (m_env.processMessages)
            m_env.processMessages();
    };
    // Relation words are always loaded case-insensitively, whatever the stored settings.
    if (!m_env.library->LoadedOne(t, QFile::encodeName(fileName).toStdString(), kind, count, yield,
            m_env.localeId, false))
        return -1;
    // Counted through the generic list lookup in EntryCount.
    return EntryCount(tool, WordListKind::Relation);
}

void TWordListsLogic::ClearRelationWords(int tool)
{
    if (!ValidTool(tool))
        return;
    m_env.library->Clear(std::uint8_t(tool), std::uint8_t(WordListKind::Relation));
    // Unlike a clear through LoadButtonClick, no change command is posted and no messages are
    // pumped.
    vbbuf::SetLemmaMatchStopWanted(tool, int(WordListKind::Relation), false);
}

void TWordListsLogic::StoreRelationWordsFile(int tool, const QString &fileName)
{
    vbbuf::SetLemmaMatchStopFilename(tool, int(WordListKind::Relation), fileName);
    vbbuf::SetLemmaMatchStopWanted(tool, int(WordListKind::Relation), true);
}

bool TWordListsLogic::StopListLoaded(int tool) const
{
    // A stop list counts as loaded when the library holds entries or the buffer marks it wanted,
    // so a wanted list not yet reloaded also counts.
    return ValidTool(tool)
        && (EntryCount(tool, WordListKind::Stop) > 0
            || vbbuf::GetLemmaMatchStopWanted(tool, int(WordListKind::Stop)));
}

} // namespace vb::markup
