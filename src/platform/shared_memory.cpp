// Named shared memory: checked opening, the session blocks' private names, and the holds that
// let a block vanish with its last user (rules in the header).

#include "platform/shared_memory.h"

#include "platform/folders.h"
#include "platform/session.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vb::platform
{

namespace
{

// Where the system keeps the objects of shm_open (Linux).
constexpr const char *kShmFolder = "/dev/shm";

std::string UserPrefix()
{
    return "/verbarium7." + std::to_string(::getuid()) + ".";
}

bool SameObject(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when `name` still names the object `st`.
bool NameNames(const std::string &name, const struct stat &st)
{
    const int fd = ::shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat now {
    };
    const bool same = ::fstat(fd, &now) == 0 && SameObject(now, st);
    ::close(fd);
    return same;
}

// The descriptors through which this process holds its blocks, by name.
class Holds
{
public:
    static Holds &Instance()
    {
        static Holds *holds = new Holds; // lives until exit, for the exit handler
        return *holds;
    }

    void Keep(const std::string &name, int fd, const struct stat &st)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_held.find(name);
        if (it == m_held.end()) {
            m_held.emplace(name, Held { fd, st });
            return;
        }
        if (SameObject(it->second.object, st)) {
            ::close(fd); // held already
            return;
        }
        ::close(it->second.fd); // an object that is gone from the name
        it->second = Held { fd, st };
    }

    // Lets go of the names that start with `prefix`; returns them.
    std::vector<std::string> Forget(const std::string &prefix, bool exact)
    {
        std::vector<std::string> names;
        std::lock_guard lock(m_mutex);
        for (auto it = m_held.begin(); it != m_held.end();) {
            const bool match = exact ? it->first == prefix : it->first.starts_with(prefix);
            if (!match) {
                ++it;
                continue;
            }
            ::close(it->second.fd);
            names.push_back(it->first);
            it = m_held.erase(it);
        }
        return names;
    }

private:
    struct Held {
        int fd;
        struct stat object;
    };
    std::mutex m_mutex;
    std::map<std::string, Held> m_held;
};

// Takes this process's hold on the object `st` opened under `name`. False when the name no
// longer names it (a remover took it away meanwhile): the caller opens again.
bool Hold(const std::string &name, const struct stat &st)
{
    const int fd = ::shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat mine {
    };
    if (::fstat(fd, &mine) != 0 || !SameObject(mine, st)
        || !LockByte(fd, kLivenessByte, F_RDLCK, true)
        || !NameNames(name, st)) {
        ::close(fd);
        return false;
    }
    Holds::Instance().Keep(name, fd, st);
    return true;
}

// Removes the block `name` when it is one the suite makes (the user's, private to the user)
// and no process holds it. Objects the suite would refuse to use are left alone.
bool RemoveIfUnused(const std::string &name)
{
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat st {
    };
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 077) == 0 && LockByte(fd, kLivenessByte, F_WRLCK, false)
        && NameNames(name, st))
        removed = ::shm_unlink(name.c_str()) == 0;
    ::close(fd);
    return removed;
}

int RemoveUnusedStartingWith(const std::string &prefix)
{
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(kShmFolder)) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = std::string("/") + entry->d_name;
            if (name.starts_with(prefix))
                names.push_back(name);
        }
        ::closedir(dir);
    }
    int removed = 0;
    for (const std::string &name : names)
        removed += RemoveIfUnused(name) ? 1 : 0;
    return removed;
}

void RemoveHeldAtExit()
{
    for (const std::string &name : Holds::Instance().Forget(UserPrefix(), false))
        RemoveIfUnused(name);
}

// Once per process, before its first block: clear up after killed processes, and see to
// the blocks of this one at its end.
void StartOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(RemoveHeldAtExit);
        RemoveUnusedBlocks();
    });
}

// Why the object `st` cannot be a block of ours; empty when it can.
std::string ProblemOf(const struct stat &st)
{
    if (!S_ISREG(st.st_mode))
        return "is not a shared-memory block";
    if (st.st_uid != ::getuid())
        return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return std::string("is open to other users (mode ") + mode + ")";
    }
    return {};
}

// Why opening `name` failed with `err`, when the name is taken by something not ours.
std::string ProblemOpening(const std::string &name, int err)
{
    if (err == ELOOP)
        return "is a link";
    if (err == EISDIR)
        return "is not a shared-memory block";
    if (err != EACCES && err != EPERM)
        return {};
    struct stat st {
    };
    if (::lstat((kShmFolder + name).c_str(), &st) == 0 && !ProblemOf(st).empty())
        return ProblemOf(st);
    return "cannot be opened (" + std::string(std::strerror(err)) + ")";
}

struct Opened {
    int fd = -1;
    bool created = false;
    int error = 0;
    std::string problem; // set when the name is taken by something not ours
};

// Opens `name` read/write (with `create`, makes it when missing), checks it and holds it.
Opened OpenHeld(const std::string &name, bool create)
{
    StartOnce();
    for (int attempt = 0; attempt < 50; ++attempt) {
        Opened o;
        int fd = -1;
        if (create) {
            fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            o.created = fd >= 0;
            if (fd < 0 && errno == EEXIST)
                fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
            if (fd < 0 && errno == ENOENT)
                continue; // removed between the two opens
        } else {
            fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
        }
        if (fd < 0) {
            o.error = errno;
            o.problem = ProblemOpening(name, o.error);
            return o;
        }
        struct stat st {
        };
        if (::fstat(fd, &st) != 0) {
            o.error = errno;
            ::close(fd);
            return o;
        }
        o.problem = ProblemOf(st);
        if (!o.problem.empty()) {
            o.error = EACCES;
            ::close(fd);
            return o;
        }
        if (!Hold(name, st)) {
            ::close(fd);
            if (!create) {
                o.error = ENOENT;
                return o;
            }
            continue;
        }
        o.fd = fd;
        return o;
    }
    Opened busy;
    busy.error = EAGAIN;
    return busy;
}

// ---- private names of session blocks ----

// The record of the session's private name for `suffix`; with `create`, the session folder is
// made when missing (only a fallback needs it, so plain sessions leave no folder behind).
std::string RecordFile(const std::string &suffix, bool create)
{
    const std::string dir = create ? SessionDir() : ExistingSessionDir();
    return dir.empty() ? std::string() : dir + "shm-" + suffix;
}

bool IsPrivateName(const std::string &name)
{
    const std::string prefix = SessionShmName("p");
    if (name.size() != prefix.size() + 16 || !name.starts_with(prefix))
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

std::string ReadRecord(const std::string &file)
{
    const int fd = OpenPrivateFile(file, O_RDONLY);
    if (fd < 0)
        return {};
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    std::string name(buffer, n > 0 ? std::size_t(n) : 0);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return IsPrivateName(name) ? name : std::string();
}

std::string FreshPrivateName()
{
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
        return {};
    std::string name = SessionShmName("p");
    char hex[3];
    for (unsigned char byte : random) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        name += hex;
    }
    return name;
}

// Records `name` in `file`: in place of what is there with `replace`, else only when nothing
// is recorded yet (the first of several processes wins). True when `name` is recorded.
bool WriteRecord(const std::string &file, const std::string &name, bool replace)
{
    const std::string fresh = file + ".new" + std::to_string(::getpid());
    ::unlink(fresh.c_str());
    const int fd = OpenPrivateFile(fresh, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0)
        return false;
    const std::string line = name + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    bool recorded = false;
    if (written)
        recorded = replace ? ::rename(fresh.c_str(), file.c_str()) == 0
                           : ::link(fresh.c_str(), file.c_str()) == 0;
    ::unlink(fresh.c_str());
    return recorded;
}

SessionBlockFd Answer(const Opened &o, const std::string &name)
{
    return SessionBlockFd { o.fd, name, o.created, o.error };
}

SessionBlockFd Failure(const std::string &name, int error)
{
    return SessionBlockFd { -1, name, false, error };
}

} // namespace

SessionBlockFd OpenSessionBlock(const std::string &suffix, bool create)
{
    const std::string usual = SessionShmName(suffix);
    const std::string existing = RecordFile(suffix, false);
    const std::string recorded = existing.empty() ? std::string() : ReadRecord(existing);
    const std::string tried = recorded.empty() ? usual : recorded;
    const Opened first = OpenHeld(tried, create);
    if (first.problem.empty())
        return Answer(first, tried);
    WarnOnce("Shared memory " + tried + " " + first.problem + "; using a private block instead.");
    const std::string record = RecordFile(suffix, true);
    if (record.empty()) {
        WarnOnce("No private session folder for the private block of " + usual + ".");
        return Failure(tried, first.error);
    }
    if (!create)
        return Failure(tried, ENOENT);
    std::string name = FreshPrivateName();
    if (name.empty() || !WriteRecord(record, name, !recorded.empty()))
        name = ReadRecord(record); // another process of the session recorded one first
    if (name.empty() || name == tried)
        return Failure(tried, EACCES);
    const Opened second = OpenHeld(name, true);
    if (!second.problem.empty())
        WarnOnce("Shared memory " + name + " " + second.problem + ".");
    return Answer(second, name);
}

std::string SessionBlockName(const std::string &suffix)
{
    const std::string record = RecordFile(suffix, false);
    const std::string recorded = record.empty() ? std::string() : ReadRecord(record);
    return recorded.empty() ? SessionShmName(suffix) : recorded;
}

void LeaveSession(const std::string &session)
{
    const std::string prefix = UserPrefix() + session + ".";
    Holds::Instance().Forget(prefix, false);
    RemoveUnusedStartingWith(prefix);
}

int RemoveUnusedBlocks()
{
    return RemoveUnusedStartingWith(UserPrefix());
}

// ---- SharedMemory ----

SharedMemory::~SharedMemory()
{
    Close();
}

SharedMemory::SharedMemory(SharedMemory &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_name(std::move(other.m_name))
    , m_requested(std::move(other.m_requested))
    , m_error(other.m_error)
{
}

SharedMemory &SharedMemory::operator=(SharedMemory &&other) noexcept
{
    if (this != &other) {
        Close();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_name = std::move(other.m_name);
        m_requested = std::move(other.m_requested);
        m_error = other.m_error;
    }
    return *this;
}

void SharedMemory::Close()
{
    if (m_data)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

bool SharedMemory::MapFd(int fd, std::size_t size)
{
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        m_error = EACCES;
        return false;
    }
    if (static_cast<std::size_t>(st.st_size) < size) {
        m_error = EINVAL;
        return false;
    }
    void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        m_error = errno;
        return false;
    }
    m_data = p;
    m_size = size;
    return true;
}

SharedMemory::Result SharedMemory::MapOpened(int fd, bool created, std::size_t size)
{
    if (created) {
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            m_error = errno;
            ::close(fd);
            Unlink(m_name);
            return Result::Failed;
        }
    } else {
        // Another process may have created the block a moment ago and not sized it yet.
        struct stat st {
        };
        for (int i = 0; i < 200 && ::fstat(fd, &st) == 0 && st.st_size == 0; ++i)
            ::usleep(1000);
    }
    const bool mapped = MapFd(fd, size);
    ::close(fd);
    if (!mapped)
        return Result::Failed;
    return created ? Result::Created : Result::Opened;
}

SharedMemory::Result SharedMemory::OpenOrCreate(const std::string &name, std::size_t size)
{
    Close();
    m_name = m_requested = name;
    const Opened o = OpenHeld(name, true);
    if (o.fd < 0) {
        m_error = o.error;
        return Result::Failed;
    }
    return MapOpened(o.fd, o.created, size);
}

bool SharedMemory::OpenExisting(const std::string &name, std::size_t size)
{
    Close();
    m_name = m_requested = name;
    const Opened o = OpenHeld(name, false);
    if (o.fd < 0) {
        m_error = o.error;
        return false;
    }
    const bool mapped = MapFd(o.fd, size);
    ::close(o.fd);
    return mapped;
}

SharedMemory::Result SharedMemory::OpenOrCreateSessionBlock(
    const std::string &suffix, std::size_t size)
{
    Close();
    m_requested = SessionShmName(suffix);
    const SessionBlockFd b = OpenSessionBlock(suffix, true);
    m_name = b.name;
    if (b.fd < 0) {
        m_error = b.error;
        return Result::Failed;
    }
    return MapOpened(b.fd, b.created, size);
}

bool SharedMemory::OpenExistingSessionBlock(const std::string &suffix, std::size_t size)
{
    Close();
    m_requested = SessionShmName(suffix);
    const SessionBlockFd b = OpenSessionBlock(suffix, false);
    m_name = b.name;
    if (b.fd < 0) {
        m_error = b.error;
        return false;
    }
    const bool mapped = MapFd(b.fd, size);
    ::close(b.fd);
    return mapped;
}

void SharedMemory::Unlink(const std::string &name)
{
    ::shm_unlink(name.c_str());
    Holds::Instance().Forget(name, true);
}

void SharedMemory::UnlinkSessionBlock(const std::string &suffix)
{
    const std::string name = SessionBlockName(suffix);
    struct stat st {
    };
    // Never another user's object, which the superuser could remove.
    if (::lstat((kShmFolder + name).c_str(), &st) == 0 && st.st_uid == ::getuid())
        Unlink(name);
}

bool LockByte(int fd, off_t byte, short type, bool wait)
{
    struct flock fl {
    };
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace vb::platform
