// `verbarium texts` on files it cannot take: the message names the real cause, nothing waits
// on a FIFO, damaged archives are reported, and text lists keep zip members.
#include "test_helpers.h"
#include "test_session.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using vb::textselection::test::MakeZip;
using vb::textselection::test::WriteFile;

namespace
{

// Holds one run's exit code and captured output. code stays -1 when the process timed out or did
// not exit normally.
struct CliResult {
    int code = -1;
    QString out, err;
};

const QString kExe = QStringLiteral(VB_BIN_DIR "/verbarium");

// Runs `verbarium texts ARGS`, as the unprivileged user 65534 when `unprivileged`.
CliResult Texts(const QStringList &args, bool unprivileged = false)
{
    QProcess p;
    // setpriv sets the real and effective user and group to 65534 and clears supplementary groups
    // before starting the program. This lets a test check what an unprivileged user may read.
    if (unprivileged)
        p.start(QStringLiteral("setpriv"),
            QStringList { "--reuid=65534", "--regid=65534", "--clear-groups", kExe, "texts" }
                + args);
    else
        p.start(kExe, QStringList { "texts" } + args);
    CliResult r;
    // Waits up to 20 seconds. A run that hangs, for example one blocked opening a FIFO, is killed
    // and reported as "(did not end)" with code -1, so the test fails instead of hanging.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("(did not end)");
        return r;
    }
    // A crash or signal also gives -1, so an expectation on code 1 cannot pass by accident.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

class TextsCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test in the fixture is skipped when the program has not been built.
        if (!QFileInfo(kExe).isExecutable())
            GTEST_SKIP() << "verbarium is not built";
        // Readable by the unprivileged user of the tests that need one.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    }
    // Returns the path of a file inside the fixture's temporary folder.
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    vb::test::TestSession m_session;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(TextsCommand, FifosAndDevicesAreRefusedAtOnce)
{
    const QString fifo = Path("set.dat");
    // Opening a named pipe for reading blocks until a writer comes, so each command must refuse it
    // by its file type before reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // Covers list, import's source, a device file, and add's text argument. Each must exit with 1
    // and the message "not a regular file".
    for (const QStringList &args : { QStringList { "list", fifo },
             QStringList { "import", fifo, Path("out.dat") }, QStringList { "list", "/dev/zero" },
             QStringList { "add", Path("new.dat"), fifo } }) {
        const CliResult r = Texts(args);
        EXPECT_EQ(r.code, 1) << args.join(' ') << ": " << r.err;
        EXPECT_TRUE(r.err.contains("not a regular file")) << args.join(' ') << ": " << r.err;
    }
}

TEST_F(TextsCommand, UnreadableFilesNamePermission)
{
    // Root is needed so that setpriv can switch to another user.
    if (::getuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    WriteFile(Path("a.txt"), "words");
    // A valid set is built first, so the later errors can only come from permissions.
    ASSERT_EQ(Texts({ "add", Path("set.dat"), Path("a.txt") }).code, 0);
    WriteFile(Path("list.txt"), Path("a.txt").toUtf8());
    for (const QString &name : { Path("set.dat"), Path("list.txt") })
        ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0600), 0);
    for (const QStringList &args : { QStringList { "list", Path("set.dat") },
             QStringList { "import", Path("list.txt"), "/tmp/never-written.dat" } }) {
        const CliResult r = Texts(args, true);
        EXPECT_EQ(r.code, 1) << args.join(' ');
        EXPECT_TRUE(r.err.contains("permission denied")) << args.join(' ') << ": " << r.err;
        // The message must not blame the content or a missing file when the real cause is
        // permission.
        EXPECT_FALSE(r.err.contains("not a chosen-texts file")) << r.err;
        EXPECT_FALSE(r.err.contains("names no existing file")) << r.err;
    }
}

TEST_F(TextsCommand, DamagedArchivesInFoldersAreReported)
{
    WriteFile(Path("corpus/a.txt"), "words");
    WriteFile(Path("corpus/bad.zip"), "PK\x03\x04 not really an archive");
    WriteFile(Path("corpus/sub/b.txt"), "more words");
    ASSERT_TRUE(MakeZip(Path("corpus/sub/good.zip"), { { "m.txt", "member" } }));
    // a.txt, sub/b.txt and good.zip's m.txt make the 3 added entries. bad.zip only produces an
    // error message.
    const CliResult r = Texts({ "add", Path("set.dat"), Path("corpus"), "--subfolders", "--zips" });
    // Exit code 1 marks the damaged archive, yet the other texts are still added.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(Path("corpus/bad.zip") + ": the archive cannot be read")) << r.err;
    EXPECT_TRUE(r.out.contains("3 added")) << r.out; // the rest is still added
}

TEST_F(TextsCommand, ExportedListImportsZipMembersBack)
{
    WriteFile(Path("corpus/a.txt"), "words");
    ASSERT_TRUE(MakeZip(Path("corpus/texts.zip"),
        { { "one.txt", "first member" }, { "d/", {} }, { "d/two.txt", "second" } }));
    // a.txt plus one.txt and d/two.txt from the archive give the 3 entries that the import
    // reports.
    ASSERT_EQ(Texts({ "add", Path("set.dat"), Path("corpus"), "--zips" }).code, 0);
    ASSERT_EQ(Texts({ "export", Path("set.dat"), Path("list.txt") }).code, 0);
    const CliResult imported = Texts({ "import", Path("list.txt"), Path("back.dat") });
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_TRUE(imported.out.contains("3 entries")) << imported.out;
    // The same entries, member numbers and sizes included (the dates line aside).
    const QString before = Texts({ "list", Path("set.dat") }).out;
    const QString after = Texts({ "list", Path("back.dat") }).out;
    // Keeps only the text before the first "folders:" marker, so the section with dates is not
    // compared.
    auto entries = [](const QString &listing) {
        return listing.section(QStringLiteral("folders:"), 0, 0);
    };
    EXPECT_EQ(entries(after), entries(before));
    // The folder, name and size 6 are tab-separated; "second" is 6 bytes.
    EXPECT_TRUE(after.contains(Path("corpus/texts.zip/d/") + "\ttwo.txt\t6\t")) << after;
    // A member check reads every archive once and finds them all.
    const CliResult check = Texts({ "check", Path("back.dat") });
    EXPECT_EQ(check.code, 0) << check.out;
    // All 3 entries, including both archive members, are found.
    EXPECT_TRUE(check.out.startsWith("3 of 3 present")) << check.out;
}
