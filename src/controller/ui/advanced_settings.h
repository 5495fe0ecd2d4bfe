#pragma once

// The advanced settings window: the settings that are not on the main window's pages, one
// page each (tags and mark-up, lists, index, a second set of advanced pages, help, sound and
// video, text dates, script, characters, colours). Pages are Designer forms (ui/adv_page_*.ui)
// bound to the shared settings buffer by their tables; a page is filled from the buffer the
// first time it is shown and stores every change back at once, telling the open tools.

#include "controller/later_windows.h"
#include "controller/ui/settings_table.h"
#include "markup/tag_page_logic.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QTabWidget;
class QPlainTextEdit;
class QProgressBar;

namespace vb::batch
{
class ScriptRunner;
}

namespace vb::controller
{

// Pages of the window, in the order of its pager.
enum class AdvPage : int {
    Tags = 0,
    Lists,
    Index,
    Advanced,
    Help,
    Media,
    TextDates,
    Script,
    Characters,
    Colours,
    Count
};

// Pages of the second page set (the "Advanced" page).
enum class AdvSubPage : int {
    Restore = 0,
    Menus,
    Utf8,
    Keyboard,
    PlotsPrompts,
    Cache,
    Other,
    Count
};

struct TAdvancedSettingsHooks {
    // Tells every open tool window a command (233: settings changed).
    std::function<void(std::uint16_t command)> tellTools;
    // Opens a file for editing (the tag files, the script).
    std::function<void(const QString &file)> edit;
    // Shows help at a context (the help router by default).
    std::function<void(int context)> showHelp;
    // Posts a command to the Controller's own main window (562: custom tags applied).
    std::function<void(std::uint16_t command)> postToController;
    // Ends the program and starts it again (after the defaults were restored and written).
    std::function<void()> restart;
    // Opens the moving-window plot window, asking for a plot-data file.
    std::function<void()> openPlot;
    // Runs the update check the user asked for.
    std::function<void()> checkForUpdates;

    // Tells the tools through the program's registry of tool windows; edits with the desktop's
    // editor.
    static TAdvancedSettingsHooks Default();
};

// A page that keeps its own controls and logic (lists, menus, keyboard, characters): the window
// sets it up the first time it is shown and stores it on "save all settings".
class TAdvancedSelfPage : public QWidget
{
public:
    using QWidget::QWidget;
    // Fills the controls from the settings buffer (busy flag on).
    virtual void SetUp() = 0;
    // Copies the controls into the settings buffer, telling the tools when anything changed.
    virtual void Store() { }
};

class TFormVerbariumAdvancedSettings : public QWidget
{
public:
    explicit TFormVerbariumAdvancedSettings(
        TAdvancedSettingsHooks hooks = TAdvancedSettingsHooks::Default(),
        QWidget *parent = nullptr);
    ~TFormVerbariumAdvancedSettings() override;

    // The help context "Context help" opens for a control: its own, else its page's.
    int HelpContextAt(const QWidget *control) const;
    // Shows the window on `page` (for the lists page, on its tab `listsTab`).
    void OpenOn(AdvancedPage page, int listsTab);
    // The pager index of a page commands open.
    static AdvPage PageOf(AdvancedPage page);

    QTabWidget *pager() const { return m_pager; }
    bool PageSetUp(AdvPage page) const { return m_shown[std::size_t(page)]; }
    markup::TTagsPageLogic &tagsLogic() { return *m_tags; }
    // Applies the custom tag set shown as item `item` of the custom settings box.
    void ApplyCustomTagSet(int item);

    // Script page: runs the script named in its file edit (the progress bar follows the run,
    // events are processed meanwhile); Stop ends the computation under way.
    void RunScript();
    void StopScript();
    bool ScriptRunning() const { return m_runner != nullptr; }
    // The shared progress pair moved (command 5640).
    void ScriptProgressReported();
    // Restore page: asks, resets every setting, writes the settings file and restarts; false
    // when declined or the file could not be written.
    bool RestoreFactoryDefaults();
    // Colours page: the percentage band (0 to 3) the percentage colour box edits.
    void ChoosePercentBand(int band);
    // "Clear Downloads": asks, then deletes the list of downloaded media files in the user's
    // folder; false when declined or there was none.
    bool ClearDownloads();
    // Stores every page that has been set up ("save all settings").
    void StoreAllPages();
    // Opened at start-up only to load the default custom tag set, the window asks to be hidden
    // once when the custom language tags were loaded; the main window's idle watch hides it.
    void HideOnceWhenCustomTagsLoad() { m_hideWhenCustomTagsLoad = true; }
    bool AsksToHideAfterCustomTagLoad() const
    {
        return m_hideWhenCustomTagsLoad && !m_hiddenAfterCustomTagLoad;
    }
    bool HiddenAfterCustomTagLoad() const { return m_hiddenAfterCustomTagLoad; }
    void HideAfterCustomTagLoad();

private:
    struct Page;

    void BuildPages();
    void CreationSteps();
    void WireDownloadButtons(QWidget *cacheForm);
    QWidget *AddPage(QTabWidget *pager, const char *objectName, const QString &caption,
        int helpContext, QWidget *form);
    void ShowPage(int index);
    void SetUpPage(AdvPage page);
    // Stores a page's controls and tells the tools; nothing while pages are being filled,
    // unless `evenWhileFilling`.
    void StorePage(AdvPage page, bool evenWhileFilling = false);
    void WireTagsPage(QWidget *form);
    void AfterTagsSetUp();
    void FillCustomTagSets();
    void WireScriptPage(QWidget *form);
    void TagsTable(TSettingsTable &table);
    void IndexTable(TSettingsTable &table);
    void WireIndexPage(QWidget *form);
    void AdvancedTable(TSettingsTable &table);
    void TextDatesTable(TSettingsTable &table);
    void HelpTable(TSettingsTable &table);
    void WireRestorePage(QWidget *pager);
    void ReloadShownPages();
    void WireHelpPage(QWidget *form);
    void RefreshLog();
    void StartLogging();
    // The stored log file (its long form), or verbarium_log.txt in the user's folder.
    static QString LogFileShown();
    void WireTextDatesPage(QWidget *form);
    void ColoursTable(TSettingsTable &table);
    void WireColoursPage(QWidget *form);
    void ShowColourSamples();
    // The UTF8 page's "Colours in detail": the window style's colours with their swatches.
    void ShowColoursInDetail();
    void ScriptTable(TSettingsTable &table);
    void AfterScriptSetUp();
    void SetScriptPosition(int position);
    void AppendScriptLog(const QString &line);

    TAdvancedSettingsHooks m_hooks;
    QTabWidget *m_pager = nullptr;
    QTabWidget *m_advancedPager = nullptr;
    std::array<QWidget *, std::size_t(AdvPage::Count)> m_forms {};
    std::array<QWidget *, std::size_t(AdvSubPage::Count)> m_subForms {};
    std::array<std::unique_ptr<TSettingsTable>, std::size_t(AdvPage::Count)> m_tables;
    std::array<bool, std::size_t(AdvPage::Count)> m_shown {};
    std::unique_ptr<markup::TTagsPageLogic> m_tags;
    markup::CustomTagComboItems m_customItems;
    batch::ScriptRunner *m_runner = nullptr;
    QPlainTextEdit *m_scriptLog = nullptr;
    QProgressBar *m_scriptBar = nullptr;
    QWidget *m_rulerSample = nullptr;
    int m_band = 0; // the percentage band the colour box edits
    bool m_hideWhenCustomTagsLoad = false;
    bool m_hiddenAfterCustomTagLoad = false;
};

// The program's window, made on first use by OpenAdvancedSettingsWindow (null before, and
// after it went at the end of the event loop or with DestroyAdvancedSettingsWindow).
TFormVerbariumAdvancedSettings *AdvancedSettingsWindow();
void DestroyAdvancedSettingsWindow();
// The slots of the window: open it on a page; a script reported progress (the bar follows
// when the window exists).
void OpenAdvancedSettingsWindow(AdvancedPage page, int listsTab);
void AdvancedSettingsScriptProgress();

} // namespace vb::controller
