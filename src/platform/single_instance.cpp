// The single-instance block and its locking (layout and rules in the header).

#include "platform/single_instance.h"

#include "platform/folders.h"
#include "platform/session.h"
#include "platform/shared_memory.h"

#include <QCryptographicHash>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vb::platform
{

namespace
{

std::atomic<bool> g_exists { false };

struct Block {
    std::uint32_t first_window;
    std::uint32_t count;
};

[[noreturn]] void Fail(int err, const char *what)
{
    throw std::system_error(err, std::generic_category(), what);
}

// True when some other open description holds a lock on `byte` that a write lock would meet.
bool ByteHeldByOthers(int fd, off_t byte)
{
    struct flock fl {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return true; // when in doubt, trust the count
    return fl.l_type != F_UNLCK;
}

// Opens the block (creating it 0600) and checks that it is ours; a name taken by another
// user's object gives way to a private name (see OpenSessionBlock).
int OpenBlock(const std::string &mappingName)
{
    const SessionBlockFd block = OpenSessionBlock("i." + mappingName, true);
    if (block.fd < 0)
        Fail(block.error, "single-instance block");
    return block.fd;
}

// Runs `step` on the mapped block with the mutex byte held.
template <typename Step> void WithBlock(int fd, Step step)
{
    if (!LockByte(fd, 0, F_WRLCK, true))
        Fail(errno, "single-instance lock");
    struct stat st {
    };
    bool fresh = false;
    if (::fstat(fd, &st) == 0 && st.st_size < static_cast<off_t>(sizeof(Block))) {
        if (::ftruncate(fd, sizeof(Block)) != 0) {
            const int err = errno;
            LockByte(fd, 0, F_UNLCK, false);
            Fail(err, "single-instance block");
        }
        fresh = true;
    }
    void *p = ::mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        const int err = errno;
        LockByte(fd, 0, F_UNLCK, false);
        Fail(err, "single-instance block");
    }
    step(*static_cast<Block *>(p), fresh);
    ::munmap(p, sizeof(Block));
    LockByte(fd, 0, F_UNLCK, false);
}

} // namespace

TadpInstanceControl::TadpInstanceControl(std::string executablePath)
    : m_exePath(std::move(executablePath))
{
    bool expected = false;
    if (!g_exists.compare_exchange_strong(expected, true))
        throw std::logic_error("Only one copy of this component can be dropped on a form!");
    if (m_exePath.empty())
        m_exePath = ExecutablePath().toStdString();
    m_mappingName = MappingNameFor(m_exePath);
}

TadpInstanceControl::~TadpInstanceControl()
{
    if (m_fd >= 0) {
        if (registered && Enabled && m_counted) {
            try {
                WithBlock(m_fd, [](Block &b, bool) {
                    if (b.count > 0)
                        --b.count;
                });
            } catch (...) {
                // Nothing to do at shutdown; the liveness lock goes with the descriptor.
            }
        }
        ::close(m_fd);
    }
    g_exists = false;
}

std::string TadpInstanceControl::MappingNameFor(const std::string &executablePath)
{
    QString name = QString::fromUtf8(executablePath).toLower();
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char(' '));
    std::string out = name.toStdString();
    constexpr std::size_t kMax = 200;
    if (out.size() > kMax) {
        const QByteArray hash
            = QCryptographicHash::hash(QByteArray::fromStdString(out), QCryptographicHash::Sha256)
                  .toHex()
                  .left(16);
        out = out.substr(0, kMax - 17) + "-" + hash.toStdString();
    }
    return out;
}

std::string TadpInstanceControl::BlockNameFor(const std::string &executablePath)
{
    return SessionShmName("i." + MappingNameFor(executablePath));
}

bool TadpInstanceControl::Loaded(WindowId ownWindow)
{
    if (!Enabled)
        return true;
    if (m_fd < 0)
        m_fd = OpenBlock(m_mappingName);
    bool go = false;
    WithBlock(m_fd, [&](Block &b, bool fresh) {
        // Nobody alive holds the liveness byte: what the block says is left from ended processes.
        if (fresh || !ByteHeldByOthers(m_fd, 1))
            b = Block { 0, 0 };
        if (b.count == 0 || b.count < MaxInstances) {
            b.first_window = ownWindow;
            ++b.count;
            go = true;
            LockByte(m_fd, 1, F_RDLCK, false);
        } else {
            m_previous = b.first_window;
        }
    });
    if (go) {
        m_counted = true;
        return true;
    }
    registered = false;
    ::close(m_fd);
    m_fd = -1;
    if (OnMaxInstancesReached)
        OnMaxInstancesReached(m_previous);
    return false;
}

} // namespace vb::platform
