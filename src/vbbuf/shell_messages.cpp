/*
 * Posts command and notice messages from this process, built from the runtime's own tool and own
 * window; the shell window comes from the settings buffer through GetShellWnd. PostCommand does
 * the shared work: it puts the command and the own tool into wParam and the sender identity from
 * SenderLParam into lParam. Each public sender first refuses a zero target or one that is its own
 * window. SendCommandToShell and SendCommandToWindow post AnnounceActive first, so that notice is
 * queued ahead of the command it comes with.
 */
#include "vbbuf/shell_messages.h"

#include "platform/window_messages.h"
#include "runtime/globals.h"
#include "runtime/messages.h"
#include "vbbuf/vbbuf.h"

namespace vb::vbbuf
{

namespace
{

std::uint8_t OwnTool()
{
    return vb::runtime::mini_current_tool_var;
}

WindowId OwnWindow()
{
    return vb::runtime::mini_global_own_HWnd;
}

// lParam of a command: the sender's main window, or 16 from the Controller.
std::uint32_t SenderLParam()
{
    // For the Controller, lParam carries its tool number instead of a window, so a receiver can
    // tell its commands apart by lParam alone.
    return OwnTool() == kControllerTool ? std::uint32_t(kControllerTool) : OwnWindow();
}

bool PostCommand(WindowId target, std::uint32_t msg, std::uint16_t command)
{
    // Zero means no window is known; nothing is posted and the caller gets false.
    if (target == 0)
        return false;
    return vb::platform::PostWindowMessage(
        target, msg, vb::runtime::MakeCommandWParam(command, OwnTool()), SenderLParam());
}

} // namespace

bool AnnounceActive()
{
    const WindowId shell = GetShellWnd();
    if (shell == 0)
        return false;
    return vb::platform::PostWindowMessage(
        shell, vb::runtime::msg_tool_active, OwnTool(), OwnWindow());
}

bool SendCommandToShell(std::uint16_t command)
{
    const WindowId shell = GetShellWnd();
    const WindowId own = OwnWindow();
    // Also refuses when this window is itself the registered shell, which would post the command
    // into its own queue.
    if (own == 0 || shell == 0 || own == shell)
        return false;
    AnnounceActive();
    return PostCommand(shell, vb::runtime::msg_command, command);
}

bool SendCommandToSelf(std::uint16_t command)
{
    return PostCommand(OwnWindow(), vb::runtime::msg_command, command);
}

bool SendRelayToShell(std::uint16_t command)
{
    return PostCommand(GetShellWnd(), vb::runtime::msg_relay, command);
}

bool PostClosingNoticeToShell()
{
    const WindowId shell = GetShellWnd();
    if (shell == 0 || shell == OwnWindow())
        return false;
    // Earlier posts get a bounded flush first, so the closing notice follows them rather than
    // overtaking them.
    vb::platform::FlushPostedMessages(2000);
    return vb::platform::PostLastWindowMessage(
        shell, vb::runtime::msg_tool_closed, OwnTool(), OwnWindow());
}

bool SendCommandToWindow(std::uint32_t window, std::uint16_t command)
{
    if (window == 0 || window == OwnWindow())
        return false;
    // The Controller skips the announcement; every other sender posts it ahead of the command.
    if (OwnTool() != kControllerTool)
        AnnounceActive();
    return PostCommand(window, vb::runtime::msg_command, command);
}

} // namespace vb::vbbuf
