#pragma once

// Text-format helpers: classification of a file's contents into the kinds of a chosen file,
// the UTF-8 validity test, and 8-bit text in the system ANSI code page (windows-1252 unless
// VERBARIUM_ANSI_CODEPAGE names another).
#include "textselection/chosen_file_rec.h"

#include <QByteArray>
#include <QString>

namespace vb::textselection
{

// A quick test looks at the first 64 KiB only; a thorough one at the whole buffer.
TFileContentsTypes FileBufferType(const char *data, qsizetype size, bool thorough);
// Reads at most what the test needs; an unreadable file gives the empty set.
TFileContentsTypes FileContentsType(const QString &file_name, bool thorough);
// Order of kinds for sorting: -1, 0 or 1.
int FileContentsComparison(TFileContentsTypes a, TFileContentsTypes b);
// True when the bytes are valid UTF-8 (a leading byte-order mark allowed).
bool CheckedUTF(QByteArrayView bytes);

QString DecodeAnsi(QByteArrayView bytes);
QByteArray EncodeAnsi(const QString &text);

} // namespace vb::textselection
