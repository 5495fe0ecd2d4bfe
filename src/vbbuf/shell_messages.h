#pragma once

// Sending operations shared by the Controller and the tools. The own window and own tool are
// the runtime's mini_global_own_HWnd and mini_current_tool_var; the shell window is the one
// registered in the settings buffer. Each returns whether a message was posted.

#include <cstdint>

namespace vb::vbbuf
{

// 1252 to the shell: wParam the own tool, lParam the own window.
bool AnnounceActive();
// When the own window is known, is not the shell and a shell is registered: AnnounceActive,
// then 1025 with the command to the shell.
bool SendCommandToShell(std::uint16_t command);
// 1025 with the command to the own window.
bool SendCommandToSelf(std::uint16_t command);
// 1256 with the command to the shell.
bool SendRelayToShell(std::uint16_t command);
// When `window` is neither 0 nor the own window: AnnounceActive (unless this is the
// Controller), then 1025 with the command to `window`.
bool SendCommandToWindow(std::uint32_t window, std::uint16_t command);

// A tool's closing notice, its last message: after what it posted before has had a bounded
// flush, 1636 goes to the shell by itself (wParam the own tool, lParam the own window) and
// waits for room while the shell lives, so the Controller's count of open tools is never left
// too high by a busy queue.
bool PostClosingNoticeToShell();

} // namespace vb::vbbuf
