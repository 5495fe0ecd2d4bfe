/*
 * Names each TestSession from the process id and a counter, and sets its session and runtime
 * variables for as long as the session lives.
 */
#include "test_session.h"

#include "platform/shared_memory.h"

#include <QAtomicInt>
#include <QCoreApplication>

namespace vb::test {

namespace {
QAtomicInt g_counter;
}

// m_dir is declared before m_runtime, so it exists when m_runtime takes its path.
TestSession::TestSession()
    : m_name(QStringLiteral("t%1-%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(g_counter.fetchAndAddRelaxed(1))),
      m_session("VERBARIUM_SESSION", m_name), m_runtime("XDG_RUNTIME_DIR", m_dir.path())
{
}

TestSession::~TestSession()
{
    platform::LeaveSession(m_name.toStdString());
}

} // namespace vb::test
