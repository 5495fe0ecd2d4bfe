#pragma once

// Starting a tool's program and waiting for the tool to announce itself (message 1635).

#include <QString>

#include <functional>

namespace vb::controller
{

class TToolLauncher
{
public:
    static constexpr int kDefaultWaitMs = 30000;

    struct Hooks {
        // The program of a tool; empty when the tool has none.
        std::function<QString(int tool)> toolProgram;
        // Starts the program without waiting; false when it could not start.
        std::function<bool(const QString &program, const QString &parameters)> start;
        // "Can't start \r<path>", captioned "Fatal Error".
        std::function<void(const QString &caption, const QString &text)> fatalError;
        // Lets pending messages run once (and may sleep briefly while none are pending).
        std::function<void()> waitStep;
        std::function<bool()> shellRegistered; // a Controller window is registered
        std::function<bool()> shellInitialised;
        static Hooks Default();
    };

    explicit TToolLauncher(Hooks hooks = Hooks::Default(), int waitMs = kDefaultWaitMs);

    // Starts `tool` with `parameters` and waits, keeping the window responsive, until it
    // announces itself or the wait time passes. True when the tool is (or came) up.
    bool LaunchTool(int tool, const QString &parameters = {});

    // Set by message 1635.
    void SetToolStarted() { m_toolStarted = true; }
    // The Controller is ending: waits in progress give up at once, later launches fail.
    void Abandon() { m_abandoned = true; }
    bool ToolStarted() const { return m_toolStarted; }
    int waitMs() const { return m_waitMs; }
    // Launches that are waiting at the moment (nested by handlers that run while waiting).
    int waiting() const { return m_waiting; }

private:
    Hooks m_hooks;
    int m_waitMs;
    bool m_toolStarted = false;
    bool m_abandoned = false;
    int m_waiting = 0;
};

} // namespace vb::controller
