#pragma once

#include "auxiliary/progress_tasks.h"
#include "platform/window_messages.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace Ui
{
class TFormProgress;
}

namespace vb::auxiliary
{

// The progress window of the Controller: shows what the tools (and the Controller's own long
// tasks) report through tool messages 6100 to 6113, and sends the user's stop choice back.
// One window serves every reporting tool: the current task in full, a line per task when
// several report at once.
class TFormProgress : public QWidget
{
    Q_OBJECT
public:
    struct Hooks {
        TProgressWindowLogic::Hooks logic;
        // Yes/no question before closing.
        std::function<bool(const QString &question)> ask;
        // Whether a reporting window still exists (its line goes when it does not).
        std::function<bool(std::uint32_t window)> windowExists;
        // Register the window's handle in the shared settings (SetProgressWnd).
        bool registerInBuffer = true;
        static Hooks Default();
    };

    explicit TFormProgress(Hooks hooks = Hooks::Default(), QWidget *parent = nullptr);
    ~TFormProgress() override;

    // Tool message `m` (6100..6113) with its parameters, as the Controller received it.
    void HandleOne(std::uint32_t m, std::uint32_t wParam, std::uint32_t lParam);
    // The "suspend" button.
    void AdvGlowButtonSuspendClick();
    // The 10-second timer: memory, and lines of tools that are gone.
    void Timer1Timer();
    // The caption the window takes when activated.
    void UpdateCaption();

    // The window's handle (0 when no endpoint could be made).
    std::uint32_t Handle() const { return m_window.id(); }
    TProgressTasks &Tasks() { return m_tasks; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showChosenTask(int row);
    void stopChoiceToggled();
    void mirror();
    void mirrorLines();

    std::unique_ptr<Ui::TFormProgress> ui;
    Hooks m_hooks;
    platform::MessageWindow m_window;
    TProgressTasks m_tasks;
    QTimer m_timer;
    bool m_mirroring = false;
};

} // namespace vb::auxiliary
