#pragma once

#include "vbbuf/records_progress.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

namespace vb::auxiliary
{

// Where progress is shown (`TShellOrTool`): 0 the Controller's progress window, 1 a status bar.
enum TShellOrTool : int { AtShell = 0, AtStatusBar = 1 };

// Panels of a window's status bar that progress uses.
enum ProgressPanel : int {
    PanelShortMessage = 1,
    PanelOverall = 2,
    PanelThisFile = 3,
    PanelLongMessage = 10,
};
inline constexpr int kPanelStyleProgress = 8;
inline constexpr int kPanelStyleText = 12;

// The status bar of a window, as progress reporting drives it.
class ProgressStatusBar
{
public:
    virtual ~ProgressStatusBar() = default;
    virtual int PanelCount() const = 0;
    virtual void SetPanelStyle(int panel, int style) = 0; // kPanelStyleProgress / kPanelStyleText
    virtual void SetPanelProgress(int panel, int percent) = 0;
    virtual void SetPanelText(int panel, const QString &text) = 0;
};

// What progress reporting needs from the program; every member has a default that uses the
// shared settings buffer, the posted messages and the desktop.
struct ProgressEnvironment {
    std::function<void()> yield;
    std::function<void(const vbbuf::tProgressParams &)> setProgressParams;
    std::function<std::uint32_t()> ownWindow; // this program's main window
    std::function<std::uint32_t()> controllerWindow; // the Controller's (shell) window
    std::function<std::uint8_t()> ownTool;
    std::function<bool(
        std::uint32_t window, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)>
        post;
    std::function<void(const QString &title, const QString &text)> messageBox;
    std::function<void()> halt;
    std::function<void()> bringApplicationToFront;
    std::function<void()> bringProgressWindowToFront;
    // In the Controller itself nothing is posted; when set, this receives what would have
    // been posted (code, wParam, lParam), for the Controller's own progress window.
    std::function<void(std::uint32_t code, std::uint32_t wParam, std::uint32_t lParam)>
        deliverToOwnProgressWindow;

    static ProgressEnvironment Default();
};

// The one progress reporter of a program: long operations report percentages, messages and
// running words; they appear on a status bar of the program's own window or, through the
// shared block and posted messages, in the Controller's progress window.
class TProgressClass
{
public:
    explicit TProgressClass(ProgressEnvironment env = ProgressEnvironment::Default());

    void ClearAllAndShow(QPoint centre, int where);
    void ClearBarsOnly();
    void ProgressLongMessage(const QString &text);
    void ProgressShortMessage(const QString &text);
    void ProgressShortMessageOutOf(const QString &text, int n, int outOf);
    void RunningWords(int n);
    bool ThisPercent(int p);
    bool OverallPercent(int p);
    void Memory();
    void ShowTimeToGo();
    void ShowWhere(int where);
    void ShowError(const QString &text);
    void FatalError(const QString &text);
    void Hide();
    void SetProgressStatusBar(ProgressStatusBar *bar) { ProgressStatusBar_ = bar; }

    // The tool message posted for a notify code, 0 for none.
    static std::uint32_t ToolMessageForCode(int code);

    bool fuse_statusbar_progress_THIS = false;
    bool fuse_statusbar_progress_OVERALL = false;
    vbbuf::tProgressParams fparams {};
    ProgressStatusBar *ProgressStatusBar_ = nullptr;
    bool Hidden = false;
    int AtShellOrTool = AtShell;

private:
    void NotifyProgress(int code);
    void showPercentOnPanel(int panel, int percent, bool asBar);
    void setPanelsAsBars(bool bars);
    bool statusBarUsable() const;
    void postToController(std::uint32_t code);

    ProgressEnvironment m_env;
};

} // namespace vb::auxiliary
