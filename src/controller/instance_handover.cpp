/*
 * Carries out a second start's hand-over. HandoverTurn makes second starts take turns through an
 * exclusive flock on a file in the session folder. HandRequestToFirstController then stores the
 * request in the settings buffer and posts the request message with a random token. It processes
 * events until a matching answer arrives or the deadline passes. The turn is held until the
 * function returns, so the next second start waits until this one has been answered or has given
 * up.
 */
#include "controller/instance_handover.h"

#include "platform/session.h"
#include "runtime/messages.h"
#include "vbbuf/vbbuf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vb::controller
{

namespace
{

// The turn of one second start: an exclusive lock on a file in the private session folder.
class HandoverTurn
{
public:
    HandoverTurn()
    {
        const std::string dir = platform::SessionDir();
        if (dir.empty()) {
            m_error = QStringLiteral("the session folder is not private to this user");
            return;
        }
        const std::string path = dir + "handover.lock";
        // O_NOFOLLOW refuses a symbolic link at the lock path, and 0600 limits a newly created
        // file to this user; the file is only locked, never written.
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~HandoverTurn()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    HandoverTurn(const HandoverTurn &) = delete;
    HandoverTurn &operator=(const HandoverTurn &) = delete;

    // Waits for the turn (processing events) until `deadline` of `clock`.
    bool Take(const QElapsedTimer &clock, int deadlineMs)
    {
        if (m_fd < 0)
            return false;
        // The lock is tried without blocking so that events are processed between 20 ms tries; any
        // error other than contention or interruption ends the wait.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                m_error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            if (clock.elapsed() >= deadlineMs) {
                m_error = QStringLiteral("other starts kept the hand-over busy");
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        return true;
    }
    const QString &error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace

HandoverResult HandRequestToFirstController(
    platform::MessageWindow &own, WindowId first, const QString &request, int timeoutMs)
{
    HandoverResult result;
    if (first == 0 || !own.isValid()) {
        result.error = QStringLiteral("no Controller window to hand the request to");
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    HandoverTurn turn;
    // The turn runs on the same clock as the whole hand-over, so time spent waiting for it
    // shortens the time left for the answer.
    if (!turn.Take(clock, timeoutMs)) {
        result.error = turn.error();
        return result;
    }
    std::uint32_t token = 0;
    // A zero draw is repeated, so the token is never zero.
    while (token == 0)
        token = QRandomGenerator::global()->generate();
    // The handler captures result and token by reference; it is disconnected before the function
    // returns.
    const QMetaObject::Connection answer = QObject::connect(&own,
        &platform::MessageWindow::messageReceived, &own, [&](quint32 msg, quint32 wParam, quint32) {
            if (msg == runtime::msg_external_request_taken && wParam == token)
                result.taken = true;
        });
    vbbuf::SetMyTempFilename(request);
    // Starting one interval in the past makes the first post happen at once: 0 - (-500) = 500
    // passes the test.
    qint64 lastPost = -kHandoverRetryMs;
    while (!result.taken && clock.elapsed() < timeoutMs) {
        if (clock.elapsed() - lastPost >= kHandoverRetryMs) {
            platform::PostWindowMessage(first, runtime::msg_external_request, own.id(), token);
            lastPost = clock.elapsed();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!result.taken)
            QThread::msleep(5);
    }
    QObject::disconnect(answer);
    // Only a request still equal to ours is cleared, so one stored by someone else in the meantime
    // is kept.
    if (!result.taken && vbbuf::GetMyTempFilename() == request)
        vbbuf::SetMyTempFilename(QString()); // not left for a Controller that wakes up later
    if (!result.taken)
        result.error = QStringLiteral("the running Controller did not answer within %1 seconds")
                           .arg(timeoutMs / 1000);
    return result;
}

} // namespace vb::controller
