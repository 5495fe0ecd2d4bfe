/*
 * Keeps a concordance's line contexts in an unlinked temporary file once their in-memory budget is
 * spent. Append gathers contexts in a pending buffer of up to one block and writes it out whole,
 * so each context is wholly on the file or wholly pending. Read serves pending bytes directly and
 * file bytes through a cached window of at least one block. One mutex guards every member, and a
 * write failure is kept so that each later Append fails the same way.
 */
#include "engine/context_spill.h"
#include "engine/results.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vb::engine
{

namespace
{

std::string SpillFolder(const std::string &folder)
{
    if (!folder.empty())
        return folder;
    const char *tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// An unlinked file in `folder`: O_TMPFILE where the file system has it, else a named one
// removed at once.
int OpenUnlinkedFile(const std::string &folder)
{
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only errors meaning O_TMPFILE is unsupported fall through to a named file; any other failure
    // is returned as it is.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
#endif
    std::string name = folder + "/vb-contexts-XXXXXX";
    // mkostemp fills in the XXXXXX; unlinking at once leaves the open descriptor as the only way
    // to reach the file.
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.c_str());
    return named;
}

bool WriteAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        // A write cut short by a signal is retried; a zero-byte write counts as failure so the
        // loop cannot spin.
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

ContextSpill::ContextSpill(std::string folder)
    : m_folder(SpillFolder(folder))
{
}

ContextSpill::~ContextSpill()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ContextSpill::OpenFile(std::string &error)
{
    m_fd = OpenUnlinkedFile(m_folder);
    if (m_fd < 0)
        m_failure = "cannot make a temporary file for the lines' contexts in " + m_folder + ": "
            + std::strerror(errno);
    error = m_failure;
    return m_fd >= 0;
}

bool ContextSpill::FlushPending(std::string &error)
{
    if (m_fd < 0 && !OpenFile(error))
        return false;
    if (!WriteAll(m_fd, m_pending.data(), m_pending.size())) {
        m_failure = "cannot write the lines' contexts to a temporary file in " + m_folder + ": "
            + std::strerror(errno);
        error = m_failure;
        return false;
    }
    m_onFile += m_pending.size();
    m_pending.clear();
    return true;
}

bool ContextSpill::Append(std::string_view bytes, uint64_t &offset, std::string &error)
{
    std::lock_guard lock(m_mutex);
    // Once a write or open has failed, every later Append reports that first reason.
    if (!m_failure.empty()) {
        error = m_failure;
        return false;
    }
    // A context is never split between the file and the pending bytes.
    if (m_fd < 0 || m_pending.size() + bytes.size() > kBlockBytes)
        if (!FlushPending(error))
            return false;
    // The offset counts flushed bytes plus those still pending, e.g. 3,000,000 on file and 500
    // pending gives 3,000,500.
    offset = m_onFile + m_pending.size();
    m_pending.append(bytes);
    return true;
}

bool ContextSpill::Read(
    uint64_t offset, uint32_t length, std::string &out, std::string &error) const
{
    std::lock_guard lock(m_mutex);
    // Bytes at or past m_onFile are still pending, so they are copied from memory without touching
    // the file.
    if (offset >= m_onFile) {
        if (offset - m_onFile + length > m_pending.size()) {
            error = m_readFailure = "a line's context lies beyond the temporary file";
            return false;
        }
        out.assign(m_pending, size_t(offset - m_onFile), length);
        return true;
    }
    if (offset < m_windowAt || offset + length > m_windowAt + m_window.size()) {
        // At least a block is read, or the whole context if longer, but never past the flushed
        // bytes: offset 100, length 300, 500,000 on file gives 499,900.
        const size_t want
            = size_t(std::min<uint64_t>(std::max<size_t>(kBlockBytes, length), m_onFile - offset));
        m_window.resize(want);
        m_windowAt = offset;
        size_t got = 0;
        while (got < want) {
            const ssize_t r = ::pread(m_fd, m_window.data() + got, want - got, off_t(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += size_t(r);
        }
        m_window.resize(got);
        // Clearing the window forces the next read to reload it, not to serve a partial one.
        if (got < length) {
            error = std::string("cannot read the lines' contexts back from their temporary file: ")
                + (errno ? std::strerror(errno) : "file too short");
            m_readFailure = error;
            m_window.clear();
            return false;
        }
    }
    out.assign(m_window, size_t(offset - m_windowAt), length);
    return true;
}

std::string ContextSpill::ReadFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_readFailure;
}

uint64_t ContextSpill::Size() const
{
    std::lock_guard lock(m_mutex);
    return m_onFile + m_pending.size();
}

// ---- the result's side ----

bool ConcResult::Context(const ConcLine &l, std::string &out, std::string &error) const
{
    if (!l.Spilled()) {
        out = l.context;
        return true;
    }
    if (!spill) {
        error = "a line's context is missing";
        return false;
    }
    return spill->Read(l.spillOffset, l.spillBytes, out, error);
}

std::string ConcResult::Context(const ConcLine &l) const
{
    std::string out, error;
    Context(l, out, error);
    return out;
}

std::string ConcResult::ContextFailure() const
{
    return spill ? spill->ReadFailure() : std::string();
}

bool ConcResult::KeepContext(ConcLine &l, std::string context, size_t memoryBytes,
    std::atomic<size_t> &inMemory, std::string &error)
{
    // A context stays in memory when there is no spill, or when adding its size keeps the shared
    // running total within memoryBytes; otherwise it is appended to the file.
    if (!spill
        || inMemory.fetch_add(context.size(), std::memory_order_relaxed) + context.size()
            <= memoryBytes) {
        l.context = std::move(context);
        l.spillOffset = ConcLine::kNotSpilled;
        return true;
    }
    l.context.clear();
    l.spillBytes = uint32_t(context.size());
    return spill->Append(context, l.spillOffset, error);
}

} // namespace vb::engine
