#pragma once

// Starts the platform tests' helper program as another process and reads its lines.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <functional>

namespace vb::test
{

// Processes events until `done` holds or `ms` pass.
inline bool WaitUntil(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(1);
    }
    return true;
}

class Peer
{
public:
    explicit Peer(const QStringList &args)
    {
        m_process.setProgram(QCoreApplication::applicationDirPath() + "/vb_platform_peer");
        m_process.setArguments(args);
        m_process.start();
        m_process.waitForStarted(10000);
    }
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Next line of output (without the line end); empty when none comes in time.
    QString ReadLine(int ms = 20000)
    {
        WaitUntil(
            [&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
            ms);
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(100);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // Reads lines until one starts with `prefix`; returns it (empty when none came).
    QString ReadUntil(const QString &prefix, QStringList *before = nullptr, int ms = 30000)
    {
        for (;;) {
            const QString line = ReadLine(ms);
            if (line.isEmpty())
                return {}; // timed out or ended: the helper never prints empty lines
            if (line.startsWith(prefix))
                return line;
            if (before)
                before->append(line);
        }
    }
    bool Finish(int ms = 20000)
    {
        return WaitUntil([&] { return m_process.state() == QProcess::NotRunning; }, ms);
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace vb::test
