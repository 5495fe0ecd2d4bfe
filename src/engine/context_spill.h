#pragma once
// Where the contexts of a large dazazevance live until it is saved: an unlinked temporary
// file, written in order as the contexts are made and read back through a window of its
// bytes. A line keeps only where its context starts and how long it is.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace vb::engine
{

class ContextSpill
{
public:
    // The file is made in `folder` ("": $TMPDIR, else /tmp) when the first context comes.
    explicit ContextSpill(std::string folder);
    ~ContextSpill();
    ContextSpill(const ContextSpill &) = delete;
    ContextSpill &operator=(const ContextSpill &) = delete;

    // Adds `bytes` and tells where they start; false with the reason when the file cannot
    // be made or written (it then stays failed). Safe from several threads.
    bool Append(std::string_view bytes, uint64_t &offset, std::string &error);
    // The `length` bytes at `offset`; false with the reason when they cannot be read.
    bool Read(uint64_t offset, uint32_t length, std::string &out, std::string &error) const;
    uint64_t Size() const;
    // Why a read failed ("" none has).
    std::string ReadFailure() const;

private:
    bool OpenFile(std::string &error);
    bool FlushPending(std::string &error);

    static constexpr size_t kBlockBytes = size_t(1) << 20;
    mutable std::mutex m_mutex;
    std::string m_folder;
    int m_fd = -1;
    uint64_t m_onFile = 0; // bytes written to the file; the pending ones follow
    std::string m_pending; // appended, not yet written
    std::string m_failure; // why the file could not be made or written
    mutable std::string m_readFailure;
    mutable std::string m_window; // bytes of the file read last, from m_windowAt
    mutable uint64_t m_windowAt = 0;
};

} // namespace vb::engine
