#include "vbbuf/buffer_data.h"

#include "platform/session.h"
#include "platform/shared_memory.h"

#include <QDebug>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vb::vbbuf::detail
{

namespace
{

struct Attachment {
    std::mutex guard; // serialises attaching and detaching
    std::atomic<Segment *> segment { nullptr };
    vb::platform::SharedMemory shm;
    std::unique_ptr<Segment> local; // used when shared memory cannot be had
    bool shared = false;
};

Attachment &State()
{
    static Attachment *a = new Attachment; // lives until exit, also for late accessors
    return *a;
}

// The session's buffer is the session block "vbbuf" (under a private name when the usual one
// is taken by another user's object).
constexpr const char *kSegmentSuffix = "vbbuf";

bool InitMutex(pthread_mutex_t *m, bool shared)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return false;
    bool ok = true;
    if (shared) {
        ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0
            && pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0;
    }
    ok = ok && pthread_mutex_init(m, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

void InitContents(Segment *seg)
{
    std::memset(&seg->data, 0, sizeof(seg->data));
    FillDefaults(seg->data.settings, QString());
}

bool HeaderMatches(const SegmentHeader &h)
{
    return h.magic == kMagic && h.version == kLayoutVersion && h.size == sizeof(Segment);
}

std::uint32_t LoadState(Segment *seg)
{
    return std::atomic_ref<std::uint32_t>(seg->header.state).load(std::memory_order_acquire);
}

// Retry: too small, perhaps still being sized by its creator; Replace: another layout, or
// an initialiser that died.
enum class Outcome { Ready, Retry, Replace, Failed };

// One attempt to open or create the segment and see it ready.
Outcome TryAttach(Attachment &a, bool create)
{
    using vb::platform::SharedMemory;
    SharedMemory::Result r;
    if (create) {
        r = a.shm.OpenOrCreateSessionBlock(kSegmentSuffix, sizeof(Segment));
    } else {
        r = a.shm.OpenExistingSessionBlock(kSegmentSuffix, sizeof(Segment))
            ? SharedMemory::Result::Opened
            : SharedMemory::Result::Failed;
    }
    if (r == SharedMemory::Result::Failed) {
        if (a.shm.lastError() == EINVAL)
            return Outcome::Retry; // smaller: another layout, or still being sized
        return Outcome::Failed;
    }
    auto *seg = static_cast<Segment *>(a.shm.data());
    std::atomic_ref<std::uint32_t> state(seg->header.state);
    std::uint32_t expected = 0;
    if (state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        // This process initialises the fresh segment.
        seg->header.magic = kMagic;
        seg->header.version = kLayoutVersion;
        seg->header.size = sizeof(Segment);
        if (!InitMutex(&seg->mutex, true)) {
            a.shm.Close();
            return Outcome::Failed;
        }
        InitContents(seg);
        state.store(2, std::memory_order_release);
        return Outcome::Ready;
    }
    // Another process initialises it, or it is ready.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (LoadState(seg) == 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (LoadState(seg) == 2 && HeaderMatches(seg->header))
        return Outcome::Ready;
    // Another layout, or an initialiser that died: start again with a fresh segment.
    a.shm.Close();
    return Outcome::Replace;
}

bool Attach(Attachment &a, bool create)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A segment being sized by its creator looks too small for a moment; wait a little
        // before taking it for one of another layout.
        Outcome o = Outcome::Retry;
        for (int i = 0; i < 50 && o == Outcome::Retry; ++i) {
            o = TryAttach(a, create);
            if (o == Outcome::Retry)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (o == Outcome::Ready)
            return true;
        if (o == Outcome::Failed)
            return false;
        if (!create)
            return false;
        qWarning("settings buffer: replacing a segment of another layout");
        vb::platform::SharedMemory::UnlinkSessionBlock(kSegmentSuffix);
    }
    return false;
}

Segment *UseLocal(Attachment &a)
{
    if (!a.local) {
        a.local = std::make_unique<Segment>();
        std::memset(a.local.get(), 0, sizeof(Segment));
        a.local->header = { kMagic, kLayoutVersion, sizeof(Segment), 2, 0 };
        InitMutex(&a.local->mutex, false);
        InitContents(a.local.get());
    }
    a.shared = false;
    return a.local.get();
}

bool Setup(bool create)
{
    Attachment &a = State();
    std::lock_guard<std::mutex> g(a.guard);
    if (a.segment.load(std::memory_order_acquire))
        return a.shared;
    if (Attach(a, create)) {
        a.shared = true;
        a.segment.store(static_cast<Segment *>(a.shm.data()), std::memory_order_release);
        return true;
    }
    if (!create)
        return false;
    qWarning("settings buffer: shared memory unavailable (error %d); settings stay private "
             "to this process",
        a.shm.lastError());
    a.segment.store(UseLocal(a), std::memory_order_release);
    return false;
}

} // namespace

Segment *CurrentSegment()
{
    Segment *s = State().segment.load(std::memory_order_acquire);
    if (s)
        return s;
    Setup(true);
    return State().segment.load(std::memory_order_acquire);
}

Lock::Lock()
    : m_segment(CurrentSegment())
{
    int rc = pthread_mutex_lock(&m_segment->mutex);
    if (rc == EOWNERDEAD) {
        // A process died holding the lock; its last copy was a plain memcpy of one value,
        // so the data stays usable.
        pthread_mutex_consistent(&m_segment->mutex);
        rc = 0;
    }
    m_locked = rc == 0;
}

Lock::~Lock()
{
    if (m_locked)
        pthread_mutex_unlock(&m_segment->mutex);
}

} // namespace vb::vbbuf::detail

namespace vb::vbbuf
{

bool SetupVbbufSharing()
{
    return detail::Setup(true);
}

bool AttachExistingVbbuf()
{
    return detail::Setup(false);
}

void DetachVbbufSharing()
{
    auto &a = detail::State();
    std::lock_guard<std::mutex> g(a.guard);
    a.segment.store(nullptr, std::memory_order_release);
    a.shm.Close();
    a.shared = false;
    // The private buffer, if any, is kept: a late accessor elsewhere may still point at it.
}

bool VbbufIsShared()
{
    auto &a = detail::State();
    std::lock_guard<std::mutex> g(a.guard);
    return a.segment.load() != nullptr && a.shared;
}

void UnlinkVbbuf()
{
    vb::platform::SharedMemory::UnlinkSessionBlock(detail::kSegmentSuffix);
}

} // namespace vb::vbbuf
