#pragma once

#include "runtime/file_contents.h"

#include <QByteArrayView>
#include <QString>

class QIODevice;

namespace vb::runtime
{

// TSimpleUserTextFileReader: reads a small text file that users edit by hand (entity lists
// and the like) and hands each item to the descendant's AddIfFormatOK.
//
// Encoding: a leading FF FE is UTF-16 little-endian, FE FF UTF-16 big-endian, EF BB BF UTF-8
// (cut like 8-bit text); anything else is 8-bit text in the ANSI code page (a UTF-8 file
// without its mark arrives as 8-bit).
// Items are cut at NUL, LF, FF, CR and "," (8-bit), or at NUL, LF, VT, FF, CR, "(", ")" and ","
// (UTF-16); each is trimmed and empty ones are skipped. An item beginning with ";" is a
// comment: the rest of its line (up to the next NUL, LF, FF or CR; in UTF-16 also VT, "(" or
// ")") is skipped, commas included.
class TSimpleUserTextFileReader
{
public:
    virtual ~TSimpleUserTextFileReader() = default;

    // False when the file does not exist or cannot be read (LastReadStatus() tells why); else
    // LoadedFromBytes. Only regular files of at most kMaxFileBytes are read.
    bool LoadedFromFile(const QString &file_name);
    FileReadStatus LastReadStatus() const { return m_read_status; }
    // False for fewer than 2 bytes or more than kMaxFileBytes; true otherwise. An exception
    // thrown while items are handed on is replaced by
    // std::runtime_error("TSimpleUserTextFileReader.LoadedFromStream").
    bool LoadedFromStream(QIODevice &stream);
    bool LoadedFromBytes(QByteArrayView bytes);

    // Files larger than this are refused by LoadedFromFile (hand-edited lists are small).
    static constexpr qint64 kMaxFileBytes = qint64(256) * 1024 * 1024;

protected:
    virtual void AddIfFormatOK(const QString &item) = 0;

private:
    void CutIntoItems(const QString &text, bool utf16);

    FileReadStatus m_read_status = FileReadStatus::Ok;
};

} // namespace vb::runtime
