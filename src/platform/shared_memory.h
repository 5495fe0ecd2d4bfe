#pragma once

// Named POSIX shared memory of the suite, and how long it lives.
//
// Lifetime: every process that opens a block here holds a read lock (open file description
// lock) on the block's liveness byte, kLivenessByte, far beyond any block's contents, through a
// descriptor of its own, until it ends or leaves the block's session (LeaveSession). A process
// that ends normally removes each block it held that no other process holds; the first block
// a process opens first removes the user's blocks that nobody holds (left by processes that
// were killed). So a block vanishes with its last user. A remover takes the write lock on the
// liveness byte and checks that the name still names that object before removing it; an
// opener takes its read lock and then checks that its name still names the object it opened,
// and opens again when not, so a block in use is never removed.
//
// Session blocks: the session's block for `suffix` is SessionShmName(suffix). When that name is
// taken by an object that is not the user's own private block (another owner, a mode open to
// others, not a plain block, a link), the object is refused with a message naming it, and a
// private name "/verbarium7.<uid>.<session>.p<16 random hex digits>" is used instead. That name
// is recorded in the session folder (SessionDir(), 0700) in the file "shm-<suffix>", where every
// process of the session finds it first; another user can neither read nor write it.

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace vb::platform
{

inline constexpr off_t kLivenessByte = off_t(1) << 30;

// A named POSIX shared-memory block, private to the user (mode 0600, owner checked on
// open), mapped read/write for the object's lifetime. Move-only.
class SharedMemory
{
public:
    enum class Result { Created, Opened, Failed };

    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(SharedMemory &&other) noexcept;
    SharedMemory &operator=(SharedMemory &&other) noexcept;
    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;

    // Opens the block `name` (a name from SessionShmName) or creates it with `size` zero
    // bytes. A block of another owner, or smaller than `size`, is refused.
    Result OpenOrCreate(const std::string &name, std::size_t size);
    // Opens an existing block only.
    bool OpenExisting(const std::string &name, std::size_t size);
    // The same for the session's block for `suffix`, under its private name when the usual
    // one is taken (see above). A block of the user's own that is smaller than `size` is
    // refused with EINVAL, as above.
    Result OpenOrCreateSessionBlock(const std::string &suffix, std::size_t size);
    bool OpenExistingSessionBlock(const std::string &suffix, std::size_t size);

    void *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool isOpen() const { return m_data != nullptr; }
    // The name of the block opened (or tried last).
    const std::string &name() const { return m_name; }
    // The name asked for: SessionShmName(suffix) for a session block, else name().
    const std::string &requestedName() const { return m_requested; }
    // errno of the last failure, for messages.
    int lastError() const { return m_error; }

    void Close();
    // Removes the name from the system; the mapping of this object stays valid.
    static void Unlink(const std::string &name);
    // Removes the session's block for `suffix` (under the name it goes by), when it is ours.
    static void UnlinkSessionBlock(const std::string &suffix);

private:
    Result MapOpened(int fd, bool created, std::size_t size);
    bool MapFd(int fd, std::size_t size);

    void *m_data = nullptr;
    std::size_t m_size = 0;
    std::string m_name;
    std::string m_requested;
    int m_error = 0;
};

// A descriptor of a session block, opened read/write and held (see above).
struct SessionBlockFd {
    int fd = -1; // -1 on failure
    std::string name; // the name it goes by
    bool created = false; // made by this call (empty, to be sized)
    int error = 0; // errno on failure
};

// Opens (with `create`, creates 0600 when missing) the session's block for `suffix`.
SessionBlockFd OpenSessionBlock(const std::string &suffix, bool create);

// The name the session's block for `suffix` goes by: the recorded private name, else
// SessionShmName(suffix).
std::string SessionBlockName(const std::string &suffix);

// Lets go of this process's hold on the blocks of session `session` and removes those that no
// other process holds (tests end the sessions they made with it).
void LeaveSession(const std::string &session);

// Removes the user's blocks that no process holds; how many went.
int RemoveUnusedBlocks();

// An open-file-description lock (F_RDLCK, F_WRLCK or F_UNLCK) on one byte of a block: shared
// by threads of nothing else, released when the descriptor closes, so a crash never leaves it
// held. With `wait` it waits for the byte; false (errno set) when it could not be had.
bool LockByte(int fd, off_t byte, short type, bool wait);

} // namespace vb::platform
