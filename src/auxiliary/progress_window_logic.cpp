/*
 * Turns tool messages into a ProgressWindowState that the window copies into its controls. Most
 * messages carry only a code; the figures are read fresh from the shared progress parameters
 * through getProgressParams. Start resets the state, restarts the task's timing and centres the
 * window on the reported point, while running-word messages derive speed and time to go from the
 * elapsed seconds. The suspend button writes the chosen stop level to the global panic state and
 * posts a stop command to the sending window. Every external effect goes through Hooks, so the
 * logic runs without a window.
 */
#include "auxiliary/progress_window_logic.h"

#include "platform/window_messages.h"
#include "runtime/globals.h"
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vb::auxiliary
{

namespace
{

float &highestSpeed()
{
    // One peak for every logic in the process, so the speed bar's maximum on each start follows
    // the fastest run so far.
    static float highest = 0.0f; // kept for the life of the process
    return highest;
}

int nearestInt(double x)
{
    return static_cast<int>(std::nearbyint(x));
}

} // namespace

float TProgressWindowLogic::HighestSpeed()
{
    return highestSpeed();
}

void TProgressWindowLogic::ResetHighestSpeedForTesting()
{
    highestSpeed() = 0.0f;
}

TProgressWindowLogic::Hooks TProgressWindowLogic::Hooks::Default()
{
    Hooks h;
    h.getProgressParams = [] { return vbbuf::GetProgressParams(); };
    h.getMemory = [] { return GetGlobalMemory(); };
    h.ownWindow = [] { return runtime::mini_global_own_HWnd; };
    h.post = [](std::uint32_t w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        return platform::PostWindowMessage(w, m, wp, lp);
    };
    h.bringApplicationToFront = [] {
        // Raises a window only when a QApplication exists and has an active window; otherwise
        // nothing happens.
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            if (QWidget *w = app->activeWindow()) {
                w->raise();
                w->activateWindow();
            }
    };
    h.startTiming = [] { StartTiming(); };
    h.secondsSinceStart = [] { return SecondsSinceGlobalStartTime(); };
    return h;
}

TProgressWindowLogic::TProgressWindowLogic(Hooks hooks)
    : m_hooks(std::move(hooks))
{
    // Hooks given without timing fall back to the shared start time.
    if (!m_hooks.startTiming)
        m_hooks.startTiming = [] { StartTiming(); };
    if (!m_hooks.secondsSinceStart)
        m_hooks.secondsSinceStart = [] { return SecondsSinceGlobalStartTime(); };
}

void TProgressWindowLogic::RegisterWindow(std::uint32_t window)
{
    vbbuf::SetProgressWnd(window);
}

void TProgressWindowLogic::refreshMemory()
{
    // Keeps the previous figure when memory cannot be read. For example, 4 GiB available of 16 GiB
    // gives 25.
    if (const auto memory = m_hooks.getMemory(); memory && memory->totalPhysical > 0)
        state.memoryPercent = nearestInt(static_cast<float>(memory->availablePhysical) * 100.0f
            / static_cast<float>(memory->totalPhysical));
}

void TProgressWindowLogic::timeToGo()
{
    const double seconds = m_hooks.secondsSinceStart();
    // No estimate is made for the first 90 seconds, so early extrapolations are not shown; until
    // then the previous text stays.
    if (seconds > 90.0)
        state.finishTime = MessageOfEstimatedTimeRemaining(
            m_hooks.getProgressParams().overall_percent, 100, seconds);
}

void TProgressWindowLogic::speed()
{
    // Counts whole seconds; the first 5 are skipped so a tiny elapsed time does not produce a huge
    // speed.
    const auto seconds = static_cast<long long>(m_hooks.secondsSinceStart());
    if (seconds <= 5)
        return;
    // Million words per minute: 30,000,000 running words after 120 s gives 30e6 / 2 / 1e6 = 15.
    const float s = static_cast<float>(
        m_hooks.getProgressParams().running_words / (seconds / 60.0) / 1000000.0);
    if (s > highestSpeed())
        highestSpeed() = s;
    state.speedVisible = true;
    state.speed = s;
}

void TProgressWindowLogic::start(std::uint32_t wParam, std::uint32_t lParam)
{
    m_startWParam = wParam;
    m_sender = lParam;
    m_hooks.startTiming();
    state.longMessage.clear();
    state.finishTime.clear();
    state.shortMessage.clear();
    state.speedVisible = false;
    refreshMemory();
    // The bar's range is 15 % above the fastest speed so far, and at least 5 × 1.15 = 5.75, which
    // rounds to 6.
    state.speedMaximum = nearestInt(std::max(highestSpeed(), 5.0f) * 1.15);
    state.speed = 0;
    state.individualPercent = 0;
    state.overallPercent = 0;
    const vbbuf::tProgressParams p = m_hooks.getProgressParams();
    // Centres on the reported point, clamped at the top left: centre x 300 with width 420 gives
    // 90, and centre x 100 gives 0.
    state.left = std::max(0, p.centre_x - state.width / 2);
    state.top = std::max(0, p.centre_y - state.height / 2);
}

void TProgressWindowLogic::HandleOne(std::uint32_t m, std::uint32_t wParam, std::uint32_t lParam)
{
    // m_handling drops a message that arrives while another is still being handled.
    if (destroying || runtime::Global_ShellCloseDown || m_handling)
        return;
    m_handling = true;
    // Recorded for every message, so the caption names the tool that sent the latest one.
    m_latestTool = static_cast<int>((wParam >> 16) & 0xFF);
    switch (m) {
    case runtime::cmd_progress_show_where:
        state.visible = true;
        // A counter rather than a flag, so the window can tell each new request from the last.
        ++state.bringToFrontCount;
        m_hooks.bringApplicationToFront();
        break;
    case runtime::cmd_progress_memory:
        refreshMemory();
        break;
    case runtime::cmd_progress_time_to_go:
        timeToGo();
        break;
    case runtime::cmd_progress_this_percent:
        state.individualPercent = m_hooks.getProgressParams().this_percent;
        break;
    case runtime::cmd_progress_overall_percent:
        state.overallPercent = m_hooks.getProgressParams().overall_percent;
        break;
    case runtime::cmd_progress_long_message:
        state.longMessage = QString::fromUtf16(m_hooks.getProgressParams().long_message);
        break;
    case runtime::cmd_progress_hide:
        state.visible = false;
        break;
    case runtime::cmd_progress_running_words:
        speed();
        timeToGo();
        break;
    case runtime::cmd_progress_clear_bars:
        state.individualPercent = 0;
        state.overallPercent = 0;
        break;
    case runtime::cmd_progress_start:
        start(wParam, lParam);
        break;
    case runtime::cmd_progress_short_message:
        state.shortMessage = QString::fromUtf16(m_hooks.getProgressParams().short_message);
        break;
    default:
        break;
    }
    m_handling = false;
}

void TProgressWindowLogic::AdvGlowButtonSuspendClick()
{
    state.stopChoicesVisible = true;
    runtime::global_panic_state = 0;
    // Uses the tool of the latest start. Before any start, m_startWParam gives 255, which takes
    // the branch below and resets the choice.
    const int tool = static_cast<int>((m_startWParam >> 16) & 0xFF);
    if (tool > 17) {
        state.chosenStopItem = 0;
        return;
    }
    // Out-of-range choices are clamped; 0 means continue, so nothing is posted.
    const int choice = std::clamp(state.chosenStopItem, 0, 3);
    runtime::global_panic_state = choice;
    if (choice == 0)
        return;
    const std::uint32_t own = m_hooks.ownWindow();
    // Only a tool window other than the Controller's own is told to stop.
    if (m_sender != 0 && m_sender != own) {
        // Choices 1, 2 and 3 map to cmd_stop_at_end_of_file and the two codes after it.
        const auto code = static_cast<std::uint16_t>(runtime::cmd_stop_at_end_of_file + choice - 1);
        m_hooks.post(m_sender, runtime::msg_command, runtime::MakeCommandWParam(code, 16), 16);
    }
    state.shortMessage = runtime::Msgf(runtime::Text::VBToolStopping, runtime::Tool_Name(tool));
}

void TProgressWindowLogic::Timer1Timer()
{
    if (state.visible)
        refreshMemory();
}

bool TProgressWindowLogic::FormCloseQuery(const std::function<bool(const QString &)> &ask)
{
    // Without an asker, the window stays open.
    return ask
        && ask(runtime::Msgf(
            runtime::Text::AreYouSureYouWantTo, runtime::Msg(runtime::Text::VBCloseThisWindow)));
}

QString TProgressWindowLogic::CaptionOnActivation()
{
    state.caption = runtime::Msgf(runtime::Text::VBToolProgress, runtime::Tool_Name(m_latestTool));
    return state.caption;
}

} // namespace vb::auxiliary
