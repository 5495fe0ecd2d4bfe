#pragma once

// The Controller's main window: the three large tool buttons with their count badges, the
// utilities tool bar and panel, "save all settings", the pager of settings pages, the status
// bar and the right-click menu. It is the suite's "shell" window that the tools talk to.

#include "controller/controller_core.h"
#include "controller/history_list.h"
#include "controller/ui/settings_pages.h"
#include "platform/window_messages.h"
#include "vbbuf/records_display.h"

#include <QMainWindow>
#include <QVBoxLayout>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QStatusBar;
class QTabBar;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;

namespace vb::auxiliary
{
class TDownLoadsList;
class TUpdateChecker;
} // namespace vb::auxiliary

namespace vb::controller
{

class TDataModuleVerbarium;
class THistoryModel;

inline constexpr int kMainPageCount = static_cast<int>(MainPage::Count);

struct MainPageInfo {
    const char *objectName;
    const char *caption;
    int helpContext; // 0: none
    int tool; // the tool whose settings the page shows; 17 for none
};
const std::array<MainPageInfo, kMainPageCount> &MainPages();

class TFormMainJan2012 : public QMainWindow, public TControllerView
{
    Q_OBJECT
public:
    // Builds the window's controls and its message endpoint; FormCreate does the rest once
    // the single-instance check has let this process go on.
    // `messages`: the window's message endpoint when the start made it already (the
    // single-instance check needs it before the window exists); else one is made.
    TFormMainJan2012(TControllerCore &core, TDataModuleVerbarium *dataModule = nullptr,
        QWidget *parent = nullptr, std::unique_ptr<platform::MessageWindow> messages = nullptr);
    ~TFormMainJan2012() override;

    platform::WindowId windowId() const { return m_messages ? m_messages->id() : 0; }
    TControllerCore &core() { return m_core; }

    void FormCreate();
    void InitialiseController();
    void StartupOnFirstIdle();
    void ScheduledUpdateCheck();
    // Asks the update server without waiting; the latest-version label shows the answer or
    // the failure. `userAsked`: "check now" (the answer is also told in a notice).
    void CheckForUpdates(bool userAsked);
    void IdleWatch();
    // The window's destruction steps (run once, by the destructor at the latest).
    void FormDestroy();

    // Settings pages: each page's routine (load true: controls from the buffer; false: the
    // controls into the buffer and command 233 to the tools). Pages without one only track
    // their loaded flag.
    std::array<std::function<void(bool load)>, kMainPageCount> pageRoutines;
    std::array<bool, kMainPageCount> pages_shown {};
    // Stores every loaded page ("save all settings").
    void StoreShownPages();

    // TControllerView
    void RefreshToolState() override;
    void BringToFront() override;
    void BringMainToForeground() override;
    void RestoreMainWindow() override;
    void ShowPage(MainPage page) override;
    void ReloadLanguageList() override;
    void RefreshCustomTagChoices() override;
    bool SelectUserLanguage(int index) override;
    void ResetColours() override;
    void ShowChosenTextsButton() override;
    void ResultsSaved(const QString &name) override;
    void CloseMainWindow() override;
    void Terminate() override;

    // Fields of the window.
    QStringList sayings;
    int current_saying_num = -1;
    bool already_checked_current_VB_version = false;
    bool new_version_available = false;
    bool running_remotely = false;
    QString last_history_file;
    int this_version_age = 0;
    THistoryList &HistoryStrings() { return *m_history; }

    // The three large buttons' tool for a tag (0, 1, 2).
    QToolButton *ToolButton(int tool) const;
    QLabel *ToolBadge(int tool) const;

    // Menu items: "Exit" does nothing here; "Fast Exit" ends at once without any check.
    void ExitClick() { }
    void FastExitClick();
    void SaveAllSettingsClick();

    // Whether FormCreate ran (a process that gave way never runs it).
    bool created() const { return m_created; }

signals:
    void firstIdleDone();
    // The first-idle start-up has read its own start-up request: requests of second starts may
    // be opened from now on without taking its place.
    void startUpRequestRead();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void BuildControls();
    void BuildToolButtons(QWidget *parent);
    void BuildUtilities();
    void BuildPager();
    // The settings page `which` inside `layout`, bound to the buffer; false for pages that
    // hold no settings.
    bool BuildSettingsPage(MainPage which, QVBoxLayout *layout);
    void WireSettingsPageButtons(MainPage which, QWidget *form);
    void BuildMainMenu();
    void ToggleStartupOption(bool vbbuf::TStartupOptionsRec::*option, int tag);
    // Hands the settings file's menu values (shortcuts, right-click items, check marks) to the
    // menus and back.
    void InstallMenuHooks();
    // Help for `widget`: the best help context of it and its parents.
    void ShowContextHelp(const QWidget *widget);
    // Help at a context, by the help access mode; false when nothing was shown.
    bool ShowHelp(int context);
    class THelpWindow &HelpWindow();
    void BuildStatusBar();
    void BuildPopupMenu();
    void UtilityToolBarClick(int tag);
    void UtilityPanelClick(int tag);
    void PageChanging(int index);
    int PageTool(int index) const;
    void FormShow();
    void HistoryDoubleClick(const QModelIndex &index);
    // The grid's two columns share its width 70:30.
    void SizeHistoryColumns();

    TControllerCore &m_core;
    TDataModuleVerbarium *m_dataModule;
    std::unique_ptr<platform::MessageWindow> m_messages;
    std::unique_ptr<THistoryList> m_history;
    std::unique_ptr<auxiliary::TDownLoadsList> m_downloads;
    std::unique_ptr<auxiliary::TUpdateChecker> m_updateChecker;

    std::array<QToolButton *, 3> m_toolButtons {};
    std::array<QLabel *, 3> m_badges {};
    QToolBar *m_utilitiesBar = nullptr;
    std::vector<QToolButton *> m_panelButtons;
    std::vector<QLabel *> m_panelStatus;
    QTabWidget *m_pager = nullptr;
    QTabBar *m_historyTabs = nullptr;
    QTableView *m_historyGrid = nullptr;
    THistoryModel *m_historyModel = nullptr;
    QStatusBar *m_statusBar = nullptr;
    std::array<QLabel *, 5> m_statusPanels {};
    QToolButton *m_chosenTextsButton = nullptr;
    QMenu *m_popupMenu = nullptr;
    QTimer *m_idleWatch = nullptr;
    QLabel *m_latestVersionLabel = nullptr;
    int m_historySpeed = 0; // the speed figure the history file gave
    bool m_updateCheckRunning = false;
    class TMainMenuBar *m_mainMenu = nullptr;
    class THelpWindow *m_helpWindow = nullptr;
    std::array<std::unique_ptr<TSettingsPage>, kMainPageCount> m_settingsPages;
    bool m_created = false;
    bool m_shown = false;
    bool m_firstIdleDone = false;
    bool m_destroyed = false;
    bool m_closeAllowed = false;
    int m_lastPage = 0;
    bool m_customTagsSeen = false;
};

} // namespace vb::controller
