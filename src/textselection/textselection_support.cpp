/*
 * Turns file-system times into the runtime's day-count dates, with odd seconds dropped, and
 * throttles yields to the message loop through one timer shared by every caller.
 */
#include "textselection/textselection_support.h"

#include "runtime/globals.h"
#include "runtime/julian.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace vb::textselection
{

double FileDateTimeFromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    QDateTime local = dt.toLocalTime();
    const QTime t = local.time();
    // Dropping the odd second turns 10:15:37 into 10:15:36. Conversion to local time happens
    // first, so the date is local.
    local.setTime(QTime(t.hour(), t.minute(), t.second() - t.second() % 2));
    return runtime::DateTimeFromQDateTime(local);
}

void YieldToMessageLoop(bool force)
{
    static QElapsedTimer timer;
    if (!QCoreApplication::instance())
        return;
    // The first call always yields because the timer starts invalid. After that, unforced calls
    // within 20 ms of the last yield return at once.
    if (!force && timer.isValid() && timer.elapsed() < 20)
        return;
    timer.start();
    runtime::MyYieldProcess();
}

} // namespace vb::textselection
