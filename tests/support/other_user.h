#pragma once

// Playing another user of the same machine (uid and gid 65534) in tests: shell commands run as
// that user through setpriv. Only a process running as root can do it; tests skip otherwise.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace vb::test {

inline constexpr unsigned kOtherUid = 65534;

// Empty when this process can act as another user; otherwise why not (for GTEST_SKIP).
inline QString CannotActAsOtherUser()
{
    if (::getuid() != 0)
        return QStringLiteral("not running as root, so no other user can be played");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("setpriv is missing");
    return {};
}

// Runs `script` with /bin/sh as the other user; its exit code, -1 when it did not end normally.
inline int RunAsOtherUser(const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("setpriv"),
        { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
            script });
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

// A folder that every user may create names in (mode 1777, like /tmp), removed with the object.
class SharedTempDir {
public:
    SharedTempDir() { ::chmod(QFile::encodeName(m_dir.path()).constData(), 01777); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Collects what Qt's warnings print while it lives.
class WarningCapture {
public:
    WarningCapture()
    {
        m_previous = qInstallMessageHandler(&WarningCapture::Handler);
        Current() = this;
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        Current() = nullptr;
    }
    const QStringList &lines() const { return m_lines; }
    bool contains(const QString &text) const
    {
        for (const QString &line : m_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static WarningCapture *&Current()
    {
        static WarningCapture *current = nullptr;
        return current;
    }
    static void Handler(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (Current())
            Current()->m_lines.append(text);
    }
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

} // namespace vb::test
