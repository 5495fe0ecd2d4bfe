#pragma once

// Decoding of small text files whose encoding is told by a byte-order mark.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vb::auxiliary {

// Text of a file's bytes: UTF-16 (either order) or UTF-8 after a byte-order mark; without
// one, UTF-8 when the bytes are valid UTF-8, else the system ANSI code page. Zero characters
// become blanks, so that no reader sees a text cut short.
QString DecodeTextBytes(const QByteArray &bytes);

// Lines of a text (CR LF, LF or CR ends a line).
QStringList SplitTextLines(const QString &text);

// Reads a whole file of at most `maxBytes`; false when it cannot be opened or is larger.
bool ReadSmallFile(const QString &fileName, QByteArray &bytes, qint64 maxBytes = 64 << 20);

} // namespace vb::auxiliary
