#pragma once

// Fixtures of the tests that run the Controller with real processes: a Controller inside the
// test process talking to the stand-in tools, and the Controller program itself.

#include "../controller/controller_fixture.h"

#include "controller/controller_core.h"
#include "controller/controller_dialogs.h"
#include "controller/tool_launcher.h"
#include "controller/tool_window_list.h"
#include "controller/ui/main_window.h"
#include "runtime/tools.h"

#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTextStream>
#include <QProcess>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

namespace vb::test
{

using namespace vb::controller;
using namespace vb::runtime;

inline QString ReadAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline QStringList LinesStarting(const QString &file, const QString &start)
{
    QStringList out;
    for (const QString &line : ReadAll(file).split(QLatin1Char('\n')))
        if (line.startsWith(start))
            out << line;
    return out;
}

// The window identifiers of the tools that started, from the stand-in tool's log.
inline QStringList StartedWindows(const QString &log, int tool)
{
    QStringList out;
    for (const QString &line : LinesStarting(log, QStringLiteral("started %1 ").arg(tool)))
        out << line.section(QLatin1Char(' '), 2, 2);
    return out;
}

// A Controller inside the test process, talking to real tool processes.
class ControllerWithTools : public ::testing::Test
{
protected:
    ControllerWithTools()
        : core(registry, launcher)
    {
        SetToolProgramFolder(QStringLiteral(VB_BIN_DIR));
        mini_current_tool_var = tool_controller;
        form = std::make_unique<TFormMainJan2012>(core);
        core.SetView(form.get());
        form->FormCreate();
        form->show();
        savedDialogs = ControllerDialogs();
    }
    ~ControllerWithTools() override
    {
        ControllerDialogs() = savedDialogs;
        core.SetView(nullptr);
        form.reset(); // tells the tools that are still open to close
        QTest::qWait(300);
        SetToolProgramFolder(QString());
    }
    int ExitedTools() const
    {
        return LinesStarting(world.toolLog(), QStringLiteral("exiting")).size();
    }

    vb::test::PrivateWorld world;
    TToolWindowRegistry registry;
    TToolLauncher launcher;
    TControllerCore core;
    std::unique_ptr<TFormMainJan2012> form;
    TControllerDialogs savedDialogs;
};

// The Controller program itself.
class ControllerProgram : public ::testing::Test
{
protected:
    ControllerProgram()
    {
        program = QStringLiteral(VB_BIN_DIR "/verbarium7");
        log = world.root() + QStringLiteral("/controller.log");
    }
    ~ControllerProgram() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(5000);
        }
    }
    // Starts a second Controller; true when it ended by itself with code 0.
    bool SecondStart(const QStringList &args)
    {
        QProcess second;
        second.start(program, args);
        if (!second.waitForFinished(20000)) {
            second.kill();
            second.waitForFinished();
            return false;
        }
        return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
    }
    int LogCount(const QString &text) const { return ReadAll(log).count(text); }

    vb::test::PrivateWorld world;
    QString program;
    QString log;
    QProcess first;
};

} // namespace vb::test
