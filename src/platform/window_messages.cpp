// Posted messages between windows of the suite's processes: datagram sockets in the session
// folder, received through the Qt event loop, with a per-process outgoing queue for receivers
// whose socket queue is full (the kernel keeps only a handful of datagrams per socket).

#include "platform/window_messages.h"

#include "platform/session.h"
#include "platform/shared_memory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace vb::platform
{

namespace
{

using Datagram = std::array<std::byte, kMessageSize>;

constexpr std::uint32_t kCounterMagic = 0x57374256; // "VB7W" as little-endian bytes
constexpr int kSocketBuffer = 1 << 20; // raised so that bursts are not lost
constexpr std::size_t kMaxIdleChannels = 128;

void PutU32(std::byte *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(const std::byte *p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

bool FillAddress(const std::string &path, sockaddr_un &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Connects a fresh non-blocking datagram socket to `path`; -1 with errno set when it fails.
int ConnectTo(const std::string &path)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int size = kSocketBuffer;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// ---- windows of this process ----

std::mutex g_ownMutex;
std::unordered_map<std::string, MessageWindow *> g_ownWindows; // by socket path

// ---- the counter block ----

std::mutex g_counterMutex;
SharedMemory g_counterBlock;

} // namespace

std::array<std::byte, kMessageSize> EncodeMessage(WindowId target, const PostedMessage &m)
{
    Datagram d {};
    PutU32(d.data(), kMessageMagic);
    PutU32(d.data() + 4, target);
    PutU32(d.data() + 8, m.msg);
    PutU32(d.data() + 12, m.wParam);
    PutU32(d.data() + 16, m.lParam);
    return d;
}

std::optional<PostedMessage> DecodeMessage(
    std::span<const std::byte> datagram, std::optional<unsigned> senderUid, WindowId self)
{
    if (!senderUid || *senderUid != ::getuid())
        return std::nullopt;
    if (datagram.size() != kMessageSize || GetU32(datagram.data()) != kMessageMagic
        || GetU32(datagram.data() + 4) != self)
        return std::nullopt;
    return PostedMessage { GetU32(datagram.data() + 8), GetU32(datagram.data() + 12),
        GetU32(datagram.data() + 16) };
}

namespace
{

// SessionDir() checks the folder on every call; posting asks for it each time, so the answer is
// kept while the variables that choose the session stay the same.
std::string CachedSessionDir()
{
    static std::mutex mutex;
    static std::string key;
    static std::string dir;
    const char *session = std::getenv("VERBARIUM_SESSION");
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string now = std::string(session ? session : "") + '\n' + (runtime ? runtime : "");
    std::lock_guard lock(mutex);
    if (dir.empty() || now != key) {
        dir = SessionDir();
        key = std::move(now);
    }
    return dir;
}

} // namespace

std::string WindowSocketPath(WindowId id)
{
    const std::string dir = CachedSessionDir();
    if (dir.empty() || id == 0)
        return {};
    return dir + "w" + std::to_string(id);
}

WindowId AllocateWindowId()
{
    std::lock_guard lock(g_counterMutex);
    const std::string name = SessionShmName("windows");
    // The session can change between calls (tests give each case its own).
    if (!g_counterBlock.isOpen() || g_counterBlock.requestedName() != name) {
        if (g_counterBlock.OpenOrCreateSessionBlock("windows", 8) == SharedMemory::Result::Failed)
            return 0;
    }
    auto *words = static_cast<std::uint32_t *>(g_counterBlock.data());
    std::atomic_ref<std::uint32_t> magic(words[0]);
    // A block of an older layout is simply taken over: the counter only has to move on.
    if (magic.load() != kCounterMagic)
        magic.store(kCounterMagic);
    std::atomic_ref<std::uint32_t> next(words[1]);
    for (;;) {
        const std::uint32_t id = next.fetch_add(1) + 1;
        if (id != 0)
            return id;
    }
}

// ---- outgoing side ----

namespace
{

// Stops a notifier and lets it go once control is back in the event loop (it may be the one
// whose signal is running); its socket may be closed right after.
void RetireNotifier(QPointer<QSocketNotifier> &notifier)
{
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier.clear();
}

struct Channel {
    int fd = -1;
    std::deque<Datagram> pending;
    QPointer<QSocketNotifier> notifier; // lives in the application's thread
    // Posts since the queue was last found full: while it is, only every 32nd post tries the
    // socket, the others just queue (the notifier or FlushPostedMessages empties the queue).
    unsigned postsWhileFull = 0;
};

class Flusher;

// Everything this process posts to other processes goes through one Outbox.
class Outbox
{
public:
    ~Outbox()
    {
        // Deliver what full queues held back before the process goes, within a short bound.
        FlushWait(1000);
        std::lock_guard lock(m_mutex);
        for (auto &[id, ch] : m_channels)
            if (ch.fd >= 0)
                ::close(ch.fd);
    }

    enum class Sent { Ok, Full, Gone };

    bool Post(WindowId id, const Datagram &d)
    {
        // Channels are known by socket path, so that a change of session never reuses one.
        const std::string target = WindowSocketPath(id);
        if (target.empty())
            return false;
        bool arm = false;
        bool ok = false;
        {
            std::lock_guard lock(m_mutex);
            Channel &ch = m_channels[target];
            if (ch.fd < 0 && !Reconnect(target, ch)) {
                DropLocked(target);
                return false;
            }
            if (!ch.pending.empty() && (++ch.postsWhileFull % 32) == 0)
                FlushLocked(target, ch);
            if (!m_channels.contains(target))
                return false; // went away while flushing
            if (ch.pending.empty()) {
                switch (SendLocked(target, ch, d)) {
                case Sent::Ok:
                    ok = true;
                    break;
                case Sent::Full:
                    ch.pending.push_back(d);
                    ch.postsWhileFull = 0;
                    arm = true; // the queue just began: wake the flusher
                    ok = true;
                    break;
                case Sent::Gone:
                    DropLocked(target);
                    return false;
                }
            } else if (ch.pending.size() < kMaxPendingPerWindow) {
                ch.pending.push_back(d);
                ok = true;
            }
            if (m_channels.size() > kMaxIdleChannels)
                EvictIdleLocked(target);
        }
        if (arm)
            ArmFlusher();
        return ok;
    }

    std::size_t Pending()
    {
        std::lock_guard lock(m_mutex);
        std::size_t n = 0;
        for (const auto &[id, ch] : m_channels)
            n += ch.pending.size();
        return n;
    }

    bool FlushWait(int timeoutMs)
    {
        const auto deadline
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::vector<pollfd> fds;
            {
                std::lock_guard lock(m_mutex);
                std::vector<std::string> ids;
                for (auto &[id, ch] : m_channels)
                    if (!ch.pending.empty())
                        ids.push_back(id);
                for (const std::string &id : ids) {
                    auto it = m_channels.find(id);
                    if (it != m_channels.end())
                        FlushLocked(id, it->second);
                }
                for (auto &[id, ch] : m_channels)
                    if (!ch.pending.empty() && ch.fd >= 0)
                        fds.push_back(pollfd { ch.fd, POLLOUT, 0 });
            }
            if (fds.empty())
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left.count(), 50)));
        }
    }

    // Called by the flusher in the application's thread when a socket can take more.
    void OnWritable(const std::string &target)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_channels.find(target);
        if (it == m_channels.end())
            return;
        FlushLocked(target, it->second);
        it = m_channels.find(target);
        if (it != m_channels.end() && it->second.pending.empty() && it->second.notifier)
            it->second.notifier->setEnabled(false);
    }

    // Gives up whatever still waits for `id`.
    void GiveUp(WindowId id)
    {
        const std::string target = WindowSocketPath(id);
        std::lock_guard lock(m_mutex);
        auto it = m_channels.find(target);
        if (it != m_channels.end())
            it->second.pending.clear();
    }

    // Called by the flusher in the application's thread: a notifier for every waiting channel.
    void ArmNotifiers(QObject *owner);

private:
    bool Reconnect(const std::string &target, Channel &ch)
    {
        if (ch.notifier) {
            // The notifier watches the old socket; it can only go in its own thread.
            if (QThread::currentThread() != ch.notifier->thread())
                return false;
            RetireNotifier(ch.notifier);
        }
        if (ch.fd >= 0)
            ::close(ch.fd);
        ch.fd = ConnectTo(target);
        return ch.fd >= 0;
    }

    Sent SendLocked(const std::string &target, Channel &ch, const Datagram &d)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const ssize_t n = ::send(ch.fd, d.data(), d.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n == static_cast<ssize_t>(d.size()))
                return Sent::Ok;
            if (errno == EINTR) {
                --attempt;
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)
                return Sent::Full;
            // The receiver closed its socket; a window of the same number may be there again.
            if (attempt == 0 && (errno == ECONNREFUSED || errno == ENOTCONN)
                && Reconnect(target, ch))
                continue;
            return Sent::Gone;
        }
        return Sent::Gone;
    }

    void FlushLocked(const std::string &target, Channel &ch)
    {
        while (!ch.pending.empty()) {
            const Sent s = SendLocked(target, ch, ch.pending.front());
            if (s == Sent::Ok)
                ch.pending.pop_front();
            else if (s == Sent::Full)
                return;
            else {
                DropLocked(target);
                return;
            }
        }
    }

    // Forgets a gone window. A channel watched by a notifier keeps its socket until the
    // notifier (in the application's thread) is gone, so only its queue is emptied then.
    void DropLocked(const std::string &target)
    {
        auto it = m_channels.find(target);
        if (it == m_channels.end())
            return;
        it->second.pending.clear();
        if (it->second.notifier) {
            if (QThread::currentThread() == it->second.notifier->thread()) {
                RetireNotifier(it->second.notifier);
            } else {
                it->second.notifier->deleteLater();
                return; // the socket stays open until the next post finds the notifier gone
            }
        }
        if (it->second.fd >= 0)
            ::close(it->second.fd);
        m_channels.erase(it);
    }

    void EvictIdleLocked(const std::string &keep)
    {
        for (auto it = m_channels.begin(); it != m_channels.end();) {
            if (it->first != keep && it->second.pending.empty() && !it->second.notifier) {
                if (it->second.fd >= 0)
                    ::close(it->second.fd);
                it = m_channels.erase(it);
            } else {
                ++it;
            }
        }
    }

    void ArmFlusher();

    std::mutex m_mutex;
    std::unordered_map<std::string, Channel> m_channels; // by socket path
    QPointer<Flusher> m_flusher;
    friend class Flusher;
};

Outbox &TheOutbox()
{
    static Outbox outbox;
    return outbox;
}

// Lives in the application's thread and wakes it when a full socket queue has room again.
class Flusher : public QObject
{
public:
    using QObject::QObject;
    void Arm() { TheOutbox().ArmNotifiers(this); }
};

void Outbox::ArmNotifiers(QObject *owner)
{
    std::lock_guard lock(m_mutex);
    for (auto &[id, ch] : m_channels) {
        if (ch.pending.empty() || ch.fd < 0)
            continue;
        if (!ch.notifier) {
            const std::string target = id;
            ch.notifier = new QSocketNotifier(ch.fd, QSocketNotifier::Write, owner);
            QObject::connect(ch.notifier.data(), &QSocketNotifier::activated, owner,
                [target] { TheOutbox().OnWritable(target); });
        }
        ch.notifier->setEnabled(true);
    }
}

void Outbox::ArmFlusher()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return; // no event loop: the next post or FlushPostedMessages delivers
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [] { TheOutbox().ArmFlusher(); }, Qt::QueuedConnection);
        return;
    }
    Flusher *f = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!m_flusher)
            m_flusher = new Flusher(app);
        f = m_flusher.data();
    }
    f->Arm();
}

} // namespace

bool PostWindowMessage(
    WindowId target, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)
{
    if (target == 0)
        return false;
    {
        std::lock_guard lock(g_ownMutex);
        auto it = g_ownWindows.find(WindowSocketPath(target));
        if (it != g_ownWindows.end()) {
            MessageWindow *w = it->second;
            return QMetaObject::invokeMethod(
                w, [w, msg, wParam, lParam] { w->DeliverLocal(msg, wParam, lParam); },
                Qt::QueuedConnection);
        }
    }
    return TheOutbox().Post(target, EncodeMessage(target, PostedMessage { msg, wParam, lParam }));
}

bool IsWindow(WindowId id)
{
    if (id == 0)
        return false;
    const std::string path = WindowSocketPath(id);
    {
        std::lock_guard lock(g_ownMutex);
        if (g_ownWindows.contains(path))
            return true;
    }
    const int fd = ConnectTo(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool PostLastWindowMessage(WindowId target, std::uint32_t msg, std::uint32_t wParam,
    std::uint32_t lParam, int timeoutMs)
{
    if (target == 0)
        return false;
    {
        std::lock_guard lock(g_ownMutex);
        if (g_ownWindows.contains(WindowSocketPath(target)))
            return PostWindowMessage(target, msg, wParam, lParam);
    }
    TheOutbox().GiveUp(target);
    const int fd = ConnectTo(WindowSocketPath(target));
    if (fd < 0)
        return false;
    const Datagram d = EncodeMessage(target, PostedMessage { msg, wParam, lParam });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool sent = false;
    for (;;) {
        if (::send(fd, d.data(), d.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
            == static_cast<ssize_t>(d.size())) {
            sent = true;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS)
            break; // the window is gone
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p { fd, POLLOUT, 0 };
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    ::close(fd);
    return sent;
}

bool FlushPostedMessages(int timeoutMs)
{
    return TheOutbox().FlushWait(timeoutMs);
}

std::size_t PendingPostedMessages()
{
    return TheOutbox().Pending();
}

// ---- receiving side ----

MessageWindow::MessageWindow(QObject *parent)
    : QObject(parent)
{
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const int on = 1;
    int size = kSocketBuffer;
    ::setsockopt(m_fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);

    // Identifiers are unique while the counter block lives; a socket left by a crashed process
    // under a reused number is taken over, a live one is skipped.
    for (int attempt = 0; attempt < 64 && m_id == 0; ++attempt) {
        const WindowId id = AllocateWindowId();
        const std::string path = WindowSocketPath(id);
        sockaddr_un addr;
        if (id == 0 || !FillAddress(path, addr)) {
            m_error = QStringLiteral("No safe session folder for messages");
            break;
        }
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0) {
            m_id = id;
            m_path = path;
            break;
        }
        if (errno != EADDRINUSE) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        const int probe = ConnectTo(path);
        if (probe >= 0) {
            ::close(probe);
            continue;
        }
        ::unlink(path.c_str());
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0) {
            m_id = id;
            m_path = path;
        }
    }
    if (m_id == 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("No free window number");
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    ::chmod(m_path.c_str(), 0600);
    {
        std::lock_guard lock(g_ownMutex);
        g_ownWindows[m_path] = this;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &MessageWindow::ReadPending);
}

MessageWindow::~MessageWindow()
{
    if (m_id != 0) {
        std::lock_guard lock(g_ownMutex);
        g_ownWindows.erase(m_path);
    }
    m_notifier.reset();
    if (m_fd >= 0) {
        ::unlink(m_path.c_str());
        ::close(m_fd);
    }
}

void MessageWindow::DeliverLocal(quint32 msg, quint32 wParam, quint32 lParam)
{
    emit messageReceived(msg, wParam, lParam);
}

void MessageWindow::NoteDropped(std::optional<unsigned> senderUid, bool truncated)
{
    ++m_dropped;
    const auto now = std::chrono::steady_clock::now();
    if (m_lastDropReport && now - *m_lastDropReport < std::chrono::minutes(1))
        return;
    const QString sender = senderUid ? QStringLiteral("uid %1").arg(*senderUid)
                                     : QStringLiteral("a sender without credentials");
    const char *why = !senderUid || *senderUid != ::getuid()
        ? "not sent by this user"
        : (truncated ? "too long" : "not a message for this window");
    qWarning("Window %u dropped a message from %s (%s); %llu dropped since the last report, "
             "further drops this minute are not reported.",
        m_id, qPrintable(sender), why,
        static_cast<unsigned long long>(m_dropped - m_droppedAtLastReport));
    m_lastDropReport = now;
    m_droppedAtLastReport = m_dropped;
}

void MessageWindow::ReadPending()
{
    QPointer<MessageWindow> alive(this);
    constexpr int kBatch = 32;
    struct Slot {
        std::array<std::byte, kMessageSize + 1> data;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec iov;
    };
    std::array<Slot, kBatch> buffers;
    std::array<mmsghdr, kBatch> headers;
    // A bounded number of datagrams per wake-up keeps the window responsive; the notifier
    // fires again while more wait.
    for (int round = 0; round < 32; ++round) {
        for (int i = 0; i < kBatch; ++i) {
            buffers[i].iov = iovec { buffers[i].data.data(), buffers[i].data.size() };
            headers[i] = mmsghdr {};
            headers[i].msg_hdr.msg_iov = &buffers[i].iov;
            headers[i].msg_hdr.msg_iovlen = 1;
            headers[i].msg_hdr.msg_control = buffers[i].control;
            headers[i].msg_hdr.msg_controllen = sizeof buffers[i].control;
        }
        const int got
            = ::recvmmsg(m_fd, headers.data(), kBatch, MSG_DONTWAIT | MSG_CMSG_CLOEXEC, nullptr);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < got; ++i) {
            msghdr &mh = headers[i].msg_hdr;
            std::optional<unsigned> uid;
            for (cmsghdr *c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS
                    && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                    ucred cred;
                    std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                    uid = cred.uid;
                } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                    // Nobody sends descriptors to a window: close whatever came along.
                    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                    for (std::size_t k = 0; k < count; ++k) {
                        int fd;
                        std::memcpy(&fd, CMSG_DATA(c) + k * sizeof(int), sizeof fd);
                        ::close(fd);
                    }
                }
            }
            const bool truncated = (mh.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
            const auto m = truncated
                ? std::nullopt
                : DecodeMessage(
                    std::span<const std::byte>(buffers[i].data.data(), headers[i].msg_len), uid,
                    m_id);
            if (!m) {
                NoteDropped(uid, truncated);
                continue;
            }
            emit messageReceived(m->msg, m->wParam, m->lParam);
            if (!alive)
                return;
        }
        if (got < kBatch)
            return;
    }
}

} // namespace vb::platform
