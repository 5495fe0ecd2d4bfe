// The lists page of the advanced settings window, driven offscreen by object names: each tab
// shows its tool's lists from the settings buffer and stores changes back, a Load reports its
// count and the next click clears, and the tags page reloads every stored list.

#include "controller_fixture.h"
#include "screenshots.h"

#include "controller/controller_dialogs.h"
#include "controller/ui/adv_lists_page.h"
#include "controller/ui/advanced_settings.h"
#include "engine/lemmatiser.h"
#include "markup/colour_string_list.h"
#include "markup/custom_tags.h"
#include "runtime/messages.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace vb::controller;
using namespace vb::vbbuf;
using vb::markup::WordListKind;

namespace
{

constexpr int kTallier = 0, kContexa = 1, kSalient = 2;

// Fixture for the lists-page tests. It swaps the report and warn dialogs for recorders and points
// the user folder at "docs" under a private world. It empties the shared lemmatiser both before
// and after each test, so words loaded by one test never reach the next.
class AdvListsPage : public ::testing::Test
{
protected:
    AdvListsPage()
    {
        // The whole dialog table is kept so the destructor can put it back. The lambdas installed
        // next capture this fixture and must not be called after it is gone.
        saved = ControllerDialogs();
        ControllerDialogs().report
            = [this](const QString &, const QString &message,
                  const vb::markup::TColourWideStringList &lines, int, const QString &font) {
                  // Only the message, the number of coloured lines and the font are kept from a
                  // report; the load test checks all three.
                  reports << message;
                  reportLines = lines.Count();
                  reportFont = font;
              };
        // Warnings are recorded only as their text. The Tallier test expects exactly one of them.
        ControllerDialogs().warn
            = [this](const QString &, const QString &text) { warnings << text; };
        // Set before any window is built, because the Edit button joins a bare list name to this
        // folder.
        SetUserReadWriteFolder(world.root() + QStringLiteral("/docs"));
        ClearLibrary();
    }
    ~AdvListsPage() override
    {
        // Tear-down runs in the reverse of set-up: window first, then the lemmatiser, then the
        // dialog table.
        window.reset();
        ClearLibrary();
        ControllerDialogs() = saved;
    }
    static void ClearLibrary()
    {
        // Clears all twelve tool/kind pairs: 3 tools times 4 list kinds.
        for (int tool = 0; tool < 3; ++tool)
            for (int kind = 0; kind < 4; ++kind)
                vb::engine::SharedLemmatiser().Clear(tool, kind);
    }
    // Each call builds a new window, and assigning the unique_ptr destroys the previous one. The
    // tags test relies on this to see a second window read the stored lists afresh. The hooks only
    // record what the page asks for: commands sent to the tools and files opened for editing.
    void MakeWindow()
    {
        TAdvancedSettingsHooks hooks;
        hooks.tellTools = [this](std::uint16_t command) { told << command; };
        hooks.edit = [this](const QString &file) { edited << file; };
        window = std::make_unique<TFormVerbariumAdvancedSettings>(hooks);
    }
    // Looks up a control by object name anywhere below the window. It returns null if no child has
    // that name and type. T defaults to QWidget for checks that need only visibility or ancestry.
    template <typename T = QWidget> T *Control(const char *name)
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    // Opens the window on the Lists page at `tab`, then also sets PagerLists to the same index
    // through the tab widget itself.
    void ShowTab(int tab)
    {
        window->OpenOn(AdvancedPage::Lists, tab);
        Control<QTabWidget>("PagerLists")->setCurrentIndex(tab);
    }
    QString WriteFile(const QString &name, const QByteArray &content)
    {
        // Writes under the world root, not the docs folder. The full path is returned, and the
        // tests type it into the edit and compare the stored name with it. The file is closed when
        // `f` goes out of scope, before the caller reads it.
        QFile f(world.root() + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }

    vb::test::PrivateWorld world;
    TControllerDialogs saved;
    std::unique_ptr<TFormVerbariumAdvancedSettings> window;
    // `edited` collects files passed to the edit hook. `reports` and `warnings` collect dialog
    // texts in order.
    QStringList reports, warnings, edited;
    int reportLines = 0;
    QString reportFont;
    // Commands passed to tellTools, in the order sent.
    QList<std::uint16_t> told;
};

} // namespace

// Every setting is written to the buffer before MakeWindow, so the tabs must show what the window
// read when it was built.
TEST_F(AdvListsPage, EachTabShowsItsToolsListsAndStoresChanges)
{
    // Only Contexa gets a stop-list file name; the other two tools keep an empty one, as the
    // expected table shows.
    SetLemmaMatchStopFilename(kContexa, int(WordListKind::Stop), QStringLiteral("contexa.stp"));
    auto stop = GetStopListSettings(kTallier);
    stop.continuous = 1;
    SetStopListSettings(kTallier, stop);
    auto lemma = GetLemmaListSettings(kSalient);
    lemma.case_sensitivity = kCaseSensitive;
    SetLemmaListSettings(kSalient, lemma);
    auto match = GetMatchListSettings(kSalient);
    // The template goes into the record's fixed array one UTF-16 character at a time; tab 1 must
    // show it as "*y".
    match.basis = 1;
    match.match_template[0] = u'*';
    match.match_template[1] = u'y';
    SetMatchListSettings(kSalient, match);
    MakeWindow();

    // Tab order differs from the tool indices: tab 0 shows kContexa (1), tab 1 shows kSalient (2),
    // and tab 2 shows kTallier (0). The search-word box appears only on Contexa's tab. The
    // continuous and subtract-word-lengths boxes appear only on Tallier's.
    const struct {
        int tab;
        const char *stopFile;
        const char *stopLabel;
        bool searchWord, continuous, lemmaCase;
        int basis;
        const char *templ;
    } tabs[] = {
        { 0, "contexa.stp", "Stop list file (Contexa)", true, false, false, 0, "" },
        { 2, "", "Stop list file (Tallier)", false, true, false, 0, "" },
        { 1, "", "Stop list file (Salient)", false, false, true, 1, "*y" },
    };
    // The tabs are visited in the order 0, 2, 1, so any value left over from the previous tab
    // would show up as a mismatch.
    for (const auto &t : tabs) {
        SCOPED_TRACE(t.tab);
        ShowTab(t.tab);
        EXPECT_EQ(Control<QLineEdit>("EditStopListFile")->text(), QLatin1String(t.stopFile));
        EXPECT_EQ(Control<QLabel>("LabelStopListFile")->text(), QLatin1String(t.stopLabel));
        // isHidden reflects only an explicit hide or show of the widget itself, so the check does
        // not depend on whether the window is really on screen offscreen.
        EXPECT_EQ(!Control("CheckSearchWordStopList")->isHidden(), t.searchWord);
        EXPECT_EQ(!Control("CheckContinuousStopList")->isHidden(), t.continuous);
        EXPECT_EQ(!Control("CheckSubtractWordLengths")->isHidden(), t.continuous);
        EXPECT_EQ(Control<QCheckBox>("CheckContinuousStopList")->isChecked(), t.continuous);
        EXPECT_EQ(Control<QCheckBox>("CheckLemmaCaseSensitive")->isChecked(), t.lemmaCase);
        EXPECT_EQ(Control<QComboBox>("ComboMatchBasis")->currentIndex(), t.basis);
        EXPECT_EQ(Control<QLineEdit>("EditMatchTemplate")->text(), QLatin1String(t.templ));
        // Only the prefix is fixed; the tool's name follows the bracket.
        EXPECT_TRUE(Control<QGroupBox>("GroupMatchList")->title().startsWith("Match list file ("));
    }
    // Showing stores nothing; the controls moved with the tab.
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
    // The loop ended on tab 1, and the single stop-file edit now sits inside the Salient page. One
    // set of controls is moved between the tab pages rather than built per tool.
    EXPECT_TRUE(Control("PageListsSalient")->isAncestorOf(Control("EditStopListFile")));

    // A change stores the shown tool's lists and tells the tools.
    Control<QCheckBox>("CheckMatchCaseSensitive")->setChecked(true);
    // Only the shown tool (Salient) is changed; Contexa keeps its insensitive setting. A single
    // settings-changed command is sent.
    EXPECT_EQ(GetMatchListSettings(kSalient).case_sensitivity, kCaseSensitive);
    EXPECT_EQ(GetMatchListSettings(kContexa).case_sensitivity, kCaseInsensitive);
    EXPECT_EQ(told, QList<std::uint16_t> { vb::runtime::cmd_settings_changed });
    Control<QComboBox>("ComboMatchBasis")->setCurrentIndex(0);
    auto *edit = Control<QLineEdit>("EditLemmaFile");
    edit->setText(QStringLiteral("salient.lem"));
    // setText alone does not emit editingFinished, so the signal is emitted by hand; the file name
    // is checked only after it.
    emit edit->editingFinished();
    EXPECT_EQ(GetMatchListSettings(kSalient).basis, 0);
    EXPECT_EQ(GetLemmaMatchStopFilename(kSalient, int(WordListKind::Lemma)), "salient.lem");

    // Continuous stop-listing on the Tallier tab warns that it is slow.
    ShowTab(2);
    // Ticking subtract-word-lengths on Tallier's tab raises exactly one warning and still stores
    // the value 1.
    Control<QCheckBox>("CheckSubtractWordLengths")->setChecked(true);
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(GetStopListSettings(kTallier).subtract_word_lengths, 1);

    // Edit opens a bare name in the user's folder.
    Control<QAbstractButton>("ButtonEditLemmaList")->click();
    ShowTab(1);
    Control<QAbstractButton>("ButtonEditLemmaList")->click();
    EXPECT_EQ(edited, QStringList { GetUserReadWriteFolder() + "/salient.lem" });
}

TEST_F(AdvListsPage, LoadReportsItsCountAndTheNextClickClears)
{
    // 120 comma-separated words: "s0, s1, ..., s119, ".
    QByteArray words;
    for (int i = 0; i < 120; ++i)
        words += "s" + QByteArray::number(i) + ", ";
    const QString file = WriteFile(QStringLiteral("stop.txt"), words);
    MakeWindow();
    ShowTab(0);
    auto *load = Control<QAbstractButton>("ButtonLoadStopList");
    EXPECT_EQ(load->text(), "Load");
    Control<QLineEdit>("EditStopListFile")->setText(file);
    TTextSettingsRec text = GetTextSettings();
    // The font is written into the text settings before the click; the report must carry this
    // typeface for the words.
    CopyToFixed(text.lang.font_name, QStringLiteral("DejaVu Serif"));
    SetTextSettings(text);
    load->click();
    // Tab 0 is Contexa, so the count is reported under that tool's name.
    EXPECT_EQ(reports, QStringList { "120 stop-list words found for Contexa" });
    // The report carries 51 coloured lines for these 120 words.
    EXPECT_EQ(reportLines, 51);
    EXPECT_EQ(reportFont, QStringLiteral("DejaVu Serif")); // the words' typeface
    // After a load the same button shows the count and becomes a Clear button.
    EXPECT_EQ(load->text(), "(120) Clear");
    // Loading also stores the file name and marks the list as wanted for Contexa's stop kind.
    EXPECT_EQ(GetLemmaMatchStopFilename(kContexa, int(WordListKind::Stop)), file);
    EXPECT_TRUE(GetLemmaMatchStopWanted(kContexa, int(WordListKind::Stop)));

    // Another tool shows its own caption; coming back shows the count again.
    ShowTab(1);
    EXPECT_EQ(load->text(), "Load");
    ShowTab(0);
    EXPECT_EQ(load->text(), "(120) Clear");
    // The second click on Contexa's tab clears the list. It resets the caption, unmarks the list,
    // leaves the stop kind's reload counter at 2, and shows no further report.
    load->click();
    EXPECT_EQ(load->text(), "Load");
    EXPECT_FALSE(GetLemmaMatchStopWanted(kContexa, int(WordListKind::Stop)));
    EXPECT_EQ(vb::runtime::file_reload[int(WordListKind::Stop)], 2);
    EXPECT_EQ(reports.size(), 1);

    // A loaded match file makes the text file the basis.
    const QString matches = WriteFile(QStringLiteral("match.txt"), "*ing\n");
    // Basis 1 is chosen first. Loading a match file then moves both the box and the stored setting
    // back to 0.
    Control<QComboBox>("ComboMatchBasis")->setCurrentIndex(1);
    Control<QLineEdit>("EditMatchFile")->setText(matches);
    Control<QAbstractButton>("ButtonLoadMatchList")->click();
    EXPECT_EQ(Control<QAbstractButton>("ButtonLoadMatchList")->text(), "(1) Clear");
    EXPECT_EQ(Control<QComboBox>("ComboMatchBasis")->currentIndex(), 0);
    EXPECT_EQ(GetMatchListSettings(kContexa).basis, 0);
}

TEST_F(AdvListsPage, TagsPageWithCustomSetsReloadsTheStoredLists)
{
    const QString stop = WriteFile(QStringLiteral("tallier.stp"), "a, b, c\n");
    // Tallier's stop file is named before any window exists.
    SetLemmaMatchStopFilename(kTallier, int(WordListKind::Stop), stop);
    // With no custom tag set saved, building the window loads no list.
    MakeWindow(); // the tags page is set up: no custom tag sets, nothing loaded
    EXPECT_EQ(vb::engine::SharedLemmatiser().StopListWordsCount(kTallier), 0);

    // One set, "Plain", is saved as text in the user folder. The next window built finds it and
    // reloads the stored lists, giving Tallier's three words a, b and c without any report.
    vb::markup::TCustomTagList sets(GetUserReadWriteFolder());
    vb::markup::TCustomTagArray set {};
    set[vb::markup::tct_name] = QStringLiteral("Plain");
    set[vb::markup::tct_default] = vb::markup::CustomTagNoWord();
    sets.Add(set);
    ASSERT_TRUE(sets.SavedToText());
    MakeWindow();
    EXPECT_EQ(vb::engine::SharedLemmatiser().StopListWordsCount(kTallier), 3);
    EXPECT_TRUE(reports.isEmpty());
    ShowTab(2);
    // Tallier's tab (2) shows the count from that reload.
    EXPECT_EQ(Control<QAbstractButton>("ButtonLoadStopList")->text(), "(3) Clear");
}

TEST(Screenshots, AdvancedSettingsListsPage)
{
    // Runs only when a screenshot folder is configured. It uses no fixture, so the dialogs are not
    // replaced and the lemmatiser is not cleared.
    if (vb::test::screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::PrivateWorld world;
    SetUserReadWriteFolder(world.root() + QStringLiteral("/docs"));
    // The stop file is named but never written; the picture shows only its name in the edit.
    SetLemmaMatchStopFilename(kTallier, int(WordListKind::Stop), QStringLiteral("stop_list.txt"));
    TFormVerbariumAdvancedSettings window { TAdvancedSettingsHooks {} };
    window.resize(900, 700);
    window.OpenOn(AdvancedPage::Lists, 2);
    // Lets the window lay out and paint before it is saved.
    QApplication::processEvents();
    EXPECT_TRUE(vb::test::save(window, QStringLiteral("advanced_settings_lists_tallier.png")));
    // Switches to tab 0 (Contexa) for the second picture.
    window.findChild<QTabWidget *>(QStringLiteral("PagerLists"))->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(vb::test::save(window, QStringLiteral("advanced_settings_lists_contexa.png")));
}
