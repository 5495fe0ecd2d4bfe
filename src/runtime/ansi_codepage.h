#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vb::runtime
{

// 8-bit text of the suite is in the "system ANSI code page": windows-1252 unless the
// environment variable VERBARIUM_ANSI_CODEPAGE names another ICU converter ("windows-1251",
// "ISO-8859-2", ...). An unknown name falls back to windows-1252.
QString AnsiCodePageName();
// Re-reads the environment (tests change it).
void ResetAnsiCodePage();

// 8-bit bytes in the ANSI code page -> text. Bytes the code page lacks become U+FFFD.
QString AnsiToString(QByteArrayView bytes);
// Text -> ANSI bytes; characters the code page lacks become "?".
QByteArray StringToAnsi(const QString &text);

} // namespace vb::runtime
