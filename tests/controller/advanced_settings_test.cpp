// The advanced settings window, driven offscreen by object names: its pages and captions, the
// page a command opens, the tags page (table, tag-list loads with their questions and
// reports) and the script page (collocate-script settings, running and stopping a script).

#include "controller_fixture.h"
#include "screenshots.h"

#include "batch/script_runner.h"
#include "controller/controller_dialogs.h"
#include "controller/later_windows.h"
#include "controller/ui/advanced_settings.h"
#include "controller/ui/settings_table.h"
#include "markup/colour_string_list.h"
#include "markup/custom_tags.h"
#include "markup/tag_page_logic.h"
#include "runtime/colours.h"
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "settings/settings_file.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace vb::controller;
using namespace vb::runtime;
using namespace vb::vbbuf;

namespace
{

// The index of a named colour in the colour boxes.
int Named(const char *name)
{
    // Gives the position of the lower-cased name in NamedColourNames, or -1 if it is absent.
    return NamedColourNames().indexOf(QString::fromLatin1(name).toLower());
}

// Fixture for the whole settings window. askYesNo, warn and confirm all append to `questions`, so
// any test counting questions counts warnings too. Both askYesNo and confirm reply with `answer`.
// The hooks count restarts, plot openings and update checks, and record posted and told commands
// and edited files.
class AdvancedSettings : public ::testing::Test
{
protected:
    AdvancedSettings()
    {
        saved = ControllerDialogs();
        ControllerDialogs().askYesNo = [this](const QString &, const QString &text, int) {
            questions << text;
            return answer;
        };
        ControllerDialogs().report = [this](const QString &, const QString &message,
                                         const vb::markup::TColourWideStringList &, int,
                                         const QString &) { reports << message; };
        ControllerDialogs().warn
            = [this](const QString &, const QString &text) { questions << text; };
        ControllerDialogs().confirm = [this](const QString &text, int) {
            questions << text;
            // `answer` true maps to Yes and false to No.
            return answer ? DialogAnswer::Yes : DialogAnswer::No;
        };
        ControllerDialogs().notice = [this](const QString &text) { notices << text; };
        // The user folder must be set before the window is built, because the window reads
        // last-used files and custom tag sets from it on creation.
        SetUserReadWriteFolder(world.root() + QStringLiteral("/docs"));
        TAdvancedSettingsHooks hooks;
        hooks.restart = [this] { ++restarts; };
        hooks.postToController = [this](std::uint16_t command) { posted << command; };
        hooks.tellTools = [this](std::uint16_t command) { told << command; };
        hooks.edit = [this](const QString &file) { edited << file; };
        hooks.openPlot = [this] { ++plotsOpened; };
        hooks.checkForUpdates = [this] { ++updateChecks; };
        // Tests that replace this window with one built from empty hooks lose these recorders for
        // that window.
        window = std::make_unique<TFormVerbariumAdvancedSettings>(hooks);
    }
    ~AdvancedSettings() override
    {
        // The window goes before the dialog table is restored.
        window.reset();
        ControllerDialogs() = saved;
    }

    // Untyped lookup for checks that need only a QWidget, such as SetControlValue and isHidden.
    QWidget *Control(const char *name) { return window->findChild<QWidget *>(QLatin1String(name)); }
    template <typename T> T *Control(const char *name)
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    // Shows `page` and gives `control` the value, as a user would.
    void Change(AdvPage page, const char *control, const QVariant &value)
    {
        // AdvPage values double as tab indices of the pager.
        window->pager()->setCurrentIndex(int(page));
        QWidget *c = Control(control);
        // If the control is missing, only Change returns; the test then fails on its stored()
        // check.
        ASSERT_NE(c, nullptr) << control;
        SetControlValue(c, value);
        // setText does not emit editingFinished, so the signal is emitted for line edits to match
        // a user leaving the field.
        if (auto *edit = qobject_cast<QLineEdit *>(c))
            emit edit->editingFinished();
    }
    QString WriteFile(const QString &name, const QByteArray &content)
    {
        // The path is relative to the world root; a name such as "docs/x" needs that folder to
        // exist already.
        const QString path = world.root() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    vb::test::PrivateWorld world;
    TControllerDialogs saved;
    std::unique_ptr<TFormVerbariumAdvancedSettings> window;
    QStringList questions, reports, edited, notices;
    int restarts = 0, plotsOpened = 0, updateChecks = 0;
    QList<std::uint16_t> told, posted;
    // True by default, so every question is accepted unless a test sets it false.
    bool answer = true;
};

} // namespace

TEST_F(AdvancedSettings, PagesCaptionsAndAccessibleNames)
{
    // In tab text "&&" shows one literal ampersand.
    const QStringList captions { "Tags && Markup", "Lists", "Index", "Advanced", "Help",
        "Sound and Video", "Text Dates", "Script", "Characters", "Colours" };
    QTabWidget *pager = window->pager();
    ASSERT_EQ(pager->count(), captions.size());
    for (int i = 0; i < pager->count(); ++i)
        EXPECT_EQ(pager->tabText(i), captions[i]);
    auto *advanced = Control<QTabWidget>("PagerAdvancedSet");
    ASSERT_NE(advanced, nullptr);
    const QStringList subCaptions { "Restore", "Menus", "UTF8 text handling", "Keyboard input",
        "Plots, Prompts", "Cache", "Other" };
    ASSERT_EQ(advanced->count(), subCaptions.size());
    for (int i = 0; i < advanced->count(); ++i)
        EXPECT_EQ(advanced->tabText(i), subCaptions[i]);

    // Every control a user works has a name for assistive technology.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Only these widget kinds count as controls a user works.
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QProgressBar *>(w);
        // Qt's own children (prefixed qt_), widgets without a parent and the pieces Qt builds
        // inside spin boxes, combo boxes and item views are skipped.
        if (control && !w->objectName().startsWith(QLatin1String("qt_")) && w->parentWidget()
            && !qobject_cast<QAbstractSpinBox *>(w->parentWidget())
            && !qobject_cast<QComboBox *>(w->parentWidget())
            && !qobject_cast<QAbstractItemView *>(w->parentWidget())) {
            EXPECT_FALSE(w->accessibleName().isEmpty())
                << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
                << w->parentWidget()->objectName().toStdString();
        }
    }
}

TEST_F(AdvancedSettings, CommandsOpenTheirPageAndTheSlotMakesTheWindowOnce)
{
    // Each command page maps to a pager page. FileDates shows the TextDates page, and listsTab is
    // given as 2 only for the Lists case.
    const struct {
        AdvancedPage page;
        int listsTab;
        AdvPage shown;
    } cases[] = {
        { AdvancedPage::Tags, 0, AdvPage::Tags },
        { AdvancedPage::Lists, 2, AdvPage::Lists },
        { AdvancedPage::Index, 0, AdvPage::Index },
        { AdvancedPage::FileDates, 0, AdvPage::TextDates },
        { AdvancedPage::Colours, 0, AdvPage::Colours },
        { AdvancedPage::Advanced, 0, AdvPage::Advanced },
    };
    for (const auto &c : cases) {
        window->OpenOn(c.page, c.listsTab);
        EXPECT_EQ(window->pager()->currentIndex(), int(c.shown));
        EXPECT_TRUE(window->isVisible());
    }
    // Later cases pass tab 0 yet PagerLists stays at 2, so the lists tab is applied only when the
    // Lists page is opened.
    EXPECT_EQ(Control<QTabWidget>("PagerLists")->currentIndex(), 2);

    // The program's slot (other tests may have emptied the slots, so the function it holds is
    // called directly).
    EXPECT_EQ(AdvancedSettingsWindow(), nullptr);
    // The first call creates the window in the global slot. The second call reuses the same
    // pointer and only switches page, and Destroy empties the slot again.
    OpenAdvancedSettingsWindow(AdvancedPage::Colours, 0);
    TFormVerbariumAdvancedSettings *made = AdvancedSettingsWindow();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->pager()->currentIndex(), int(AdvPage::Colours));
    OpenAdvancedSettingsWindow(AdvancedPage::Tags, 0);
    EXPECT_EQ(AdvancedSettingsWindow(), made);
    EXPECT_EQ(made->pager()->currentIndex(), int(AdvPage::Tags));
    DestroyAdvancedSettingsWindow();
    EXPECT_EQ(AdvancedSettingsWindow(), nullptr);
}

TEST_F(AdvancedSettings, PageControlsStoreIntoTheBufferAndTellTheTools)
{
    // Expected values and the `v` captures are computed once, when the table is built, from the
    // buffer before any change. Each toggle case therefore sets the opposite of the current value
    // and checks that the buffer now holds that opposite.
    const struct {
        AdvPage page;
        const char *control;
        QVariant value;
        // A std::function lets capturing and non-capturing predicates share the table.
        std::function<bool()> stored;
    } cases[] = {
        { AdvPage::Tags, "EditTagsInclude", QStringLiteral("/x/keep.tag"),
            [] { return GetTagsToIncludeFilename() == QLatin1String("/x/keep.tag"); } },
        { AdvPage::Tags, "EditTagsExclude", QStringLiteral("/x/cut.tag"),
            [] { return GetTagsToExcludeFilename() == QLatin1String("/x/cut.tag"); } },
        { AdvPage::Tags, "EditTagsTranslate", QStringLiteral("/x/ent.tag"),
            [] { return GetTagsToTranslateFilename() == QLatin1String("/x/ent.tag"); } },
        { AdvPage::Tags, "CheckShowDescriptions", !GetTagPreferences().show_descriptions,
            [v = !GetTagPreferences().show_descriptions] {
                return bool(GetTagPreferences().show_descriptions) == v;
            } },
        { AdvPage::Tags, "ComboTagTreatment", 3,
            [] { return GetTextSettings().tag_treatment == 3; } },
        { AdvPage::Tags, "EditIgnoreTags", QStringLiteral("<*>,[*]"),
            [] { return GetIgnoreTags() == QLatin1String("<*>,[*]"); } },
        { AdvPage::Tags, "SpinIgnoreSpan", 77, [] { return GetIgnoreTagsSpan() == 77; } },
        { AdvPage::Tags, "EditHeaderEnd", QStringLiteral("</teiHeader>"),
            [] { return GetEndOfTextHeader() == QLatin1String("</teiHeader>"); } },
        { AdvPage::Index, "SpinClusterFrom", 3,
            [] { return GetWordlistIndexSettings().cluster_from == 3; } },
        { AdvPage::Index, "SpinClusterTo", 25,
            [] { return GetWordlistIndexSettings().cluster_to == 25; } },
        { AdvPage::Index, "SpinIndexMinToShow", 64000,
            [] { return GetWordlistIndexSettings().min_to_show == 64000; } },
        { AdvPage::Index, "SpinClusterMinTexts", 9,
            [] { return GetWordlistIndexSettings().cluster_min_texts == 9; } },
        { AdvPage::Index, "SpinClusterMinFreq", 11,
            [] { return GetWordlistIndexSettings().cluster_min_frequency == 11; } },
        { AdvPage::Index, "SpinMaxFreqPercent", 1.5,
            [] { return GetWordlistIndexSettings().max_frequency_percent == 1.5; } },
        { AdvPage::Index, "SpinMaxSecondsPerWord", 120,
            [] { return GetWordlistIndexSettings().max_seconds_per_word == 120; } },
        { AdvPage::Index, "CheckOmitPhraseFrames", !GetWordlistIndexSettings().omit_phrase_frames,
            [v = !GetWordlistIndexSettings().omit_phrase_frames] {
                return GetWordlistIndexSettings().omit_phrase_frames == v;
            } },
        { AdvPage::Index, "CheckSaveOnlyPhraseFrames", true,
            [] { return GetWordlistIndexSettings().save_only_phrase_frames; } },
        { AdvPage::Index, "CheckDontSavePhraseFrames", true,
            [] { return GetWordlistIndexSettings().dont_save_phrase_frames; } },
        { AdvPage::Index, "CheckOmitDispersion", GetWordlistIndexSettings().dispersion,
            [v = !GetWordlistIndexSettings().dispersion] {
                // The box is checked to the current dispersion value. If dispersion was true,
                // ticking "omit" stores false, which is `v`.
                return GetWordlistIndexSettings().dispersion == v; // shown inverted
            } },
        { AdvPage::Index, "CheckThoroughConc", GetConcSaveRec().ignore_conc_text_stats,
            [v = !GetConcSaveRec().ignore_conc_text_stats] {
                // Works like the dispersion case: the box is set to the current flag, and the
                // stored flag must become its negation.
                return GetConcSaveRec().ignore_conc_text_stats == v; // shown inverted
            } },
        { AdvPage::Index, "ComboCollocateBlocker", 6,
            [] { return GetConcSaveRec().collocates_stop_at == 6; } },
        { AdvPage::Colours, "ComboEdgeColour", Named("Red"),
            [] { return GetRulerPlotWordCloudFeatures().margins == NameToWebColour("Red"); } },
        { AdvPage::Colours, "ComboPlotColour", Named("Blue"),
            [] { return GetRulerPlotWordCloudFeatures().plot_marks == NameToWebColour("Blue"); } },
        { AdvPage::Colours, "ComboRulerColour", Named("Green"),
            [] {
                // Each colour box stores the web colour of the chosen named colour, checked
                // through NameToWebColour.
                return GetRulerPlotWordCloudFeatures().ruler_marks == NameToWebColour("Green");
            } },
        { AdvPage::Colours, "ComboCloudShapes", Named("Orange"),
            [] {
                return GetRulerPlotWordCloudFeatures().wordcloud_shapes
                    == NameToWebColour("Orange");
            } },
        { AdvPage::Colours, "ComboCloudWindow", Named("Ivory"),
            [] {
                return GetRulerPlotWordCloudFeatures().wordcloud_window == NameToWebColour("Ivory");
            } },
        { AdvPage::Colours, "ComboGridMatched", Named("Yellow"),
            [] { return GetRulerPlotWordCloudFeatures().matched == NameToWebColour("Yellow"); } },
        { AdvPage::Colours, "ComboGridJoined", Named("Purple"),
            [] { return GetRulerPlotWordCloudFeatures().joined == NameToWebColour("Purple"); } },
        { AdvPage::Colours, "ComboGridMarkedHead", Named("Navy"),
            [] { return GetRulerPlotWordCloudFeatures().marked_head == NameToWebColour("Navy"); } },
        { AdvPage::Colours, "ComboGridMarkedMember", Named("Teal"),
            [] {
                return GetRulerPlotWordCloudFeatures().marked_member == NameToWebColour("Teal");
            } },
        { AdvPage::Colours, "SpinRulerDivisions", 12,
            [] { return GetRulerPlotWordCloudFeatures().ruler_divisions == 12; } },
        { AdvPage::Colours, "CheckCloudFrequency",
            !GetRulerPlotWordCloudFeatures().wordcloud_frequency_coloured,
            [v = !GetRulerPlotWordCloudFeatures().wordcloud_frequency_coloured] {
                return GetRulerPlotWordCloudFeatures().wordcloud_frequency_coloured == v;
            } },
        { AdvPage::Colours, "CheckCloudFilled",
            !GetRulerPlotWordCloudFeatures().wordcloud_background_filled,
            [v = !GetRulerPlotWordCloudFeatures().wordcloud_background_filled] {
                return GetRulerPlotWordCloudFeatures().wordcloud_background_filled == v;
            } },
        { AdvPage::Colours, "ComboCloudShape", 1,
            [] { return GetRulerPlotWordCloudFeatures().wordcloud_shape == 2; } },
        { AdvPage::TextDates, "CheckComputeTimelines", !GetCarryoutProcedureTagBoolean(58),
            [v = !GetCarryoutProcedureTagBoolean(58)] {
                // The timelines box reads and writes the carry-out flag numbered 58.
                return GetCarryoutProcedureTagBoolean(58) == v;
            } },
        { AdvPage::TextDates, "CheckRoundDates", !GetTimeLinePlotBaseRounding(),
            [v = !GetTimeLinePlotBaseRounding()] { return GetTimeLinePlotBaseRounding() == v; } },
        { AdvPage::TextDates, "ComboDelicacy", 3, [] { return GetTimeLinePlotBase() == 3; } },
        { AdvPage::Advanced, "CheckAskToSave", !GetAskWhetherToSaveModifiedData(),
            [v = !GetAskWhetherToSaveModifiedData()] {
                return GetAskWhetherToSaveModifiedData() == v;
            } },
        { AdvPage::Advanced, "CheckAskToSaveRunConc", !GetAskWhetherToSaveRunConcData(),
            [v = !GetAskWhetherToSaveRunConcData()] {
                return GetAskWhetherToSaveRunConcData() == v;
            } },
        { AdvPage::Advanced, "CheckRequirePrecomposed", !GetTextSettings().require_precomposed,
            [v = !GetTextSettings().require_precomposed] {
                return GetTextSettings().require_precomposed == v;
            } },
        { AdvPage::Advanced, "CheckSaveTextFileData", !GetPostProcessSaveFilenames(),
            [v = !GetPostProcessSaveFilenames()] { return GetPostProcessSaveFilenames() == v; } },
        { AdvPage::Advanced, "CheckAutoSave", !GetAutoSave(),
            [v = !GetAutoSave()] { return GetAutoSave() == v; } },
        { AdvPage::Advanced, "SpinAutoSaveMinutes", 17, [] { return GetAutoSaveMinutes() == 17; } },
        { AdvPage::Advanced, "CheckUNCChecking", !GetUNCNetworkFilesChecking(),
            [v = !GetUNCNetworkFilesChecking()] { return GetUNCNetworkFilesChecking() == v; } },
        { AdvPage::Advanced, "SpinContextLength", 150,
            [] { return GetPlotSettings().context_length == 150; } },
        { AdvPage::Advanced, "CheckComputeContexts", !GetPlotSettings().include_contexts,
            [v = !GetPlotSettings().include_contexts] {
                return GetPlotSettings().include_contexts == v;
            } },
        { AdvPage::Advanced, "CheckUniformPlot", !GetPlotSettings().uniform,
            [v = !GetPlotSettings().uniform] { return GetPlotSettings().uniform == v; } },
        { AdvPage::Advanced, "CheckHoverContexts", !GetPlotSettings().hover,
            [v = !GetPlotSettings().hover] { return GetPlotSettings().hover == v; } },
        { AdvPage::Advanced, "SpinMaxEntries", 6000,
            [] { return GetPlotSettings().max_contexts == 6000; } },
        { AdvPage::Advanced, "SpinMaxGrammarWords", 40,
            [] { return GetMovingWindowSettings().max_grammar_words == 40; } },
        { AdvPage::Advanced, "SpinWindowSize", 2000,
            [] { return GetMovingWindowSettings().window_size == 2000; } },
        { AdvPage::Advanced, "SpinLowFreqFilter", 4,
            [] { return GetMovingWindowSettings().low_frequency_filter == 4; } },
        { AdvPage::Advanced, "SpinProcessingRuns", 20,
            [] { return GetMovingWindowSettings().processing_runs == 20; } },
        { AdvPage::Advanced, "EditTempZipFolder", world.root() + QStringLiteral("/zip"),
            [this] { return GetTempZipFolder() == world.root() + QStringLiteral("/zip"); } },
        { AdvPage::Advanced, "EditUserDll", QStringLiteral("/x/filter.so"),
            [] { return GetUserDLLFileName() == QLatin1String("/x/filter.so"); } },
        { AdvPage::Advanced, "CheckFilterContexa", !GetUseUserFilter(1),
            [v = !GetUseUserFilter(1)] { return GetUseUserFilter(1) == v; } },
        { AdvPage::Advanced, "CheckFilterTallier", !GetUseUserFilter(0),
            [v = !GetUseUserFilter(0)] { return GetUseUserFilter(0) == v; } },
        { AdvPage::Advanced, "CheckFilterSalient", !GetUseUserFilter(2),
            [v = !GetUseUserFilter(2)] { return GetUseUserFilter(2) == v; } },
        { AdvPage::Advanced, "CheckClipPicture", !GetClipboardSettings().picture,
            [v = !GetClipboardSettings().picture] { return GetClipboardSettings().picture == v; } },
        { AdvPage::Advanced, "CheckClipEditable", !GetClipboardSettings().editable_text,
            [v = !GetClipboardSettings().editable_text] {
                return GetClipboardSettings().editable_text == v;
            } },
        { AdvPage::Advanced, "CheckClipNumberColumn", !GetClipboardSettings().number_column,
            [v = !GetClipboardSettings().number_column] {
                return GetClipboardSettings().number_column == v;
            } },
        { AdvPage::Advanced, "CheckClipHeadingRow", !GetClipboardSettings().heading_row,
            [v = !GetClipboardSettings().heading_row] {
                return GetClipboardSettings().heading_row == v;
            } },
        { AdvPage::Advanced, "SpinClipCharacters", 250,
            [] { return GetConcCharactersForTextOnly() == 250; } },
        { AdvPage::Advanced, "ComboPercentColumns", 2, // "per million words"
            [] { return GetDisplayWordsPerMillion() == 4; } },
        { AdvPage::Advanced, "ComboPercentColumns", 0, // "per 100 words"
            [] { return GetDisplayWordsPerMillion() == 2; } },
        { AdvPage::Advanced, "CheckUseProxy", true, [] { return GetProxySettings().use_proxy; } },
        { AdvPage::Advanced, "EditProxyServer", QStringLiteral("  proxy.example.org "),
            [] {
                // Leading and trailing spaces of the server name are dropped, and so are those of
                // the user name below. The password "p w" keeps its inner space, and the port spin
                // value is stored as the text "8080".
                return FromFixed(GetProxySettings().server) == QLatin1String("proxy.example.org");
            } },
        { AdvPage::Advanced, "SpinProxyPort", 8080,
            [] { return FromFixed(GetProxySettings().port) == QLatin1String("8080"); } },
        { AdvPage::Advanced, "EditProxyUser", QStringLiteral(" reader "),
            [] { return FromFixed(GetProxySettings().username) == QLatin1String("reader"); } },
        { AdvPage::Advanced, "EditProxyPassword", QStringLiteral("p w"),
            [] { return FromFixed(GetProxySettings().password) == QLatin1String("p w"); } },
        { AdvPage::Advanced, "CheckConvert0", !(GetConvertTextFileOptions() & 1),
            [v = !(GetConvertTextFileOptions() & 1)] {
                // CheckConvert0 toggles bit value 1 of the convert options; CheckConvert4 toggles
                // bit value 16.
                return bool(GetConvertTextFileOptions() & 1) == v;
            } },
        { AdvPage::Advanced, "CheckConvert4", !(GetConvertTextFileOptions() & 16),
            [v = !(GetConvertTextFileOptions() & 16)] {
                return bool(GetConvertTextFileOptions() & 16) == v;
            } },
        { AdvPage::Help, "RadioHelpWeb", true, [] { return GetVBHelpAccessMode() == 1; } },
        { AdvPage::Help, "RadioHelpLocal", true, [] { return GetVBHelpAccessMode() == 0; } },
        { AdvPage::Script, "SpinWordMaxLength", 31,
            [] { return GetCollocateScriptSettings().WordMaxLength == 31; } },
        { AdvPage::Script, "SpinWordMinLength", 2,
            [] { return GetCollocateScriptSettings().WordMinLength == 2; } },
        { AdvPage::Script, "SpinWordMaxFreq", 900,
            [] { return GetCollocateScriptSettings().WordMaxFreq == 900; } },
        { AdvPage::Script, "SpinWordMinFreq", 4,
            [] { return GetCollocateScriptSettings().WordMinFreq == 4; } },
        { AdvPage::Script, "SpinMaxNFiles", 500,
            [] { return GetCollocateScriptSettings().MaxNFiles == 500; } },
        { AdvPage::Script, "SpinMinNFiles", 3,
            [] { return GetCollocateScriptSettings().MinNFiles == 3; } },
        { AdvPage::Script, "SpinMaxInTotalCol", 800,
            [] { return GetCollocateScriptSettings().MaxInTotalCol == 800; } },
        { AdvPage::Script, "SpinMinInTotalCol", 6,
            [] { return GetCollocateScriptSettings().MinInTotalCol == 6; } },
        { AdvPage::Script, "SpinMaxCollocList", 700,
            [] { return GetCollocateScriptSettings().MaxCollocList == 700; } },
        { AdvPage::Script, "SpinMinCollocList", 8,
            [] { return GetCollocateScriptSettings().MinCollocList == 8; } },
    };
    // `told` is emptied before each change, so every control must send settings-changed on its
    // own.
    for (const auto &c : cases) {
        told.clear();
        Change(c.page, c.control, c.value);
        EXPECT_TRUE(c.stored()) << c.control;
        EXPECT_TRUE(told.contains(cmd_settings_changed)) << c.control;
    }
    // A new window shows what the buffer holds.
    window = std::make_unique<TFormVerbariumAdvancedSettings>(TAdvancedSettingsHooks {});
    // A window built from empty hooks shows what the cases above stored: the header end and the
    // ignore span.
    EXPECT_EQ(ControlValue(Control("EditHeaderEnd")).toString(), QLatin1String("</teiHeader>"));
    EXPECT_EQ(ControlValue(Control("SpinIgnoreSpan")).toInt(), 77);
}

TEST_F(AdvancedSettings, IndexFileNamedInAMissingFolderGetsTheFolder)
{
    const QString index = world.root() + QStringLiteral("/indexes/new/corpus.types");
    // The index file lies in a folder that does not exist yet. Entering its name creates that
    // folder and stores the path as a last-used file.
    Change(AdvPage::Index, "EditIndexFile", index);
    EXPECT_EQ(GetLastUsedFile(23), index);
    EXPECT_TRUE(QDir(world.root() + QStringLiteral("/indexes/new")).exists());
}

TEST_F(AdvancedSettings, PercentageColourBoxEditsTheChosenBand)
{
    window->pager()->setCurrentIndex(int(AdvPage::Colours));
    const TPercentColourRangesRec before = GetPercentColourRanges();
    // Choosing band 2 makes the colour box show the colour currently given to the value 80.
    Control<QRadioButton>("RadioPercent2")->click();
    // The box shows the colour of a value inside the band.
    EXPECT_EQ(ControlValue(Control("ComboPercentColour")).toInt(),
        NamedColourNames().indexOf(ColourToName(GetAPercentageColour(80))));
    told.clear();
    // Only band 2 takes Magenta; bands 0, 1 and 3 keep their earlier colours, and 80 is now shown
    // in Magenta.
    Change(AdvPage::Colours, "ComboPercentColour", Named("Magenta"));
    const TPercentColourRangesRec after = GetPercentColourRanges();
    EXPECT_EQ(after.band[2], NameToWebColour("Magenta"));
    for (int band : { 0, 1, 3 })
        EXPECT_EQ(after.band[band], before.band[band]) << band;
    EXPECT_EQ(GetAPercentageColour(80), NameToWebColour("Magenta"));
    EXPECT_TRUE(told.contains(cmd_settings_changed));
    // The band's caption is written in its colour.
    EXPECT_EQ(Control<QRadioButton>("RadioPercent2")->palette().color(QPalette::WindowText),
        ColourToQColor(NameToWebColour("Magenta")));
}

TEST_F(AdvancedSettings, ProxyPasswordIsNotShownInTheClear)
{
    // The proxy password edit hides what is typed.
    EXPECT_EQ(Control<QLineEdit>("EditProxyPassword")->echoMode(), QLineEdit::Password);
}

TEST_F(AdvancedSettings, LoggingStartsInTheShownFileClearedOnRequest)
{
    window->pager()->setCurrentIndex(int(AdvPage::Help));
    // The edit already holds a log file name, "verbarium_log.txt", before logging starts.
    const QString file = Control<QLineEdit>("EditLogFile")->text();
    EXPECT_EQ(QFileInfo(file).fileName(), QLatin1String("verbarium_log.txt"));
    {
        // An old line is written first, so the test can see that starting the log clears it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an old line\n");
    }
    answer = true;
    Change(AdvPage::Help, "CheckLogging", true);
    EXPECT_TRUE(GetLogging());
    EXPECT_EQ(GetTheLogFileName(), file);
    // Exactly one question is asked, and it names the file. With `answer` true the file is
    // cleared, so the memo shows only the new section.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(file)) << questions[0].toStdString();
    const QString shown = Control<QPlainTextEdit>("MemoLog")->toPlainText();
    EXPECT_FALSE(shown.contains(QLatin1String("an old line")));
    EXPECT_FALSE(shown.isEmpty()); // the new section
    // Unticking the box stops logging.
    Change(AdvPage::Help, "CheckLogging", false);
    EXPECT_FALSE(GetLogging());
}

TEST_F(AdvancedSettings, RestoreButtonsDeleteOnlyTheirFiles)
{
    const QString docs = GetUserReadWriteFolder();
    // Four files are written in the docs folder; only the first three match what the two buttons
    // delete.
    for (const char *name :
        { "a.VBDontTellMeAgain", "b.VBDontTellMeAgain", "tallier customised.dat", "keep.txt" })
        WriteFile(QStringLiteral("docs/") + QLatin1String(name), "x");
    // The first warnings reset deletes both ".VBDontTellMeAgain" files and reports 2. The second
    // finds none and still reports 0. The layouts button deletes the one customised-layout file,
    // and "keep.txt" survives all three.
    const struct {
        const char *button;
        int deleted;
        const char *gone;
    } cases[] = {
        { "ButtonResetWarnings", 2, "a.VBDontTellMeAgain" },
        { "ButtonResetWarnings", 0, "b.VBDontTellMeAgain" },
        { "ButtonRemoveLayouts", 1, "tallier customised.dat" },
    };
    for (const auto &c : cases) {
        notices.clear();
        Control<QAbstractButton>(c.button)->click();
        EXPECT_EQ(notices, QStringList { Msgf(Text::NFilesDeleted, c.deleted) }) << c.button;
        EXPECT_FALSE(QFile::exists(docs + QLatin1Char('/') + QLatin1String(c.gone)));
    }
    EXPECT_TRUE(QFile::exists(docs + QStringLiteral("/keep.txt")));
}

TEST_F(AdvancedSettings, RestoringFactoryDefaultsResetsWritesAndRestarts)
{
    // A marker value, so the test can tell whether defaults were restored.
    SetIgnoreTagsSpan(4321);
    const QString iniFile = vb::settings::IniFileName(GetUserReadWriteFolder());

    answer = false;
    // Declined: the span is kept, no settings file is written and no restart is asked for.
    Control<QAbstractButton>("ButtonRestoreDefaults")->click();
    EXPECT_EQ(GetIgnoreTagsSpan(), 4321);
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(QFile::exists(iniFile));

    answer = true;
    // Accepted: the span changes, the settings file is written, one restart is requested and two
    // notices are shown.
    Control<QAbstractButton>("ButtonRestoreDefaults")->click();
    EXPECT_NE(GetIgnoreTagsSpan(), 4321);
    EXPECT_TRUE(QFile::exists(iniFile));
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(notices.size(), 2);
}

TEST_F(AdvancedSettings, DefaultCustomTagSetLoadsItsFilesWithoutReports)
{
    const QString docs = GetUserReadWriteFolder();
    // Two tag lines; loading this file is expected to give the count 2.
    WriteFile(QStringLiteral("docs/news.tag"), "<head>\n</head>\n");
    vb::markup::TCustomTagList sets(docs);
    vb::markup::TCustomTagArray other {}, news {};
    other[vb::markup::tct_name] = QStringLiteral("Other");
    other[vb::markup::tct_default] = vb::markup::CustomTagNoWord();
    news[vb::markup::tct_name] = QStringLiteral("News");
    // "News" is marked with the yes word as default and names a bare tag file, which is resolved
    // against the user folder.
    news[vb::markup::tct_default] = vb::markup::CustomTagYesWord();
    news[vb::markup::tct_tag_file] = QStringLiteral("news.tag");
    news[vb::markup::tct_ignore_string] = QStringLiteral("[*]");
    news[vb::markup::tct_header_string] = QStringLiteral("</header>");
    sets.Add(other);
    sets.Add(news);
    ASSERT_TRUE(sets.SavedToText());

    reports.clear();
    // The hooks are built in a lambda that is called at once. Only postToController records;
    // reports still reach the fixture's dialog recorder.
    window = std::make_unique<TFormVerbariumAdvancedSettings>([this] {
        TAdvancedSettingsHooks hooks;
        hooks.postToController = [this](std::uint16_t command) { posted << command; };
        return hooks;
    }());
    auto *box = Control<QComboBox>("ComboCustomSettings");
    // Both sets are listed, and the window starts on the default set, "News".
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), QLatin1String("News"));
    EXPECT_TRUE(reports.isEmpty()); // loaded by the set: no report
    EXPECT_TRUE(Control<QAbstractButton>("ButtonLoadTagsInclude")
                    ->text()
                    .startsWith(QLatin1String("(2) ")));
    // Applying the set stores the tag file's full path, its ignore string and its header end, and
    // posts a refresh of the custom tags.
    EXPECT_EQ(GetTagsToIncludeFilename(), docs + QStringLiteral("/news.tag"));
    EXPECT_EQ(Control<QLineEdit>("EditTagsInclude")->text(), docs + QStringLiteral("/news.tag"));
    EXPECT_EQ(GetIgnoreTags(), QLatin1String("[*]"));
    EXPECT_EQ(GetEndOfTextHeader(), QLatin1String("</header>"));
    EXPECT_TRUE(GetCustomLanguageTagsLoaded());
    EXPECT_TRUE(posted.contains(cmd_refresh_custom_tags));

    // Choosing the other set clears the list it loaded.
    window->ApplyCustomTagSet(0);
    // Choosing set 0 ("Other"), which names no tag file, empties the keep list and the stored file
    // name.
    EXPECT_EQ(window->tagsLogic().List(vb::markup::TagListKind::Keep), nullptr);
    EXPECT_TRUE(GetTagsToIncludeFilename().isEmpty());
}

TEST_F(AdvancedSettings, ContextHelpOfAControlIsThatOfItsPage)
{
    const struct {
        const char *control;
        int context;
    } cases[] = {
        { "EditTagsInclude", 1810 },
        { "SpinClusterFrom", 2880 },
        { "AdvGlowButtonRunScript", 5640 },
        { "ComboPercentColour", 1265 },
        { "CheckLogging", 6200 },
        { "CheckUseProxy", 4440 },
        { "CheckComputeTimelines", 5560 },
    };
    // HelpContextAt gives each control the help context of the page that holds it.
    for (const auto &c : cases)
        EXPECT_EQ(window->HelpContextAt(Control(c.control)), c.context) << c.control;
}

TEST_F(AdvancedSettings, PagesAreFilledOnceWithoutStoring)
{
    SetIgnoreTagsSpan(12);
    // The Tags page is filled when the window is built, and the Script page is not filled until it
    // is shown.
    EXPECT_TRUE(window->PageSetUp(AdvPage::Tags));
    EXPECT_FALSE(window->PageSetUp(AdvPage::Script));
    told.clear();
    window->pager()->setCurrentIndex(int(AdvPage::Script));
    window->pager()->setCurrentIndex(int(AdvPage::Tags));
    EXPECT_TRUE(window->PageSetUp(AdvPage::Script));
    // Showing and leaving the Script page fills it without sending any command.
    EXPECT_TRUE(told.isEmpty()); // filling the controls stores nothing
}

TEST_F(AdvancedSettings, TagListLoadsAskReportAndClear)
{
    // Two tags, and one entry without angle brackets that needs the user's consent.
    const QString file = WriteFile(QStringLiteral("keep.tag"), "<b>\n</b>\nbold\n");
    // The file has three lines: two tags and "bold", which has no angle brackets.
    Change(AdvPage::Tags, "EditTagsInclude", file);
    auto *load = Control<QAbstractButton>("ButtonLoadTagsInclude");
    const QString loadCaption = load->text();

    answer = true;
    told.clear();
    // With `answer` true, "bold" is kept. The load asks one question naming it, shows one report
    // containing 3, and the caption starts with "(3) ".
    load->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QLatin1String("bold")));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QLatin1String("3"))) << reports[0].toStdString();
    EXPECT_TRUE(load->text().startsWith(QLatin1String("(3) "))) << load->text().toStdString();
    EXPECT_TRUE(told.contains(cmd_settings_changed));
    EXPECT_EQ(GetTagsToIncludeFilename(), file);

    // The same button now clears the list.
    load->click();
    // The second click clears the keep list and restores the original caption without a new
    // report.
    EXPECT_EQ(load->text(), loadCaption);
    EXPECT_EQ(window->tagsLogic().List(vb::markup::TagListKind::Keep), nullptr);
    EXPECT_EQ(reports.size(), 1);

    // Declining drops the entry.
    answer = false;
    // The third click loads again. This time "bold" is declined, so only 2 entries remain.
    load->click();
    EXPECT_TRUE(load->text().startsWith(QLatin1String("(2) "))) << load->text().toStdString();

    Control<QAbstractButton>("ButtonEditTagsInclude")->click();
    // Edit opens the stored full path unchanged.
    EXPECT_EQ(edited, QStringList { file });
}

TEST_F(AdvancedSettings, ScriptPageRunsAndRemembersTheScript)
{
    QDir(world.root()).mkpath(QStringLiteral("texts"));
    WriteFile(QStringLiteral("texts/a.txt"), "the cat sat on the mat\n");
    const QString output = world.root() + QStringLiteral("/out.lst");
    // %1 becomes the world root and %2 the output path, giving one tallier line over the texts
    // folder.
    const QString script = WriteFile(QStringLiteral("script.txt"),
        QStringLiteral("tallier corpus=\"%1/texts/*.txt\" output=\"%2\"\n")
            .arg(world.root(), output)
            .toUtf8());
    window->pager()->setCurrentIndex(int(AdvPage::Script));
    Control<QLineEdit>("AdvFileNameEditScript")->setText(script);
    // The click returns only after the script has finished: it is no longer running and its output
    // file exists.
    Control<QAbstractButton>("AdvGlowButtonRunScript")->click();

    EXPECT_FALSE(window->ScriptRunning());
    EXPECT_TRUE(QFile::exists(output));
    const QString log = Control<QPlainTextEdit>("MemoScriptResults")->toPlainText();
    // The results memo carries the upper-cased finished message, and the bar stands at 100.
    EXPECT_TRUE(log.contains(Msg(Text::VBFinished).toUpper())) << log.toStdString();
    EXPECT_EQ(Control<QProgressBar>("PCProgressBarScript")->value(), 100);
    // The script's path is remembered in the user folder; a new window offers it again.
    EXPECT_EQ(vb::batch::ReadLastScriptFile(GetUserReadWriteFolder()).trimmed(), script);

    // A new window offers the last script.
    window = std::make_unique<TFormVerbariumAdvancedSettings>(TAdvancedSettingsHooks {});
    window->pager()->setCurrentIndex(int(AdvPage::Script));
    EXPECT_EQ(Control<QLineEdit>("AdvFileNameEditScript")->text(), script);
}

TEST_F(AdvancedSettings, ScriptProgressFollowsTheSharedPairAndAMissingScriptRunsNothing)
{
    window->pager()->setCurrentIndex(int(AdvPage::Script));
    const struct {
        int done, total, position;
    } cases[] = { { 1, 4, 25 }, { 0, 7, 0 }, { 5, 0, 100 }, { 2, 8, 25 }, { 3, 3, 100 } };
    for (const auto &c : cases) {
        SetTemp2Longint(c.done, c.total);
        window->ScriptProgressReported();
        EXPECT_EQ(Control<QProgressBar>("PCProgressBarScript")->value(), c.position)
            << c.done << "/" << c.total;
    }

    Control<QLineEdit>("AdvFileNameEditScript")
        ->setText(world.root() + QStringLiteral("/none.txt"));
    // A script file that does not exist runs nothing: no path is remembered and the memo stays
    // empty.
    Control<QAbstractButton>("AdvGlowButtonRunScript")->click();
    EXPECT_TRUE(vb::batch::ReadLastScriptFile(GetUserReadWriteFolder()).isEmpty());
    EXPECT_TRUE(Control<QPlainTextEdit>("MemoScriptResults")->toPlainText().isEmpty());
}

TEST_F(AdvancedSettings, ScriptStopReachesTheRunningScript)
{
    QDir(world.root()).mkpath(QStringLiteral("texts"));
    WriteFile(QStringLiteral("texts/a.txt"), "the cat sat on the mat\n");
    QByteArray lines;
    // The first .arg fills both %1 with the world root; the second fills %2 with the line number,
    // so the three lines write out0, out1 and out2.
    for (int i = 0; i < 3; ++i)
        lines += QStringLiteral("tallier corpus=\"%1/texts/*.txt\" output=\"%1/out%2.lst\"\n")
                     .arg(world.root())
                     .arg(i)
                     .toUtf8();
    const QString script = WriteFile(QStringLiteral("script.txt"), lines);
    window->pager()->setCurrentIndex(int(AdvPage::Script));
    Control<QLineEdit>("AdvFileNameEditScript")->setText(script);
    bool sawRunning = false;
    // The timer is queued before the click. It fires only when events are processed during the
    // run, so it sees the script running and clicks Stop.
    QTimer::singleShot(0, window.get(), [&] {
        sawRunning = window->ScriptRunning();
        Control<QAbstractButton>("AdvGlowButtonScriptStop")->click();
    });
    Control<QAbstractButton>("AdvGlowButtonRunScript")->click();
    EXPECT_TRUE(sawRunning);
    const QString log = Control<QPlainTextEdit>("MemoScriptResults")->toPlainText();
    // The memo records the stop, and Run is enabled again afterwards.
    EXPECT_TRUE(log.contains(Msg(Text::VBStopped))) << log.toStdString();
    EXPECT_TRUE(Control<QAbstractButton>("AdvGlowButtonRunScript")->isEnabled());
}

TEST_F(AdvancedSettings, CreationHidesPlottingAndTakesTheProxyAndAnAbsoluteZipFolder)
{
    // The proxy variable is set only while the window is built, then removed.
    qputenv("http_proxy", "http://proxy.example.org:3128/");
    SetTempZipFolder(QStringLiteral("zips"));
    auto rec = GetProxySettings();
    CopyToFixed(rec.server, QStringLiteral("old.example.org"));
    SetProxySettings(rec);
    window = std::make_unique<TFormVerbariumAdvancedSettings>(TAdvancedSettingsHooks {});
    qunsetenv("http_proxy");

    // On creation the window takes the server and port from the environment, replacing the
    // buffer's old server.
    EXPECT_EQ(FromFixed(GetProxySettings().server), QStringLiteral("proxy.example.org"));
    EXPECT_EQ(FromFixed(GetProxySettings().port), QStringLiteral("3128"));
    // A relative zip folder is stored as an absolute path from the current directory.
    EXPECT_EQ(GetTempZipFolder(), QDir::current().absoluteFilePath(QStringLiteral("zips")));
    for (const char *hidden : { "GroupPlotting", "GroupMovingWindow", "AdvGlowButtonMovingWindow" })
        EXPECT_TRUE(Control(hidden)->isHidden()) << hidden;
    EXPECT_NE(Control("GroupVideo"), nullptr);
}

TEST_F(AdvancedSettings, ButtonsOpenThePlotCheckForUpdatesAndClearDownloads)
{
    // The moving-window button is hidden on creation, but clicking it from code still opens the
    // plot.
    Control<QAbstractButton>("AdvGlowButtonMovingWindow")->click();
    Control<QAbstractButton>("ButtonVersionCheck")->click();
    EXPECT_EQ(plotsOpened, 1);
    EXPECT_EQ(updateChecks, 1);

    // Without the list nothing is asked; declined keeps it; accepted deletes it.
    Control<QAbstractButton>("ButtonClearDownloads")->click();
    // The downloads list does not exist yet, so nothing is asked.
    EXPECT_TRUE(questions.isEmpty());
    // The folder is created first, because QFile does not create missing folders.
    QDir().mkpath(GetUserReadWriteFolder());
    const QString list = GetUserReadWriteFolder() + QStringLiteral("/downloaded_media_files.txt");
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("https://example.org/a.mp3\n");
    f.close();
    answer = false;
    // Declined: ClearDownloads returns false, the file stays, and one question names it.
    EXPECT_FALSE(window->ClearDownloads());
    EXPECT_TRUE(QFile::exists(list));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(list));
    answer = true;
    Control<QAbstractButton>("ButtonClearDownloads")->click();
    EXPECT_FALSE(QFile::exists(list));
}

TEST_F(AdvancedSettings, ColoursInDetailListTheStyleColoursWithTheirValues)
{
    window->pager()->setCurrentIndex(int(AdvPage::Advanced));
    auto *list = Control<QListWidget>("ListColoursInDetail");
    ASSERT_NE(list, nullptr);
    // Eight style colours, each shown with its value and an icon.
    const QStringList names { "text", "selected text", "selected background", "scroll light",
        "scroll dark", "scroll text", "gradient light", "gradient dark" };
    ASSERT_EQ(list->count(), names.size());
    const QColor text = QApplication::palette().color(QPalette::Text);
    // The value is written as red | green << 8 | blue << 16 in eight hex digits. For example red
    // 0x11, green 0x22, blue 0x33 gives "text: $00332211".
    EXPECT_EQ(list->item(0)->text(),
        QStringLiteral("text: $%1")
            .arg(unsigned(text.red() | text.green() << 8 | text.blue() << 16), 8, 16,
                QLatin1Char('0')));
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(list->item(i)->text().startsWith(names[i] + QStringLiteral(": $")));
        EXPECT_FALSE(list->item(i)->icon().isNull());
    }
}

TEST_F(AdvancedSettings, SaveAllSettingsStoresTheShownPagesAndTheWindowHidesOnce)
{
    // Both pages are shown first, so they have been filled before their controls are changed.
    window->pager()->setCurrentIndex(int(AdvPage::Index));
    window->pager()->setCurrentIndex(int(AdvPage::Colours));
    // With the busy flag set, the controls change without storing; the ASSERT below confirms the
    // buffer still differs. std::exchange keeps the old flag so it can be restored.
    const bool busy = std::exchange(Global_BusySetting_Components, true);
    SetControlValue(Control("SpinClusterFrom"), 4);
    SetControlValue(Control("SpinRulerDivisions"), 12);
    Global_BusySetting_Components = busy;
    ASSERT_NE(GetWordlistIndexSettings().cluster_from, 4);
    told.clear();
    // StoreAllPages writes both shown pages into the buffer and tells the tools.
    window->StoreAllPages();
    EXPECT_EQ(GetWordlistIndexSettings().cluster_from, 4);
    EXPECT_EQ(GetRulerPlotWordCloudFeatures().ruler_divisions, 12);
    EXPECT_FALSE(told.isEmpty());

    // Opened by the user, the window stays; opened at start-up for the custom tags, it asks to
    // be hidden once.
    window->show();
    EXPECT_FALSE(window->AsksToHideAfterCustomTagLoad());
    // The window is marked to hide once after a custom tag load. HideAfterCustomTagLoad hides it,
    // records that it did, and clears the request.
    window->HideOnceWhenCustomTagsLoad();
    EXPECT_TRUE(window->AsksToHideAfterCustomTagLoad());
    window->HideAfterCustomTagLoad();
    EXPECT_TRUE(window->HiddenAfterCustomTagLoad());
    EXPECT_FALSE(window->AsksToHideAfterCustomTagLoad());
    EXPECT_FALSE(window->isVisible());
}

// Pictures of the window on each page (`make screenshots`).
TEST(Screenshots, AdvancedSettingsWindowAndItsPages)
{
    // Runs only when a screenshot folder is configured; the window gets empty hooks.
    if (vb::test::screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::PrivateWorld world;
    const QString folder = world.root() + QStringLiteral("/docs");
    QDir().mkpath(folder);
    SetUserReadWriteFolder(folder);
    TAdvancedSettingsHooks hooks;
    TFormVerbariumAdvancedSettings window(hooks);
    window.resize(900, 700);
    window.show();
    // Builds file names from captions: lower-cased, "&&" becomes "and", and each run of other
    // characters becomes "_". For example "Tags && Markup" gives "tags_and_markup" and "Plots,
    // Prompts" gives "plots_prompts".
    const auto name = [](const QString &caption) {
        QString n = caption.toLower().replace(QLatin1String("&&"), QLatin1String("and"));
        n.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
        return n;
    };
    QTabWidget *pager = window.pager();
    auto *advanced = window.findChild<QTabWidget *>(QStringLiteral("PagerAdvancedSet"));
    for (int i = 0; i < pager->count(); ++i) {
        pager->setCurrentIndex(i);
        // The Advanced page is saved once for each of its sub-tabs, and continue skips the single
        // page-level picture for it.
        if (i == int(AdvPage::Advanced)) {
            for (int j = 0; j < advanced->count(); ++j) {
                advanced->setCurrentIndex(j);
                QApplication::processEvents();
                EXPECT_TRUE(vb::test::save(window,
                    QStringLiteral("advanced_settings_advanced_%1.png")
                        .arg(name(advanced->tabText(j)))));
            }
            continue;
        }
        QApplication::processEvents();
        EXPECT_TRUE(vb::test::save(
            window, QStringLiteral("advanced_settings_%1.png").arg(name(pager->tabText(i)))));
    }
}
