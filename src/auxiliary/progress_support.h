#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vb::auxiliary
{

// The shared start time of the current long task.
void StartTiming();
// Whole and fractional seconds since StartTiming (since the first use when never started).
double SecondsSinceGlobalStartTime();
// The clock the shared start time is taken from, in milliseconds of any origin.
std::int64_t TimingClockMs();
// Replaces the clock (milliseconds, any origin) for checks; empty restores the real one.
void SetTimingClockForTesting(std::function<std::int64_t()> nowMs);

struct MemoryStatus {
    std::uint64_t totalPhysical = 0;
    std::uint64_t availablePhysical = 0;
};
// Physical memory of the system; nothing when it cannot be read.
std::optional<MemoryStatus> GetGlobalMemory();
// Reads the figures from the text of /proc/meminfo.
std::optional<MemoryStatus> ParseMemInfo(const QByteArray &text);

// "about 0:03:20 to go": the time left when `done` of `outOf` took the seconds since the start.
// Empty while nothing is done yet.
QString MessageOfEstimatedTimeRemaining(int done, int outOf);
// The same for a task that started `elapsedSeconds` ago.
QString MessageOfEstimatedTimeRemaining(int done, int outOf, double elapsedSeconds);

} // namespace vb::auxiliary
