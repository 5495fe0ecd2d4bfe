// The settings buffer of a session whose name another user took first in /dev/shm: the suite
// refuses that object and shares a private buffer that every process of the session finds.

#include "other_user.h"
#include "test_session.h"

#include "platform/session.h"
#include "platform/shared_memory.h"
#include "vbbuf/buffer_data.h"
#include "vbbuf/vbbuf.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vb::vbbuf;

namespace
{

QString Probe(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VBBUF_PROBE), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(OtherUser, SettingsBufferNameTakenFirstGivesWayToASharedPrivateBuffer)
{
    const QString why = vb::test::CannotActAsOtherUser();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    vb::test::TestSession session;
    DetachVbbufSharing();
    const std::string usual = vb::platform::SessionShmName("vbbuf");
    const QString path = QString::fromStdString("/dev/shm" + usual);
    // A block of the right size, ready to be taken for the session's.
    ASSERT_EQ(vb::test::RunAsOtherUser(
                  QStringLiteral("head -c %1 /dev/zero > '%2'; chmod 666 '%2'")
                      .arg(sizeof(detail::Segment))
                      .arg(path)),
        0);

    vb::test::WarningCapture warnings;
    ASSERT_TRUE(SetupVbbufSharing());
    EXPECT_TRUE(VbbufIsShared());
    EXPECT_TRUE(warnings.contains(QString::fromStdString(
        "Shared memory " + usual + " belongs to another user (uid 65534); using a private "
                                   "block instead.")))
        << warnings.lines().join('\n').toStdString();
    EXPECT_EQ(GetIgnoreTagsSpan(), 200); // the defaults, not what the other user wrote

    // Another process of the session shares the same buffer, both ways.
    SetUserReadWriteFolder(QStringLiteral("/mine"));
    EXPECT_EQ(Probe({ QStringLiteral("get-folder") }), QStringLiteral("/mine"));
    Probe({ QStringLiteral("set-folder"), QStringLiteral("/from/probe") });
    EXPECT_EQ(GetUserReadWriteFolder(), QStringLiteral("/from/probe"));

    // The other user's object was neither written nor removed.
    QFile theirs(path);
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), QByteArray(int(sizeof(detail::Segment)), '\0'));
    struct stat st {
    };
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_uid, vb::test::kOtherUid);

    UnlinkVbbuf();
    DetachVbbufSharing();
    EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0); // still theirs, still there
    ::unlink(path.toLocal8Bit().constData());
}
