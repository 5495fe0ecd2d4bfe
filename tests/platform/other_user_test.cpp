// What another user of the same machine can put in the suite's way: names taken first in the
// shared temporary folders and in /dev/shm. The suite refuses them with a message naming them
// and goes on with folders and blocks of its own.

#include "env_guard.h"
#include "other_user.h"
#include "peer_process.h"
#include "test_session.h"

#include "platform/folders.h"
#include "platform/session.h"
#include "platform/shared_memory.h"
#include "platform/single_instance.h"
#include "platform/window_messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vb::platform;
using vb::test::EnvGuard;

namespace
{

const QString kUid = QString::number(::getuid());

#define SKIP_UNLESS_OTHER_USER()                                                                   \
    do {                                                                                           \
        const QString why = vb::test::CannotActAsOtherUser();                                      \
        if (!why.isEmpty())                                                                        \
            GTEST_SKIP() << why.toStdString();                                                     \
    } while (0)

struct stat StatOf(const QString &path)
{
    struct stat st {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QByteArray Contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ways another user takes a folder name first: the shell command that does it (the name is
// $N, a folder of ours to point at is $MINE).
struct TakenFolder {
    const char *how;
    const char *command;
};
const TakenFolder kTakenFolders[] = {
    { "a folder of another user", "mkdir -m 777 \"$N\"" },
    { "a link to a folder of ours", "ln -s \"$MINE\" \"$N\"" },
    { "a file", "touch \"$N\"" },
};

QString TakeAsOtherUser(const char *command, const QString &name, const QString &mine)
{
    return QStringLiteral("N='%1' MINE='%2'; %3").arg(name, mine, QString::fromUtf8(command));
}

} // namespace

TEST(OtherUser, TemporaryFolderTakenFirstIsRefusedForAPrivateOne)
{
    SKIP_UNLESS_OTHER_USER();
    for (const TakenFolder &c : kTakenFolders) {
        SCOPED_TRACE(c.how);
        vb::test::SharedTempDir shared;
        QTemporaryDir cache;
        QTemporaryDir mine;
        EnvGuard tmp("TMPDIR", shared.path());
        EnvGuard cacheHome("XDG_CACHE_HOME", cache.path());
        const QString usual = shared.filePath("verbarium7-" + kUid);
        ASSERT_EQ(vb::test::RunAsOtherUser(TakeAsOtherUser(c.command, usual, mine.path())), 0);

        vb::test::WarningCapture warnings;
        const QString temp = TempFolder();
        EXPECT_EQ(temp, cache.path() + "/verbarium7/temp-" + kUid);
        const struct stat st = StatOf(temp);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(TempFolder(), temp); // every call, and every process, the same folder
        EXPECT_TRUE(warnings.contains("Temporary folder " + usual))
            << warnings.lines().join('\n').toStdString();
        EXPECT_TRUE(QDir(mine.path()).isEmpty());
    }
}

TEST(OtherUser, SessionFolderTakenFirstIsRefusedForAPrivateOne)
{
    SKIP_UNLESS_OTHER_USER();
    vb::test::SharedTempDir shared;
    QTemporaryDir cache;
    vb::test::TestSession session;
    EnvGuard runtime("XDG_RUNTIME_DIR", shared.path());
    EnvGuard cacheHome("XDG_CACHE_HOME", cache.path());
    const QString usual = shared.filePath("verbarium7-" + kUid);
    ASSERT_EQ(vb::test::RunAsOtherUser("mkdir -m 777 '" + usual + "'"), 0);

    const QString dir = QString::fromStdString(SessionDir());
    EXPECT_EQ(dir, cache.path() + "/verbarium7/run-" + kUid + "/" + session.name() + "/");
    EXPECT_EQ(StatOf(dir).st_mode & 0777, 0700u);
    EXPECT_EQ(StatOf(dir).st_uid, ::getuid());
}

// A file in a private folder is opened only when it is a plain file of the user's, and never
// through a link.
TEST(PrivateFile, OpensOnlyPlainFilesOfTheUser)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep me");
    v.close();
    const QString link = dir.filePath("link");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case {
        const char *what;
        QString path;
        int flags;
        int error;
    };
    const Case cases[] = {
        { "link, truncating", link, O_WRONLY | O_CREAT | O_TRUNC, ELOOP },
        { "link, reading", link, O_RDONLY, ELOOP },
        { "fifo (no waiting for a writer)", fifo, O_RDONLY, EINVAL },
        { "folder", dir.path(), O_RDONLY, EINVAL },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        errno = 0;
        EXPECT_EQ(OpenPrivateFile(c.path, c.flags), -1);
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
    EXPECT_EQ(Contents(victim), "keep me");

    const QString fresh = dir.filePath("fresh");
    const int fd = OpenPrivateFile(fresh, O_WRONLY | O_CREAT | O_EXCL);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    EXPECT_EQ(StatOf(fresh).st_mode & 0777, 0600u);
    const int again = OpenPrivateFile(fresh, O_WRONLY | O_TRUNC);
    ASSERT_GE(again, 0);
    ::close(again);
    EXPECT_EQ(Contents(fresh), "");
}

TEST(OtherUser, PrivateFileOfAnotherOwnerIsRefusedAndKept)
{
    SKIP_UNLESS_OTHER_USER();
    vb::test::SharedTempDir shared;
    const QString theirs = shared.filePath("theirs");
    ASSERT_EQ(vb::test::RunAsOtherUser("echo theirs > '" + theirs + "'"), 0);
    errno = 0;
    EXPECT_EQ(OpenPrivateFile(theirs, O_WRONLY | O_TRUNC), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(Contents(theirs), "theirs\n");
}

namespace
{

std::string ShmPath(const std::string &name)
{
    return "/dev/shm" + name;
}

// The ways a block name is taken first. `asOther`: the command runs as the other user, else as
// ourselves; $N is the object's path in /dev/shm.
struct TakenBlock {
    const char *how;
    bool asOther;
    const char *command;
    const char *problem;
};
const TakenBlock kTakenBlocks[] = {
    { "another owner", true, "head -c 4096 /dev/zero > \"$N\"; chmod 600 \"$N\"",
        "belongs to another user (uid 65534)" },
    { "another owner, open to all", true, "head -c 4096 /dev/zero > \"$N\"; chmod 666 \"$N\"",
        "belongs to another user (uid 65534)" },
    { "a link of another user", true, "ln -s /dev/null \"$N\"", "is a link" },
    { "ours, but open to others", false, "head -c 4096 /dev/zero > \"$N\"; chmod 644 \"$N\"",
        "is open to other users (mode 0644)" },
};

void Take(const TakenBlock &c, const std::string &name)
{
    const QString script = QStringLiteral("N='%1'; %2")
                               .arg(QString::fromStdString(ShmPath(name)),
                                   QString::fromUtf8(c.command));
    if (c.asOther) {
        ASSERT_EQ(vb::test::RunAsOtherUser(script), 0);
    } else {
        ASSERT_EQ(QProcess::execute("/bin/sh", { "-c", script }), 0);
    }
}

} // namespace

// The window counter of a session whose name another user took first: the suite still numbers
// its windows, from a private block that every process of the session finds.
TEST(OtherUser, WindowCounterNameTakenFirstGivesWayToAPrivateBlock)
{
    SKIP_UNLESS_OTHER_USER();
    for (const TakenBlock &c : kTakenBlocks) {
        SCOPED_TRACE(c.how);
        vb::test::TestSession session;
        const std::string usual = SessionShmName("windows");
        Take(c, usual);
        const struct stat before = StatOf(QString::fromStdString(ShmPath(usual)));

        vb::test::WarningCapture warnings;
        const WindowId first = AllocateWindowId();
        const WindowId second = AllocateWindowId();
        EXPECT_NE(first, 0u);
        EXPECT_EQ(second, first + 1);
        const QString message = QString::fromStdString(
            "Shared memory " + usual + " " + c.problem + "; using a private block instead.");
        EXPECT_TRUE(warnings.contains(message)) << warnings.lines().join('\n').toStdString();

        const std::string used = SessionBlockName("windows");
        EXPECT_NE(used, usual);
        EXPECT_TRUE(used.starts_with(SessionShmName("p")));
        // Another opener of the session (as a second process would) meets the same counter.
        SharedMemory other;
        ASSERT_EQ(other.OpenOrCreateSessionBlock("windows", 8), SharedMemory::Result::Opened);
        EXPECT_EQ(other.name(), used);
        EXPECT_EQ(static_cast<const std::uint32_t *>(other.data())[1], second);
        // The object in the way is left as it was.
        const struct stat after = StatOf(QString::fromStdString(ShmPath(usual)));
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        ::unlink(ShmPath(usual).c_str());
    }
}

TEST(OtherUser, SingleInstanceNameTakenFirstGivesWayToAPrivateBlock)
{
    SKIP_UNLESS_OTHER_USER();
    vb::test::TestSession session;
    const std::string exe = "/opt/verbarium-test/other-user-tool7";
    const std::string usual = TadpInstanceControl::BlockNameFor(exe);
    Take(kTakenBlocks[0], usual);
    {
        TadpInstanceControl control(exe);
        bool go = false;
        EXPECT_NO_THROW(go = control.Loaded(7));
        EXPECT_TRUE(go);
    }
    // A second start in the session meets the first one's block: it gives way while the
    // first is registered.
    vb::test::Peer first({ "instance", QString::fromStdString(exe), "1" });
    ASSERT_TRUE(first.ReadUntil("go ").startsWith("go "));
    vb::test::Peer second({ "instance", QString::fromStdString(exe), "1" });
    EXPECT_TRUE(second.ReadUntil("giveway ").startsWith("giveway "));
    ::unlink(ShmPath(usual).c_str());
}

// Processes of the session that start together, each finding the name taken, agree on one
// private block: their window numbers never repeat.
TEST(OtherUser, ProcessesStartingTogetherMeetInOnePrivateBlock)
{
    SKIP_UNLESS_OTHER_USER();
    vb::test::TestSession session;
    const std::string usual = SessionShmName("windows");
    Take(kTakenBlocks[0], usual);
    std::vector<std::unique_ptr<vb::test::Peer>> receivers;
    for (int i = 0; i < 6; ++i)
        receivers.push_back(std::make_unique<vb::test::Peer>(QStringList { "receive" }));
    QSet<QString> windows;
    for (auto &receiver : receivers) {
        const QString line = receiver->ReadUntil("window ");
        ASSERT_TRUE(line.startsWith("window ")) << line.toStdString();
        windows.insert(line);
    }
    EXPECT_EQ(windows.size(), 6);
    EXPECT_NE(SessionBlockName("windows"), usual);
    ::unlink(ShmPath(usual).c_str());
}
