#pragma once

#include "env_guard.h"

#include <QString>
#include <QTemporaryDir>

namespace vb::test {

// Gives a test its own VERBARIUM_SESSION (and a private runtime folder), so that shared
// memory and sockets of one test never meet those of another or of a running suite.
// When it goes, it ends the session (its shared memory goes unless another process still
// holds it) and restores the previous environment.
class TestSession {
public:
    TestSession();
    ~TestSession();
    TestSession(const TestSession &) = delete;
    TestSession &operator=(const TestSession &) = delete;

    const QString &name() const { return m_name; }
    // A scratch folder that lives as long as the session.
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_name;
    EnvGuard m_session;
    EnvGuard m_runtime;
};

} // namespace vb::test
