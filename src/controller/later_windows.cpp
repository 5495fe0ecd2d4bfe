/*
 * Keeps the program's single progress window and single moving-window plot window, and fills the
 * LaterWindows slot table with its defaults. Each window sits behind a function-local QPointer, so
 * its accessor turns null by itself once the window is deleted. Windows are made through the slots
 * and go through the Destroy functions or the application's aboutToQuit. The progress window's
 * message and speed slots are filled when it is made and emptied when it is destroyed.
 * ControllerProgressEnvironment reaches that window only through its message slot.
 */
#include "controller/later_windows.h"

#include "auxiliary/ui/form_moving_window_plot.h"
#include "auxiliary/ui/form_progress.h"
#include "controller/choose_texts_window.h"
#include "controller/controller_dialogs.h"
#include "controller/ui/advanced_settings.h"
#include "markup/custom_tags.h"
#include "runtime/globals.h"

#include <QCoreApplication>
#include <QPointer>

namespace vb::controller
{

namespace
{

QPointer<auxiliary::TFormProgress> &progressWindow()
{
    // Qt sets the QPointer to null when the window is deleted, so callers test it instead of
    // keeping a flag of their own.
    static QPointer<auxiliary::TFormProgress> window;
    return window;
}

void clearProgressSlots()
{
    // Emptied slots tell every caller that there is no progress window any more;
    // createProgressWindow fills them again.
    LaterWindows().progressMessage = nullptr;
    LaterWindows().progressSpeed = nullptr;
}

void createProgressWindow()
{
    // Calling the creation slot a second time keeps the existing window.
    if (progressWindow())
        return;
    auxiliary::TFormProgress::Hooks hooks = auxiliary::TFormProgress::Hooks::Default();
    // The window's questions are answered yes only when a confirm dialog is installed and returns
    // Yes; with no dialog, every question counts as no.
    hooks.ask = [](const QString &question) {
        const auto &dialogs = ControllerDialogs();
        return dialogs.confirm && dialogs.confirm(question, 0) == DialogAnswer::Yes;
    };
    auto *window = new auxiliary::TFormProgress(std::move(hooks));
    window->setObjectName(QStringLiteral("FormProgress"));
    progressWindow() = window;
    auto &later = LaterWindows();
    // The lambda looks the window up again for each message, so a message that arrives after
    // deletion is dropped.
    later.progressMessage = [](std::uint32_t command, std::uint32_t wParam, std::uint32_t lParam) {
        if (progressWindow())
            progressWindow()->HandleOne(command, wParam, lParam);
    };
    later.progressSpeed = [] { return double(auxiliary::TProgressWindowLogic::HighestSpeed()); };
    // However the window goes, the slots are emptied so that no caller reaches a deleted window.
    QObject::connect(window, &QObject::destroyed, [] { clearProgressSlots(); });
    // Made at start and kept to the end of the event loop, while the shared settings still
    // take its unregistration.
    if (auto *app = QCoreApplication::instance())
        QObject::connect(
            app, &QCoreApplication::aboutToQuit, window, [] { DestroyProgressWindow(); });
}

QPointer<auxiliary::TFormMovingWindowPlot> &plotWindow()
{
    static QPointer<auxiliary::TFormMovingWindowPlot> window;
    return window;
}

void openPlotWindow(const QString &file)
{
    // The window is made on first use and then kept; each later call reuses it, brings it to the
    // front and loads the file into it.
    if (!plotWindow()) {
        auto *window = new auxiliary::TFormMovingWindowPlot();
        window->setObjectName(QStringLiteral("FormMovingWindowPlot"));
        plotWindow() = window;
        if (auto *app = QCoreApplication::instance())
            QObject::connect(
                app, &QCoreApplication::aboutToQuit, window, [] { DestroyPlotWindow(); });
    }
    auxiliary::TFormMovingWindowPlot *window = plotWindow();
    window->show();
    window->raise();
    window->activateWindow();
    window->OpenAPlot(file);
}

TLaterWindows defaultLaterWindows()
{
    // Defaults go only to the creation, opening, script-progress and advanced-settings slots;
    // checkForUpdates, the choose-texts slots and the progress message and speed slots stay empty
    // until their windows fill them.
    TLaterWindows windows;
    windows.createProgress = createProgressWindow;
    windows.openPlot = openPlotWindow;
    windows.createChooseTexts = CreateChooseTextsWindow;
    windows.openAdvancedSettings = OpenAdvancedSettingsWindow;
    windows.scriptProgress = AdvancedSettingsScriptProgress;
    windows.defaultCustomTagSetLoaded = [] {
        const markup::TCustomTagList &sets = markup::ProgramCustomTagList();
        // True only when defaultIndex points at an existing set; -1, or an index past the end,
        // means no default set is loaded.
        return sets.defaultIndex >= 0 && sets.defaultIndex < sets.Count();
    };
    windows.hideAdvancedWhenCustomTagsLoaded = [] {
        // Each advanced-settings lambda asks for the window at call time and does nothing when
        // there is none.
        const auto *window = AdvancedSettingsWindow();
        return window && window->isVisible() && window->AsksToHideAfterCustomTagLoad();
    };
    windows.hideAdvancedOnceCustomTagsLoad = [] {
        if (auto *window = AdvancedSettingsWindow())
            window->HideOnceWhenCustomTagsLoad();
    };
    windows.hideAdvancedSettings = [] {
        if (auto *window = AdvancedSettingsWindow())
            window->HideAfterCustomTagLoad();
    };
    windows.storeAdvancedSettings = [] {
        if (auto *window = AdvancedSettingsWindow())
            window->StoreAllPages();
    };
    return windows;
}

} // namespace

TLaterWindows &LaterWindows()
{
    // Built from defaultLaterWindows on the first call and shared by every later one.
    static TLaterWindows windows = defaultLaterWindows();
    return windows;
}

auxiliary::TFormProgress *ProgressWindow()
{
    return progressWindow().data();
}

void DestroyProgressWindow()
{
    // Deleting null does nothing; after a delete the QPointer clears itself and the destroyed
    // signal empties the progress slots.
    delete progressWindow().data();
}

auxiliary::TFormMovingWindowPlot *PlotWindow()
{
    return plotWindow().data();
}

void DestroyPlotWindow()
{
    delete plotWindow().data();
}

auxiliary::ProgressEnvironment ControllerProgressEnvironment()
{
    auxiliary::ProgressEnvironment env = auxiliary::ProgressEnvironment::Default();
    env.deliverToOwnProgressWindow
        = [](std::uint32_t code, std::uint32_t wParam, std::uint32_t lParam) {
              // The slot is read at each report, so reports reach a progress window made after
              // this environment was built, and they are dropped while none exists.
              if (LaterWindows().progressMessage)
                  LaterWindows().progressMessage(code, wParam, lParam);
          };
    env.bringProgressWindowToFront = [] {
        if (auto *window = ProgressWindow()) {
            window->raise();
            window->activateWindow();
        }
    };
    return env;
}

} // namespace vb::controller
