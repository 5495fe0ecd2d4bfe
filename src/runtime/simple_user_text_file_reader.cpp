/*
 * Decodes a byte buffer into text according to its byte-order mark, cuts that text into trimmed
 * items and passes each item that is not a comment to the descendant's AddIfFormatOK.
 * LoadedFromFile and LoadedFromStream only obtain the bytes, within a size cap, and hand them to
 * LoadedFromBytes. LoadedFromBytes picks the decoding and calls CutIntoItems, which splits the
 * text using the two local predicates.
 */
#include "runtime/simple_user_text_file_reader.h"

#include "runtime/ansi_codepage.h"

#include <QIODevice>
#include <stdexcept>

namespace vb::runtime
{

namespace
{

// True for characters that close an item. VT, "(" and ")" end items only in UTF-16 text; in 8-bit
// or UTF-8 text they stay inside the item.
bool IsItemEnd(char16_t c, bool utf16)
{
    switch (c) {
    case 0:
    case 10:
    case 12:
    case 13:
    case u',':
        return true;
    case 11:
    case u'(':
    case u')':
        return utf16;
    default:
        return false;
    }
}

// Like IsItemEnd but without the comma, so only a line-level terminator ends a comment.
bool IsCommentEnd(char16_t c, bool utf16)
{
    return c != u',' && IsItemEnd(c, utf16);
}

} // namespace

bool TSimpleUserTextFileReader::LoadedFromFile(const QString &file_name)
{
    QByteArray bytes;
    m_read_status = ReadRegularFile(file_name, bytes, kMaxFileBytes);
    if (m_read_status != FileReadStatus::Ok)
        return false;
    return LoadedFromBytes(bytes);
}

bool TSimpleUserTextFileReader::LoadedFromStream(QIODevice &stream)
{
    // One byte beyond the cap tells a list that is too large from one that fits.
    const QByteArray bytes = stream.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return false;
    return LoadedFromBytes(bytes);
}

bool TSimpleUserTextFileReader::LoadedFromBytes(QByteArrayView bytes)
{
    // Fewer than 2 bytes cannot hold a byte-order mark, so the buffer is refused before any item
    // is added.
    if (bytes.size() < 2)
        return false;
    try {
        const auto b0 = uint8_t(bytes[0]), b1 = uint8_t(bytes[1]);
        // The first two bytes are read as a little-endian number. FF FE gives 0xFEFF, which is
        // little-endian text. FE FF gives 0xFFFE, which is big-endian text, so each byte pair is
        // swapped below.
        const uint16_t first = uint16_t(b0 | (b1 << 8));
        if (first == 0xFEFF || first == 0xFFFE) {
            // A trailing odd byte is dropped: 7 bytes give 2 code units after the 2-byte mark.
            const qsizetype units = (bytes.size() - 2) / 2;
            QString text(units, Qt::Uninitialized);
            const auto *p = reinterpret_cast<const uint8_t *>(bytes.data()) + 2;
            for (qsizetype i = 0; i < units; ++i) {
                const uint16_t lo = p[2 * i], hi = p[2 * i + 1];
                text[i] = QChar(char16_t(first == 0xFEFF ? (lo | (hi << 8)) : ((lo << 8) | hi)));
            }
            CutIntoItems(text, true);
        } else if (bytes.startsWith("\xEF\xBB\xBF")) {
            CutIntoItems(QString::fromUtf8(bytes.sliced(3)), false);
        } else {
            CutIntoItems(AnsiToString(bytes), false);
        }
    } catch (...) {
        throw std::runtime_error("TSimpleUserTextFileReader.LoadedFromStream");
    }
    return true;
}

// Makes a single pass: each item runs from the current position to the next terminator, and that
// terminator is skipped afterwards. For "a, b\r\n;x,y\nc" it adds "a", "b" and "c" and skips the
// comment ";x,y".
void TSimpleUserTextFileReader::CutIntoItems(const QString &text, bool utf16)
{
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && !IsItemEnd(s[i], utf16))
            ++i;
        const QString item
            = QString(reinterpret_cast<const QChar *>(s + start), i - start).trimmed();
        if (!item.isEmpty()) {
            if (item.startsWith(u';')) {
                // A comment runs to the end of its line, commas included.
                while (i < n && !IsCommentEnd(s[i], utf16))
                    ++i;
            } else {
                AddIfFormatOK(item);
            }
        }
        if (i < n) {
            // Skip the terminator; CR LF counts as one.
            if (s[i] == 13 && i + 1 < n && s[i + 1] == 10)
                ++i;
            ++i;
        }
    }
}

} // namespace vb::runtime
