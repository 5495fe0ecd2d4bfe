// The suite's temporary folder and its default log when another user of the machine prepared
// names in the shared temporary folder first.

#include "env_guard.h"
#include "other_user.h"

#include "platform/folders.h"
#include "runtime/globals.h"
#include "runtime/logging.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vb::runtime;
using vb::test::EnvGuard;

namespace
{

QByteArray Contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Our own file that a link of the other user points at.
class Victim
{
public:
    Victim()
    {
        QFile f(path());
        f.open(QIODevice::WriteOnly);
        f.write("export PATH=/usr/bin\n");
    }
    QString path() const { return m_dir.filePath(QStringLiteral(".bashrc")); }
    bool untouched() const { return Contents(path()) == "export PATH=/usr/bin\n"; }

private:
    QTemporaryDir m_dir;
};

// Logging state of the process, restored after a test.
class LogGuard
{
public:
    LogGuard() : m_name(GetLogFilename()), m_on(global_keeping_log) { }
    ~LogGuard()
    {
        SetLogFilename(m_name);
        SetLogging(m_on);
    }

private:
    QString m_name;
    bool m_on;
};

} // namespace

TEST(OtherUser, TemporaryFolderPreparedByAnotherUserIsNotUsed)
{
    const QString why = vb::test::CannotActAsOtherUser();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    vb::test::SharedTempDir shared;
    QTemporaryDir cache;
    Victim victim;
    EnvGuard tmp("TMPDIR", shared.path());
    EnvGuard cacheHome("XDG_CACHE_HOME", cache.path());
    const QString planted = shared.filePath("verbarium7-" + QString::number(::getuid()));
    ASSERT_EQ(vb::test::RunAsOtherUser(QStringLiteral("mkdir -m 777 '%1' && ln -s '%2' "
                                                      "'%1/tags_to_keep.dat'")
                                           .arg(planted, victim.path())),
        0);

    const QString temp = my_temp_path();
    EXPECT_FALSE(temp.startsWith(planted)) << temp.toStdString();
    EXPECT_EQ(temp, vb::platform::TempFolder() + "/");
    struct stat st {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(temp).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(victim.untouched());
}

// "/log" without a name: the log goes to the suite's private temporary folder, never to a fixed
// name in the shared one, and never through a link.
TEST(OtherUser, DefaultLogIsPrivateAndNeverFollowsALink)
{
    const QString why = vb::test::CannotActAsOtherUser();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    LogGuard restore;
    vb::test::SharedTempDir shared;
    Victim victim;
    EnvGuard tmp("TMPDIR", shared.path());
    const QString fixed = shared.filePath(QStringLiteral("VBlog.txt"));
    ASSERT_EQ(vb::test::RunAsOtherUser(
                  QStringLiteral("ln -s '%1' '%2'").arg(victim.path(), fixed)),
        0);

    SetLogFilename(QString());
    const QString log = GetLogFilename();
    EXPECT_EQ(log, vb::platform::TempFolder() + "/VBlog.txt");
    SetLogging(true);
    AddToLogFile(QStringLiteral("first line"));
    EXPECT_TRUE(victim.untouched());
    EXPECT_TRUE(Contents(log).endsWith("first line\n"));
    struct stat st {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link in its place (however it came there) is not followed, for appending or emptying.
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QFile::link(victim.path(), log));
    AddToLogFile(QStringLiteral("second line"));
    EXPECT_FALSE(ClearLogFileContents());
    EXPECT_TRUE(victim.untouched());
    QFile::remove(log);
}
