#pragma once

#include "auxiliary/progress_support.h"
#include "vbbuf/records_progress.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vb::auxiliary
{

// What the progress window shows; the window copies these into its controls after each
// message and tells the logic its size and the stop choice the user picked.
struct ProgressWindowState {
    bool visible = false;
    int bringToFrontCount = 0; // raised each time the window should come to the front
    int individualPercent = 0; // PCProgressBarIndividual
    int overallPercent = 0; // PCProgressBarOverall
    QString longMessage; // LabelProgressLong
    QString shortMessage; // LabelProgressShort
    QString finishTime; // LabelFinishTime
    bool speedVisible = false; // LabelWPM, LabelSpeed and the speed bar
    float speed = 0; // the speed bar's value, million words per minute
    int speedMaximum = 6; // the speed bar's maximum
    int memoryPercent = 0; // AdvProgressBarRAM: available share of physical memory
    int left = 0, top = 0; // window position
    int width = 420, height = 220;
    bool stopChoicesVisible = false; // the radio group "stop..."
    int chosenStopItem = 0; // 0 continue, 1 end of file, 2 asap, 3 panic
    QString caption;
};

// The progress window's handling of tool messages 6100 to 6113, its stop choices and its
// timer, apart from the window itself.
class TProgressWindowLogic
{
public:
    struct Hooks {
        std::function<vbbuf::tProgressParams()> getProgressParams;
        std::function<std::optional<MemoryStatus>()> getMemory;
        std::function<std::uint32_t()> ownWindow; // the Controller's window
        std::function<bool(
            std::uint32_t window, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)>
            post;
        std::function<void()> bringApplicationToFront;
        // The start time of the task and the seconds since it; the shared start time by
        // default. A window that shows several tasks at once gives each its own clock.
        std::function<void()> startTiming;
        std::function<double()> secondsSinceStart;
        static Hooks Default();
    };

    explicit TProgressWindowLogic(Hooks hooks = Hooks::Default());

    // Handles tool message `m` (6100..6113) sent with the message's parameters.
    void HandleOne(std::uint32_t m, std::uint32_t wParam, std::uint32_t lParam);
    // The "suspend" button: shows the stop choices, and sends the one chosen.
    void AdvGlowButtonSuspendClick();
    // The window timer (every 10 s): the memory bar while the window is visible.
    void Timer1Timer();
    // The caption on activation: the tool of the latest tool message.
    QString CaptionOnActivation();
    // Closing asks first; the window closes only on a yes from `ask`.
    static bool FormCloseQuery(const std::function<bool(const QString &question)> &ask);
    // Registers the window in the shared settings (0 when it goes).
    static void RegisterWindow(std::uint32_t window);

    ProgressWindowState state;
    bool destroying = false;

    static float HighestSpeed();
    static void ResetHighestSpeedForTesting();

    std::uint32_t rememberedWParam() const { return m_startWParam; }
    std::uint32_t rememberedSender() const { return m_sender; }

private:
    void start(std::uint32_t wParam, std::uint32_t lParam);
    void speed();
    void timeToGo();
    void refreshMemory();

    Hooks m_hooks;
    bool m_handling = false;
    std::uint32_t m_startWParam = 0xFF0000; // no tool until the first start
    std::uint32_t m_sender = 0;
    int m_latestTool = 17;
};

} // namespace vb::auxiliary
