#pragma once

// Windows of the Controller that other parts of the program provide (the advanced settings
// window, the choose-texts window, the progress window). The Controller's commands call them
// through these slots; a part that builds such a window fills its slots when the window is
// made. An empty slot means the window does not exist.

#include "auxiliary/progress.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vb::auxiliary
{
class TFormMovingWindowPlot;
class TFormProgress;
}

namespace vb::controller
{

// Pages of the advanced settings window that commands open.
enum class AdvancedPage { Lists, Index, FileDates, Colours, Tags, Advanced };

struct TLaterWindows {
    // Advanced settings window: open on `page`; for the lists page `listsTab` is 0, 1 or 2.
    std::function<void(AdvancedPage page, int listsTab)> openAdvancedSettings;
    // A script reported progress (command 5640).
    std::function<void()> scriptProgress;
    // Whether the default custom tag set is loaded (the main window then opens the advanced
    // settings window on its tags page when shown).
    std::function<bool()> defaultCustomTagSetLoaded;
    // A flag of the advanced settings window asks to hide it once when custom language tags
    // have been loaded; the slot hides it. The flag is raised only when the main window opened
    // the window at start-up to load the default set, never when the user opened it.
    std::function<bool()> hideAdvancedWhenCustomTagsLoaded;
    std::function<void()> hideAdvancedSettings;
    std::function<void()> hideAdvancedOnceCustomTagsLoad;
    // "save all settings" lets the advanced settings window store its pages first.
    std::function<void()> storeAdvancedSettings;
    // The main window's update check, asked for by the user (filled while that window exists).
    std::function<void()> checkForUpdates;

    // Choose-texts window.
    std::function<bool()> chooseTextsExists;
    std::function<void(int tool)> chooseTextsReloadChosen; // command 561
    std::function<void(std::uint16_t command)> chooseTextsCommand; // command 1240
    std::function<void()> chooseTextsRefreshFonts;
    std::function<void()> createChooseTexts; // made at start after the main window

    // Progress window: tool messages 6100 to 6113 with their parameters.
    std::function<void(std::uint32_t command, std::uint32_t wParam, std::uint32_t lParam)>
        progressMessage;
    std::function<double()> progressSpeed; // for the history file
    std::function<void()> createProgress; // made at start after the main window

    // Moving-window plot window: opens a plot-data file (an empty name asks for one); the
    // window is made on first use. Filled from the start.
    std::function<void(const QString &file)> openPlot;
};

// The program's slots; the progress window's creation slot is filled from the start.
TLaterWindows &LaterWindows();

// The progress window made by `createProgress` (null before, and after it went). It goes
// with the application's event loop, or with DestroyProgressWindow.
auxiliary::TFormProgress *ProgressWindow();
void DestroyProgressWindow();

// The plot window made by `openPlot` (null before, and after it went at the end of the event
// loop or with DestroyPlotWindow).
auxiliary::TFormMovingWindowPlot *PlotWindow();
void DestroyPlotWindow();

// Progress reporting for the Controller's own long tasks: what they report reaches the
// progress window; while there is none they are not shown.
auxiliary::ProgressEnvironment ControllerProgressEnvironment();

} // namespace vb::controller
