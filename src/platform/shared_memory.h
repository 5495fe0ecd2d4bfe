#pragma once

#include <cstddef>
#include <string>

namespace vb::platform
{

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

    void *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool isOpen() const { return m_data != nullptr; }
    const std::string &name() const { return m_name; }
    // errno of the last failure, for messages.
    int lastError() const { return m_error; }

    void Close();
    // Removes the name from the system; the mapping of this object stays valid.
    static void Unlink(const std::string &name);

private:
    bool MapFd(int fd, std::size_t size);

    void *m_data = nullptr;
    std::size_t m_size = 0;
    std::string m_name;
    int m_error = 0;
};

} // namespace vb::platform
