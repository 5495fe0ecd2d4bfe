/*
 * Builds the `status` report of the shared buffer in two forms from the same getters: StatusJson
 * for programs and StatusText for people. Both read the session name, the registered shell window,
 * whether that window still exists and whether the shell finished starting. Both then walk every
 * tool number from 0 to kToolCount - 1 for open-window counts and chosen-text files. Each getter
 * takes the buffer lock on its own, so the report is a series of separate reads and not one atomic
 * snapshot; a value may change between two lines of the same report.
 */
#include "vbbuf/status.h"

#include "platform/session.h"
#include "platform/window_messages.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include <QStringList>

namespace vb::vbbuf
{

namespace
{

QString ToolLabel(int tool)
{
    // A tool without a name is shown as "tool N". A named one shows both name and number, e.g. a
    // name X for tool 3 gives "X (3)".
    const QString name = vb::runtime::Tool_Name(tool);
    return name.isEmpty() ? QStringLiteral("tool %1").arg(tool)
                          : QStringLiteral("%1 (%2)").arg(name).arg(tool);
}

} // namespace

QJsonObject StatusJson()
{
    QJsonObject o;
    const WindowId shell = GetShellWnd();
    o.insert(QStringLiteral("session"), QString::fromStdString(vb::platform::SessionName()));
    o.insert(QStringLiteral("shell_window"), static_cast<qint64>(shell));
    // A zero shell is never passed to IsWindow. A registered window that no longer exists reports
    // false.
    o.insert(QStringLiteral("shell_alive"), shell != 0 && vb::platform::IsWindow(shell));
    o.insert(QStringLiteral("shell_initialised"), GetVShellInitialised());
    QJsonObject open, chosen;
    for (int tool = 0; tool < kToolCount; ++tool) {
        const QString key = QString::number(tool);
        // The JSON lists every tool, zero counts and empty files included, unlike the text form,
        // which drops them.
        open.insert(key, GetToolsOpen(tool));
        QJsonObject c;
        c.insert(QStringLiteral("file"), GetChosenTextsFile(tool));
        c.insert(QStringLiteral("count"), GetChosenTextsCount(tool));
        chosen.insert(key, c);
    }
    o.insert(QStringLiteral("tools_open"), open);
    o.insert(QStringLiteral("request"), GetMyTempFilename());
    o.insert(QStringLiteral("chosen_texts"), chosen);
    return o;
}

QString StatusText()
{
    QStringList lines;
    lines << QStringLiteral("Session: %1").arg(QString::fromStdString(vb::platform::SessionName()));
    const WindowId shell = GetShellWnd();
    if (shell == 0) {
        lines << QStringLiteral("Controller: not registered");
    } else {
        // Example: window 42 that exists and has finished starting gives "Controller: registered,
        // window 42". If that window is gone and the shell is still starting, " (not responding),
        // still starting" is appended.
        lines << QStringLiteral("Controller: registered, window %1%2%3")
                     .arg(shell)
                     .arg(vb::platform::IsWindow(shell) ? QString()
                                                        : QStringLiteral(" (not responding)"))
                     .arg(GetVShellInitialised() ? QString() : QStringLiteral(", still starting"));
    }
    QStringList open;
    for (int tool = 0; tool < kToolCount; ++tool) {
        // Only tools with at least one open window get a line.
        if (const int n = GetToolsOpen(tool); n > 0)
            open << QStringLiteral("  %1: %2").arg(ToolLabel(tool)).arg(n);
    }
    if (open.isEmpty()) {
        lines << QStringLiteral("Open tools: none");
    } else {
        lines << QStringLiteral("Open tools:");
        lines << open;
    }
    const QString request = GetMyTempFilename();
    lines
        << QStringLiteral("Request: %1").arg(request.isEmpty() ? QStringLiteral("none") : request);
    QStringList chosen;
    for (int tool = 0; tool < kToolCount; ++tool) {
        const QString file = GetChosenTextsFile(tool);
        const int count = GetChosenTextsCount(tool);
        // A tool gets a line if it has either a file or a positive count. A count without a file
        // is shown with "(no file)".
        if (!file.isEmpty() || count > 0)
            chosen << QStringLiteral("  %1: %2 text(s) in %3")
                          .arg(ToolLabel(tool))
                          .arg(count)
                          .arg(file.isEmpty() ? QStringLiteral("(no file)") : file);
    }
    if (chosen.isEmpty()) {
        lines << QStringLiteral("Chosen texts: none");
    } else {
        lines << QStringLiteral("Chosen texts:");
        lines << chosen;
    }
    // Lines are joined with newlines, and one more is added, so the text ends with a line break.
    return lines.join(u'\n') + u'\n';
}

} // namespace vb::vbbuf
