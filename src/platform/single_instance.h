#pragma once

// The single-instance check of the Controller: at most MaxInstances processes of one executable
// path run per user and session.
//
// Block: POSIX shared memory of 8 bytes, {u32 first_window, u32 count} (native order), named
// SessionShmName("i." + mapping name). The mapping name is the executable path lower-cased with
// every "/" and every blank removed; when that would make a name longer than 200 characters it
// is cut and the SHA-256 of the whole (first 16 hex digits) is appended.
//
// Locking (open file description locks on the block itself): byte 0 is the mutex held for each
// read-compare-write step; byte 1 is read-locked by every registered instance for its lifetime.
// A start that finds nobody holding byte 1 knows the block is left over from processes that
// ended without unregistering (a crash) and starts it afresh, so the suite never refuses to
// start for good after a crash.

#include "platform/window_messages.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vb::platform
{

class TadpInstanceControl
{
public:
    // `executablePath` empty = this process's executable. Throws std::logic_error when another
    // one exists in the process.
    explicit TadpInstanceControl(std::string executablePath = {});
    ~TadpInstanceControl();
    TadpInstanceControl(const TadpInstanceControl &) = delete;
    TadpInstanceControl &operator=(const TadpInstanceControl &) = delete;

    bool Enabled = true;
    std::uint32_t MaxInstances = 1;
    // Called with the stored first_window before this process gives way.
    std::function<void(WindowId previous)> OnMaxInstancesReached;
    // Cleared when this process gives way, so that its destruction does not count down.
    bool registered = true;

    // The check, with this process's application window. True: go on (registered, or the check
    // is disabled). False: give way (the caller ends without showing anything and may bring
    // previousWindow() to the front). Throws std::system_error when the block cannot be made.
    bool Loaded(WindowId ownWindow);

    // first_window as found by a start that gave way.
    WindowId previousWindow() const { return m_previous; }
    const std::string &mappingName() const { return m_mappingName; }

    // The mapping name for an executable path (see above).
    static std::string MappingNameFor(const std::string &executablePath);
    // The shared-memory name of that block in the current session.
    static std::string BlockNameFor(const std::string &executablePath);

private:
    std::string m_exePath;
    std::string m_mappingName;
    int m_fd = -1;
    bool m_counted = false; // this process incremented count
    WindowId m_previous = 0;
};

} // namespace vb::platform
