/*
 * Builds the lists page as three tabs that are empty holders, with one form, m_form, moved into
 * whichever tab is current. TWordListsLogic does the reading, storing and loading; Environment
 * gives it callbacks into the controller's dialogs, the progress window and tool notification.
 * ShowTool fills the controls from the shown tool's stored lists while
 * Global_BusySetting_Components is raised. After that, any change to a stored control sends the
 * whole controls' view to the logic, but only once SetUp has run. Load buttons pass their caption
 * and file name to the logic and show the caption it returns.
 */
#include "controller/ui/adv_lists_page.h"

#include "auxiliary/progress.h"
#include "controller/controller_dialogs.h"
#include "controller/later_windows.h"
#include "controller/ui/settings_table.h"
#include "runtime/globals.h"
#include "runtime/messages.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include "ui_adv_lists_page.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace vb::controller
{

using markup::WordListKind;

namespace
{

// Tab captions and object-name suffixes in tab order; markup::ListsTabToTool maps a tab index to a
// tool.
constexpr const char *kToolTabs[] = { "Contexa", "Salient", "Tallier" };

// The point the progress window centres on: the main window's centre, else this window's.
QPoint ProgressCentre(const QWidget *fallback)
{
    // The first visible QMainWindow among the top-level widgets wins.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w->geometry().center();
    return fallback->window()->geometry().center();
}

} // namespace

TAdvListsPage::TAdvListsPage(const TAdvancedSettingsHooks &hooks, QWidget *parent)
    : TAdvancedSelfPage(parent)
    , m_hooks(hooks)
    , m_ui(std::make_unique<Ui::AdvListsTool>())
{
    setObjectName(QStringLiteral("FormAdvLists"));
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PagerLists"));
    tabs->setAccessibleName(QStringLiteral("Lists of each tool"));
    for (const char *tool : kToolTabs) {
        auto *tab = new QWidget(tabs);
        tab->setObjectName(QStringLiteral("PageLists") + QLatin1String(tool));
        new QVBoxLayout(tab);
        tabs->addTab(tab, QLatin1String(tool));
    }
    (new QVBoxLayout(this))->addWidget(tabs);

    // The form starts in tab 0; adding it to another tab's layout reparents it, so it lives in one
    // tab at a time.
    m_form = new QWidget(tabs->widget(0));
    m_ui->setupUi(m_form);
    tabs->widget(0)->layout()->addWidget(m_form);
    // The load callbacks use m_progress, which is made on the next line, before any load can run.
    m_logic = std::make_unique<markup::TWordListsLogic>(Environment());
    m_progress = std::make_unique<auxiliary::TProgressClass>(ControllerProgressEnvironment());
    Wire();
    // ShowTool shows or hides three check boxes, so after the move every layout inside the form is
    // invalidated and the top one re-activated.
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
        if (QWidget *tab = tabs->widget(index))
            tab->layout()->addWidget(m_form);
        ShowTool(index);
        // The form moved and some of its boxes came or went: it is laid out afresh.
        m_form->show();
        for (QLayout *layout : m_form->findChildren<QLayout *>())
            layout->invalidate();
        m_form->layout()->activate();
    });
}

TAdvListsPage::~TAdvListsPage() = default;

markup::WordListEnvironment TAdvListsPage::Environment()
{
    markup::WordListEnvironment env = markup::SettingsBufferWordListEnvironment();
    // Does nothing when the hooks have no tellTools.
    env.tellTools = [this] {
        if (m_hooks.tellTools)
            m_hooks.tellTools(runtime::cmd_settings_changed);
    };
    env.showReport = [](const markup::WordListReport &report) {
        if (ControllerDialogs().report)
            ControllerDialogs().report(
                QString(), report.message, report.lines, report.helpContext, report.fontName);
    };
    env.warn = [](const QString &text) {
        if (ControllerDialogs().warn)
            ControllerDialogs().warn(QString(), text);
    };
    // loadStarted pushes the wait cursor and loadEnded pops it, so each load must end through
    // loadEnded or the cursor stays.
    env.loadStarted = [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_progress->ClearAllAndShow(ProgressCentre(this), auxiliary::AtShell);
    };
    env.loadCount = [this](int count) { m_progress->ProgressShortMessage(QString::number(count)); };
    env.loadEnded = [this] {
        m_progress->Hide();
        QApplication::restoreOverrideCursor();
    };
    return env;
}

void TAdvListsPage::Wire()
{
    // Each stored control; a change to any of them calls StoreControls, which stores all of them
    // together.
    QWidget *stored[] = { m_ui->CheckStopCaseSensitive, m_ui->CheckSearchWordStopList,
        m_ui->CheckContinuousStopList, m_ui->CheckSubtractWordLengths,
        m_ui->CheckLemmaCaseSensitive, m_ui->CheckMatchCaseSensitive, m_ui->ComboMatchBasis,
        m_ui->EditStopListFile, m_ui->EditLemmaFile, m_ui->EditMatchFile, m_ui->EditMatchTemplate };
    for (QWidget *control : stored)
        OnControlChange(control, [this] { StoreControls(); });
    for (const WordListKind kind : { WordListKind::Stop, WordListKind::Lemma, WordListKind::Match })
        connect(LoadButton(kind), &QAbstractButton::clicked, this,
            [this, kind] { LoadButtonClick(kind); });
    // Each Edit button opens the file named in its own edit box.
    const std::pair<QAbstractButton *, QLineEdit *> edits[] = {
        { m_ui->ButtonEditStopList, m_ui->EditStopListFile },
        { m_ui->ButtonEditLemmaList, m_ui->EditLemmaFile },
        { m_ui->ButtonEditMatchList, m_ui->EditMatchFile },
    };
    for (const auto &pair : edits)
        connect(pair.first, &QAbstractButton::clicked, this, [this, edit = pair.second] {
            // A bare name is a file of the user's folder.
            const QString name = edit->text().trimmed();
            if (m_hooks.edit && !name.isEmpty())
                m_hooks.edit(QDir(vbbuf::GetUserReadWriteFolder()).filePath(name));
        });
}

QAbstractButton *TAdvListsPage::LoadButton(WordListKind kind) const
{
    // Stop and any other kind fall to the stop list's button.
    switch (kind) {
    case WordListKind::Lemma:
        return m_ui->ButtonLoadLemmaList;
    case WordListKind::Match:
        return m_ui->ButtonLoadMatchList;
    default:
        return m_ui->ButtonLoadStopList;
    }
}

QLineEdit *TAdvListsPage::FileEdit(WordListKind kind) const
{
    switch (kind) {
    case WordListKind::Lemma:
        return m_ui->EditLemmaFile;
    case WordListKind::Match:
        return m_ui->EditMatchFile;
    default:
        return m_ui->EditStopListFile;
    }
}

void TAdvListsPage::SetUp()
{
    // Set before ShowTool, whose raised busy flag still keeps its own control changes from being
    // stored.
    m_setUp = true;
    // Finds the tab widget by the object name given in the constructor.
    ShowTool(findChild<QTabWidget *>(QStringLiteral("PagerLists"))->currentIndex());
}

void TAdvListsPage::Store()
{
    // Before SetUp nothing is stored, so the page's unfilled controls never overwrite a tool's
    // stored lists.
    if (m_setUp)
        m_logic->Store(m_tool, ControlsView());
}

void TAdvListsPage::ShowTool(int tab)
{
    // std::exchange keeps the earlier flag value and the last line restores it, so a caller that
    // had the flag raised keeps it. While it is raised, the change signals from the setters below
    // return from StoreControls at once.
    const bool busy = std::exchange(runtime::Global_BusySetting_Components, true);
    // m_tool follows the tab; the Load buttons' captions depend on both tool and list kind.
    m_tool = markup::ListsTabToTool(tab);
    for (const WordListKind kind : { WordListKind::Stop, WordListKind::Lemma, WordListKind::Match })
        LoadButton(kind)->setText(m_logic->LoadButtonCaption(m_tool, kind));
    const markup::ToolListsView v = markup::TWordListsLogic::Read(m_tool);
    m_ui->CheckLemmaCaseSensitive->setChecked(v.lemmaCaseSensitive);
    m_ui->CheckMatchCaseSensitive->setChecked(v.matchCaseSensitive);
    m_ui->CheckStopCaseSensitive->setChecked(v.stopCaseSensitive);
    m_ui->CheckSearchWordStopList->setChecked(v.searchWordStopList);
    m_ui->CheckSubtractWordLengths->setChecked(v.subtractWordLengths);
    m_ui->CheckContinuousStopList->setChecked(v.continuousStopList);
    m_ui->EditStopListFile->setText(v.stopFile);
    m_ui->EditMatchFile->setText(v.matchFile);
    m_ui->EditLemmaFile->setText(v.lemmaFile);
    m_ui->LabelStopListFile->setText(markup::TWordListsLogic::StopListLabel(m_tool));
    m_ui->LabelLemmaFile->setText(markup::TWordListsLogic::LemmaListLabel(m_tool));
    m_ui->GroupMatchList->setTitle(markup::TWordListsLogic::MatchListCaption(m_tool));
    m_ui->EditMatchTemplate->setText(v.matchTemplate);
    m_ui->ComboMatchBasis->setCurrentIndex(v.matchBasis);
    const int shownTab = markup::ListsToolToTab(m_tool);
    // The search-word box shows only on tab 0, the continuous and subtract boxes only on tab 2.
    m_ui->CheckSearchWordStopList->setVisible(shownTab == 0);
    m_ui->CheckContinuousStopList->setVisible(shownTab == 2);
    m_ui->CheckSubtractWordLengths->setVisible(shownTab == 2);
    runtime::Global_BusySetting_Components = busy;
}

markup::ToolListsView TAdvListsPage::ControlsView() const
{
    markup::ToolListsView v;
    v.stopFile = m_ui->EditStopListFile->text();
    v.matchFile = m_ui->EditMatchFile->text();
    v.lemmaFile = m_ui->EditLemmaFile->text();
    v.stopCaseSensitive = m_ui->CheckStopCaseSensitive->isChecked();
    v.lemmaCaseSensitive = m_ui->CheckLemmaCaseSensitive->isChecked();
    v.matchCaseSensitive = m_ui->CheckMatchCaseSensitive->isChecked();
    v.searchWordStopList = m_ui->CheckSearchWordStopList->isChecked();
    v.continuousStopList = m_ui->CheckContinuousStopList->isChecked();
    v.subtractWordLengths = m_ui->CheckSubtractWordLengths->isChecked();
    // Any index but 1, including -1 for an empty combo, stores 0.
    v.matchBasis = m_ui->ComboMatchBasis->currentIndex() == 1 ? 1 : 0;
    v.matchTemplate = m_ui->EditMatchTemplate->text();
    return v;
}

void TAdvListsPage::StoreControls()
{
    // Skips changes made by ShowTool or LoadButtonClick under the busy flag, and any change before
    // SetUp.
    if (runtime::Global_BusySetting_Components || !m_setUp)
        return;
    m_logic->Store(m_tool, ControlsView());
}

void TAdvListsPage::LoadButtonClick(WordListKind kind)
{
    // The text settings may have changed since the page was made.
    const markup::WordListEnvironment current = markup::SettingsBufferWordListEnvironment();
    // Only locale and font are refreshed; the callbacks set in Environment stay.
    m_logic->environment().localeId = current.localeId;
    m_logic->environment().fontName = current.fontName;
    QAbstractButton *button = LoadButton(kind);
    const auto result
        = m_logic->LoadButtonClick(m_tool, kind, button->text(), FileEdit(kind)->text().trimmed());
    button->setText(result.caption);
    // After a match list loads, the basis combo goes back to 0 with the busy flag raised, so
    // StoreControls does not store that change.
    if (result.loaded && kind == WordListKind::Match) {
        const bool busy = std::exchange(runtime::Global_BusySetting_Components, true);
        m_ui->ComboMatchBasis->setCurrentIndex(0);
        runtime::Global_BusySetting_Components = busy;
    }
}

} // namespace vb::controller
