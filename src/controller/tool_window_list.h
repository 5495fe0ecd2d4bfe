#pragma once

// The registry of open tool windows: one ordered list per tool identifier, most recently
// activated window first. Every change of a list's length is reported to the shared settings
// buffer (SetToolsOpen).

#include "runtime/globals.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vb::controller
{

using runtime::WindowId;

// How the registry reaches the outside; the shared settings buffer and posted window
// messages in the program.
struct ToolRegistryHooks {
    std::function<void(int tool, int count)> reportToolsOpen;
    std::function<bool(
        WindowId window, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)>
        post;
    std::function<WindowId()> ownWindow;
    std::function<int()> colourStyle;
    static ToolRegistryHooks Default();
};

class TToolWindowHolder
{
public:
    TToolWindowHolder(WindowId window, const ToolRegistryHooks *hooks)
        : aHwnd(window)
        , m_hooks(hooks)
    {
    }

    WindowId aHwnd = 0;
    bool EmptyOfData = false;

    // Posts 1025 (sender 16, lParam 16) to the window unless it is 0 or the Controller's own;
    // 703 goes as TellStyleChanged. True when a message was posted.
    bool TellACommand(std::uint16_t command) const;
    // 1256 with command 703, sender 16, lParam = the colour style.
    bool TellStyleChanged() const;

private:
    const ToolRegistryHooks *m_hooks;
};

class TToolWindowList
{
public:
    TToolWindowList(runtime::mini_tool_type tool, const ToolRegistryHooks *hooks)
        : tool(tool)
        , m_hooks(hooks)
    {
    }

    runtime::mini_tool_type tool;

    int Count() const { return static_cast<int>(m_items.size()); }
    TToolWindowHolder &at(int index) { return *m_items[static_cast<std::size_t>(index)]; }
    // Inserts at the front unless present; true when added.
    bool AddAWindow(WindowId window);
    void Delete(int index);
    int IndexOfAWindow(WindowId window) const;
    // Moves the window's holder to the front (nothing when absent).
    void Activate(WindowId window);
    // The first window marked empty, else 0.
    WindowId GetAnEmptyWindow() const;
    void SetEmptiness(WindowId window, bool empty);
    WindowId FirstWindow() const;
    WindowId WindowAt(int index) const;
    // TellACommand to every window; the pending messages are processed after each.
    void TellAllToolWindows(std::uint16_t command);
    void Clear();
    // Reports the count to the buffer.
    void ReportCount() const;

private:
    const ToolRegistryHooks *m_hooks;
    std::vector<std::unique_ptr<TToolWindowHolder>> m_items;
};

// The 18 lists.
class TToolWindowRegistry
{
public:
    explicit TToolWindowRegistry(ToolRegistryHooks hooks = ToolRegistryHooks::Default());
    ~TToolWindowRegistry();
    // Finalisation: empties every list and reports 0 open windows for every tool.
    void Finalise();
    TToolWindowRegistry(const TToolWindowRegistry &) = delete;
    TToolWindowRegistry &operator=(const TToolWindowRegistry &) = delete;

    // The list of a tool; tools out of range give the list of 17 (none).
    TToolWindowList &List(int tool);
    int CountOf(int tool) const;
    // Tools that count as open: every one but 14, 16 and 17.
    static bool CountsAsOpenTool(int tool);
    const ToolRegistryHooks &hooks() const { return m_hooks; }

private:
    ToolRegistryHooks m_hooks;
    std::vector<std::unique_ptr<TToolWindowList>> m_lists;
};

// The program's registry, made when the Controller's units initialise (never destroyed: the
// program finalises it while the shared settings buffer is still attached).
TToolWindowRegistry &ToolWindows();

} // namespace vb::controller
