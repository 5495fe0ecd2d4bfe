// A `verbarium run --settings FILE` works on a settings buffer of its own in shared memory.
// Killed, it runs no code at its end: the next program of the suite that starts removes what it
// left, so killed runs never pile up in /dev/shm.
#include "runtime/texts.h"
#include "test_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace
{

QStringList BlocksOfRun(qint64 pid)
{
    const QString prefix = QStringLiteral("verbarium7.%1.private-%2.").arg(::getuid()).arg(pid);
    return QDir(QStringLiteral("/dev/shm")).entryList({ prefix + "*" }, QDir::Files | QDir::System);
}

} // namespace

TEST(KilledRun, ItsPrivateSettingsBufferGoesWhenTheNextProgramStarts)
{
    const QString exe = QStringLiteral(VB_BIN_DIR "/verbarium");
    if (!QFile::exists(exe))
        GTEST_SKIP() << "verbarium not built";
    vb::test::TestSession session;
    const QString dir = session.dir();
    QDir(dir).mkpath("results");
    QFile settings(dir + "/settings.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[CONTEXA]\nfast minimal processing=1\n");
    settings.close();
    QFile script(dir + "/script.txt");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    for (int i = 0; i < 400; ++i)
        script.write(QStringLiteral("tallier corpus=\"%1\" output=\"%2/results/r%3.lst\"\n")
                         .arg(QStringLiteral(VB_SOURCE_DATA_DIR "/sample_*.txt"), dir)
                         .arg(i)
                         .toUtf8());
    script.close();

    QProcess run;
    run.start(exe, { "run", "--settings", settings.fileName(), script.fileName() });
    ASSERT_TRUE(run.waitForStarted(10000));
    const qint64 pid = run.processId();
    // Running: its buffer is there.
    QElapsedTimer clock;
    clock.start();
    while (BlocksOfRun(pid).isEmpty() && run.state() == QProcess::Running
        && clock.elapsed() < 30000)
        run.waitForReadyRead(20);
    ASSERT_FALSE(BlocksOfRun(pid).isEmpty()) << run.readAllStandardError().toStdString();
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_FALSE(BlocksOfRun(pid).isEmpty()); // nothing of it ran at its end

    QProcess next;
    next.start(exe, { "status" });
    ASSERT_TRUE(next.waitForFinished(20000));
    EXPECT_TRUE(BlocksOfRun(pid).isEmpty()) << BlocksOfRun(pid).join(' ').toStdString();
}
