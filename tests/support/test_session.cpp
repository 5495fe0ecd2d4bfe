#include "test_session.h"

#include <QAtomicInt>
#include <QCoreApplication>

namespace vb::test {

namespace {
QAtomicInt g_counter;
}

TestSession::TestSession()
{
    m_name = QStringLiteral("t%1-%2").arg(QCoreApplication::applicationPid()).arg(g_counter.fetchAndAddRelaxed(1));
    m_hadSession = qEnvironmentVariableIsSet("VERBARIUM_SESSION");
    m_oldSession = qgetenv("VERBARIUM_SESSION");
    m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("VERBARIUM_SESSION", m_name.toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
}

TestSession::~TestSession()
{
    if (m_hadSession)
        qputenv("VERBARIUM_SESSION", m_oldSession);
    else
        qunsetenv("VERBARIUM_SESSION");
    if (m_hadRuntime)
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace vb::test
