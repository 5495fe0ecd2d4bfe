#pragma once

// The proxy the desktop names for the user (the stored "ProxyServer" value, else $http_proxy),
// put into the shared proxy settings: host at most 260 characters, port at most 30. An empty
// detection clears both, as at start-up.

namespace vb::controller
{

void StoreDetectedProxy();

} // namespace vb::controller
