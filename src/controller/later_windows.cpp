#include "controller/later_windows.h"

namespace vb::controller
{

TLaterWindows &LaterWindows()
{
    static TLaterWindows windows;
    return windows;
}

} // namespace vb::controller
