/*
 * Shows the progress that tools report, all in one window. Each message goes to the task list
 * m_tasks, which updates one task's state. mirror then copies the current task's state into the
 * bars, labels and stop buttons, and writes one row per task into the list. Messages arrive either
 * from the Controller through HandleOne or directly through the message window's messageReceived
 * signal. A ten-second timer lets the tasks refresh and drops tasks whose windows are gone, and
 * the window hides itself whenever no task is visible. m_mirroring is set while mirror writes the
 * widgets, so the toggled and currentItemChanged handlers do not write those values back into the
 * tasks.
 */
#include "auxiliary/ui/form_progress.h"

#include "runtime/messages.h"
#include "runtime/tools.h"
#include "ui_form_progress.h"
#include "vbbuf/vbbuf.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace vb::auxiliary
{

namespace
{

constexpr int kTimerMs = 10000;

} // namespace

TFormProgress::Hooks TFormProgress::Hooks::Default()
{
    Hooks h;
    h.logic = TProgressWindowLogic::Hooks::Default();
    // The box's default button is No, so only an explicit Yes returns true.
    h.ask = [](const QString &question) {
        return QMessageBox::question(nullptr, QString(), question,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    h.windowExists = [](std::uint32_t window) { return platform::IsWindow(window); };
    return h;
}

// m_tasks is built from m_hooks.logic, which works because m_hooks is declared before m_tasks and
// is therefore initialised first.
TFormProgress::TFormProgress(Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TFormProgress>())
    , m_hooks(std::move(hooks))
    , m_tasks(m_hooks.logic)
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    // The main window's closing ends the program even while this window is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    for (QWidget *w : { static_cast<QWidget *>(ui->ProgressBarSpeed),
             static_cast<QWidget *>(ui->LabelWPM), static_cast<QWidget *>(ui->LabelSpeed) }) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true); // the bars below do not jump when speed shows
        w->setSizePolicy(policy);
        w->hide();
    }
    ui->AdvProgressBarRAM->setValue(0);
    // The stop choices and the task list stay hidden until mirror shows them: the stop choices
    // when the current task has stopChoicesVisible, the list when more than one task reports.
    ui->RadioGroupStop->hide();
    ui->ListReportingTools->hide();
    ui->ListReportingTools->header()->setStretchLastSection(true);

    connect(ui->AdvGlowButtonSuspend, &QPushButton::clicked, this,
        &TFormProgress::AdvGlowButtonSuspendClick);
    for (QRadioButton *r : { ui->RadioButtonContinue, ui->RadioButtonStopAtEndOfFile,
             ui->RadioButtonStopAsap, ui->RadioButtonPanicStop })
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // An exclusive switch emits toggled for both the old and the new button; acting only
            // on the "on" signal stores the choice once.
            if (on)
                stopChoiceToggled();
        });
    connect(ui->ListReportingTools, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem *item) {
            // item is null when the list empties. While mirror sets the current row itself, the
            // change is not taken as a user choice.
            if (item && !m_mirroring)
                showChosenTask(ui->ListReportingTools->indexOfTopLevelItem(item));
        });

    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &TFormProgress::Timer1Timer);
    // The timer runs for the window's whole life, even while hidden, so lines of gone tools are
    // dropped without any message arriving.
    m_timer.start();

    // Tools may also post their reports to this window directly.
    connect(&m_window, &platform::MessageWindow::messageReceived, this,
        [this](quint32 msg, quint32 wParam, quint32 lParam) {
            const auto c = runtime::MessageFromCallingProgram(wParam, lParam);
            // Only command messages whose decoded command is a progress command are handled;
            // anything else posted to the window is ignored.
            if (msg == runtime::msg_command && runtime::IsProgressCommand(c.command))
                HandleOne(c.command, wParam, lParam);
        });
    if (m_hooks.registerInBuffer && m_window.isValid())
        TProgressWindowLogic::RegisterWindow(m_window.id());
}

TFormProgress::~TFormProgress()
{
    m_tasks.SetDestroying();
    // The shared registration is cleared only if it still names this window, so another window
    // registered since then keeps its handle.
    if (m_hooks.registerInBuffer && m_window.isValid() && vbbuf::GetProgressWnd() == m_window.id())
        TProgressWindowLogic::RegisterWindow(0);
}

void TFormProgress::HandleOne(std::uint32_t m, std::uint32_t wParam, std::uint32_t lParam)
{
    // The window's size goes to the tasks before the message is handled. HandleOne returns the
    // affected task's index, or a negative number when there is none.
    m_tasks.SetWindowSize(width(), height());
    const int index = m_tasks.HandleOne(m, wParam, lParam);
    if (index >= 0) {
        const ProgressWindowState &s = m_tasks.At(index).state;
        // A start message moves the window only when it concerns the current task; a show-where
        // message for a visible task shows, raises and activates the window.
        if (m == runtime::cmd_progress_start && index == m_tasks.Current())
            move(s.left, s.top);
        if (m == runtime::cmd_progress_show_where && s.visible) {
            if (isHidden())
                show();
            raise();
            activateWindow();
            UpdateCaption();
        }
    }
    // Whatever the message, the window hides once no task is visible, and the widgets are
    // refreshed.
    if (!m_tasks.AnyVisible() && isVisible())
        hide();
    mirror();
}

void TFormProgress::AdvGlowButtonSuspendClick()
{
    // With a current task, the click goes to that task and the widgets then show its new state.
    if (TProgressWindowLogic *task = m_tasks.CurrentTask()) {
        task->AdvGlowButtonSuspendClick();
        mirror();
        return;
    }
    ui->RadioGroupStop->show(); // nothing reports: the choice stays at "continue"
    ui->RadioButtonContinue->setChecked(true);
}

void TFormProgress::stopChoiceToggled()
{
    if (m_mirroring)
        return;
    // The button order gives the stored index: 0 continue, 1 stop at end of file, 2 stop as soon
    // as possible, 3 panic stop. mirror uses the same order to check a button back. With no
    // current task, nothing is stored.
    const std::array<QRadioButton *, 4> buttons { ui->RadioButtonContinue,
        ui->RadioButtonStopAtEndOfFile, ui->RadioButtonStopAsap, ui->RadioButtonPanicStop };
    for (int i = 0; i < 4; ++i)
        if (buttons[static_cast<size_t>(i)]->isChecked())
            if (TProgressWindowLogic *task = m_tasks.CurrentTask())
                task->state.chosenStopItem = i;
}

void TFormProgress::Timer1Timer()
{
    // On each tick the tasks update first, then gone windows are dropped (only when windowExists
    // is set), then the window hides if nothing is visible and the widgets are refreshed.
    m_tasks.Timer1Timer();
    if (m_hooks.windowExists)
        m_tasks.DropGone(m_hooks.windowExists);
    if (!m_tasks.AnyVisible() && isVisible())
        hide();
    mirror();
}

void TFormProgress::UpdateCaption()
{
    if (TProgressWindowLogic *task = m_tasks.CurrentTask())
        setWindowTitle(task->CaptionOnActivation());
}

void TFormProgress::showChosenTask(int row)
{
    // row is the list's top-level index, which mirrorLines keeps equal to the task index.
    m_tasks.SetCurrent(row);
    UpdateCaption();
    mirror();
}

void TFormProgress::closeEvent(QCloseEvent *event)
{
    // The ask hook lets the user refuse; a refusal ignores the event and the window stays open.
    if (!TProgressWindowLogic::FormCloseQuery(m_hooks.ask)) {
        event->ignore();
        return;
    }
    for (int i = 0; i < m_tasks.Count(); ++i)
        m_tasks.At(i).state.visible = false; // until a tool shows it again
    event->accept();
}

void TFormProgress::changeEvent(QEvent *event)
{
    // The caption follows the current task each time the window becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        UpdateCaption();
    QWidget::changeEvent(event);
}

void TFormProgress::mirror()
{
    m_mirroring = true;
    if (const TProgressWindowLogic *task = m_tasks.CurrentTask()) {
        const ProgressWindowState &s = task->state;
        // Percentages are clamped to 0..100 and the stop index to 0..3, so out-of-range reports
        // cannot overflow the bars or index past the four buttons.
        ui->PCProgressBarIndividual->setValue(std::clamp(s.individualPercent, 0, 100));
        ui->PCProgressBarOverall->setValue(std::clamp(s.overallPercent, 0, 100));
        ui->LabelProgressShort->setText(s.shortMessage);
        ui->LabelProgressLong->setText(s.longMessage);
        ui->LabelFinishTime->setText(s.finishTime);
        ui->LabelWPM->setVisible(s.speedVisible);
        ui->LabelSpeed->setVisible(s.speedVisible);
        ui->ProgressBarSpeed->setVisible(s.speedVisible);
        // The speed bar shows its value as a number with two decimals, not as a percentage.
        const int maximum = std::max(1, s.speedMaximum) * 100;
        ui->ProgressBarSpeed->setRange(0, maximum);
        ui->ProgressBarSpeed->setValue(
            std::clamp(static_cast<int>(std::lround(s.speed * 100.0f)), 0, maximum));
        ui->ProgressBarSpeed->setFormat(QString::number(s.speed, 'f', 2));
        ui->AdvProgressBarRAM->setValue(std::clamp(s.memoryPercent, 0, 100));
        ui->RadioGroupStop->setVisible(s.stopChoicesVisible);
        const std::array<QRadioButton *, 4> buttons { ui->RadioButtonContinue,
            ui->RadioButtonStopAtEndOfFile, ui->RadioButtonStopAsap, ui->RadioButtonPanicStop };
        buttons[static_cast<size_t>(std::clamp(s.chosenStopItem, 0, 3))]->setChecked(true);
    }
    mirrorLines();
    m_mirroring = false;
}

void TFormProgress::mirrorLines()
{
    QTreeWidget *list = ui->ListReportingTools;
    const int count = m_tasks.Count();
    // Rows are removed from the end or added until their count equals the task count. Every row is
    // then rewritten, so row i always shows task i.
    while (list->topLevelItemCount() > count)
        delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
    while (list->topLevelItemCount() < count)
        list->addTopLevelItem(new QTreeWidgetItem(list));
    for (int i = 0; i < count; ++i) {
        const ProgressWindowState &s = m_tasks.At(i).state;
        QTreeWidgetItem *item = list->topLevelItem(i);
        const int tool = m_tasks.ToolAt(i);
        // The columns are tool name (empty for an invalid tool), overall percent, individual
        // percent and short message.
        item->setText(0, runtime::IsValidTool(tool) ? runtime::Tool_Name(tool) : QString());
        item->setText(1, QStringLiteral("%1%").arg(s.overallPercent));
        item->setText(2, QStringLiteral("%1%").arg(s.individualPercent));
        item->setText(3, s.shortMessage);
    }
    if (m_tasks.Current() >= 0)
        list->setCurrentItem(list->topLevelItem(m_tasks.Current()));
    // The list shows only when two or more tasks report.
    list->setVisible(count > 1);
}

} // namespace vb::auxiliary
