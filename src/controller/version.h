#pragma once

namespace vb::controller
{

// The Controller's version, compared with the update server's manifest.
inline constexpr const char *kControllerVersion = "7.0.0";

} // namespace vb::controller
