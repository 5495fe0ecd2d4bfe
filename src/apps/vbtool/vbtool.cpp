#include "vbtool.h"

#include "auxiliary/progress.h"
#include "platform/window_messages.h"
#include "runtime/globals.h"
#include "runtime/messages.h"
#include "runtime/tools.h"
#include "textselection/shared_chosen_files.h"
#include "vbbuf/shell_messages.h"
#include "vbbuf/vbbuf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace vb::vbtool
{

using namespace vb::runtime;

Options ParseOptions(const QString &programName, const QStringList &arguments)
{
    Options o;
    const int named = ToolFromShortFilename(QFileInfo(programName).fileName());
    o.tool = named < tool_controller ? named : int(tool_tallier);
    o.log = qEnvironmentVariable("VBTOOL_LOG");
    const QString safety = qEnvironmentVariable("VBTOOL_EXIT_AFTER");
    if (!safety.isEmpty())
        o.exitAfter = safety.toDouble();
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Takes the next argument as the current option's value by advancing i. At the end of the
        // list it records the error, and each caller then breaks, so parsing stops at the first
        // error.
        auto value = [&](QString &out) {
            if (i + 1 >= arguments.size()) {
                o.error = a + QStringLiteral(" needs a value");
                return false;
            }
            out = arguments.at(++i);
            return true;
        };
        QString v;
        if (a == QLatin1String("--tool")) {
            if (!value(v))
                break;
            bool ok = false;
            const int t = v.toInt(&ok);
            if (!ok || t < 0 || t >= tool_controller) {
                o.error = QStringLiteral("--tool takes 0 to 15");
                break;
            }
            o.tool = t;
        } else if (a == QLatin1String("--send")) {
            if (!value(v))
                break;
            bool ok = false;
            // toUInt fails on negative or non-numeric text. Codes above 0xFFFF are refused because
            // they are stored as 16-bit values.
            const uint code = v.toUInt(&ok);
            if (!ok || code > 0xFFFF) {
                o.error = QStringLiteral("--send takes a command code 0 to 65535");
                break;
            }
            o.sends.push_back(static_cast<std::uint16_t>(code));
        } else if (a == QLatin1String("--file")) {
            if (!value(v))
                break;
            o.file = v;
        } else if (a == QLatin1String("--exit-after")) {
            if (!value(v))
                break;
            bool ok = false;
            o.exitAfter = v.toDouble(&ok);
            // This marks that the command line, not VBTOOL_EXIT_AFTER, set a time. Start uses it
            // to decide whether a --no-announce run quits at once.
            o.exitAfterGiven = true;
            if (!ok || o.exitAfter < 0) {
                o.error = QStringLiteral("--exit-after takes seconds");
                break;
            }
        } else if (a == QLatin1String("--report-progress")) {
            if (!value(v))
                break;
            bool ok = false;
            o.reportProgress = v.toDouble(&ok);
            if (!ok || o.reportProgress <= 0 || o.reportProgress > 86400) {
                o.error = QStringLiteral(
                    "--report-progress takes seconds (more than 0, at most 86400)");
                break;
            }
        } else if (a == QLatin1String("--no-announce")) {
            o.noAnnounce = true;
        } else if (a == QLatin1String("--log")) {
            if (!value(o.log))
                break;
        } else {
            // Any other argument, unknown dashed ones included, is kept as the tool's request; it
            // is only logged.
            o.parameters << a;
        }
    }
    return o;
}

namespace
{

// Socket pair that carries signals into the event loop. The handler writes one byte to [1], and a
// QSocketNotifier on [0] quits the loop in ordinary code. Both ends stay -1 until socketpair
// succeeds.
int g_signalPipe[2] = { -1, -1 };

void OnSignal(int)
{
    const char c = 1;
    // The handler is installed only after socketpair succeeded, so [1] is open. The write's result
    // is discarded.
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

class ToolProcess : public QObject
{
public:
    explicit ToolProcess(const Options &o)
        : m_o(o)
    {
    }

    // The shared vbbuf state and the global tool variable are set before anything reaches the
    // shell. A valid window is required because its id is where the shell posts. With
    // --no-announce, the announcement and the active-window entry are skipped, but the --send
    // codes still go out. Returns false only for an invalid window.
    bool Start()
    {
        vbbuf::SetupVbbufSharing();
        mini_current_tool_var = static_cast<mini_tool_type>(m_o.tool);
        if (!m_window.isValid()) {
            std::fprintf(stderr, "vbtool: %s\n", qPrintable(m_window.errorString()));
            return false;
        }
        mini_global_own_HWnd = m_window.id();
        connect(&m_window, &platform::MessageWindow::messageReceived, this,
            [this](quint32 m, quint32 w, quint32 l) { Received(m, w, l); });
        BuildWindow();
        Log(QStringLiteral("started %1 %2").arg(m_o.tool).arg(m_window.id()));
        if (!m_o.parameters.isEmpty())
            Log(QStringLiteral("request ") + m_o.parameters.join(QLatin1Char(' ')));
        if (!m_o.noAnnounce) {
            vbbuf::PostToShell(
                msg_tool_started, static_cast<std::uint32_t>(m_o.tool), m_window.id());
            vbbuf::SetActiveMainToolWindow(m_o.tool, m_window.id());
        }
        if (m_o.file)
            vbbuf::SetMyTempFilename(*m_o.file);
        for (std::uint16_t code : m_o.sends)
            vbbuf::SendCommandToShell(code);
        if (m_o.reportProgress > 0)
            StartTask();
        // A --no-announce run without a command-line --exit-after quits as soon as the loop
        // starts, even if VBTOOL_EXIT_AFTER is set. Otherwise, an exitAfter of 2.5 quits after
        // 2500 ms, and a negative value leaves the tool running until it is closed or signalled.
        if (m_o.noAnnounce && !m_o.exitAfterGiven)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit); // a one-shot sender
        else if (m_o.exitAfter >= 0)
            QTimer::singleShot(
                static_cast<int>(m_o.exitAfter * 1000), qApp, &QCoreApplication::quit);
        return true;
    }

    // Called after the event loop ends. A running task is ended first so its progress block is
    // hidden. An announced tool unregisters its window and posts the closing notice. A silent one
    // instead gives FlushPostedMessages a limit of 2000 to deliver what it posted before the
    // process exits.
    void Stop()
    {
        if (m_taskTimer.isActive())
            EndTask(QStringLiteral("progress ended with the tool"));
        if (!m_o.noAnnounce) {
            vbbuf::UnSetWnd(m_o.tool, m_window.id());
            vbbuf::PostClosingNoticeToShell();
        } else {
            platform::FlushPostedMessages(2000);
        }
        Log(QStringLiteral("exiting"));
    }

private:
    // Opens the file in append mode for each line and closes it again, so several tool processes
    // can share one log. With no log set, or when the open fails, the line is dropped.
    void Log(const QString &line)
    {
        if (m_o.log.isEmpty())
            return;
        QFile f(m_o.log);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write((line + QLatin1Char('\n')).toUtf8()); // one write: lines of processes never mix
    }

    void BuildWindow()
    {
        // The window is shown only for an announced tool. A --no-announce run stays invisible, and
        // both lists share the extra height (stretch 1).
        m_widget.setObjectName(QStringLiteral("VbToolWindow"));
        m_widget.setWindowTitle(Tool_Name(m_o.tool));
        auto *layout = new QVBoxLayout(&m_widget);
        auto *name = new QLabel(QStringLiteral("<b>%1</b> (stand-in tool, window %2)")
                                    .arg(Tool_Name(m_o.tool).toHtmlEscaped())
                                    .arg(m_window.id()),
            &m_widget);
        layout->addWidget(name);
        layout->addWidget(new QLabel(QStringLiteral("Chosen texts:"), &m_widget));
        m_texts = new QListWidget(&m_widget);
        m_texts->setObjectName(QStringLiteral("ListChosenTexts"));
        layout->addWidget(m_texts, 1);
        layout->addWidget(new QLabel(QStringLiteral("Last messages:"), &m_widget));
        m_messages = new QListWidget(&m_widget);
        m_messages->setObjectName(QStringLiteral("ListMessages"));
        layout->addWidget(m_messages, 1);
        m_status = new QLabel(&m_widget);
        layout->addWidget(m_status);
        m_widget.resize(360, 320);
        if (!m_o.noAnnounce)
            m_widget.show();
    }

    // A stand-in long task of --report-progress seconds over kTaskFiles "files", reported
    // as a real tool reports: the progress block in the shared settings and tool messages to
    // the Controller. 6120 ends it at the end of the current file, 6121 and 6122 at once.
    static constexpr int kTaskFiles = 4;
    // TaskStep runs every 100 ms but recomputes everything from m_taskClock, so late timer ticks
    // do not slow the task down.
    static constexpr int kTaskStepMs = 100;
    // Used only for the running word count: after 2 s it shows 500000 words.
    static constexpr double kStandInWordsPerSecond = 250000.0;

    void StartTask()
    {
        m_progress = std::make_unique<auxiliary::TProgressClass>();
        m_progress->ClearAllAndShow(m_widget.geometry().center(), auxiliary::AtShell);
        m_progress->ProgressLongMessage(
            QStringLiteral("stand-in task of %1 seconds").arg(m_o.reportProgress));
        // m_file of -1 makes the first step announce "text 1 of 4". Any stop request left from an
        // earlier task is cleared.
        m_file = -1;
        m_stopRequest = 0;
        m_taskClock.start();
        connect(&m_taskTimer, &QTimer::timeout, this, [this] { TaskStep(); });
        m_taskTimer.start(kTaskStepMs);
        Log(QStringLiteral("progress started %1").arg(m_o.reportProgress));
    }

    void TaskStep()
    {
        // Progress follows elapsed time. With --report-progress 8, perFile is 2 s. At 5.3 s, file
        // is 2 ("text 3 of 4"), ThisPercent is 65, OverallPercent is 66 and the word count is
        // 1325000. min keeps file at 3 once the time runs past the end.
        const double elapsed = static_cast<double>(m_taskClock.elapsed()) / 1000.0;
        const double perFile = m_o.reportProgress / kTaskFiles;
        const int file = std::min(kTaskFiles - 1, static_cast<int>(elapsed / perFile));
        // Stops are checked before completion. Stop-asap and panic stop end the task at the next
        // step. Stop at end of file waits until the computed file differs from the one last shown,
        // which needs a file to have been shown. During the last file, file is clamped and never
        // changes, so the task runs on to done.
        if (m_stopRequest == cmd_stop_asap || m_stopRequest == cmd_panic_stop
            || (m_stopRequest == cmd_stop_at_end_of_file && m_file >= 0 && file != m_file)) {
            EndTask(QStringLiteral("progress stopped %1").arg(m_stopRequest));
            return;
        }
        if (elapsed >= m_o.reportProgress) {
            m_progress->OverallPercent(100);
            EndTask(QStringLiteral("progress done"));
            return;
        }
        if (file != m_file) {
            m_file = file;
            m_progress->ProgressShortMessageOutOf(
                QStringLiteral("text %1 of %2").arg(file + 1).arg(kTaskFiles), 0, 1);
        }
        m_progress->ThisPercent(static_cast<int>((elapsed - file * perFile) * 100 / perFile));
        m_progress->OverallPercent(static_cast<int>(elapsed * 100 / m_o.reportProgress));
        m_progress->RunningWords(static_cast<int>(elapsed * kStandInWordsPerSecond));
    }

    void EndTask(const QString &logLine)
    {
        // The timer is stopped first, so no further step runs after the task ends, whether it ends
        // by completion, by a stop request or from Stop.
        m_taskTimer.stop();
        if (m_progress)
            m_progress->Hide();
        Log(logLine);
    }

    void ReadChosenTexts()
    {
        // The list is cleared first, so a missing or unreadable set leaves it empty. The file name
        // comes from the shared buffer for this tool, and an empty name counts as no chosen texts.
        m_texts->clear();
        const QString name = vbbuf::GetChosenTextsFile(m_o.tool);
        QFile f(name);
        if (name.isEmpty() || !f.open(QIODevice::ReadOnly)) {
            m_status->setText(QStringLiteral("no chosen texts"));
            Log(QStringLiteral("texts 0"));
            return;
        }
        textselection::TSharedChosenFilesClass set(false, static_cast<std::uint8_t>(m_o.tool));
        if (!set.ReadFromStream(f)) {
            m_status->setText(QStringLiteral("chosen texts unreadable: ") + name);
            Log(QStringLiteral("texts unreadable"));
            return;
        }
        for (int i = 0; i < set.Count(); ++i)
            m_texts->addItem(set.FullFilename(i));
        m_status->setText(QStringLiteral("%1 texts chosen").arg(set.Count()));
        Log(QStringLiteral("texts %1").arg(set.Count()));
    }

    void Received(quint32 msg, quint32 wParam, quint32 lParam)
    {
        // MessageFromCallingProgram splits wParam and lParam into the command code and the sending
        // tool. Every message is logged and listed newest first, and the list is cut to the 20
        // most recent.
        const auto c = MessageFromCallingProgram(wParam, lParam);
        Log(QStringLiteral("received %1 %2 %3 %4")
                .arg(msg)
                .arg(c.command)
                .arg(c.sender_tool)
                .arg(lParam));
        m_messages->insertItem(
            0, QStringLiteral("%1 %2 from %3").arg(msg).arg(c.command).arg(c.sender_tool));
        while (m_messages->count() > 20)
            delete m_messages->takeItem(m_messages->count() - 1);
        // Only command and relay messages carry a command to act on; others are just recorded.
        if (msg != msg_command && msg != msg_relay)
            return;
        switch (c.command) {
        case cmd_close:
            // Quitting ends exec in Run, which then calls Stop, so an announced tool still
            // unregisters and posts its closing notice.
            QCoreApplication::quit();
            break;
        case cmd_choose_texts_1241:
            ReadChosenTexts();
            break;
        case cmd_settings_changed: {
            const auto text = vbbuf::GetTextSettings();
            m_status->setText(QStringLiteral("settings reloaded (language %1)")
                                  .arg(vbbuf::FromFixed(text.lang.language_name)));
            break;
        }
        case cmd_stop_at_end_of_file:
        case cmd_stop_asap:
        case cmd_panic_stop:
            m_status->setText(QStringLiteral("stopped (%1)").arg(c.command));
            // Only the first stop request of a running task is kept. A later one, or one with no
            // task running, only changes the status line.
            if (m_taskTimer.isActive() && m_stopRequest == 0)
                m_stopRequest = c.command; // acted on at the next step of the task
            break;
        default:
            break;
        }
    }

    Options m_o;
    platform::MessageWindow m_window;
    QWidget m_widget;
    QListWidget *m_texts = nullptr;
    QListWidget *m_messages = nullptr;
    QLabel *m_status = nullptr;
    std::unique_ptr<auxiliary::TProgressClass> m_progress;
    QTimer m_taskTimer;
    QElapsedTimer m_taskClock;
    // Index of the file last announced by TaskStep; -1 before the first step of a task.
    int m_file = -1;
    // 0 when no stop was requested; otherwise the stop command TaskStep acts on.
    std::uint16_t m_stopRequest = 0;
};

} // namespace

int Run(int argc, char **argv)
{
    // With no display variable and no platform chosen, the offscreen platform lets QApplication
    // start without a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // The raw argv[0] is kept, because only its file name matters to ParseOptions, and the program
    // name is then dropped from the arguments.
    const QString program = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString();
    if (!args.isEmpty())
        args.removeFirst();
    const Options o = ParseOptions(program, args);
    if (!o.error.isEmpty()) {
        std::fprintf(stderr,
            "vbtool: %s\nusage: vbtool [--tool N] [--send CODE]... [--file NAME] "
            "[--exit-after SECONDS] [--no-announce] [--log FILE] [--report-progress SECONDS] "
            "[PARAMETERS]\n",
            qPrintable(o.error));
        return 2;
    }
    // If socketpair fails, no handler is installed and SIGTERM or SIGINT keep their default
    // action, ending the process without Stop.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGINT, OnSignal);
    }
    // Closing the window also quits the loop, which again leads to Stop.
    app.setQuitOnLastWindowClosed(true);
    ToolProcess tool(o);
    if (!tool.Start())
        return 1;
    // Stop runs whatever ended the loop: a close command, the exit timer, a signal or the last
    // window closing.
    const int code = QApplication::exec();
    tool.Stop();
    return code;
}

} // namespace vb::vbtool
