// The main window's frame, driven offscreen, with tool programs replaced by a recorder.

#include "controller_fixture.h"

#include "controller/controller_core.h"
#include "controller/controller_dialogs.h"
#include "controller/help_routing.h"
#include "controller/later_windows.h"
#include "controller/startup_params.h"
#include "controller/tool_launcher.h"
#include "controller/tool_window_list.h"
#include "controller/ui/main_window.h"
#include "controller/utilities_table.h"
#include "runtime/messages.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace vb::controller;
using namespace vb::runtime;

namespace
{

// Both hook sets capture this. Their recording members are declared before registry and launcher,
// so they exist before the hooks can run.
class MainWindow : public ::testing::Test
{
protected:
    MainWindow()
        : registry(RegistryHooks())
        , launcher(LauncherHooks(), 0)
        , core(registry, launcher)
    {
        form = std::make_unique<TFormMainJan2012>(core);
        core.SetView(form.get());
        form->FormCreate();
    }
    ~MainWindow() override
    {
        core.SetView(nullptr);
        form.reset();
    }
    ToolRegistryHooks RegistryHooks()
    {
        auto h = ToolRegistryHooks::Default();
        // Only msg_command posts are recorded, keeping the low 16 bits of wParam as the command,
        // e.g. 1350 below. Every post reports success.
        h.post = [this](WindowId w, std::uint32_t m, std::uint32_t wp, std::uint32_t) {
            if (m == msg_command)
                told.emplace_back(w, wp & 0xFFFF);
            return true;
        };
        return h;
    }
    TToolLauncher::Hooks LauncherHooks()
    {
        TToolLauncher::Hooks h;
        // toolProgram stores the tool number in pending, and start pairs it with the parameters.
        // This relies on the launcher asking for the program before each start.
        h.toolProgram = [this](int tool) {
            pending = tool;
            return QStringLiteral("/bin/true");
        };
        h.start = [this](const QString &, const QString &p) {
            launched.emplace_back(pending, p);
            return true;
        };
        // No real process is waited for, and the shell reports itself registered and initialised,
        // so launching never waits.
        h.waitStep = [] {};
        h.shellRegistered = [] { return true; };
        h.shellInitialised = [] { return true; };
        return h;
    }
    template <typename T> T *Find(const char *name)
    {
        return form->findChild<T *>(QLatin1String(name));
    }

    vb::test::PrivateWorld world;
    std::vector<std::pair<WindowId, std::uint32_t>> told;
    std::vector<std::pair<int, QString>> launched;
    int pending = -1;
    TToolWindowRegistry registry;
    TToolLauncher launcher;
    TControllerCore core;
    std::unique_ptr<TFormMainJan2012> form;
};

} // namespace

TEST_F(MainWindow, FrameHasItsControlsInOrder)
{
    // The three tool buttons, the save-all button, the status bar and the popup menu must exist.
    // Each tool's count badge starts hidden.
    for (const char *name : { "AdvGlowButtonTallier", "AdvGlowButtonContexa",
             "AdvGlowButtonSalient", "AdvGlowButtonSaveAllSettings" })
        EXPECT_NE(Find<QToolButton>(name), nullptr) << name;
    EXPECT_NE(Find<QStatusBar>("StatusBarMain"), nullptr);
    EXPECT_NE(Find<QMenu>("PopupMenuMain"), nullptr);
    for (const char *name : { "BadgeTallier", "BadgeContexa", "BadgeSalient" }) {
        auto *badge = Find<QLabel>(name);
        ASSERT_NE(badge, nullptr) << name;
        EXPECT_TRUE(badge->isHidden());
    }

    auto *bar = Find<QToolBar>("AdvToolBarUtilities");
    ASSERT_NE(bar, nullptr);
    // Only buttons directly on the bar that carry a tag are counted. Their order must match the
    // expected tag list.
    const auto barButtons = bar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    std::vector<int> tags;
    for (auto *b : barButtons)
        if (b->property("tag").isValid())
            tags.push_back(b->property("tag").toInt());
    const std::vector<int> expectedTags { 306, 304, 159, 303, 302, 301, 62, 300, 308, 307, 160 };
    EXPECT_EQ(tags, expectedTags);
    // Each utility table entry has a button named by its tag, captioned with its tool's name and
    // 50 pixels high.
    for (const auto &e : kUtilities) {
        auto *b = form->findChild<QToolButton *>(QStringLiteral("UtilityButton%1").arg(e.tag));
        ASSERT_NE(b, nullptr) << e.tag;
        EXPECT_EQ(b->text(), Tool_Name(e.tool));
        EXPECT_EQ(b->height(), 50);
    }

    auto *pager = Find<QTabWidget>("AdvOfficePagerMain");
    ASSERT_NE(pager, nullptr);
    const QStringList captions { "Previous results", "Main settings", "Print settings",
        "Colour settings", "Folder settings", "Language settings", "Contexa", "Salient", "Tallier",
        "VBConcgram", "Chargrams", "Utilities", "About" };
    // Each page's help context in tab order. About has 0.
    const int contexts[]
        = { 4520, 1700, 1340, 1260, 5550, 1230, 2180, 2430, 2940, 5190, 5800, 6210, 0 };
    ASSERT_EQ(pager->count(), captions.size());
    for (int i = 0; i < pager->count(); ++i) {
        EXPECT_EQ(pager->tabText(i), captions[i]);
        EXPECT_EQ(HelpContextOf(pager->widget(i)), contexts[i]) << i;
    }
}

TEST_F(MainWindow, ButtonsStartToolsAndBadgesCountTheirWindows)
{
    // Contexa starts tool 1, toolbar tag 159 starts tool 3 and utility tag 160 starts tool 4, all
    // with empty parameters.
    Find<QToolButton>("AdvGlowButtonContexa")->click();
    form->findChild<QToolButton *>(QStringLiteral("ToolBarUtility159"))->click();
    form->findChild<QToolButton *>(QStringLiteral("UtilityButton160"))->click();
    const std::vector<std::pair<int, QString>> expected { { 1, {} }, { 3, {} }, { 4, {} } };
    EXPECT_EQ(launched, expected);

    auto *badge = Find<QLabel>("BadgeContexa");
    // msg_tool_started carries the tool and the new window. The Contexa badge counts 1, then 2,
    // and the buffer's open count for tool 1 follows.
    core.HandleMessage(msg_tool_started, 1, 501);
    EXPECT_TRUE(badge->isVisibleTo(form.get()));
    EXPECT_EQ(badge->text(), QStringLiteral("1"));
    core.HandleMessage(msg_tool_started, 1, 502);
    EXPECT_EQ(badge->text(), QStringLiteral("2"));
    // Tool 3 has no badge. Its count shows in the status label of utility 159.
    core.HandleMessage(msg_tool_started, 3, 503);
    EXPECT_EQ(
        form->findChild<QLabel *>(QStringLiteral("UtilityStatus159"))->text(), QStringLiteral("1"));
    EXPECT_EQ(vb::vbbuf::GetToolsOpen(1), 2);

    // Each close lowers the count. At 0 the badge hides, the status label empties and the buffer's
    // count returns to 0.
    core.HandleMessage(msg_tool_closed, 1, 501);
    EXPECT_EQ(badge->text(), QStringLiteral("1"));
    core.HandleMessage(msg_tool_closed, 1, 502);
    EXPECT_FALSE(badge->isVisibleTo(form.get()));
    core.HandleMessage(msg_tool_closed, 3, 503);
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("UtilityStatus159"))->text().isEmpty());
    EXPECT_EQ(vb::vbbuf::GetToolsOpen(1), 0);
}

TEST_F(MainWindow, ThreeDroppedFilesOpenOnlyTheFirst)
{
    QTemporaryDir dir;
    QList<QUrl> urls;
    for (const char *name : { "a.kws", "b.lst", "c.cnc" }) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        urls << QUrl::fromLocalFile(f.fileName());
    }
    QMimeData data;
    data.setUrls(urls);
    form->show();
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // A drop follows the drag entering the window.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drag must be accepted on entry before the drop is sent.
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    const bool delivered = QCoreApplication::sendEvent(form.get(), &drop);
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(drop.isAccepted());
    // Of the three files only a.kws is opened: tool 2 is launched once with the path in double
    // quotes.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].first, 2);
    EXPECT_EQ(launched[0].second, QLatin1Char('"') + urls[0].toLocalFile() + QLatin1Char('"'));
}

TEST_F(MainWindow, RegistersAsTheShellAndLetsGoOnDestruction)
{
    // Creating the form registers its window as the shell window.
    EXPECT_EQ(vb::vbbuf::GetShellWnd(), form->windowId());
    EXPECT_EQ(mini_global_own_HWnd, form->windowId());
    core.HandleMessage(msg_tool_started, 0, 601);
    core.HandleMessage(msg_tool_started, 2, 602);
    told.clear();
    // Destroying the form sends command 1350 to each open tool window, 601 then 602, and sets the
    // shell window to 0.
    form.reset();
    EXPECT_EQ(vb::vbbuf::GetShellWnd(), 0u);
    const std::vector<std::pair<WindowId, std::uint32_t>> expected { { 601, 1350 }, { 602, 1350 } };
    EXPECT_EQ(told, expected);
}

TEST_F(MainWindow, PagesLoadOnceUnlessTheirToolAlteredTheSettings)
{
    int loads = 0, stores = 0;
    const int tallier = static_cast<int>(MainPage::Tallier);
    // The Tallier page's load/store routine is replaced by counters.
    form->pageRoutines[static_cast<std::size_t>(tallier)]
        = [&](bool load) { (load ? loads : stores)++; };
    auto *pager = Find<QTabWidget>("AdvOfficePagerMain");
    pager->setCurrentIndex(tallier);
    EXPECT_EQ(loads, 1);
    pager->setCurrentIndex(0); // leaving stores the page
    EXPECT_EQ(stores, 1);
    // Returning to an already loaded page does not load it again unless the buffer marks its
    // settings as altered by the tool.
    pager->setCurrentIndex(tallier);
    EXPECT_EQ(loads, 1); // loaded and unaltered: the controls keep their state
    pager->setCurrentIndex(0);
    vb::vbbuf::SetSettingsAlteredByTool(0, true);
    pager->setCurrentIndex(tallier);
    EXPECT_EQ(loads, 2);
    vb::vbbuf::SetSettingsAlteredByTool(0, false);
    // Stores the page still on show, Tallier, making 3 stores: two from leaving it and one here.
    form->StoreShownPages();
    EXPECT_EQ(stores, 3);
}

TEST_F(MainWindow, FirstIdleNamesTheLogAndTellsTheBufferTheShellIsUp)
{
    QStringList shown;
    const auto saved = ControllerDialogs();
    ControllerDialogs().information = [&](const QString &text) { shown << text; };
    auto &params = StartupParams();
    params.switches = sw_logging;
    params.log_filename = QStringLiteral("/tmp/VBlog.txt");
    vb::vbbuf::SetVShellInitialised(false);
    // The logging notice is shown only once; the second call adds nothing. The first call also
    // marks the shell initialised and puts the form in slot 16 of the active main tool windows.
    form->StartupOnFirstIdle();
    form->StartupOnFirstIdle(); // once only
    EXPECT_EQ(shown,
        QStringList { QStringLiteral("Logging switched on and can be seen at\r/tmp/VBlog.txt") });
    EXPECT_TRUE(vb::vbbuf::GetVShellInitialised());
    EXPECT_EQ(vb::vbbuf::GetActiveMainToolWindow(16), form->windowId());
    EXPECT_TRUE(params.request.isEmpty());
    // Global startup params and dialogs are put back so later tests start clean.
    params = TStartupParams();
    ControllerDialogs() = saved;
}

TEST_F(MainWindow, AStartWithADefaultCustomTagSetOpensTheTagsPageThatHidesOnceLoaded)
{
    const TLaterWindows saved = LaterWindows();
    auto &later = LaterWindows();
    std::vector<AdvancedPage> opened;
    int asked = 0, hidden = 0;
    // The later-window hooks are replaced by recorders, and the buffer says the tags are not
    // loaded yet.
    later.defaultCustomTagSetLoaded = [] { return true; };
    later.openAdvancedSettings = [&](AdvancedPage page, int) { opened.push_back(page); };
    later.hideAdvancedOnceCustomTagsLoad = [&] { ++asked; };
    later.hideAdvancedWhenCustomTagsLoaded = [&] { return asked > hidden; };
    later.hideAdvancedSettings = [&] { ++hidden; };
    vb::vbbuf::SetCustomLanguageTagsLoaded(false);

    // With a default tag set loaded, showing the form opens the advanced settings on the Tags page
    // and asks to hide it once the tags load.
    form->show();
    EXPECT_EQ(opened, std::vector<AdvancedPage> { AdvancedPage::Tags });
    EXPECT_EQ(asked, 1);
    form->IdleWatch();
    EXPECT_EQ(hidden, 0); // not before the tags are loaded
    vb::vbbuf::SetCustomLanguageTagsLoaded(true);
    form->IdleWatch();
    form->IdleWatch();
    // hideAdvancedWhenCustomTagsLoaded returns asked > hidden, so after the first hide it is false
    // and the second IdleWatch does not hide again.
    EXPECT_EQ(hidden, 1);
    LaterWindows() = saved;
}
