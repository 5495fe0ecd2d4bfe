/*
 * Sets up a throwaway world for one Controller test: a temporary root with subfolders, environment
 * variables pointing into it, and a fresh settings-buffer attachment. The constructor saves each
 * variable's prior value before overriding it, and the destructor resets runtime globals, tears
 * down the buffer and restores or unsets every saved variable.
 */
#pragma once

// A private world for one test of the Controller: its own session, home, configuration,
// documents and temporary folders, and a fresh attachment to the session's settings buffer.

#include "test_session.h"

#include "runtime/globals.h"
#include "runtime/logging.h"
#include "vbbuf/vbbuf.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace vb::test
{

class PrivateWorld
{
public:
    PrivateWorld()
    {
        // Detaching before the variables change and setting up only after they all point into the
        // temporary root orders the attachment after the new environment.
        vbbuf::DetachVbbufSharing();
        const QString root = m_dir.path();
        for (const char *sub : { "home", "config", "data", "docs", "tmp" })
            QDir(root).mkpath(QLatin1String(sub));
        Set("HOME", root + QStringLiteral("/home"));
        Set("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
        Set("XDG_DATA_HOME", root + QStringLiteral("/data"));
        Set("VERBARIUM_HOME", root + QStringLiteral("/docs"));
        Set("TMPDIR", root + QStringLiteral("/tmp"));
        Set("VBTOOL_LOG", root + QStringLiteral("/tools.log"));
        Set("VBTOOL_EXIT_AFTER", QStringLiteral("90")); // no stand-in tool outlives a test
        vbbuf::SetupVbbufSharing();
        runtime::mini_current_tool_var = 16;
        runtime::current_tool_var = 1;
    }
    ~PrivateWorld()
    {
        runtime::mini_global_own_HWnd = 0;
        runtime::SetLogging(false);
        vbbuf::UnlinkVbbuf();
        vbbuf::DetachVbbufSharing();
        for (auto &[name, value] : m_old) {
            if (value.isNull())
                qunsetenv(name.c_str());
            else
                qputenv(name.c_str(), value);
        }
    }
    QString root() const { return m_dir.path(); }
    QString toolLog() const { return m_dir.path() + QStringLiteral("/tools.log"); }

private:
    void Set(const char *name, const QString &value)
    {
        // emplace keeps only the first saved value per name, and an unset variable is stored as a
        // null array, which the destructor turns into qunsetenv.
        m_old.emplace(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value.toUtf8());
    }

    TestSession m_session;
    QTemporaryDir m_dir;
    std::map<std::string, QByteArray> m_old;
};

} // namespace vb::test
