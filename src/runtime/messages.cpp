/*
 * Splits a received wParam into command code (bits 0-15) and sender tool (bits 16-23), ignoring
 * bits 24-31; 1026's lParam is reread as signed, so 0xFFFFFFFF gives -1.
 */
#include "runtime/messages.h"

namespace vb::runtime
{

CommandFromCaller MessageFromCallingProgram(std::uint32_t wparam, std::uint32_t lparam)
{
    CommandFromCaller c;
    c.command = static_cast<std::uint16_t>(wparam & 0xFFFFu);
    c.sender_tool = static_cast<std::uint8_t>((wparam >> 16) & 0xFFu);
    c.lparam = lparam;
    return c;
}

ExtraFromCaller MessageExtraFromCallingProgram(std::uint32_t wparam, std::uint32_t lparam)
{
    ExtraFromCaller e;
    e.command = static_cast<std::uint16_t>(wparam & 0xFFFFu);
    e.sender_tool = static_cast<std::uint8_t>((wparam >> 16) & 0xFFu);
    e.value = static_cast<std::int32_t>(lparam);
    return e;
}

} // namespace vb::runtime
