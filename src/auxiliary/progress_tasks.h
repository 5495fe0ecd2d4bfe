#pragma once

#include "auxiliary/progress_window_logic.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vb::auxiliary
{

// The tasks that report to the one progress window at the same time: one progress-window
// logic per reporting window (the sender named in each tool message), each timed by its own
// clock so that one tool's start does not reset another's speed and time to go. The window
// shows one task in full (the current one) and a line per task when several report.
class TProgressTasks
{
public:
    explicit TProgressTasks(
        TProgressWindowLogic::Hooks hooks = TProgressWindowLogic::Hooks::Default());

    // Hands tool message `m` to the task of its sender (`lParam`), made on the sender's first
    // message. A task that hides (6107) leaves the set; a task that starts (6112) becomes the
    // current one. Returns the index of the task afterwards, -1 when it has gone.
    int HandleOne(std::uint32_t m, std::uint32_t wParam, std::uint32_t lParam);

    int Count() const { return static_cast<int>(m_tasks.size()); }
    TProgressWindowLogic &At(int index) { return *m_tasks.at(static_cast<size_t>(index)).logic; }
    const TProgressWindowLogic &At(int index) const
    {
        return *m_tasks.at(static_cast<size_t>(index)).logic;
    }
    std::uint32_t SenderAt(int index) const
    {
        return m_tasks.at(static_cast<size_t>(index)).sender;
    }
    // The tool type of the task's sender (255 when it never said).
    int ToolAt(int index) const;
    int IndexOf(std::uint32_t sender) const;

    // The task the window shows in full; -1 when there is none.
    int Current() const { return m_current; }
    void SetCurrent(int index);
    TProgressWindowLogic *CurrentTask() { return m_current < 0 ? nullptr : &At(m_current); }

    // True while some task wants the window shown.
    bool AnyVisible() const;
    // Every task's window size, for centring.
    void SetWindowSize(int width, int height);
    // The window timer: each visible task refreshes its memory figure.
    void Timer1Timer();
    // Drops the tasks whose sender window no longer exists (a tool that ended without
    // hiding its progress); true when any went.
    bool DropGone(const std::function<bool(std::uint32_t window)> &exists);
    // While the window is being destroyed no message is handled.
    void SetDestroying();

private:
    struct Task {
        std::uint32_t sender = 0;
        int tool = 255;
        std::unique_ptr<TProgressWindowLogic> logic;
    };
    int addTask(std::uint32_t sender);
    void remove(int index);

    TProgressWindowLogic::Hooks m_hooks;
    std::vector<Task> m_tasks;
    int m_current = -1;
    int m_width = ProgressWindowState {}.width;
    int m_height = ProgressWindowState {}.height;
    bool m_destroying = false;
};

} // namespace vb::auxiliary
