/*
 * Starts the built verbarium program as a child process with TMPDIR set to a shared folder where
 * another user has made a world-writable folder holding a link to one of our files. The test then
 * inspects that file, standard error and standard output. The child must exit with 0, leave the
 * file's contents as written, warn about the folder and print the path of its swap file under our
 * cache folder; the test is skipped when the program or the second user is unavailable.
 */
#include "other_user.h"
#include "test_session.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

// Another user prepared the suite's usual temporary folder, with a link named like the swap
// file to a file of ours: `verbarium tags compile` refuses the folder, says so, and writes the
// swap file into a private folder of the user's, leaving the linked file alone.
TEST(OtherUser, TagsCompileNeverWritesIntoAFolderPreparedByAnotherUser)
{
    const QString exe = QStringLiteral(VB_BIN_DIR "/verbarium");
    if (!QFileInfo(exe).isExecutable())
        GTEST_SKIP() << "verbarium is not built";
    // Acting as another user needs setup the host may lack; a non-empty reason skips the test.
    const QString why = vb::test::CannotActAsOtherUser();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    vb::test::TestSession session;
    vb::test::SharedTempDir shared;
    QTemporaryDir mine;
    const QString victim = mine.filePath(".bashrc");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("export PATH=/usr/bin\n");
    v.close();
    QFile tag(mine.filePath("keep.tag"));
    ASSERT_TRUE(tag.open(QIODevice::WriteOnly));
    tag.write("<p>, </p>\n");
    tag.close();
    // The name joins the prefix with our uid, matching the folder the program is expected to look
    // for.
    const QString planted = shared.filePath("verbarium7-" + QString::number(::getuid()));
    ASSERT_EQ(vb::test::RunAsOtherUser(QStringLiteral("mkdir -m 777 '%1' && ln -s '%2' "
                                                      "'%1/tags_to_keep.dat'")
                                           .arg(planted, victim)),
        0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // TMPDIR leads the program to the shared folder; XDG_CACHE_HOME fixes where the private folder
    // must appear.
    env.insert("TMPDIR", shared.path());
    env.insert("XDG_CACHE_HOME", mine.filePath("cache"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, { "tags", "compile", "keep", tag.fileName() });
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << err.toStdString();

    QFile check(victim);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "export PATH=/usr/bin\n");
    EXPECT_TRUE(
        err.contains("Temporary folder " + planted + " belongs to another user (uid 65534)"))
        << err.toStdString();
    const int at = out.indexOf("written ");
    ASSERT_GE(at, 0) << out.toStdString();
    // The path follows "written ", 8 characters long, and runs to the end of the output.
    const QString swap = out.mid(at + 8).trimmed();
    EXPECT_TRUE(swap.startsWith(mine.filePath("cache") + "/verbarium7/temp-"))
        << swap.toStdString();
    EXPECT_TRUE(QFileInfo(swap).isFile());
}
