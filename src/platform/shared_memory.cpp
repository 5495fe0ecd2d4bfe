#include "platform/shared_memory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vb::platform
{

SharedMemory::~SharedMemory()
{
    Close();
}

SharedMemory::SharedMemory(SharedMemory &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_name(std::move(other.m_name))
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

SharedMemory::Result SharedMemory::OpenOrCreate(const std::string &name, std::size_t size)
{
    Close();
    m_name = name;
    int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    bool created = fd >= 0;
    if (created) {
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            m_error = errno;
            ::close(fd);
            ::shm_unlink(name.c_str());
            return Result::Failed;
        }
    } else if (errno == EEXIST) {
        fd = ::shm_open(name.c_str(), O_RDWR, 0600);
        // Another process may have created the block a moment ago and not sized it yet.
        struct stat st {
        };
        for (int i = 0; fd >= 0 && i < 200 && ::fstat(fd, &st) == 0 && st.st_size == 0; ++i)
            ::usleep(1000);
    }
    if (fd < 0) {
        m_error = errno;
        return Result::Failed;
    }
    const bool mapped = MapFd(fd, size);
    ::close(fd);
    if (!mapped)
        return Result::Failed;
    return created ? Result::Created : Result::Opened;
}

bool SharedMemory::OpenExisting(const std::string &name, std::size_t size)
{
    Close();
    m_name = name;
    const int fd = ::shm_open(name.c_str(), O_RDWR, 0600);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    const bool mapped = MapFd(fd, size);
    ::close(fd);
    return mapped;
}

void SharedMemory::Unlink(const std::string &name)
{
    ::shm_unlink(name.c_str());
}

} // namespace vb::platform
