#pragma once

// What the chosen-files code adds to the shared runtime: file dates at the precision every
// route of adding keeps, and a yield that long loops may call at every step.
#include <QDateTime>

namespace vb::textselection
{

// Days since 1899-12-30 (local time) of a file-system time, rounded down to 2 seconds, so that
// one file added by different routes (walker, archive browser, text list) has one date.
double FileDateTimeFromQDateTime(const QDateTime &dt);

// Lets the message loop run, at most every few milliseconds unless forced, so that tight loops
// stay fast.
void YieldToMessageLoop(bool force = false);

} // namespace vb::textselection
