#pragma once

// A report of the session's buffer for `verbarium status`.

#include <QJsonObject>
#include <QString>

namespace vb::vbbuf
{

// The state of the attached buffer as one JSON object: "session", "shell_window",
// "shell_alive", "shell_initialised", "tools_open" and "chosen_texts" keyed by tool
// identifier ("0".."17"; chosen texts with "file" and "count"), and "request".
QJsonObject StatusJson();
// The same for people, one fact per line; tools without windows or texts are left out.
QString StatusText();

} // namespace vb::vbbuf
