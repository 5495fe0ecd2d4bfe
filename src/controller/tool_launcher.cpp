#include "controller/tool_launcher.h"

#include "controller/controller_dialogs.h"
#include "platform/process_start.h"
#include "runtime/logging.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace vb::controller
{

TToolLauncher::Hooks TToolLauncher::Hooks::Default()
{
    Hooks h;
    h.toolProgram = [](int tool) { return runtime::GetFullToolFilename(tool); };
    h.start = [](const QString &program, const QString &parameters) {
        return platform::ShellExecute(QStringLiteral("open"), program, parameters);
    };
    h.fatalError = [](const QString &caption, const QString &text) {
        if (ControllerDialogs().fatalError)
            ControllerDialogs().fatalError(caption, text);
    };
    h.waitStep = [] {
        // Sleeps in the event loop until something arrives or 20 ms pass.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    };
    h.shellRegistered = [] { return vbbuf::GetShellWnd() != 0; };
    h.shellInitialised = [] { return vbbuf::GetVShellInitialised(); };
    return h;
}

TToolLauncher::TToolLauncher(Hooks hooks, int waitMs)
    : m_hooks(std::move(hooks))
    , m_waitMs(waitMs)
{
}

bool TToolLauncher::LaunchTool(int tool, const QString &parameters)
{
    if (tool == runtime::tool_controller && m_hooks.shellRegistered && m_hooks.shellRegistered())
        return true;
    if (m_abandoned)
        return false;

    // The program must exist and be executable (our programs carry no extension). The path is
    // used as it stands: file names on this system are case-sensitive.
    const QString program = m_hooks.toolProgram ? m_hooks.toolProgram(tool) : QString();
    if (program.isEmpty())
        return false;
    const QFileInfo info(program);
    if (!info.exists() || !info.isFile() || !info.isExecutable())
        return false;

    QElapsedTimer since;
    since.start();
    const bool started = m_hooks.start && m_hooks.start(program, parameters);
    // A report of the new tool may already be queued; it is handled during the wait below.
    m_toolStarted = false;
    if (!started) {
        if (m_hooks.fatalError)
            m_hooks.fatalError(
                QStringLiteral("Fatal Error"), QStringLiteral("Can't start \r") + program);
        return false;
    }

    ++m_waiting;
    bool done = false;
    for (;;) {
        done = (tool == runtime::tool_controller && m_hooks.shellInitialised
                   && m_hooks.shellInitialised())
            || m_toolStarted;
        if (m_hooks.waitStep)
            m_hooks.waitStep();
        if (done || m_abandoned)
            break;
        if (since.elapsed() > m_waitMs)
            break;
    }
    --m_waiting;
    return done;
}

} // namespace vb::controller
