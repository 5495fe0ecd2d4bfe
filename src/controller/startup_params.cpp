/*
 * Turns the command-line parameters into a TStartupParams record. "/log" and the name after it
 * switch logging on through a handler, and two-character switches set flag bits. Every other
 * parameter is appended to the request, and one that matches a tool's short file name also records
 * that tool. The record lives in a function-local static that StartupParams hands out for the
 * whole process.
 */
#include "controller/startup_params.h"

#include "runtime/logging.h"
#include "runtime/tools.h"

namespace vb::controller
{

QString SwitchOnLogging(const QString &requestedName)
{
    runtime::SetLogFilename(requestedName);
    runtime::SetLogging(true);
    runtime::StartNewLogSection();
    // The name returned is the one the runtime reports, not the one requested, so the record holds
    // the file actually in use.
    return runtime::GetLogFilename();
}

TStartupParams ParseCommandLine(const QStringList &parameters, LogSwitchHandler onLog)
{
    TStartupParams p;
    p.named_tool = runtime::tool_none;
    for (int i = 0; i < parameters.size(); ++i) {
        const QString &param = parameters.at(i);
        if (param.isEmpty())
            continue;
        if (param == QLatin1String("/log")) {
            QString name;
            // When "/log" is the last parameter, logging is still switched on with an empty
            // requested name. Otherwise the next parameter is always taken as the name, even if it
            // looks like a switch.
            if (i + 1 < parameters.size())
                name = parameters.at(++i);
            p.log_filename = onLog ? onLog(name) : name;
            p.switches |= sw_logging;
            continue;
        }
        if (param.size() == 2
            && (param[0] == QLatin1Char('-') || param[0] == QLatin1Char('/')
                || param[0] == QLatin1Char('\\'))
            && param != QLatin1String("\\\\") && param != QLatin1String("//")) {
            switch (param[1].unicode()) {
            case 'C':
                p.switches |= sw_C;
                break;
            case 'K':
                p.switches |= sw_K;
                break;
            case 'W':
                p.switches |= sw_W;
                break;
            case 'I':
                p.switches |= sw_I;
                break;
            case 'G':
                p.switches |= sw_G;
                break;
            case 'F':
                p.switches |= sw_F;
                // F and Y are linked: "/Y /F" ends with only F set, while "/F /Y" sets both.
                p.switches &= ~sw_Y;
                break;
            case 'Y':
                p.switches |= sw_F | sw_Y;
                break;
            default:
                break;
            }
            continue;
        }
        // A matching parameter still joins the request. The first tool that matches wins, and a
        // match in a later parameter overwrites named_tool.
        for (int t = 0; t < runtime::kToolCount; ++t) {
            const QString shortName = runtime::GetShortToolFilename(t);
            if (!shortName.isEmpty() && param == shortName) {
                p.switches |= sw_named_tool;
                p.named_tool = static_cast<runtime::mini_tool_type>(t);
                break;
            }
        }
        if (!p.request.isEmpty())
            p.request += QLatin1Char(' ');
        p.request += param;
    }
    return p;
}

TStartupParams &StartupParams()
{
    static TStartupParams params;
    return params;
}

} // namespace vb::controller
