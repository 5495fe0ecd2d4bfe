// `verbarium settings` and `verbarium run --settings` with files that are not settings files:
// each says what is wrong and exits non-zero instead of going on with the defaults.
#include "test_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct CliResult {
    int code = -1;
    QString out, err;
};

QString Exe() { return QStringLiteral(VB_BIN_DIR "/verbarium"); }

CliResult RunCli(const QStringList &args, bool asNobody = false)
{
    QProcess p;
    if (asNobody)
        p.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", Exe()} + args);
    else
        p.start(Exe(), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

void WriteAll(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class SettingsCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(Exe()).isExecutable())
            GTEST_SKIP() << "verbarium is not built";
        dir = m_session.dir();
        WriteAll(dir + "/script.txt", "# nothing to run\n");
    }
    QString P(const QString &name) const { return dir + "/" + name; }

    vb::test::TestSession m_session;
    QString dir;
};

} // namespace

// Empty files and files that hold no setting at all are refused by every command that reads
// one, naming the file and what is wrong.
TEST_F(SettingsCommand, FilesThatAreNoSettingsFilesAreRefused)
{
    std::mt19937 rng(11);
    QByteArray garbage(4000, Qt::Uninitialized);
    for (char &c : garbage)
        c = char(rng());
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *what;
    } cases[] = {
        {"empty.ini", "", "is empty"},
        {"blank.ini", "\r\n  \n\t\n", "is empty"},
        {"garbage.ini", garbage, "is not a settings file"},
        {"words.ini", "[NOTHING]\nthis is=not a setting\nplain text\n", "is not a settings file"},
        {"utf16.ini", QByteArray("\xFF\xFE", 2), "is empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(P(c.name), c.bytes);
        for (const QStringList &args : {QStringList{"settings", "show", P(c.name)},
                                        QStringList{"settings", "check", P(c.name)},
                                        QStringList{"settings", "normalise", P(c.name), P("out.ini")}}) {
            const CliResult r = RunCli(args);
            EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(r.err.contains(P(c.name) + "\" " + c.what)) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.left(200).toStdString();
        }
        const CliResult run = RunCli({"run", P("script.txt"), "--settings", P(c.name)});
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.contains(c.what)) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("******")) << run.out.toStdString(); // nothing ran
    }
    EXPECT_FALSE(QFile::exists(P("out.ini")));

    // A file with one known setting among unknown lines is a settings file.
    WriteAll(P("one.ini"), "plain text\n[TALLIER]\nmax. word length=40\n");
    EXPECT_EQ(RunCli({"settings", "show", P("one.ini")}).code, 0);
    EXPECT_EQ(RunCli({"run", P("script.txt"), "--settings", P("one.ini")}).code, 0);
}

// `settings check` reports booleans other than 0 and 1, values that are no numbers and
// megabyte-long values, with their lines; control characters are not passed to the terminal.
TEST_F(SettingsCommand, CheckReportsUnusableValues)
{
    const QByteArray file = "[GENERAL]\n"
                            "keep everything simple=5\n"
                            "save preparsed text files=-1\n"
                            "[TALLIER]\n"
                            "max. word length=forty\n"
                            "[CONTEXA]\n"
                            "search word=" + QByteArray(1 << 20, 'x') + "\n"
                            "[TALL\x1b[2JIER]\n"
                            "odd\x07key=1\n";
    WriteAll(P("values.ini"), file);
    const CliResult r = RunCli({"settings", "check", P("values.ini")});
    EXPECT_EQ(r.code, 1);
    const QString f = P("values.ini");
    for (const QString &line : {f + ":2: [GENERAL] keep everything simple=5: not 0 or 1",
                                f + ":3: [GENERAL] save preparsed text files=-1: not 0 or 1",
                                f + ":5: [TALLIER] max. word length=forty: refused: not an integer",
                                f + ":7: [CONTEXA] search word=xxxx",
                                f + ":9: [TALL?[2JIER] odd?key=1: unknown key"})
        EXPECT_TRUE(r.out.contains(line)) << line.toStdString() << "\n" << r.out.left(2000).toStdString();
    EXPECT_TRUE(r.out.contains("refused: 1048576 characters long")) << r.out.left(2000).toStdString();
    EXPECT_FALSE(r.out.contains('\x1b'));
    EXPECT_LT(r.out.size(), 4000); // the long value is not printed whole
}

// A settings file that cannot be read is an error with a message (as root a file without
// read permission is still readable: the test runs the command as nobody).
TEST_F(SettingsCommand, UnreadableFileIsReported)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as nobody needs root";
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "setpriv is not installed";
    QTemporaryDir shared(QDir::tempPath() + "/vb-nobody-XXXXXX");
    ASSERT_TRUE(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ExeOther));
    const QString file = shared.path() + "/locked.ini";
    WriteAll(file, "[TALLIER]\nmax. word length=40\n");
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    const CliResult r = RunCli({"settings", "show", file}, true);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("cannot read the settings file \"" + file + "\"")) << r.err.toStdString();
}

// A FIFO named as the settings file is refused at once, never waited on.
TEST_F(SettingsCommand, AFifoIsRefusedWithoutWaiting)
{
    const QString fifo = P("settings.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QStringList &args : {QStringList{"settings", "check", fifo},
                                    QStringList{"run", P("script.txt"), "--settings", fifo}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess p;
        p.start(Exe(), args);
        ASSERT_TRUE(p.waitForFinished(10000)) << "it waits on the FIFO";
        EXPECT_NE(p.exitCode(), 0);
    }
}
