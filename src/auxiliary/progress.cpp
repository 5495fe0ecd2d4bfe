/*
 * TProgressClass keeps the current progress figures in fparams, and each change is reported
 * through NotifyProgress with a numeric code. When a status bar with panels is in use, the figures
 * go straight onto its panels. Otherwise the whole parameter block is handed to setProgressParams
 * and a tool command is posted to the Controller window. ProgressEnvironment holds every outside
 * effect as a replaceable function, and Default wires these to the program's globals, window
 * messages, message box and exit. While Hidden is set, reports are dropped until ShowWhere or
 * ShowTimeToGo clears it.
 */
#include "auxiliary/progress.h"

#include "platform/window_messages.h"
#include "runtime/globals.h"
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "vbbuf/vbbuf.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace vb::auxiliary
{

ProgressEnvironment ProgressEnvironment::Default()
{
    ProgressEnvironment env;
    // NotifyProgress yields before and after each report, so the event loop keeps running during
    // long work.
    env.yield = [] { runtime::MyYieldProcess(); };
    env.setProgressParams = [](const vbbuf::tProgressParams &p) { vbbuf::SetProgressParams(p); };
    env.ownWindow = [] { return runtime::mini_global_own_HWnd; };
    env.controllerWindow = [] { return vbbuf::GetShellWnd(); };
    env.ownTool = [] { return runtime::mini_current_tool_var; };
    env.post = [](std::uint32_t w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        return platform::PostWindowMessage(w, m, wp, lp);
    };
    env.messageBox = [](const QString &title, const QString &text) {
        // Without a QApplication, such as when run from the command line, the warning goes to
        // stderr instead of a modal box.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok).exec();
        else
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    };
    // FatalError reaches this only after the message has been shown, and the program ends with
    // status 1.
    env.halt = [] { std::exit(1); };
    env.bringApplicationToFront = [] {
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            if (QWidget *w = app->activeWindow()) {
                w->raise();
                w->activateWindow();
            }
    };
    // The progress window lives in the Controller; asking for it is the 6100 message that
    // ShowWhere posts, so there is nothing more to do here by default.
    env.bringProgressWindowToFront = [] {};
    return env;
}

TProgressClass::TProgressClass(ProgressEnvironment env)
    : m_env(std::move(env))
{
}

// Maps a report code to the command posted to the Controller. Code 6 and any unlisted code give 0,
// which NotifyProgress treats as nothing to post.
std::uint32_t TProgressClass::ToolMessageForCode(int code)
{
    switch (code) {
    case 0:
        return runtime::cmd_progress_this_percent;
    case 1:
        return runtime::cmd_progress_overall_percent;
    case 2:
        return runtime::cmd_progress_short_message;
    case 3:
        return runtime::cmd_progress_long_message;
    case 4:
        return runtime::cmd_progress_show_where;
    case 5:
        return runtime::cmd_progress_running_words;
    case 7:
        return runtime::cmd_progress_memory;
    case 8:
        return runtime::cmd_progress_start;
    case 9:
        return runtime::cmd_progress_clear_bars;
    case 10:
        return runtime::cmd_progress_time_to_go;
    default:
        return 0;
    }
}

bool TProgressClass::statusBarUsable() const
{
    // Panels are used only when the place is AtStatusBar and a bar with at least one panel exists;
    // otherwise reports fall back to posting.
    return AtShellOrTool == AtStatusBar && ProgressStatusBar_
        && ProgressStatusBar_->PanelCount() > 0;
}

void TProgressClass::postToController(std::uint32_t code)
{
    // Only a program with a window of its own that is not the Controller posts; the
    // Controller's own reports reach its progress window directly, when it asks for them.
    const std::uint32_t own = m_env.ownWindow();
    const std::uint32_t controller = m_env.controllerWindow();
    // wParam packs the command, cut to 16 bits, together with this program's tool number.
    const std::uint32_t wParam
        = runtime::MakeCommandWParam(static_cast<std::uint16_t>(code), m_env.ownTool());
    // When this program is the Controller and no delivery hook is set, the report is simply
    // dropped.
    if (own != 0 && own == controller) {
        if (m_env.deliverToOwnProgressWindow)
            m_env.deliverToOwnProgressWindow(code, wParam, own);
        return;
    }
    if (own == 0)
        return;
    // lParam carries the sender's window, so the Controller can tell which program reported.
    m_env.post(controller, runtime::msg_command, wParam, own);
}

void TProgressClass::showPercentOnPanel(int panel, int percent, bool asBar)
{
    // In text mode a percent below 1 blanks the panel, so 0 shows nothing rather than "0%".
    if (asBar)
        ProgressStatusBar_->SetPanelProgress(panel, percent);
    else
        ProgressStatusBar_->SetPanelText(
            panel, percent < 1 ? QString() : QString::number(percent) + "%");
}

void TProgressClass::setPanelsAsBars(bool bars)
{
    // The flags are kept even when no bar exists, so later panel updates use the same mode.
    fuse_statusbar_progress_THIS = bars;
    fuse_statusbar_progress_OVERALL = bars;
    if (ProgressStatusBar_ && ProgressStatusBar_->PanelCount() > 0) {
        const int style = bars ? kPanelStyleProgress : kPanelStyleText;
        ProgressStatusBar_->SetPanelStyle(PanelThisFile, style);
        ProgressStatusBar_->SetPanelStyle(PanelOverall, style);
    }
}

void TProgressClass::NotifyProgress(int code)
{
    m_env.yield();
    // Callers still update fparams while hidden, so the figures are current once reports resume.
    if (Hidden)
        return;
    const QString longMessage = QString::fromUtf16(fparams.long_message);
    if (statusBarUsable()) {
        ProgressStatusBar &bar = *ProgressStatusBar_;
        switch (code) {
        case 0:
            showPercentOnPanel(PanelThisFile, fparams.this_percent, fuse_statusbar_progress_THIS);
            break;
        case 1:
            showPercentOnPanel(
                PanelOverall, fparams.overall_percent, fuse_statusbar_progress_OVERALL);
            break;
        case 2:
            bar.SetPanelText(PanelShortMessage, QString::fromUtf16(fparams.short_message));
            break;
        case 3:
            bar.SetPanelText(PanelLongMessage, longMessage);
            break;
        case 8:
        case 9:
            // Codes 8 (start) and 9 (clear bars) both empty the two percent panels and blank both
            // message panels.
            showPercentOnPanel(PanelThisFile, 0, fuse_statusbar_progress_THIS);
            showPercentOnPanel(PanelOverall, 0, fuse_statusbar_progress_OVERALL);
            bar.SetPanelText(PanelLongMessage, QString());
            bar.SetPanelText(PanelShortMessage, QString());
            break;
        case 11:
            m_env.messageBox(runtime::Msg(runtime::Text::VBError), longMessage);
            break;
        case 12:
            m_env.messageBox(runtime::Msg(runtime::Text::VBHalting), longMessage);
            // halt runs after the box, which is modal in the GUI, so the user sees the reason
            // first.
            m_env.halt();
            break;
        default:
            break;
        }
    } else {
        // The full block is stored before anything is posted, so the Controller reads current
        // values when the command arrives.
        m_env.setProgressParams(fparams);
        if (code == 11) {
            m_env.messageBox(runtime::Msg(runtime::Text::VBError), longMessage);
        } else if (code == 12) {
            m_env.messageBox(runtime::Msg(runtime::Text::VBHalting), longMessage);
            m_env.halt();
        } else if (const std::uint32_t message = ToolMessageForCode(code)) {
            postToController(message);
        }
    }
    m_env.yield();
}

void TProgressClass::ClearAllAndShow(QPoint centre, int where)
{
    AtShellOrTool = where;
    if (where == AtShell)
        m_env.bringProgressWindowToFront();
    ShowWhere(where);
    setPanelsAsBars(where == AtStatusBar);
    // The reset keeps only the centre point, and code 8 then blanks the panels or posts the start
    // command.
    fparams = vbbuf::tProgressParams {};
    fparams.centre_x = centre.x();
    fparams.centre_y = centre.y();
    NotifyProgress(8);
}

void TProgressClass::ClearBarsOnly()
{
    // ThisPercent and OverallPercent notify only on a change, so bars already at 0 send nothing.
    ThisPercent(0);
    OverallPercent(0);
}

void TProgressClass::ProgressLongMessage(const QString &text)
{
    vbbuf::CopyToFixed(fparams.long_message,
        std::u16string_view(
            reinterpret_cast<const char16_t *>(text.utf16()), static_cast<size_t>(text.size())));
    NotifyProgress(3);
}

void TProgressClass::ProgressShortMessage(const QString &text)
{
    vbbuf::CopyToFixed(fparams.short_message,
        std::u16string_view(
            reinterpret_cast<const char16_t *>(text.utf16()), static_cast<size_t>(text.size())));
    NotifyProgress(2);
}

void TProgressClass::ProgressShortMessageOutOf(const QString &text, int n, int outOf)
{
    ProgressShortMessage(text);
    // The product is taken in 64 bits so a large n cannot overflow: n = 3 and outOf = 8 give 300 /
    // 8 = 37. An outOf of 0 or below leaves the percent unchanged.
    if (outOf > 0)
        ThisPercent(static_cast<int>(static_cast<std::int64_t>(n) * 100 / outOf));
}

void TProgressClass::RunningWords(int n)
{
    fparams.running_words = n;
    NotifyProgress(5);
}

bool TProgressClass::ThisPercent(int p)
{
    // Returns false and sends nothing when the value is unchanged.
    if (p == fparams.this_percent)
        return false;
    fparams.this_percent = p;
    NotifyProgress(0);
    return true;
}

bool TProgressClass::OverallPercent(int p)
{
    if (p == fparams.overall_percent)
        return false;
    fparams.overall_percent = p;
    NotifyProgress(1);
    return true;
}

void TProgressClass::Memory()
{
    NotifyProgress(7);
}

void TProgressClass::ShowTimeToGo()
{
    // Clearing Hidden here lets a time-to-go report show even after Hide.
    Hidden = false;
    NotifyProgress(10);
}

void TProgressClass::ShowWhere(int where)
{
    AtShellOrTool = where;
    Hidden = false;
    NotifyProgress(4);
}

void TProgressClass::ShowError(const QString &text)
{
    // The error text replaces any progress message in long_message.
    vbbuf::CopyToFixed(fparams.long_message,
        std::u16string_view(
            reinterpret_cast<const char16_t *>(text.utf16()), static_cast<size_t>(text.size())));
    NotifyProgress(11);
}

void TProgressClass::FatalError(const QString &text)
{
    vbbuf::CopyToFixed(fparams.long_message,
        std::u16string_view(
            reinterpret_cast<const char16_t *>(text.utf16()), static_cast<size_t>(text.size())));
    NotifyProgress(12);
}

void TProgressClass::Hide()
{
    // The panels are switched to text first so the blanking below empties them. Hidden is set last
    // so the clearing reports and the hide command still go out.
    setPanelsAsBars(false);
    ClearBarsOnly();
    postToController(runtime::cmd_progress_hide);
    if (ProgressStatusBar_) {
        ProgressStatusBar_->SetPanelText(PanelThisFile, QString());
        ProgressStatusBar_->SetPanelText(PanelOverall, QString());
        ProgressStatusBar_->SetPanelText(PanelLongMessage, QString());
    }
    Hidden = true;
    // After the progress display is hidden, the application's active window is raised again.
    m_env.bringApplicationToFront();
}

} // namespace vb::auxiliary
