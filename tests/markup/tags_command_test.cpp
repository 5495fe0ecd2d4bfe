/*
 * Runs the built verbarium binary's tags command as a child process and checks its output, exit
 * codes and the swap file it writes under TMPDIR. Each test is skipped when the binary is absent,
 * and otherwise sets up a private session and a temporary folder. A swap file's path is read from
 * the "written " line that a successful compile prints. The tests cover compile and show, the
 * answer to a zero byte in a list, failed writes, a link at the swap path, and the cause named for
 * unreadable lists, with some cases run as user nobody through setpriv when the test runs as root.
 */
#include "test_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// `verbarium tags` in a private session and temporary folder: compile writes the swap file
// the Load button writes and prints the report; show prints it back.
TEST(TagsCommand, CompileAndShow)
{
    // VB_BIN_DIR comes from the build, and a missing executable skips the test rather than failing
    // it.
    const QString exe = QStringLiteral(VB_BIN_DIR "/verbarium");
    if (!QFileInfo(exe).isExecutable())
        GTEST_SKIP() << "verbarium is not built";
    vb::test::TestSession session;
    QTemporaryDir tmp;
    QFile tag(tmp.filePath("keep.tag"));
    ASSERT_TRUE(tag.open(QIODevice::WriteOnly));
    tag.write("<p>, </p>, <q> /colour=\"red on yellow\"\n");
    tag.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Pointing TMPDIR at the test folder makes the swap file land there, so its path can be
    // checked.
    env.insert("TMPDIR", tmp.path());
    // Runs one command with that environment, stores its standard output and returns the exit
    // code. The 60-second wait bounds a child that does not finish.
    const auto run = [&](const QStringList &args, QString *out) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString out;
    // The list holds three entries: <p>, </p> and <q>.
    ASSERT_EQ(run({ "tags", "compile", "keep", tag.fileName() }, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.startsWith("Tag file: 3 entries found\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("\"<p>\"\t (on; off = </p>)\n"));
    // The swap path follows "written " on standard output; 8 is the length of that prefix.
    const int at = out.indexOf("written ");
    ASSERT_GE(at, 0);
    const QString swap = out.mid(at + 8).trimmed();
    EXPECT_TRUE(swap.startsWith(tmp.path()));
    EXPECT_TRUE(swap.endsWith("/tags_to_keep.dat"));
    // show reads the swap file back. <q> is entry 2, has no partner, and carries the colours from
    // its /colour option.
    ASSERT_EQ(run({ "tags", "show", swap }, &out), 0);
    EXPECT_TRUE(out.contains("2\t<q>\tunique\tpartner -1\tcolour 0000ff on 00ffff"))
        << out.toStdString();
    // Exit code 1 means a list that cannot be read, and 2 means an unknown list kind.
    EXPECT_EQ(run({ "tags", "compile", "keep", tmp.filePath("missing.tag") }, &out), 1);
    EXPECT_EQ(run({ "tags", "compile", "sideways", tag.fileName() }, &out), 2);
}

namespace
{

// Exit code and the captured standard output and error of one run.
struct CliResult {
    int code = -1;
    QString out, err;
};

// `verbarium tags` with TMPDIR (and so the swap files' folder) in a folder of the test's own,
// optionally run as the unprivileged user nobody.
class TagsCli
{
public:
    // TMPDIR, HOME and XDG_RUNTIME_DIR all point at the folder, so the program's temp, home and
    // runtime locations resolve inside it.
    explicit TagsCli(const QString &folder)
    {
        m_env = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "TMPDIR", "HOME", "XDG_RUNTIME_DIR" })
            m_env.insert(name, folder);
    }
    // With asNobody set, setpriv switches the real and effective user and group to 65534 and
    // clears supplementary groups before starting the program. That needs root, which callers
    // check first.
    CliResult Run(const QStringList &args, bool asNobody = false) const
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        if (asNobody)
            p.start("setpriv",
                QStringList { "--reuid=65534", "--regid=65534", "--clear-groups", Exe() } + args);
        else
            p.start(Exe(), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return { p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError()) };
    }
    // The swap file a successful compile names.
    static QString Written(const CliResult &r)
    {
        // Returns an empty string when no "written " line appears, as after a failed compile.
        const int at = r.out.indexOf("written ");
        return at < 0 ? QString() : r.out.mid(at + 8).trimmed();
    }
    static QString Exe() { return QStringLiteral(VB_BIN_DIR "/verbarium"); }

private:
    QProcessEnvironment m_env;
};

// Returns empty bytes for a file that cannot be opened, so a missing swap file compares unequal to
// a saved copy.
QByteArray ReadAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from the helper, but it still marks the current test
// as failed.
void WriteAll(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Answering no to "continue?" after a zero byte keeps the swap file the tools have; yes
// compiles the text before the zero byte.
TEST(TagsCommand, AnsweringNoKeepsTheSwapFile)
{
    if (!QFileInfo(TagsCli::Exe()).isExecutable())
        GTEST_SKIP() << "verbarium is not built";
    vb::test::TestSession session;
    QTemporaryDir tmp;
    const TagsCli cli(tmp.path());
    WriteAll(tmp.filePath("good.tag"), "<p>, </p>, <q>\n");
    // Fifteen bytes with a zero byte after "</b>": two entries come before it and one after.
    WriteAll(tmp.filePath("holed.tag"), QByteArray("<b>, </b>\0<i>\n", 15));
    const CliResult good = cli.Run({ "tags", "compile", "keep", tmp.filePath("good.tag") });
    ASSERT_EQ(good.code, 0) << good.err.toStdString();
    const QString swap = TagsCli::Written(good);
    const QByteArray before = ReadAll(swap);
    ASSERT_FALSE(before.isEmpty());

    // Without --yes the prompt is answered no. The run exits 1, prints no written line, and leaves
    // the swap file from good.tag byte for byte.
    const CliResult no = cli.Run({ "tags", "compile", "keep", tmp.filePath("holed.tag") });
    EXPECT_EQ(no.code, 1);
    EXPECT_FALSE(no.out.contains("written")) << no.out.toStdString();
    EXPECT_TRUE(no.err.contains("answered no")) << no.err.toStdString();
    EXPECT_EQ(ReadAll(swap), before);

    const CliResult yes
        = cli.Run({ "tags", "compile", "keep", tmp.filePath("holed.tag"), "--yes" });
    EXPECT_EQ(yes.code, 0) << yes.err.toStdString();
    EXPECT_TRUE(yes.out.startsWith("Tag file: 2 entries found\n")) << yes.out.toStdString();
    EXPECT_NE(ReadAll(swap), before);
}

// A swap file that cannot be written is an error, never "written": a folder in its place
// (which stops root too) and a read-only swap file (as an unprivileged user). A link planted
// at its name is replaced, and the file it points to is left alone.
TEST(TagsCommand, FailedWritesAreErrorsAndLinksAreReplaced)
{
    if (!QFileInfo(TagsCli::Exe()).isExecutable())
        GTEST_SKIP() << "verbarium is not built";
    vb::test::TestSession session;
    QTemporaryDir tmp;
    const TagsCli cli(tmp.path());
    WriteAll(tmp.filePath("keep.tag"), "<p>, </p>\n");
    const QStringList compile { "tags", "compile", "keep", tmp.filePath("keep.tag") };
    const CliResult first = cli.Run(compile);
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const QString swap = TagsCli::Written(first);

    // A folder is put at the swap file's name, and writing over a folder fails even for root.
    ASSERT_TRUE(QFile::remove(swap));
    ASSERT_TRUE(QDir().mkdir(swap));
    const CliResult onFolder = cli.Run(compile);
    EXPECT_EQ(onFolder.code, 1);
    EXPECT_FALSE(onFolder.out.contains("written")) << onFolder.out.toStdString();
    // The error names the exact swap path.
    EXPECT_TRUE(onFolder.err.contains("could not write " + swap)) << onFolder.err.toStdString();
    ASSERT_TRUE(QDir().rmdir(swap));

    const QString victim = tmp.filePath("victim.txt");
    WriteAll(victim, "precious");
    // A symbolic link at the swap path points at another file with known contents.
    ASSERT_TRUE(QFile::link(victim, swap));
    const CliResult overLink = cli.Run(compile);
    // The compile succeeds, replaces the link with a regular file, and leaves the link's target
    // unchanged.
    EXPECT_EQ(overLink.code, 0) << overLink.err.toStdString();
    EXPECT_EQ(ReadAll(victim), "precious");
    EXPECT_FALSE(QFileInfo(swap).isSymLink());
    // The new swap file starts with the leading bytes a compile writes, and no *.part* file,
    // hidden or not, is left in its folder.
    EXPECT_TRUE(ReadAll(swap).startsWith(QByteArray("\xFE\xFF\xFF\xFF", 4)));
    EXPECT_TRUE(QDir(QFileInfo(swap).path())
                    .entryList({ "*.part*" }, QDir::Files | QDir::Hidden)
                    .isEmpty());

    // The read-only case needs a second user, because root can write a file whatever its mode.
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as nobody needs root";
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "setpriv is not installed";
    // A folder of nobody's own, reachable through the test's private one.
    QTemporaryDir shared(QDir::tempPath() + "/vb-nobody-XXXXXX");
    const QString home = shared.path();
    // The folder is given to 65534 so that nobody can create the list and the swap file inside it.
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), 65534, 65534), 0);
    const TagsCli nobody(home);
    WriteAll(home + "/keep.tag", "<p>, </p>\n");
    const QStringList compileThere { "tags", "compile", "keep", home + "/keep.tag" };
    // A first compile as nobody creates the swap file, and its contents are kept for comparison.
    const CliResult mine = nobody.Run(compileThere, true);
    ASSERT_EQ(mine.code, 0) << mine.err.toStdString();
    const QString nobodySwap = TagsCli::Written(mine);
    const QByteArray kept = ReadAll(nobodySwap);
    // The list is changed so that a successful write would differ from kept; the swap file is then
    // made read-only for its owner.
    WriteAll(home + "/keep.tag", "<p>, </p>, <q>\n");
    ASSERT_TRUE(QFile::setPermissions(nobodySwap, QFile::ReadOwner | QFile::ReadUser));
    const CliResult readOnly = nobody.Run(compileThere, true);
    EXPECT_EQ(readOnly.code, 1);
    EXPECT_FALSE(readOnly.out.contains("written")) << readOnly.out.toStdString();
    // The error names the read-only cause, and the old contents remain.
    EXPECT_TRUE(readOnly.err.contains("read-only")) << readOnly.err.toStdString();
    EXPECT_EQ(ReadAll(nobodySwap), kept);
}

// A list that cannot be read is named with the real cause: missing, a FIFO (never waited on),
// or not readable by the user.
TEST(TagsCommand, UnreadableListsNameTheirCause)
{
    const QString exe = QStringLiteral(VB_BIN_DIR "/verbarium");
    if (!QFileInfo(exe).isExecutable())
        GTEST_SKIP() << "verbarium is not built";
    vb::test::TestSession session;
    QTemporaryDir tmp;
    const QString fifo = tmp.filePath("list.fifo");
    // Opening a FIFO for reading blocks until a writer appears, and no writer ever opens this one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString secret = tmp.filePath("secret.tag");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p>\n");
    }
    // secret is readable only by the test user. The folder is opened with 0755 so that nobody can
    // reach the file and meets the error on the file itself, not on the folder.
    QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner);
    ::chmod(QFile::encodeName(tmp.path()).constData(), 0755);
    struct Case {
        QString file;
        const char *cause;
        bool asNobody;
    } cases[] = {
        { tmp.filePath("missing.tag"), "no such file", false },
        { fifo, "not a regular file", false },
        { secret, "permission denied", true },
    };
    // SCOPED_TRACE labels any failure with the expected cause.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cause);
        if (c.asNobody && (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty()))
            continue; // only another user meets a permission it lacks
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmp.path());
        QProcess p;
        p.setProcessEnvironment(env);
        if (c.asNobody)
            p.start("setpriv",
                { "--reuid=65534", "--regid=65534", "--clear-groups", exe, "tags", "compile",
                    "keep", c.file });
        else
            p.start(exe, { "tags", "compile", "keep", c.file });
        // The 10-second bound turns a program blocked on the FIFO into a failure here rather than
        // a hang.
        ASSERT_TRUE(p.waitForFinished(10000)) << "it waits on the file";
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // The cause is matched without regard to case.
        EXPECT_TRUE(err.contains(QLatin1String(c.cause), Qt::CaseInsensitive)) << err.toStdString();
    }
}
