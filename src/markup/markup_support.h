#pragma once

// Small services that the mark-up lists need from the suite's runtime: the string-record
// form of streams, 8-bit text in the system ANSI code page, character-type flags, locale
// comparison and colour names. Kept here so that the mark-up logic stands on its own.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>

namespace vb::markup {

// --- little-endian stream pieces -----------------------------------------------------------

bool WriteInt32(QIODevice &dev, int32_t value);
bool ReadInt32(QIODevice &dev, int32_t &value);
// String record: int32 count of UTF-16 code units, then the code units, little-endian.
bool WriteStringRecord(QIODevice &dev, const QString &s);
// Fails (without allocating) on a negative count or one beyond the bytes left.
bool ReadStringRecord(QIODevice &dev, QString &s);

// --- 8-bit text -----------------------------------------------------------------------------

// The system ANSI code page: windows-1252 unless VERBARIUM_ANSI_CODEPAGE names another.
QString AnsiToUnicode(const QByteArray &bytes);
QByteArray UnicodeToAnsi(const QString &text);
// True when `c` survives a round trip through the ANSI code page.
bool IsAnsiRepresentable(QChar c);

// --- characters -----------------------------------------------------------------------------

// Character-type flags of the CT_CTYPE1 class (upper 0x1, lower 0x2, digit 0x4, space 0x8,
// punctuation 0x10, control 0x20, blank 0x40, hex digit 0x80, alpha 0x100).
uint16_t CharTypeFlags(char16_t c);

// Locale-aware comparison of two strings for a Windows locale identifier; <0, 0, >0.
int CompareForLocale(uint32_t localeId, const QString &a, const QString &b);

// Trims characters up to and including the space at both ends (spaces and control codes).
QString TrimControls(const QString &s);

// --- colours --------------------------------------------------------------------------------

// A CSS named colour (case-insensitive, no spaces) as 0x00BBGGRR; -1 when unknown.
int32_t NameToWebColour(const QString &name);

} // namespace vb::markup
