// `verbarium run` and signals, with real processes: a long script of word lists over a
// generated corpus is interrupted while it runs. Ctrl-C once stops only the running command;
// SIGTERM, or Ctrl-C twice, ends the run: the results saved before stay whole, no temporary
// file is left, and the exit code says which signal ended it.
#include "engine/result_files.h"
#include "runtime/texts.h"
#include "test_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace vb;

namespace {

constexpr int kCommands = 400;

class RunSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(exe))
            GTEST_SKIP() << "verbarium not built";
        dir = m_session.dir();
        QDir(dir).mkpath("texts");
        QDir(dir).mkpath("results");
        QFile sample(QStringLiteral(VB_SOURCE_DATA_DIR "/sample_english.txt"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        const QByteArray text = sample.readAll();
        for (int t = 0; t < 20; ++t) {
            QFile f(QStringLiteral("%1/texts/t%2.txt").arg(dir).arg(t));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("text " + QByteArray::number(t) + "\n" + text);
        }
        QFile script(dir + "/script.txt");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        for (int i = 0; i < kCommands; ++i)
            script.write(QStringLiteral("tallier corpus=\"%1/texts/*.txt\" output=\"%2\"\n")
                             .arg(dir, Result(i))
                             .toUtf8());
    }

    QString Result(int i) const { return QStringLiteral("%1/results/r%2.lst").arg(dir).arg(i, 3, 10, QChar('0')); }

    void Start()
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(exe, {"run", dir + "/script.txt"});
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }

    // Waits until the output holds `text` (or the program ended).
    bool WaitForOutput(const QString &text)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
            if (m_output.contains(text))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
        return false;
    }

    // A few results are saved: the run is in its stride.
    bool WaitForResults() { return WaitForOutput(runtime::Msgf(runtime::Text::VBXSavedOK, Result(3))); }

    void Signal(int sig) { ::kill(pid_t(m_process.processId()), sig); }

    int Finish()
    {
        EXPECT_TRUE(m_process.waitForFinished(120000));
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        return m_process.exitCode();
    }

    // Every result present is whole; returns how many there are.
    int CheckResults()
    {
        int present = 0;
        for (int i = 0; i < kCommands; ++i) {
            if (!QFile::exists(Result(i)))
                continue;
            ++present;
            engine::WordListResult list;
            std::string error;
            EXPECT_TRUE(engine::ReadWordListFile(Result(i).toStdString(), list, error)) << i << ": " << error;
        }
        const QStringList left = QDir(dir + "/results").entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : left)
            EXPECT_FALSE(name.contains(".part")) << name.toStdString();
        return present;
    }

    QString Closing(runtime::Text t) const { return QStringLiteral("****** %1 ******\n").arg(runtime::Msg(t).toUpper()); }

    const QString exe = QStringLiteral(VB_BIN_DIR "/verbarium");
    test::TestSession m_session;
    QString dir;
    QProcess m_process;
    QString m_output;
};

} // namespace

TEST_F(RunSignals, FirstInterruptStopsOnlyTheRunningCommand)
{
    Start();
    ASSERT_TRUE(WaitForResults()) << m_output.toStdString();
    Signal(SIGINT);
    EXPECT_EQ(Finish(), 1);
    EXPECT_TRUE(m_output.contains(runtime::Msg(runtime::Text::VBStopped) + "\n"));
    EXPECT_TRUE(m_output.endsWith(Closing(runtime::Text::VBFinished))) << m_output.right(300).toStdString();
    EXPECT_TRUE(QFile::exists(Result(kCommands - 1)));
    EXPECT_GE(CheckResults(), kCommands - 1);
}

TEST_F(RunSignals, TerminationEndsTheRunAndKeepsEarlierResults)
{
    Start();
    ASSERT_TRUE(WaitForResults()) << m_output.toStdString();
    Signal(SIGTERM);
    EXPECT_EQ(Finish(), 128 + SIGTERM);
    EXPECT_TRUE(m_output.endsWith(Closing(runtime::Text::VBStopped))) << m_output.right(300).toStdString();
    EXPECT_FALSE(QFile::exists(Result(kCommands - 1)));
    const int present = CheckResults();
    EXPECT_GE(present, 4);
    EXPECT_LT(present, kCommands);
    for (int i = 0; i < present; ++i) // the earlier results, in script order
        EXPECT_TRUE(QFile::exists(Result(i))) << i;
}

TEST_F(RunSignals, SecondInterruptEndsTheRun)
{
    Start();
    ASSERT_TRUE(WaitForResults()) << m_output.toStdString();
    Signal(SIGINT);
    // The first one has arrived once the log says so.
    ASSERT_TRUE(WaitForOutput(runtime::Msg(runtime::Text::VBStopped) + "\n")) << m_output.toStdString();
    Signal(SIGINT);
    EXPECT_EQ(Finish(), 128 + SIGINT);
    EXPECT_TRUE(m_output.endsWith(Closing(runtime::Text::VBStopped))) << m_output.right(300).toStdString();
    EXPECT_FALSE(QFile::exists(Result(kCommands - 1)));
    EXPECT_LT(CheckResults(), kCommands);
}
