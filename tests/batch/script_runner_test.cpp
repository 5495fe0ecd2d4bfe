// The batch script runner: parsing edge cases, each command end to end on the sample texts
// with its log lines, and the command-line runner.
#include "batch/script_runner.h"
#include "batch/settings_bridge.h"
#include "engine/result_files.h"
#include "platform/window_messages.h"
#include "runtime/globals.h"
#include "runtime/texts.h"
#include "test_session.h"
#include "vbbuf/vbbuf.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tuple>

using namespace vb;
using namespace vb::batch;
using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

TEST(ScriptParsing, EdgeCasesOfTheCommandLine)
{
    // Each case names the parameter read from the line and the value expected. The value is empty
    // wherever the parameter is not read at all.
    struct Case {
        QString text;
        ScriptParameter param;
        QString value;
    } cases[] = {
        {R"( corpus="c:\texts\*.txt" node="cat")", kNode, "cat"},
        {R"( node= "cat")", kNode, "cat"},                    // one blank after "=" is read
        {R"( node=    "cat")", kNode, "cat"},                 // four blanks still are
        {R"( node=     "cat")", kNode, ""},                   // five are not
        {R"( NODE="cat")", kNode, "cat"},                     // names in any case
        {R"( node=""a "b" c"")", kNode, R"(a "b" c)"},        // doubled quotes around quotes
        {R"( node="" output="x")", kNode, ""},                // two quotes: empty
        {R"( node="cat)", kNode, ""},                         // no closing quote
        {R"( node=cat)", kNode, ""},                          // no quotes
        {R"( collocates of "list.lst" output="o")", kCollocates, "list.lst"},
        {R"( collocates of  "list.lst")", kCollocates, "list.lst"}, // one further blank
        {R"( collocates of   "list.lst")", kCollocates, ""},        // two are too many
        {R"( corpus=""t/show= "q"/a.txt"" show="5")", kShow, "q"},   // "show" inside a value
        {R"( corpus="t/show=x/a.txt" show="5")", kShow, ""},
        {R"( output="out.txt" output="second.txt")", kOutput, "out.txt"},
    };
    // The cases pin the rules. Up to four blanks may follow "=" but not five, and "collocates of"
    // allows one extra blank but not two. Doubled quotes wrap a value that holds quotes. The first
    // occurrence of a name is the one read, even inside another value: with show=x unquoted the
    // result is empty and the later show="5" is never taken, and of two outputs the first wins.
    for (const auto &c : cases)
        EXPECT_EQ(ParseScriptParameters(c.text).values[c.param], c.value) << c.text.toStdString();

    // Format flags are compared without case. The code is 4 when no format flag is true; with two
    // flags true, the expected code is the one in the table, e.g. Excel and XML together give 2.
    struct Flags {
        QString text;
        uint8_t format;
        bool oneAtATime, includeSubfolders;
    } flags[] = {
        {R"( TXT_format="true" XML_format="true")", 0, false, false},
        {R"( XML_format="TRUE")", 1, false, false},
        {R"( Excel_format="true" XML_format="true")", 2, false, false},
        {R"( RTF_format="true" Excel_format="true")", 3, false, false},
        {R"( TXT_format="false")", 4, false, false},
        {R"( 1_at_a_time="True" include_subfolders="false")", 4, true, true},
        {R"( include_subfolders="")", 4, false, false},
    };
    for (const auto &f : flags) {
        const auto c = ParseScriptParameters(f.text);
        EXPECT_EQ(c.format, f.format) << f.text.toStdString();
        EXPECT_EQ(c.oneAtATime, f.oneAtATime) << f.text.toStdString();
        EXPECT_EQ(c.includeSubfolders, f.includeSubfolders) << f.text.toStdString();
    }
    // A clusters value is read as a number, and the ignore-tags list splits at its comma into two
    // patterns.
    EXPECT_EQ(ParseScriptParameters(R"( clusters="3")").clusterSize, 3);
    EXPECT_EQ(ParseIgnoreTags("<*>,[*]").size(), 2u);
}

// A line's statistics beyond the tool's settings: names in any case, separated by commas or
// blanks, "all"; the attribute only where its name stands alone before "=".
TEST(ScriptParsing, StatisticsAttributes)
{
    using namespace engine::stats;
    // Each case gives the mask expected for each family and the count of names not understood.
    // "odds_ratio, dispersal" still sets the odds ratio and reports one problem. Semicolons and
    // blanks separate names as commas do, and blanks may stand around "=". Neither "statistics="
    // inside a quoted value nor "mystatistics" is read.
    struct Case {
        QString text;
        uint32_t dispersion, association, keyness;
        int problems;
    } cases[] = {
        {R"( statistics="dp, ARF")", kDP | kARF, 0, 0, 0},
        {R"( statistics = "delta_p mi2;min_sensitivity")", 0, kDeltaP | kMI2 | kMinSensitivity, 0, 0},
        {R"( statistics="fisher,yates,log_ratio_ci")", 0, 0, kFisherExact | kYatesChiSquare | kLogRatioInterval, 0},
        {R"( statistics="all")", kAllDispersionExtras, kAllAssociationExtras, kAllKeynessExtras, 0},
        {R"( statistics="odds_ratio, dispersal")", 0, 0, kOddsRatio, 1},
        {R"( corpus="/data/statistics="/a.txt" output="o")", 0, 0, 0, 0}, // inside a value
        {R"( corpus="/data/statistics/a.txt" statistics="ell")", 0, 0, kEll, 0},
        {R"( mystatistics="dp")", 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const ScriptStatistics st = ParseScriptParameters(c.text).statistics;
        EXPECT_EQ(st.dispersion, c.dispersion) << c.text.toStdString();
        EXPECT_EQ(st.association, c.association) << c.text.toStdString();
        EXPECT_EQ(st.keyness, c.keyness) << c.text.toStdString();
        EXPECT_EQ(st.problems.size(), c.problems) << c.text.toStdString();
    }
    // BH and bonferroni name corrections, and no p_correction leaves the correction unset. A
    // constant of 0, or the unknown name holm, each count one problem.
    const auto st = ParseScriptStatistics(R"( simple_maths_k="100" p_correction="BH")");
    EXPECT_EQ(st.simpleMathsK, 100.0);
    EXPECT_EQ(st.pCorrection, engine::kBenjaminiHochberg);
    EXPECT_EQ(ParseScriptStatistics(R"( p_correction="bonferroni")").pCorrection, engine::kBonferroni);
    EXPECT_FALSE(ParseScriptStatistics(R"( output="x")").pCorrection.has_value());
    EXPECT_EQ(ParseScriptStatistics(R"( simple_maths_k="0")").problems.size(), 1);
    EXPECT_EQ(ParseScriptStatistics(R"( p_correction="holm")").problems.size(), 1);
}

// SetUp detaches whatever sharing was attached, sets it up again inside this test's session, and
// copies the three sample texts in. TearDown unlinks and detaches the buffer the test changed.
class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        vbbuf::DetachVbbufSharing();
        vbbuf::SetupVbbufSharing();
        dir = m_session.dir();
        QDir(dir).mkpath("texts");
        QDir(dir).mkpath("results");
        // Three texts, so a whole-corpus word list reports 3 files loaded.
        for (const char *name : {"sample_english.txt", "sample_french.txt", "sample_german.txt"})
            QFile::copy(QStringLiteral(VB_SOURCE_DATA_DIR "/") + name, dir + "/texts/" + name);
    }
    void TearDown() override
    {
        vbbuf::UnlinkVbbuf();
        vbbuf::DetachVbbufSharing();
    }
    // Writes the script over script.txt, runs it and collects each log line. The runner is a
    // member, so its counters describe the latest run: a second Run starts them again, as
    // UnknownLines falling to 0 in the next test shows.
    QStringList Run(const QString &script)
    {
        QFile f(dir + "/script.txt");
        f.open(QIODevice::WriteOnly);
        f.write(script.toUtf8());
        f.close();
        QStringList log;
        runner.RunBatchScript(dir + "/script.txt", [&](const QString &l) { log << l; });
        return log;
    }
    QString P(const QString &rel) const { return dir + "/" + rel; }

    test::TestSession m_session;
    QString dir;
    engine::Library lib;
    ScriptRunner runner{lib};
    // The closing line of every run is the message in capitals between six stars on each side,
    // e.g. "done" gives "****** DONE ******".
    const QString finished = QStringLiteral("****** %1 ******").arg(Msg(Text::VBFinished).toUpper());
};

// Comments and blank lines are skipped; every other line that starts no command is reported
// with its number (a misspelt command word, another tool's name, a command after a blank).
TEST_F(ScriptRun, CommentsBlanksAndUnknownCommands)
{
    const QStringList log = Run("# comment\n; another\n\n  \t\n tallier corpus=\"x\" output=\"y\"\n"
                                "nonsense line\ntalier corpus=\"x\"\nconcord node=\"a\"\n"
                                "Concgrams corpus=\"x\"\nbell\x07 and \x1b[2J\n");
    const QString problem = Msgf(Text::VBProblemHandling, Msg(Text::VBScript));
    const QStringList expected{
        problem + ", line 5: no command:  tallier corpus=\"x\" output=\"y\"",
        problem + ", line 6: no command: nonsense line",
        problem + ", line 7: no command: talier corpus=\"x\"",
        problem + ", line 8: no command: concord node=\"a\"",
        problem + ", line 9: no command: Concgrams corpus=\"x\"",
        problem + ", line 10: no command: bell? and ?[2J",
        finished,
    };
    EXPECT_EQ(log, expected) << log.join('\n').toStdString();
    // No line started a command, yet six were reported, and the run still ends with the closing
    // line.
    EXPECT_EQ(runner.CommandsRun(), 0);
    EXPECT_EQ(runner.UnknownLines(), 6);
    EXPECT_TRUE(runtime::Global_run_without_error_messages);
    EXPECT_EQ(Run("# only comments\n\n"), QStringList{finished});
    EXPECT_EQ(runner.UnknownLines(), 0);
}

// The command word is accepted in capitals. The log gives the header, files loaded (3, the copied
// samples), progress, entries found and the save line. The entries count is checked against the
// file read back.
TEST_F(ScriptRun, WordListCommandEndToEnd)
{
    const QStringList log = Run(QStringLiteral("TALLIER corpus=\"%1\" output=\"%2\"\n")
                                    .arg(P("texts/*.txt"), P("results/all.lst")));
    ASSERT_GE(log.size(), 5);
    EXPECT_EQ(log[0], "*** Tallier ***");
    EXPECT_EQ(log[1], "\t" + Msgf(Text::VBNFilesLoaded, 3.0));
    EXPECT_EQ(log[2], ScriptRunner::ProgressLine(3, 3, "texts processed"));
    engine::WordListResult list;
    std::string error;
    ASSERT_TRUE(engine::ReadWordListFile(P("results/all.lst").toStdString(), list, error)) << error;
    EXPECT_EQ(log[3], "\t" + Msgf(Text::VBNmanyEntriesFound, double(list.entries.size())));
    EXPECT_EQ(log[4], "\t" + Msgf(Text::VBXSavedOK, P("results/all.lst")));
    EXPECT_EQ(log.back(), finished);
    EXPECT_EQ(runner.CommandsFailed(), 0);
    // The saved list covers all three texts, with more than 5000 tokens and "the" as its first
    // entry.
    EXPECT_GT(list.overall.tokens, 5000u);
    EXPECT_EQ(list.header.texts.size(), 3u);
    EXPECT_EQ(list.entries[0].word, "the");
}

// Two threads are used. Each index line saves beside its output: corpus.tokens brings corpus.lst,
// and the moving window over corpus.tokens brings corpus_moving_window.plotdata.
TEST_F(ScriptRun, DazazevanceKeyWordsIndexAndCollocates)
{
    const QString script = QStringLiteral(
        "tallier corpus=\"%1\" output=\"%2\"\n"
        "tallier corpus=\"%3\" output=\"%4\"\n"
        "contexa corpus=\"%1\" node=\"river*\" output=\"%5\" TXT_format=\"true\"\n"
        "contexa-index corpus=\"%1\" node=\"river*\" output=\"%6\"\n"
        "salient tallier=\"%4\" refcorpus=\"%2\" output=\"%7\" XML_format=\"true\"\n"
        "tallier-index corpus=\"%1\" output=\"%8\" clusters=\"3\"\n"
        "tallier-index filename=\"%9\" compute_moving_window=\"true\"\n")
                               .arg(P("texts/*.txt"), P("results/all.lst"), P("texts/sample_english.txt"),
                                    P("results/en.lst"), P("results/river.txt"), P("results/river.cnc"),
                                    P("results/kw.xml"), P("results/corpus.tokens"), P("results/corpus.tokens")) +
                           QStringLiteral("tallier collocates of \"%1\" output=\"%2\"\n")
                               .arg(P("results/en.lst"), P("results/colloc.txt"));
    lib.SetThreads(2);
    const QStringList log = Run(script);
    const QString joined = log.join('\n');
    EXPECT_EQ(runner.CommandsFailed(), 0) << joined.toStdString();
    EXPECT_TRUE(log.contains("\t" + Msgf(Text::VBXSavedOK, P("results/river.txt")))) << joined.toStdString();
    EXPECT_TRUE(log.contains("\t" + Msgf(Text::VBXSavedOK, P("results/river.cnc"))));
    EXPECT_TRUE(log.contains("\t" + Msgf(Text::VBXSavedOK, P("results/kw.xml"))));
    EXPECT_TRUE(log.contains("\t" + Msgf(Text::VBXSavedOK, P("results/corpus.tokens"))));
    EXPECT_TRUE(log.contains("\t" + Msgf(Text::VBXSavedOK, P("results/corpus.lst"))));
    EXPECT_TRUE(log.contains("\t" + Msgf(Text::VBXSavedOK, P("results/corpus_moving_window.plotdata"))));
    // The two dazazevance forms find the same entries.
    engine::ConcResult conc;
    std::string error;
    ASSERT_TRUE(engine::ReadConcFile(P("results/river.cnc").toStdString(), conc, error));
    EXPECT_TRUE(log.contains("\t" + Msgf(Text::VBFunctionNFound, Msg(Text::VBEntries), double(conc.lines.size()))));
    // The entries-found line appears exactly twice, once for the contexa line and once for
    // contexa-index, each with the line count of the saved concordance.
    EXPECT_EQ(log.count("\t" + Msgf(Text::VBFunctionNFound, Msg(Text::VBEntries), double(conc.lines.size()))), 2);
    bool collocLine = false;
    // The collocates command logs a line of its own, without the leading tab, ending in its output
    // path.
    for (const auto &l : log)
        collocLine |= l.endsWith(P("results/colloc.txt")) && !l.startsWith("\t");
    EXPECT_TRUE(collocLine) << joined.toStdString();
    QFile kw(P("results/kw.xml"));
    ASSERT_TRUE(kw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kw.readAll().contains("<table name=\"keywords\">"));
}

// Minimal processing saves the same lines without collocates and clusters, in the scan that
// hashes no word; a settings file given to the command-line runner switches it on.
TEST_F(ScriptRun, MinimalProcessingKeepsTheLinesAndDropsCollocates)
{
    // Reads a saved concordance, recording a failure but returning whatever was read.
    auto conc = [&](const QString &output) {
        engine::ConcResult r;
        std::string error;
        EXPECT_TRUE(engine::ReadConcFile(P(output).toStdString(), r, error)) << error;
        return r;
    };
    const QString command = QStringLiteral("contexa corpus=\"%1\" node=\"river\" output=\"%2\"\n");
    Run(command.arg(P("texts/*.txt"), P("results/full.cnc")));
    // Switched on for the second run only and off again at once, so the comparison and the later
    // steps start from the setting off.
    vbbuf::SetFastMinimalProcessing(1, true);
    Run(command.arg(P("texts/*.txt"), P("results/minimal.cnc")));
    vbbuf::SetFastMinimalProcessing(1, false);
    const engine::ConcResult full = conc("results/full.cnc"), minimal = conc("results/minimal.cnc");
    ASSERT_FALSE(full.lines.empty());
    EXPECT_FALSE(full.collocates.empty());
    EXPECT_TRUE(minimal.collocates.empty());
    EXPECT_TRUE(minimal.clusters.empty());
    ASSERT_EQ(minimal.lines.size(), full.lines.size());
    for (size_t i = 0; i < full.lines.size(); ++i) {
        const auto &a = full.lines[i], &b = minimal.lines[i];
        // Each line's text, positions and context must match field by field between the two runs.
        EXPECT_EQ(std::tie(a.text, a.wordNumber, a.sentence, a.paragraph, a.context, a.hitStart),
                  std::tie(b.text, b.wordNumber, b.sentence, b.paragraph, b.context, b.hitStart))
            << i;
    }

    const QString exe = QStringLiteral(VB_BIN_DIR "/verbarium");
    if (!QFile::exists(exe))
        GTEST_SKIP() << "verbarium not built";
    QFile ini(P("minimal.ini")), script(P("cli.txt"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly) && script.open(QIODevice::WriteOnly));
    ini.write("[CONTEXA]\nfast minimal processing=1\n");
    ini.close();
    script.write(command.arg(P("texts/*.txt"), P("results/cli.cnc")).toUtf8());
    script.close();
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.start(exe, args);
        p.waitForFinished(60000);
        return p.exitCode();
    };
    // The settings file given on the command line switches minimal processing on for that run:
    // same line count, no collocates.
    EXPECT_EQ(run({"run", P("cli.txt"), "--settings", P("minimal.ini")}), 0);
    const engine::ConcResult cli = conc("results/cli.cnc");
    EXPECT_EQ(cli.lines.size(), full.lines.size());
    EXPECT_TRUE(cli.collocates.empty());
    // The run's own settings never reach the suite's buffer.
    EXPECT_FALSE(vbbuf::GetFastMinimalProcessing(1));
    // A settings file that does not exist makes the run exit with 2.
    EXPECT_EQ(run({"run", P("cli.txt"), "--settings", P("none.ini")}), 2);
}

// The text format's markers reach the engine: "auto" is automatic detection and no marker;
// a sentence marker of its own turns the automatic detection off.
TEST_F(ScriptRun, TextFormatMarkersReachTheEngine)
{
    // Rebuilt on every call, so each check sees the buffer as it is now.
    auto settings = [] { return EngineSettingsFromBuffer(0).text; };
    EXPECT_TRUE(settings().sentenceMarkers.empty());
    EXPECT_TRUE(settings().language.sentencesByPunctuation);
    EXPECT_FALSE(settings().language.structureMarks);
    vbbuf::SetStandardTextMarkers(vbbuf::kEndOfSentence, "</s>");
    vbbuf::SetStandardTextMarkers(vbbuf::kStartOfParagraph, "<p>");
    auto t = settings();
    EXPECT_EQ(t.sentenceMarkers, std::vector<std::string>{"</s>"});
    EXPECT_EQ(t.paragraphMarkers, std::vector<std::string>{"<p>"});
    EXPECT_FALSE(t.language.sentencesByPunctuation);
    EXPECT_TRUE(t.language.paragraphsByMarks);
    EXPECT_TRUE(t.language.structureMarks);
    // "AUTO" in capitals still means automatic detection: the marker list empties and punctuation
    // decides sentences again.
    vbbuf::SetStandardTextMarkers(vbbuf::kEndOfSentence, "AUTO");
    t = settings();
    EXPECT_TRUE(t.sentenceMarkers.empty());
    EXPECT_TRUE(t.language.sentencesByPunctuation);
}

// The key-word thresholds of the Salient settings reach the engine.
TEST_F(ScriptRun, KeyWordThresholdsReachTheEngine)
{
    // The record is read, changed and written back whole. The engine settings built with 2 then
    // carry the four values.
    auto k = vbbuf::GetKeywordsSettings();
    k.min_bic = 4.5;
    k.min_log_ratio = 0.5;
    k.max_p = 0.001;
    k.exclude_negative = true;
    vbbuf::SetKeywordsSettings(k);
    const auto ks = EngineSettingsFromBuffer(2).keywords;
    EXPECT_DOUBLE_EQ(ks.minBIC, 4.5);
    EXPECT_DOUBLE_EQ(ks.minLogRatio, 0.5);
    EXPECT_DOUBLE_EQ(ks.maxP, 0.001);
    EXPECT_TRUE(ks.excludeNegative);
}

// The keyness statistic of the key-words settings decides a script's key words too.
TEST_F(ScriptRun, KeynessStatisticReachesTheEngine)
{
    const QString script = QStringLiteral("tallier corpus=\"%1\" output=\"%2\"\n"
                                          "tallier corpus=\"%3\" output=\"%4\"\n"
                                          "salient tallier=\"%4\" refcorpus=\"%2\" output=\"%5\"\n")
                               .arg(P("texts/*.txt"), P("results/all.lst"), P("texts/sample_english.txt"),
                                    P("results/en.lst"), P("results/en.kws"));
    auto k = vbbuf::GetKeywordsSettings();
    // With keyness statistic 1, each saved key word's keyness has the size of its chi-square. The
    // keyness may carry a sign, hence fabs.
    EXPECT_EQ(EngineSettingsFromBuffer(2).keywords.statistic, 0); // log-likelihood by default
    k.keyness_statistic = 1;
    vbbuf::SetKeywordsSettings(k);
    EXPECT_EQ(EngineSettingsFromBuffer(2).keywords.statistic, 1);
    const QStringList log = Run(script);
    ASSERT_EQ(runner.CommandsFailed(), 0) << log.join('\n').toStdString();
    engine::KeywordResult kws;
    std::string error;
    ASSERT_TRUE(engine::ReadKeywordFile(P("results/en.kws").toStdString(), kws, error)) << error;
    ASSERT_FALSE(kws.entries.empty());
    for (const auto &e : kws.entries)
        EXPECT_DOUBLE_EQ(std::fabs(e.keyness), e.k.chiSquare) << e.word;
}

// The statistics beyond the usual set: switched on in the settings buffer (fields after the
// records' others) or by a line's "statistics" attribute, they reach the engine and the
// exports; a name not understood ends its command with a problem line.
TEST_F(ScriptRun, ExtraStatisticsFromSettingsAndScript)
{
    using namespace engine::stats;
    // Setters return false for values they refuse, and a refused value leaves the earlier one.
    // After 7 is refused the correction is still Bonferroni, and after 0 is refused the constant
    // is still 100.
    EXPECT_EQ(EngineSettingsFromBuffer(2).keywords.extraColumns, 0u);
    EXPECT_DOUBLE_EQ(EngineSettingsFromBuffer(2).keywords.simpleMathsK, 1.0); // the default
    EXPECT_TRUE(vbbuf::SetKeywordsExtraStatistics(kOddsRatio));
    EXPECT_TRUE(vbbuf::SetKeywordsPCorrection(engine::kBonferroni));
    EXPECT_FALSE(vbbuf::SetKeywordsPCorrection(7));
    EXPECT_TRUE(vbbuf::SetKeywordsSimpleMathsConstant(100));
    EXPECT_FALSE(vbbuf::SetKeywordsSimpleMathsConstant(0));
    EXPECT_TRUE(vbbuf::SetWordlistExtraStatistics(kARF));
    EXPECT_TRUE(vbbuf::SetConcSaveRecCollocateStatistics(kMI2));
    const auto s = EngineSettingsFromBuffer(2);
    EXPECT_EQ(s.keywords.extraColumns, kOddsRatio);
    EXPECT_EQ(s.keywords.pCorrection, engine::kBonferroni);
    EXPECT_DOUBLE_EQ(s.keywords.simpleMathsK, 100.0);
    EXPECT_EQ(s.wordlist.extraColumns, kARF);
    EXPECT_EQ(s.conc.collocateColumns, kMI2);
    EXPECT_EQ(vbbuf::GetKeywordsSettings().max_keywords, 500); // the fields before stay

    // The first line adds dp to the settings' ARF, and the second uses the settings alone. The
    // third adds Fisher and Simple Maths with a constant of its own. The fourth names chi, which
    // is not understood.
    const QString script =
        QStringLiteral("tallier corpus=\"%1\" output=\"%2\" statistics=\"dp\"\n"
                       "tallier corpus=\"%3\" output=\"%4\"\n"
                       "salient tallier=\"%4\" refcorpus=\"%2\" output=\"%5\" TXT_format=\"true\" "
                       "statistics=\"fisher, simple_maths\" simple_maths_k=\"10\"\n"
                       "salient tallier=\"%4\" refcorpus=\"%2\" output=\"%6\" statistics=\"fisher, chi\"\n")
            .arg(P("texts/*.txt"), P("results/all.lst"), P("texts/sample_english.txt"),
                 P("results/en.lst"), P("results/en.txt"), P("results/bad.kws"));
    const QStringList log = Run(script);
    EXPECT_EQ(runner.CommandsFailed(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("not understood: statistics: chi")));
    // The failing line saves nothing.
    EXPECT_FALSE(QFile::exists(P("results/bad.kws")));
    engine::WordListResult all, en;
    std::string error;
    ASSERT_TRUE(engine::ReadWordListFile(P("results/all.lst").toStdString(), all, error)) << error;
    EXPECT_EQ(all.extraColumns, kDP | kARF); // the line's and the settings'
    ASSERT_TRUE(engine::ReadWordListFile(P("results/en.lst").toStdString(), en, error)) << error;
    EXPECT_EQ(en.extraColumns, kARF);        // the settings' alone: nothing carries over
    QFile txt(P("results/en.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString heading = QString::fromUtf8(txt.readLine()).trimmed();
    // After %DIFF come the settings' odds ratio, then Fisher's exact p and Simple Maths from the
    // line.
    EXPECT_TRUE(heading.endsWith(QStringLiteral("%DIFF\tOdds ratio\tFisher's exact p\tSimple Maths")))
        << heading.toStdString();
}

TEST_F(ScriptRun, FailuresEndOnlyTheirCommand)
{
    // Seven lines that each fail: no corpus and an empty node, a key-words line with neither word
    // list nor reference, a corpus matching nothing, collocates of a text file, a node found
    // nowhere, a text given as a word list, and an output in a missing folder.
    const QString script = QStringLiteral(
        "contexa node=\"\"\"\" output=\"x\"\n"
        "salient output=\"%1\"\n"
        "tallier corpus=\"%2\" output=\"%1\"\n"
        "tallier collocates of \"%3\" output=\"%1\"\n"
        "contexa corpus=\"%4\" node=\"zzzzqqq\" output=\"%1\"\n"
        "salient tallier=\"%3\" refcorpus=\"%3\" output=\"%1\"\n"
        "tallier corpus=\"%4\" output=\"%5\"\n")
                               .arg(P("results/out.lst"), P("nowhere/*.txt"), P("texts/sample_english.txt"),
                                    P("texts/*.txt"), P("missing/folder/out.lst"));
    const QStringList log = Run(script);
    const QString joined = log.join('\n');
    auto has = [&](const QString &line) { return log.contains(line); };
    EXPECT_TRUE(has(Msgf(Text::VBXNotFound, "corpus"))) << joined.toStdString();
    EXPECT_TRUE(has(Msgf(Text::VBXNotFound, "node")));
    // Every line names an output, so no "output" problem is expected.
    EXPECT_FALSE(has(Msgf(Text::VBXNotFound, "output")));
    EXPECT_TRUE(has(Msgf(Text::VBXNotFound, "tallier")));
    EXPECT_TRUE(has(Msgf(Text::VBXNotFound, "refcorpus")));
    EXPECT_TRUE(has(Msgf(Text::VBXNotFound, P("nowhere/*.txt"))));
    EXPECT_TRUE(has(Msgf(Text::VBXNotFound, P("texts/sample_english.txt")))); // collocates of a non-.lst
    EXPECT_TRUE(has(Msgf(Text::VBNoXfound, Msg(Text::VBEntries))));
    bool damaged = false;
    for (const auto &l : log)
        damaged |= l.contains("not a result file");
    EXPECT_TRUE(damaged) << joined.toStdString(); // a text given as a word list
    EXPECT_TRUE(has(Msgf(Text::VBFailedToSaveX, P("missing/folder/out.lst"))));
    // All seven lines ran and all seven failed, yet the closing line still ends the log.
    EXPECT_EQ(log.back(), finished);
    EXPECT_EQ(runner.CommandsRun(), 7);
    EXPECT_EQ(runner.CommandsFailed(), 7);
}

TEST_F(ScriptRun, OneAtATimeFormsAndMovingWindowWithoutCorpus)
{
    // In the word file, a comma splits a line into two search words and the ";" line is skipped,
    // giving river, ferry and town.
    QFile words(P("words.txt"));
    ASSERT_TRUE(words.open(QIODevice::WriteOnly));
    words.write("river\nferry, town\n; not this\n");
    words.close();
    QDir(dir).mkpath("results/lists");
    const QString script = QStringLiteral(
        "tallier corpus=\"%1\" output=\"%2\" 1_at_a_time=\"true\"\n"
        "contexa corpus=\"%1\" node=\"%3\" output=\"%4\" 1_at_a_time=\"true\" fetch=\"2\" show=\"1\"\n"
        "contexa corpus=\"%1\" node=\"%3\" output=\"%5\" 1_at_a_time=\"true\"\n"
        "tallier-index filename=\"%6\" compute_moving_window=\"true\"\n")
                               .arg(P("texts/*.txt"), P("results/lists/x.lst"), P("words.txt"),
                                    P("results/hits.txt"), P("no/such/folder/hits.txt"),
                                    P("texts/sample_english.txt"));
    const QStringList log = Run(script);
    const QString joined = log.join('\n');
    EXPECT_TRUE(log.contains("\t" + Msgf(Text::VBNFilesSaved, 3.0))) << joined.toStdString();
    // With 1_at_a_time the file name comes from the text: sample_french.txt gives
    // results/lists/sample_french.lst.
    EXPECT_TRUE(QFile::exists(P("results/lists/sample_french.lst")));
    EXPECT_TRUE(log.contains("\t" + Msgf(Text::VBXSavedOK, P("results/hits.txt"))));
    // "fetch" is kept as the entries wanted per search word; the maximum stays as it was.
    EXPECT_EQ(vbbuf::GetConcSaveRec().entries_per_search_word, 2);
    EXPECT_EQ(vbbuf::GetConcSaveRec().entries_wanted_per_sw, INT_MAX);
    EXPECT_TRUE(log.contains(Msgf(Text::VBXNotFound, "output")));
    // Without an output, the moving window is saved beside its text.
    EXPECT_TRUE(log.contains("\t" + Msgf(Text::VBXSavedOK, P("texts/sample_english_moving_window.plotdata"))));
    QFile hits(P("results/hits.txt"));
    ASSERT_TRUE(hits.open(QIODevice::ReadOnly));
    const QByteArray report = hits.readAll();
    // Each word has 2 hits, the fetch of 2 applied to each word on its own, all in one text.
    EXPECT_TRUE(report.startsWith("Search word\tHits\tTexts\nriver\t2\t1\nferry\t2\t1\ntown\t2\t1\n"))
        << report.toStdString();
}

// A script's "fetch" caps each search word, not all of them together, and stays the entries
// wanted per search word of later commands; the maximum of entries wanted is left alone.
TEST_F(ScriptRun, FetchIsWantedPerSearchWord)
{
    QFile words(P("words.txt"));
    ASSERT_TRUE(words.open(QIODevice::WriteOnly));
    words.write("river\nferry\n");
    words.close();
    // %4 adds fetch=3 to the first line only. The second line has none, and the third searches a
    // single word without a word file.
    const QString command = QStringLiteral("contexa corpus=\"%1\" node=\"%2\" output=\"%3\" "
                                           "1_at_a_time=\"true\"%4\n");
    const QString script = command.arg(P("texts/sample_english.txt"), P("words.txt"), P("results/a.txt"),
                                       " fetch=\"3\"") +
                           command.arg(P("texts/sample_english.txt"), P("words.txt"), P("results/b.txt"), "") +
                           QStringLiteral("contexa corpus=\"%1\" node=\"town\" output=\"%2\"\n")
                               .arg(P("texts/sample_english.txt"), P("results/town.cnc"));
    const QStringList log = Run(script);
    EXPECT_EQ(runner.CommandsFailed(), 0) << log.join('\n').toStdString();
    for (const char *name : {"results/a.txt", "results/b.txt"}) {
        QFile f(P(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        // Both reports show 3 hits per word: the second line, with no fetch of its own, uses the 3
        // the first line left.
        EXPECT_EQ(f.readAll(), "Search word\tHits\tTexts\nriver\t3\t1\nferry\t3\t1\n") << name;
    }
    // The single-word line also finds 3 entries, capped by the same per-word setting.
    EXPECT_TRUE(log.contains("\t" + Msgf(Text::VBFunctionNFound, Msg(Text::VBEntries), 3.0)));
    EXPECT_EQ(vbbuf::GetConcSaveRec().entries_per_search_word, 3);
    EXPECT_EQ(vbbuf::GetConcSaveRec().entries_wanted_per_sw, INT_MAX);
    // In the engine settings, the overall maximum stays INT_MAX while the per-word cap is 3.
    EXPECT_EQ(EngineSettingsFromBuffer(1).conc.entriesWanted, INT_MAX);
    EXPECT_EQ(EngineSettingsFromBuffer(1).conc.entriesWantedPerSw, 3);
}

// With a stop list in use, stop-listed search words are found unless the dazazevance setting
// "stop list file affects search-words too" is on.
TEST_F(ScriptRun, StopListAffectsSearchWordsOnlyWhenAsked)
{
    QFile stop(P("stop.stp"));
    ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    stop.write("river\nthe\n");
    stop.close();
    // The lemmatiser's stop list is shared, so it is cleared before being loaded here and again at
    // the end, keeping other tests free of it.
    engine::SharedLemmatiser().Clear(1, engine::kStopList);
    vbbuf::SetLemmaMatchStopFilename(1, engine::kStopList, P("stop.stp"));
    vbbuf::SetLemmaMatchStopWanted(1, engine::kStopList, true);
    const QString command = QStringLiteral("contexa corpus=\"%1\" node=\"river\" output=\"%2\"\n");
    const QStringList found = Run(command.arg(P("texts/sample_english.txt"), P("results/found.cnc")));
    EXPECT_TRUE(QFile::exists(P("results/found.cnc"))) << found.join('\n').toStdString();
    // The record is read, changed and written back whole, so only this flag differs.
    auto conc = vbbuf::GetConcSaveRec();
    conc.stop_list_affects_search_words = true;
    vbbuf::SetConcSaveRec(conc);
    const QStringList none = Run(command.arg(P("texts/sample_english.txt"), P("results/none.cnc")));
    // With the flag on, the stop-listed node finds no entries and no file is saved.
    EXPECT_TRUE(none.contains(Msgf(Text::VBNoXfound, Msg(Text::VBEntries)))) << none.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(P("results/none.cnc")));
    engine::SharedLemmatiser().Clear(1, engine::kStopList);
}

// A word-list line with the moving-window flag and a file but neither corpus nor the index
// form has no texts of its own: it reports the missing corpus and saves nothing.
TEST_F(ScriptRun, WordListWithoutCorpusReportsIt)
{
    const QStringList log = Run(QStringLiteral("tallier corpus=\"%1\" output=\"%2\"\n"
                                               "tallier filename=\"%3\" compute_moving_window=\"true\"\n")
                                    .arg(P("texts/*.txt"), P("results/all.lst"), P("texts/sample_english.txt")));
    // Both lines count as run, and only the second fails.
    EXPECT_EQ(runner.CommandsRun(), 2);
    EXPECT_EQ(runner.CommandsFailed(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(Msgf(Text::VBXNotFound, "corpus"))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(Msgf(Text::VBXNotFound, "output")));
    // The empty output name leaves no ".lst" file in the test folder or the working folder, and no
    // plot data is saved.
    EXPECT_FALSE(QFile::exists(P(".lst")));
    EXPECT_FALSE(QFile::exists(".lst"));
    EXPECT_TRUE(QDir(P("results")).entryList({"*.plotdata"}).isEmpty());
}

// A file holding zero characters (8-bit or UTF-16) is not a script: it runs nothing, even a
// command line inside it, and says so; the run still ends with its closing line.
TEST_F(ScriptRun, DamagedScriptBytesNeverStopTheRun)
{
    const QByteArray command = QStringLiteral("tallier corpus=\"%1\" output=\"%2\"\n")
                                   .arg(P("texts/*.txt"), P("results/binary.lst"))
                                   .toUtf8();
    // The first script is the UTF-16 case, and the second the 8-bit case, with valid command lines
    // before and after the zero characters.
    const QByteArray scripts[] = {
        QByteArray("\xFF\xFE", 2) + QByteArray("t\0a\0l\0", 6) + QByteArray(100, '\0') + QByteArray("\xD8\x00", 2),
        command + QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0", 10) + command,
    };
    const QString notText = Msgf(Text::VBProblemHandling, Msg(Text::VBScript)) +
                            QStringLiteral(": %1 is not a text file").arg(dir + "/script.txt");
    QStringList log;
    for (const QByteArray &bytes : scripts) {
        QFile f(dir + "/script.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        log.clear();
        runner.RunBatchScript(dir + "/script.txt", [&](const QString &l) { log << l; });
        // Each log is exactly the problem line and the closing line, with one failure counted and
        // no command run.
        EXPECT_EQ(log, (QStringList{notText, finished}));
        EXPECT_EQ(runner.CommandsRun(), 0);
        EXPECT_EQ(runner.CommandsFailed(), 1);
    }
    EXPECT_FALSE(QFile::exists(P("results/binary.lst")));
    log.clear();
    // A script that does not exist still ends with the closing line and counts one failure.
    runner.RunBatchScript(dir + "/none.txt", [&](const QString &l) { log << l; });
    EXPECT_EQ(log.back(), finished);
    EXPECT_EQ(runner.CommandsFailed(), 1);
}

TEST_F(ScriptRun, LastScriptFile)
{
    // An empty string stands for no remembered script, and a written path reads back as it was.
    EXPECT_EQ(ReadLastScriptFile(dir), QString());
    ASSERT_TRUE(WriteLastScriptFile(dir, "/some/script.txt"));
    EXPECT_EQ(ReadLastScriptFile(dir), "/some/script.txt");
}

// Without a running suite, the command-line runner reads the user's settings file as the
// Controller would, or the factory settings when asked to or when there is none; the log's
// first line says which.
TEST_F(ScriptRun, CommandLineReadsTheUsersSettingsFile)
{
    const QString exe = QStringLiteral(VB_BIN_DIR "/verbarium");
    if (!QFile::exists(exe))
        GTEST_SKIP() << "verbarium not built";
    QDir(dir).mkpath("home");
    QDir(dir).mkpath("config");
    QFile script(P("script.txt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("tallier corpus=\"%1\" output=\"%2\"\n")
                     .arg(P("texts/sample_english.txt"), P("results/list.lst"))
                     .toUtf8());
    script.close();
    // Runs the command line with its home and config folders inside the test folder and expects
    // exit 0. It returns the first line of output, the one saying which settings were used.
    auto run = [&](const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VERBARIUM_HOME", P("home"));
        env.insert("XDG_CONFIG_HOME", P("config"));
        p.setProcessEnvironment(env);
        p.start(exe, QStringList{"run", P("script.txt")} + args);
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n').value(0).toStdString();
    };
    // True when any entry is shorter than 4 bytes, the minimum word length the settings below set.
    auto hasShortWords = [&] {
        engine::WordListResult list;
        std::string error;
        EXPECT_TRUE(engine::ReadWordListFile(P("results/list.lst").toStdString(), list, error)) << error;
        for (const auto &e : list.entries)
            if (e.word.size() < 4)
                return true;
        return false;
    };
    const QString userFile = P("home/verbarium7.ini");
    // With no file in the home folder the factory defaults are used, so short words appear.
    EXPECT_EQ(run({}), ("Settings: factory defaults (no settings file " + userFile + ")").toStdString());
    EXPECT_TRUE(hasShortWords());
    QFile ini(userFile);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[TALLIER]\nmin. word length=4\n");
    ini.close();
    EXPECT_EQ(run({}), ("Settings: " + userFile).toStdString());
    EXPECT_FALSE(hasShortWords());
    // --defaults ignores the file that is still present, so short words are back.
    EXPECT_EQ(run({"--defaults"}), "Settings: factory defaults");
    EXPECT_TRUE(hasShortWords());

    // A Controller runs in the session: its settings are used.
    ASSERT_TRUE(QFile::remove(userFile));
    // The user file was just removed, so only the running suite's settings can drop the short
    // words. The message window registered as the shell makes the run take the buffer's settings,
    // and the id is set back to 0 at the end.
    platform::MessageWindow shell;
    ASSERT_TRUE(shell.isValid()) << shell.errorString().toStdString();
    vbbuf::SetShellWnd(shell.id());
    auto wl = vbbuf::GetWordlistSettings();
    wl.min_word_length = 4;
    vbbuf::SetWordlistSettings(wl);
    EXPECT_EQ(run({}), ("Settings: those of the running suite (session " + m_session.name() + ")").toStdString());
    EXPECT_FALSE(hasShortWords());
    vbbuf::SetShellWnd(0);
}

TEST_F(ScriptRun, CommandLineExitCodes)
{
    const QString exe = QStringLiteral(VB_BIN_DIR "/verbarium");
    if (!QFile::exists(exe))
        GTEST_SKIP() << "verbarium not built";
    QFile ok(P("ok.txt"));
    ASSERT_TRUE(ok.open(QIODevice::WriteOnly));
    ok.write(QStringLiteral("tallier corpus=\"%1\" output=\"%2\"\n").arg(P("texts/*.txt"), P("results/a.lst")).toUtf8());
    ok.close();
    QFile bad(P("bad.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("tallier corpus=\"/none/*.txt\" output=\"x\"\n");
    bad.close();
    // Runs in the test folder and returns the exit code, storing standard output when a string is
    // given.
    auto run = [&](const QStringList &args, QString *out = nullptr) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.start(exe, args);
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString out;
    // Exit 0 on success, and the --log file holds exactly what was printed.
    EXPECT_EQ(run({"run", P("ok.txt"), "--log", P("log.txt")}, &out), 0);
    EXPECT_TRUE(out.contains(Msgf(Text::VBXSavedOK, P("results/a.lst")))) << out.toStdString();
    QFile log(P("log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), out);
    // A failing command gives exit 1.
    EXPECT_EQ(run({"run", P("bad.txt")}), 1);
    // A line naming no command fails the run, after the rest of the script ran.
    QFile unknown(P("unknown.txt"));
    ASSERT_TRUE(unknown.open(QIODevice::WriteOnly));
    unknown.write(QStringLiteral("talier corpus=\"%1\" output=\"%2\"\n"
                                 "tallier corpus=\"%1\" output=\"%3\"\n")
                      .arg(P("texts/*.txt"), P("results/u1.lst"), P("results/u2.lst"))
                      .toUtf8());
    unknown.close();
    EXPECT_EQ(run({"run", P("unknown.txt")}, &out), 1);
    EXPECT_TRUE(out.contains(", line 1: no command: talier")) << out.toStdString();
    EXPECT_FALSE(QFile::exists(P("results/u1.lst")));
    EXPECT_TRUE(QFile::exists(P("results/u2.lst")));
    QFile binary(P("binary.bin"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write(QByteArray("\0\x01\x02\x03garbage", 11));
    binary.close();
    // A file starting with zero bytes is refused as not text, with exit 1.
    EXPECT_EQ(run({"run", P("binary.bin")}, &out), 1);
    EXPECT_TRUE(out.contains("is not a text file")) << out.toStdString();
    // A FIFO named as the script is refused with its cause, never waited on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(P("script.fifo")).constData(), 0600), 0);
    QProcess fifo;
    fifo.start(exe, {"run", P("script.fifo")});
    ASSERT_TRUE(fifo.waitForFinished(10000)) << "it waits on the FIFO";
    // The FIFO is refused with exit 2 and its cause on standard error. A missing script and no
    // script at all also give 2.
    EXPECT_EQ(fifo.exitCode(), 2);
    EXPECT_TRUE(fifo.readAllStandardError().contains("not a regular file"));
    EXPECT_EQ(run({"run", P("missing.txt")}), 2);
    EXPECT_EQ(run({"run"}), 2);
}
