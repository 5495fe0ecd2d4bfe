#pragma once

// Window identifiers and posted messages between the suite's processes.
//
// A window identifier (WindowId) names a message endpoint: an AF_UNIX datagram socket bound at
// "<SessionDir()>/w<id>". Identifiers come from a counter in the session's shared block
// SessionShmName("windows") (layout below), so they are unique among the live windows of one
// session. A message is one 20-byte datagram, little-endian:
//
//   offset 0  u32 magic   0x4D374256 ("VB7M")
//   offset 4  u32 target  the receiving window's identifier
//   offset 8  u32 msg
//   offset 12 u32 wParam
//   offset 16 u32 lParam
//
// Receivers drop datagrams of another size, magic or target, and datagrams whose sender (from
// SCM_CREDENTIALS) is another user. Posting never blocks: when the receiver's queue is full the
// message waits in the sender's own outgoing queue (up to kMaxPendingPerWindow per window) and
// is delivered from the Qt event loop (or by FlushPostedMessages) in order.

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace vb::platform
{

using WindowId = std::uint32_t; // 0 = none

inline constexpr std::uint32_t kMessageMagic = 0x4D374256;
inline constexpr std::size_t kMessageSize = 20;
// Outgoing messages one process keeps for one window whose queue is full (the same bound as
// the per-thread queue of a desktop message loop); beyond it posting fails.
inline constexpr std::size_t kMaxPendingPerWindow = 10000;

// One posted message as the receiver sees it.
struct PostedMessage {
    std::uint32_t msg = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
};

// Encodes a datagram for `target`.
std::array<std::byte, kMessageSize> EncodeMessage(WindowId target, const PostedMessage &m);

// The receiver's check of one datagram: right size, magic and target, and a sender of our own
// uid (`senderUid` empty = no credentials came with it, which is refused as well).
std::optional<PostedMessage> DecodeMessage(
    std::span<const std::byte> datagram, std::optional<unsigned> senderUid, WindowId self);

// The socket path of a window in the current session; empty when the session folder is unsafe.
std::string WindowSocketPath(WindowId id);

// Next identifier from the session's counter block: {u32 magic "VB7W", u32 next} (8 bytes,
// the counter an atomic that every process increments). Never 0. 0 when the block is unusable.
WindowId AllocateWindowId();

// A message endpoint owned by this process. Messages arrive through the Qt event loop of the
// thread that created it (also inside QCoreApplication::processEvents()).
class MessageWindow : public QObject
{
    Q_OBJECT
public:
    explicit MessageWindow(QObject *parent = nullptr);
    ~MessageWindow() override;

    // 0 when no endpoint could be made (see errorString()).
    WindowId id() const { return m_id; }
    bool isValid() const { return m_id != 0; }
    QString errorString() const { return m_error; }
    // Datagrams dropped by the checks so far (foreign uid, bad size, magic or target). The
    // first drop of each minute is reported as a warning naming the sender's uid.
    quint64 droppedCount() const { return m_dropped; }

signals:
    void messageReceived(quint32 msg, quint32 wParam, quint32 lParam);

private:
    void ReadPending();
    // Called (queued) for messages posted from this process.
    void DeliverLocal(quint32 msg, quint32 wParam, quint32 lParam);
    void NoteDropped(std::optional<unsigned> senderUid, bool truncated);

    WindowId m_id = 0;
    int m_fd = -1;
    std::string m_path;
    QString m_error;
    quint64 m_dropped = 0;
    quint64 m_droppedAtLastReport = 0;
    std::optional<std::chrono::steady_clock::time_point> m_lastDropReport;
    std::unique_ptr<QSocketNotifier> m_notifier;

    friend bool PostWindowMessage(WindowId, std::uint32_t, std::uint32_t, std::uint32_t);
};

// Posts a message to a window of any process of the session. False when the target is 0 or
// gone, or when this process already holds kMaxPendingPerWindow undelivered messages for it.
// Messages from one process to one window arrive in the order they were posted. A window of
// this process receives its message through the Qt event queue.
bool PostWindowMessage(
    WindowId target, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam);

// True when the window exists: one of this process, or a socket that accepts messages.
bool IsWindow(WindowId id);

// Waits (without an event loop) until every message this process holds back for full queues is
// delivered, or dropped because its window is gone, or until `timeoutMs` passes. True when none
// is left. For short-lived senders before they exit.
bool FlushPostedMessages(int timeoutMs);

// A process's last word to a window of another process (a tool's closing notice). It goes by
// itself: what this process still holds back for that window is given up (the bounded flush
// before exit has had its chance), and the message waits for room in the window's queue for as
// long as the window lives, at most `timeoutMs`. True when delivered. A window of this process
// gets it as PostWindowMessage gives it.
bool PostLastWindowMessage(WindowId target, std::uint32_t msg, std::uint32_t wParam,
    std::uint32_t lParam, int timeoutMs = 60000);

// Number of messages this process holds back for full queues.
std::size_t PendingPostedMessages();

} // namespace vb::platform
