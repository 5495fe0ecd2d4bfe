#pragma once

// Small services of the mark-up lists on top of the shared runtime: 8-bit text, character-type
// flags, locale comparison and colour names.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace vb::markup
{

// --- 8-bit text -----------------------------------------------------------------------------

// The system ANSI code page of the shared runtime.
QString AnsiToUnicode(const QByteArray &bytes);
QByteArray UnicodeToAnsi(const QString &text);
// True when `c` survives a round trip through the ANSI code page.
bool IsAnsiRepresentable(QChar c);
// Text of a file: a byte-order mark selects UTF-8 or UTF-16, otherwise the ANSI code page.
QString DecodeTextFileBytes(const QByteArray &bytes);

// --- characters -----------------------------------------------------------------------------

// Character-type flags of the CT_CTYPE1 class (upper 0x1, lower 0x2, digit 0x4, space 0x8,
// punctuation 0x10, control 0x20, blank 0x40, hex digit 0x80, alpha 0x100).
uint16_t CharTypeFlags(char16_t c);

// Locale-aware comparison of two strings for a Windows locale identifier; <0, 0, >0.
int CompareForLocale(uint32_t localeId, const QString &a, const QString &b);

// Trims characters up to and including the space at both ends (spaces and control codes).
QString TrimControls(const QString &s);

// --- colours --------------------------------------------------------------------------------

// A named colour of the shared table (case-insensitive, spaces removed) as 0x00BBGGRR; -1
// when unknown.
int32_t NameToWebColour(const QString &name);

} // namespace vb::markup
