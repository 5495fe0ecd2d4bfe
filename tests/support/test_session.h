#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vb::test {

// Gives a test its own VERBARIUM_SESSION (and a private runtime folder), so that shared
// memory and sockets of one test never meet those of another or of a running suite.
// Restores the previous environment when it goes.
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
    QString m_name;
    QByteArray m_oldSession;
    QByteArray m_oldRuntime;
    bool m_hadSession = false;
    bool m_hadRuntime = false;
    QTemporaryDir m_dir;
};

} // namespace vb::test
