/*
 * Keeps one TProgressWindowLogic per sender window, created on the sender's first tool message and
 * dropped when the sender hides or its window is gone. Each logic gets copies of the shared hooks,
 * except that its timing hooks read a per-task start time, so speed and time to go are per tool.
 * The index of the current task is kept valid across additions and removals. SetWindowSize copies
 * the size into every task for centring.
 */
#include "auxiliary/progress_tasks.h"

#include "auxiliary/progress_support.h"
#include "runtime/globals.h"
#include "runtime/messages.h"

#include <algorithm>

namespace vb::auxiliary
{

TProgressTasks::TProgressTasks(TProgressWindowLogic::Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

int TProgressTasks::IndexOf(std::uint32_t sender) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_tasks[static_cast<size_t>(i)].sender == sender)
            return i;
    return -1;
}

int TProgressTasks::ToolAt(int index) const
{
    return m_tasks.at(static_cast<size_t>(index)).tool;
}

int TProgressTasks::addTask(std::uint32_t sender)
{
    TProgressWindowLogic::Hooks hooks = m_hooks;
    // Shared by both lambdas below, so a restart seen by startTiming moves the base that
    // secondsSinceStart measures from. A new task counts from its creation until it first starts.
    auto startMs = std::make_shared<std::int64_t>(TimingClockMs());
    hooks.startTiming = [startMs] {
        StartTiming(); // the shared start time still follows the latest start
        *startMs = TimingClockMs();
    };
    hooks.secondsSinceStart
        = [startMs] { return static_cast<double>(TimingClockMs() - *startMs) / 1000.0; };
    Task task;
    task.sender = sender;
    task.logic = std::make_unique<TProgressWindowLogic>(std::move(hooks));
    task.logic->state.width = m_width;
    task.logic->state.height = m_height;
    m_tasks.push_back(std::move(task));
    if (m_current < 0)
        m_current = Count() - 1;
    return Count() - 1;
}

void TProgressTasks::remove(int index)
{
    // Keeps m_current on the same task when a task before it goes. When the current task itself
    // goes, the next one takes its place, or the previous one when it was the last. Example: with
    // three tasks and current 1, removing 1 leaves current 1 (the former third); removing 0
    // instead gives current 0.
    m_tasks.erase(m_tasks.begin() + index);
    if (m_current > index || m_current >= Count())
        --m_current;
    // Only happens when the list had emptied before; it re-points at the last task.
    if (m_current < 0 && Count() > 0)
        m_current = Count() - 1;
}

int TProgressTasks::HandleOne(std::uint32_t m, std::uint32_t wParam, std::uint32_t lParam)
{
    // While the window is destroyed or the shell closes, nothing changes; the existing index (or
    // -1) is reported.
    if (m_destroying || runtime::Global_ShellCloseDown)
        return IndexOf(lParam);
    int index = IndexOf(lParam);
    if (index < 0) {
        if (m == runtime::cmd_progress_hide)
            return -1; // nothing shown for it
        index = addTask(lParam);
    }
    Task &task = m_tasks[static_cast<size_t>(index)];
    // Bits 16 to 23 of wParam carry the tool: 0x00050000 gives 5.
    task.tool = static_cast<int>((wParam >> 16) & 0xFF);
    // The logic sees the hide message too, before the task is removed.
    task.logic->HandleOne(m, wParam, lParam);
    if (m == runtime::cmd_progress_hide) {
        remove(index);
        return -1;
    }
    if (m == runtime::cmd_progress_start)
        m_current = index;
    return index;
}

void TProgressTasks::SetCurrent(int index)
{
    if (index >= 0 && index < Count())
        m_current = index;
}

bool TProgressTasks::AnyVisible() const
{
    return std::any_of(
        m_tasks.begin(), m_tasks.end(), [](const Task &t) { return t.logic->state.visible; });
}

void TProgressTasks::SetWindowSize(int width, int height)
{
    m_width = width;
    m_height = height;
    for (Task &t : m_tasks) {
        t.logic->state.width = width;
        t.logic->state.height = height;
    }
}

void TProgressTasks::Timer1Timer()
{
    for (Task &t : m_tasks)
        t.logic->Timer1Timer();
}

bool TProgressTasks::DropGone(const std::function<bool(std::uint32_t)> &exists)
{
    bool dropped = false;
    // Walks backwards so removing index i does not shift the tasks still to be checked.
    for (int i = Count() - 1; i >= 0; --i)
        if (!exists(SenderAt(i))) {
            remove(i);
            dropped = true;
        }
    return dropped;
}

void TProgressTasks::SetDestroying()
{
    m_destroying = true;
    // Each logic also ignores messages from now on, not only this set.
    for (Task &t : m_tasks)
        t.logic->destroying = true;
}

} // namespace vb::auxiliary
