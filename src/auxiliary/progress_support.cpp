/*
 * Keeps one millisecond clock and a shared task start time for elapsed seconds, reads physical
 * memory from /proc/meminfo, and turns a done-of-total fraction into a time-to-go message. The
 * clock is a replaceable function: a test clock wins when set, otherwise a process-wide
 * QElapsedTimer is used. The start time is taken from whichever clock is current.
 */
#include "auxiliary/progress_support.h"

#include "runtime/texts.h"

#include <QElapsedTimer>
#include <QFile>

#include <cmath>

namespace vb::auxiliary
{

namespace
{

std::function<std::int64_t()> &testClock()
{
    // Empty until SetTimingClockForTesting sets it; being a function-local static, its order of
    // construction does not matter.
    static std::function<std::int64_t()> clock;
    return clock;
}

std::int64_t nowMs()
{
    if (testClock())
        return testClock()();
    // Started on the first call, so the real clock's origin is that first use.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

std::int64_t &startMs()
{
    // Taken on first use, so SecondsSinceGlobalStartTime counts from then when StartTiming was
    // never called.
    static std::int64_t start = nowMs();
    return start;
}

} // namespace

std::int64_t TimingClockMs()
{
    return nowMs();
}

void StartTiming()
{
    startMs() = nowMs();
}

double SecondsSinceGlobalStartTime()
{
    return (nowMs() - startMs()) / 1000.0;
}

void SetTimingClockForTesting(std::function<std::int64_t()> clock)
{
    testClock() = std::move(clock);
    // Restarts the start time on the new clock, so elapsed seconds never mix two origins.
    startMs() = nowMs();
}

std::optional<MemoryStatus> ParseMemInfo(const QByteArray &text)
{
    MemoryStatus status;
    bool total = false, available = false;
    for (const QByteArray &line : text.split('\n')) {
        // A line such as "MemTotal:  16384000 kB" becomes ["MemTotal:", "16384000", "kB"]; the
        // figure is in KiB, hence the times 1024 below. Lines that are too short or not numeric
        // are skipped.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        bool ok = false;
        const std::uint64_t kb = parts[1].toULongLong(&ok);
        if (!ok)
            continue;
        if (parts[0] == "MemTotal:") {
            status.totalPhysical = kb * 1024;
            total = true;
        } else if (parts[0] == "MemAvailable:") {
            status.availablePhysical = kb * 1024;
            available = true;
        }
    }
    // Both figures must have been seen and the total must be nonzero, because callers divide by
    // it.
    if (!total || !available || status.totalPhysical == 0)
        return std::nullopt;
    return status;
}

std::optional<MemoryStatus> GetGlobalMemory()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 64 KiB of the file is read.
    return ParseMemInfo(file.read(64 * 1024));
}

QString MessageOfEstimatedTimeRemaining(int done, int outOf)
{
    return MessageOfEstimatedTimeRemaining(done, outOf, SecondsSinceGlobalStartTime());
}

QString MessageOfEstimatedTimeRemaining(int done, int outOf, double elapsed)
{
    if (done <= 0 || outOf <= 0)
        return {};
    // Extrapolates linearly: 30 of 100 done after 120 s leaves 120 × 70 / 30 = 280 s. Work that is
    // finished, or over-finished, leaves 0.
    const double left = done >= outOf ? 0.0 : elapsed * (outOf - done) / done;
    const auto seconds = static_cast<long long>(std::llround(left));
    // Hours are not padded, minutes and seconds are: 280 s gives "0:04:40".
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600)
                             .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return runtime::Msgf(runtime::Text::EstimatedTimeRemaining, text);
}

} // namespace vb::auxiliary
