/*
 * Implements the per-tool window registry. The registry owns one TToolWindowList per tool, and
 * every list and holder keeps a pointer to the registry's hooks. All effects outside the registry
 * go through those hooks: posting messages, reading the own window and colour style, and reporting
 * counts. Each list keeps the most recently added or activated window at index 0 and reports every
 * change of its length. ToolWindows creates the single registry on first use and never deletes it.
 */
#include "controller/tool_window_list.h"

#include "platform/window_messages.h"
#include "runtime/messages.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include <algorithm>

namespace vb::controller
{

using namespace vb::runtime;

ToolRegistryHooks ToolRegistryHooks::Default()
{
    ToolRegistryHooks h;
    h.reportToolsOpen = [](int tool, int count) { vbbuf::SetToolsOpen(tool, count); };
    h.post = [](WindowId w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        return platform::PostWindowMessage(w, m, wp, lp);
    };
    h.ownWindow = [] { return runtime::mini_global_own_HWnd; };
    h.colourStyle = [] { return vbbuf::GetCurrentTMSStyle(); };
    return h;
}

bool TToolWindowHolder::TellACommand(std::uint16_t command) const
{
    if (command == cmd_colour_style_changed)
        return TellStyleChanged();
    // The Controller never posts a command to its own window, and a missing post hook counts as
    // nothing posted.
    const WindowId own = m_hooks->ownWindow ? m_hooks->ownWindow() : 0;
    if (aHwnd == 0 || aHwnd == own || !m_hooks->post)
        return false;
    return m_hooks->post(
        aHwnd, msg_command, MakeCommandWParam(command, tool_controller), tool_controller);
}

bool TToolWindowHolder::TellStyleChanged() const
{
    if (aHwnd == 0 || !m_hooks->post)
        return false;
    // Without a colourStyle hook the style sent is 0. Unlike TellACommand, this posts even to the
    // Controller's own window.
    const int style = m_hooks->colourStyle ? m_hooks->colourStyle() : 0;
    return m_hooks->post(aHwnd, msg_relay,
        MakeCommandWParam(cmd_colour_style_changed, tool_controller),
        static_cast<std::uint32_t>(style));
}

bool TToolWindowList::AddAWindow(WindowId window)
{
    // A duplicate is refused and no count is reported for it.
    if (IndexOfAWindow(window) >= 0)
        return false;
    m_items.insert(m_items.begin(), std::make_unique<TToolWindowHolder>(window, m_hooks));
    ReportCount();
    return true;
}

void TToolWindowList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    ReportCount();
}

int TToolWindowList::IndexOfAWindow(WindowId window) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<std::size_t>(i)]->aHwnd == window)
            return i;
    return -1;
}

void TToolWindowList::Activate(WindowId window)
{
    const int i = IndexOfAWindow(window);
    if (i <= 0)
        return;
    // Rotating the range [0, i+1) moves the holder at i to the front and shifts those above it
    // down by one: A B C D with i = 2 becomes C A B D. An index of 0, or -1 when absent, needs no
    // change.
    std::rotate(m_items.begin(), m_items.begin() + i, m_items.begin() + i + 1);
}

WindowId TToolWindowList::GetAnEmptyWindow() const
{
    for (const auto &h : m_items)
        if (h->EmptyOfData)
            return h->aHwnd;
    return 0;
}

void TToolWindowList::SetEmptiness(WindowId window, bool empty)
{
    const int i = IndexOfAWindow(window);
    if (i >= 0)
        m_items[static_cast<std::size_t>(i)]->EmptyOfData = empty;
}

WindowId TToolWindowList::FirstWindow() const
{
    return m_items.empty() ? 0 : m_items.front()->aHwnd;
}

WindowId TToolWindowList::WindowAt(int index) const
{
    if (index < 0 || index >= Count())
        return 0;
    return m_items[static_cast<std::size_t>(index)]->aHwnd;
}

void TToolWindowList::TellAllToolWindows(std::uint16_t command)
{
    // A handler run while yielding may change the list: walk over a copy of the windows.
    std::vector<WindowId> windows;
    for (const auto &h : m_items)
        windows.push_back(h->aHwnd);
    for (WindowId w : windows) {
        // A temporary holder posts each command. Because the window ids were copied before any
        // yield, a window removed from the list during a yield is still told.
        TToolWindowHolder(w, m_hooks).TellACommand(command);
        MyYieldProcess();
    }
}

void TToolWindowList::Clear()
{
    // An empty list reports nothing, so clearing it again does not rewrite a zero count.
    if (m_items.empty())
        return;
    m_items.clear();
    ReportCount();
}

void TToolWindowList::ReportCount() const
{
    if (m_hooks->reportToolsOpen)
        m_hooks->reportToolsOpen(tool, Count());
}

TToolWindowRegistry::TToolWindowRegistry(ToolRegistryHooks hooks)
    : m_hooks(std::move(hooks))
{
    // Lists are stored by tool number, so List and CountOf index m_lists directly. Every list
    // points at m_hooks, which is why the registry must not be copied and its copy operations are
    // deleted.
    for (int t = 0; t < kToolCount; ++t)
        m_lists.push_back(
            std::make_unique<TToolWindowList>(static_cast<mini_tool_type>(t), &m_hooks));
}

TToolWindowRegistry::~TToolWindowRegistry() = default;

void TToolWindowRegistry::Finalise()
{
    for (auto &list : m_lists)
        list->Clear();
    // Clear reports only lists that were not empty, so this second pass makes every tool's count
    // read 0.
    if (m_hooks.reportToolsOpen)
        for (int t = 0; t < kToolCount; ++t)
            m_hooks.reportToolsOpen(t, 0);
}

TToolWindowList &TToolWindowRegistry::List(int tool)
{
    // An out-of-range tool falls back to the tool_none list, so callers always get a list; CountOf
    // answers 0 instead.
    if (!IsValidTool(tool))
        tool = tool_none;
    return *m_lists[static_cast<std::size_t>(tool)];
}

int TToolWindowRegistry::CountOf(int tool) const
{
    if (!IsValidTool(tool))
        return 0;
    return m_lists[static_cast<std::size_t>(tool)]->Count();
}

bool TToolWindowRegistry::CountsAsOpenTool(int tool)
{
    return IsValidTool(tool) && tool != tool_versioncheck && tool != tool_controller
        && tool != tool_none;
}

TToolWindowRegistry &ToolWindows()
{
    // The registry is allocated once and never deleted, so no destructor runs for it at exit.
    static auto *registry = new TToolWindowRegistry;
    return *registry;
}

} // namespace vb::controller
