// The stop, lemma and match lists of the tools: loading with the counts and reports, clearing,
// the notifications, the settings records (case, the 50-character template, file names), the
// relation words and the automatic reload, on a private settings buffer and lemmatiser.

#include "markup/word_lists.h"

#include "test_session.h"

#include "engine/lemmatiser.h"
#include "runtime/globals.h"
#include "runtime/messages.h"
#include "vbbuf/vbbuf.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb::markup;
using vb::engine::Lemmatiser;

namespace
{

// Tool numbers used throughout. The same numbers select per-tool records in the shared settings
// buffer and per-tool lists in the lemmatiser.
constexpr int kTallier = 0, kContexa = 1, kSalient = 2;

// Each test gets a shared settings buffer set up afresh, a private lemmatiser, and a logic object
// whose callbacks record what they receive. These records are the posted shell commands, a count
// of tool notifications, warnings, report messages and help contexts, the last report's lines, and
// a counter raised on load start and lowered on load end.
class WordLists : public ::testing::Test
{
protected:
    WordLists()
    {
        // Sharing is detached and set up again for each test, and the destructor unlinks and
        // detaches, so a later test such as the record check reads default settings.
        vb::vbbuf::DetachVbbufSharing();
        vb::vbbuf::SetupVbbufSharing();
        WordListEnvironment env;
        env.library = &library;
        env.postToShell = [this](std::uint16_t command) { posted << command; };
        env.tellTools = [this] { ++told; };
        env.warn = [this](const QString &text) { warnings << text; };
        env.showReport = [this](const WordListReport &r) {
            reports << r.message;
            helpContexts << r.helpContext;
            // lines keeps only the most recent report, so checks always look at the last one
            // shown.
            lines.clear();
            for (int i = 0; i < r.lines.Count(); ++i)
                lines << r.lines.Strings(i);
        };
        // progressShown is back at 0 whenever each start has been matched by an end.
        env.loadStarted = [this] { ++progressShown; };
        env.loadEnded = [this] { --progressShown; };
        logic = std::make_unique<TWordListsLogic>(std::move(env));
    }
    ~WordLists() override
    {
        vb::vbbuf::UnlinkVbbuf();
        vb::vbbuf::DetachVbbufSharing();
    }
    QString File(const QString &name, const QByteArray &text)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }

    vb::test::TestSession session;
    QTemporaryDir dir;
    Lemmatiser library;
    std::unique_ptr<TWordListsLogic> logic;
    QList<std::uint16_t> posted;
    QStringList reports, lines, warnings;
    QList<int> helpContexts;
    int told = 0, progressShown = 0;
};

// Builds n lines, w0 to w(n-1), with one word per line.
QByteArray Words(int n)
{
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += "w" + QByteArray::number(i) + "\n";
    return text;
}

} // namespace

TEST_F(WordLists, LoadingReportsCountsAndNotifiesForEachKind)
{
    // Each kind gives the list text, the expected count, the report message, the first report
    // line, the help context and the command posted to the shell. In the lemma text, "; heads" is
    // a comment line, so "go -> goes, went" and "be" make two lemmas.
    const struct {
        WordListKind kind;
        QByteArray text;
        int count;
        QString message, firstLine;
        int help;
        std::uint16_t command;
    } cases[] = {
        { WordListKind::Stop, Words(120), 120, "120 stop-list words found for Tallier", "w0", 1460,
            vb::runtime::cmd_stop_list_changed },
        { WordListKind::Lemma, "; heads\ngo -> goes, went\nbe\n", 2, "2 lemmas found for Tallier",
            "go (goes,went)", 2780, vb::runtime::cmd_lemma_list_changed },
        { WordListKind::Match, "*ing, un*\n", 2, "2 match entries found for Tallier", "*ing", 1330,
            vb::runtime::cmd_match_list_changed },
    };
    // The basis is set to 1 before loading, so the check after the loop shows that loading the
    // match file set it back.
    vb::vbbuf::SetMatchListBasis(kTallier, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        posted.clear();
        const QString file = File(QStringLiteral("list%1.txt").arg(int(c.kind)), c.text);
        // The caption passed in is Load, so the click loads; a caption with a count would clear
        // instead.
        const auto result = logic->LoadButtonClick(kTallier, c.kind, "Load", file);
        EXPECT_TRUE(result.loaded);
        EXPECT_EQ(result.caption, QStringLiteral("(%1) Clear").arg(c.count));
        EXPECT_EQ(logic->LoadButtonCaption(kTallier, c.kind), result.caption);
        EXPECT_EQ(reports.last(), c.message);
        EXPECT_EQ(helpContexts.last(), c.help);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), c.firstLine);
        EXPECT_EQ(posted, QList<std::uint16_t> { c.command });
        // file_reload is indexed by list kind. It is 1 after a load, and the next test shows it is
        // 2 after a clear.
        EXPECT_EQ(vb::runtime::file_reload[int(c.kind)], 1);
        EXPECT_EQ(vb::vbbuf::GetLemmaMatchStopFilename(kTallier, int(c.kind)), file);
        EXPECT_TRUE(vb::vbbuf::GetLemmaMatchStopWanted(kTallier, int(c.kind)));
        EXPECT_EQ(progressShown, 0); // shown and hidden again
        // Another tool's lists are untouched.
        EXPECT_EQ(logic->LoadButtonCaption(kSalient, c.kind), "Load");
    }
    // A loaded match file makes the text file the match basis again.
    EXPECT_EQ(vb::vbbuf::GetMatchListSettings(kTallier).basis, 0);
    // 120 stop words: fifty lines and "etc."; two lemmas, two lines.
    EXPECT_EQ(lines.size(), 2);
    // Showing the stop list's report again replaces lines with that longer report.
    logic->ShowLoadingReport(kTallier, WordListKind::Stop);
    ASSERT_EQ(lines.size(), 51);
    // Index 49 holds the fiftieth word.
    EXPECT_EQ(lines[49], "w49");
    EXPECT_EQ(lines.last(), "etc.");
}

TEST_F(WordLists, ClearingMissingFilesAndEmptyLists)
{
    // Two words separated by a comma.
    const QString stop = File("stop.txt", "the, a\n");
    auto result = logic->LoadButtonClick(kContexa, WordListKind::Stop, "Load", stop);
    ASSERT_TRUE(result.loaded);
    posted.clear();

    // A caption showing a count clears: back to Load, reload flag 2, not wanted, told.
    result = logic->LoadButtonClick(kContexa, WordListKind::Stop, result.caption, stop);
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.caption, "Load");
    EXPECT_EQ(vb::runtime::file_reload[int(WordListKind::Stop)], 2);
    EXPECT_FALSE(vb::vbbuf::GetLemmaMatchStopWanted(kContexa, int(WordListKind::Stop)));
    EXPECT_EQ(logic->LoadButtonCaption(kContexa, WordListKind::Stop), "Load");
    EXPECT_EQ(posted, QList<std::uint16_t> { vb::runtime::cmd_stop_list_changed });

    // A missing file (or a folder) loads nothing, reports nothing, and still tells the tools.
    reports.clear();
    // An empty name counts as missing too, so there are three clicks and three lemma-changed
    // posts.
    for (const QString &missing : { dir.filePath("missing.txt"), dir.path(), QString() }) {
        result = logic->LoadButtonClick(kContexa, WordListKind::Lemma, "Load", missing);
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.caption, "Load");
    }
    EXPECT_EQ(posted.count(vb::runtime::cmd_lemma_list_changed), 3);
    EXPECT_TRUE(reports.isEmpty());

    // An empty list loads without a report and shows a count of 0.
    result = logic->LoadButtonClick(
        kContexa, WordListKind::Stop, "Load", File("empty.txt", "; none\n"));
    // The file holds only a comment line, so nothing is counted, yet the list still counts as
    // loaded.
    EXPECT_TRUE(result.loaded);
    EXPECT_EQ(result.caption, "(0) Clear");
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(WordLists, LoadingFollowsTheStoredCaseSensitivity)
{
    // Two words that differ only in case give 1 word when case is folded and 2 when
    // case-sensitive.
    const QString file = File("case.txt", "The\nthe\n");
    for (const bool caseSensitive : { false, true }) {
        // The stored stop-list record decides case at load time, so it is written before each
        // click.
        auto rec = vb::vbbuf::GetStopListSettings(kSalient);
        rec.case_sensitivity = BooleanToCaseSensitivity(caseSensitive);
        vb::vbbuf::SetStopListSettings(kSalient, rec);
        ASSERT_TRUE(logic->LoadButtonClick(kSalient, WordListKind::Stop, "Load", file).loaded);
        EXPECT_EQ(library.StopListWordsCount(kSalient), caseSensitive ? 2 : 1);
    }
}

TEST_F(WordLists, StoringThePageKeepsTheRecordsAndTellsTheTools)
{
    // Read returns the tool's stored settings as an editable view. Store writes them back, always
    // tells the tools, and may warn.
    ToolListsView view = TWordListsLogic::Read(kTallier);
    // Spaces around the name are trimmed when stored.
    view.stopFile = " stop.txt ";
    view.lemmaFile = "lemmas.txt";
    view.matchFile = "match.txt";
    view.stopCaseSensitive = true;
    view.matchCaseSensitive = true;
    view.subtractWordLengths = true;
    logic->Store(kTallier, view);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(warnings.isEmpty());
    ToolListsView back = TWordListsLogic::Read(kTallier);
    EXPECT_EQ(back.stopFile, "stop.txt");
    EXPECT_EQ(back.lemmaFile, "lemmas.txt");
    EXPECT_EQ(back.matchFile, "match.txt");
    EXPECT_TRUE(back.stopCaseSensitive);
    EXPECT_TRUE(back.matchCaseSensitive);
    EXPECT_FALSE(back.lemmaCaseSensitive);
    EXPECT_TRUE(back.subtractWordLengths);
    // The match basis stays 0 when nothing sets it.
    EXPECT_EQ(back.matchBasis, 0);

    // The template basis keeps the first 50 characters and leaves the file names alone.
    view.matchBasis = 1;
    view.matchTemplate = QString(60, QLatin1Char('x')) + "ing";
    view.stopFile = "other.txt";
    view.continuousStopList = true;
    // Sixty-three characters go in and fifty come back, so the "ing" tail and ten x's are dropped.
    logic->Store(kTallier, view);
    back = TWordListsLogic::Read(kTallier);
    EXPECT_EQ(back.matchBasis, 1);
    EXPECT_EQ(back.matchTemplate, QString(50, QLatin1Char('x')));
    EXPECT_EQ(back.stopFile, "stop.txt");
    EXPECT_TRUE(back.continuousStopList);
    // Continuous stop-listing warns at every store while it stays on; the tools are always told.
    logic->Store(kTallier, view);
    EXPECT_EQ(warnings.size(), 2);
    // Three stores produce three notifications, and the two stores made with continuous
    // stop-listing on produce two warnings.
    EXPECT_EQ(told, 3);
    // Other tools keep their own records.
    EXPECT_EQ(TWordListsLogic::Read(kContexa).matchTemplate, "");
}

TEST_F(WordLists, TabsLabelsAndTemplateRecord)
{
    // Tabs 0, 1 and 2 map to Contexa, Salient and Tallier, while tab 3 and tab -1 fall back to
    // Contexa. The reverse map is checked only on tabs 0 to 2.
    const int tools[] = { kContexa, kSalient, kTallier, kContexa, kContexa };
    const int tabs[] = { 0, 1, 2, 3, -1 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ListsTabToTool(tabs[i]), tools[i]) << tabs[i];
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_EQ(ListsToolToTab(ListsTabToTool(tab)), tab);
    // Each label ends with the tool's name in brackets.
    EXPECT_EQ(TWordListsLogic::StopListLabel(kSalient), "Stop list file (Salient)");
    EXPECT_EQ(TWordListsLogic::MatchListCaption(kContexa), "Match list file (Contexa)");

    // A template filling every code unit still reads as at most 51 code units.
    vb::vbbuf::TMatchListSettingsRec rec {};
    std::fill(std::begin(rec.match_template), std::end(rec.match_template), u'y');
    EXPECT_EQ(MatchTemplateText(rec).size(), 51);
    // A shorter template is followed by a terminator at index 4, and index 50, which held 'y'
    // before, is zeroed as well.
    SetMatchTemplateText(rec, "*ing");
    EXPECT_EQ(MatchTemplateText(rec), "*ing");
    EXPECT_EQ(rec.match_template[4], u'\0');
    EXPECT_EQ(rec.match_template[50], u'\0');
}

TEST_F(WordLists, ReloadAndRelationWords)
{
    const QString stop = File("stop.txt", "of, to, in\n");
    const QString relation = File("relation.txt", "alpha\nbeta\n");
    // Only file names are stored here; ReloadStoredLists loads from these records without any
    // button click.
    vb::vbbuf::SetLemmaMatchStopFilename(kSalient, int(WordListKind::Stop), stop);
    vb::vbbuf::SetLemmaMatchStopFilename(kTallier, int(WordListKind::Relation), relation);
    // The named lemma file does not exist, so that list stays empty and nothing is reported.
    vb::vbbuf::SetLemmaMatchStopFilename(kContexa, int(WordListKind::Lemma), dir.filePath("gone"));
    logic->ReloadStoredLists();
    EXPECT_EQ(library.StopListWordsCount(kSalient), 3);
    // List index 3 holds the two relation words loaded from relation.txt.
    EXPECT_EQ(library.List(kTallier, 3)->Count(), 2u);
    EXPECT_EQ(library.LemmaPairEntriesAltogether(kContexa), 0);
    // Reloading shows no report and posts no command.
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(logic->StopListLoaded(kSalient));
    // StopListLoaded is true only for a tool whose stop list was reloaded; Tallier's stop list was
    // not.
    EXPECT_FALSE(logic->StopListLoaded(kTallier));

    QList<int> soFar;
    // LoadRelationWords returns the count and reports progress through the callback, whose last
    // value equals that count. A missing file returns -1.
    EXPECT_EQ(logic->LoadRelationWords(kContexa, relation, [&](int n) { soFar << n; }), 2);
    EXPECT_EQ(soFar.last(), 2);
    EXPECT_EQ(logic->LoadRelationWords(kContexa, dir.filePath("missing"), {}), -1);
    // StoreRelationWordsFile records the name at index 3 and marks it wanted.
    TWordListsLogic::StoreRelationWordsFile(kContexa, relation);
    EXPECT_EQ(vb::vbbuf::GetLemmaMatchStopFilename(kContexa, 3), relation);
    EXPECT_TRUE(vb::vbbuf::GetLemmaMatchStopWanted(kContexa, 3));
    // ClearRelationWords drops the loaded list and clears the wanted flag.
    logic->ClearRelationWords(kContexa);
    EXPECT_EQ(library.List(kContexa, 3), nullptr);
    EXPECT_FALSE(vb::vbbuf::GetLemmaMatchStopWanted(kContexa, 3));
}
