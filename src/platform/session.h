#pragma once

#include <string>

namespace vb::platform
{

// The session namespace: every shared-memory name, socket folder and single-instance block
// of the suite lives inside the namespace of VERBARIUM_SESSION (default "default") and the
// user id, so that two sessions of one user never see each other.
std::string SessionName();

// "/verbarium7.<uid>.<session>.<suffix>": a POSIX shared-memory name in the session.
std::string SessionShmName(const std::string &suffix);

// "${XDG_RUNTIME_DIR:-/tmp}/verbarium7-<uid>/<session>/", created 0700 and checked to belong
// to the user. When "verbarium7-<uid>" there is taken by anything else, a message names it and
// "<cache>/verbarium7/run-<uid>/<session>/" is used instead. Empty when it cannot be made safe.
std::string SessionDir();
// The same folder when it exists already (nothing is created); empty otherwise.
std::string ExistingSessionDir();

} // namespace vb::platform
