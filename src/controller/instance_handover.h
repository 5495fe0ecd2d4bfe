#pragma once

// How a second start of the Controller hands its request to the first one of the session.
//
// The second start stores its request in the settings buffer and posts message 5724 to the
// first Controller's window (from the single-instance block) with its own window in wParam and
// a random token in lParam. The first takes the request at once, even while it is still
// starting up, and answers 5725 with the token. The second start posts again every half second
// until the answer comes or the time is up. Second starts take turns through a lock file in
// the session folder, so that one's request is never overwritten before it was taken.

#include "platform/window_messages.h"

#include <QString>

namespace vb::controller
{

using platform::WindowId;

struct HandoverResult {
    bool taken = false;
    QString error; // why not, when not taken
};

inline constexpr int kHandoverTimeoutMs = 15000;
inline constexpr int kHandoverRetryMs = 500;

// Hands `request` (may be empty: "started again") to the Controller window `first`, receiving
// the answer on `own`. Processes events while it waits.
HandoverResult HandRequestToFirstController(platform::MessageWindow &own, WindowId first,
    const QString &request, int timeoutMs = kHandoverTimeoutMs);

} // namespace vb::controller
