#include "runtime/file_contents.h"

#include "runtime/ansi_codepage.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace vb::runtime {

namespace {

constexpr qint64 kQuickSample = 64 * 1024;

bool StartsWith(const unsigned char *p, qint64 n, const char *magic, qint64 len)
{
    return n >= len && std::memcmp(p, magic, static_cast<size_t>(len)) == 0;
}

// Validates UTF-8. `multi` reports whether a multi-byte sequence was seen. When
// `allow_cut_end` is set, a sequence cut by the end of the data does not count against it.
bool ValidUtf8(const unsigned char *p, qint64 n, bool allow_cut_end, bool &multi)
{
    multi = false;
    qint64 i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned int cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) {
            // check the bytes that are there
            for (qint64 k = i + 1; k < n; ++k)
                if ((p[k] & 0xC0) != 0x80)
                    return false;
            return allow_cut_end;
        }
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        multi = true;
        i += len;
    }
    return true;
}

bool LooksLikeOfficeZip(const unsigned char *p, qint64 n)
{
    const qint64 look = std::min<qint64>(n, 4096);
    const QByteArrayView v(reinterpret_cast<const char *>(p), look);
    return v.contains("[Content_Types].xml") || v.contains("word/") || v.contains("xl/") ||
           v.contains("ppt/") || v.contains("mimetypeapplication/vnd.oasis");
}

} // namespace

TFileContentsTypes FileBufferType(const char *buffer, qint64 size, bool thorough)
{
    if (!buffer || size <= 0)
        return kFcUnknown;
    const auto *p = reinterpret_cast<const unsigned char *>(buffer);
    const qint64 n = thorough ? size : std::min(size, kQuickSample);
    const bool cut = n < size;

    if (StartsWith(p, n, "PK\x03\x04", 4) || StartsWith(p, n, "PK\x05\x06", 4))
        return LooksLikeOfficeZip(p, n) ? FcBit(fc_document) : FcBit(fc_zip);
    if (StartsWith(p, n, "%PDF", 4) || StartsWith(p, n, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) ||
        StartsWith(p, n, "{\\rtf", 5))
        return FcBit(fc_document);
    if (StartsWith(p, n, "\xEF\xBB\xBF", 3))
        return FcBit(fc_utf8);
    if (StartsWith(p, n, "\xFF\xFE", 2))
        return FcBit(fc_utf16le);
    if (StartsWith(p, n, "\xFE\xFF", 2))
        return FcBit(fc_utf16be);

    // Zero bytes at regular positions: UTF-16 without a mark.
    qint64 zero_even = 0, zero_odd = 0, controls = 0;
    for (qint64 i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c == 0) {
            if (i & 1)
                ++zero_odd;
            else
                ++zero_even;
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A &&
                   c != 0x1B && c != 0x0B) {
            ++controls;
        }
    }
    const qint64 pairs = n / 2;
    if (pairs >= 1) {
        if (zero_odd * 10 >= pairs * 3 && zero_even * 20 <= zero_odd && n % 2 == 0)
            return FcBit(fc_utf16le);
        if (zero_even * 10 >= pairs * 3 && zero_odd * 20 <= zero_even && n % 2 == 0)
            return FcBit(fc_utf16be);
    }
    if (zero_even + zero_odd > 0 || controls * 20 > n)
        return FcBit(fc_binary);

    bool multi = false;
    if (ValidUtf8(p, n, cut, multi) && multi)
        return FcBit(fc_utf8);
    return FcBit(fc_ansi);
}

TFileContentsTypes FileContentsType(const QString &filename, bool thorough)
{
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly))
        return kFcUnknown;
    if (!thorough) {
        const QByteArray head = f.read(kQuickSample);
        // A quick sample of a longer file may end in the middle of a character.
        if (head.size() == kQuickSample && f.size() > kQuickSample) {
            QByteArray longer = head;
            longer.append(f.read(1));
            return FileBufferType(longer.constData(), longer.size(), false);
        }
        return FileBufferType(head.constData(), head.size(), false);
    }
    // Thorough: whole files up to 2 GB are looked at in memory.
    if (f.size() > (qint64(1) << 31))
        return FileBufferType(f.read(kQuickSample).constData(), std::min(f.size(), kQuickSample), false);
    const QByteArray all = f.readAll();
    return FileBufferType(all.constData(), all.size(), true);
}

namespace {
int Rank(TFileContentsTypes k)
{
    if (k == kFcUnknown)
        return 0;
    if (k & FcBit(fc_ansi))
        return 1;
    if (k & FcBit(fc_utf8))
        return 2;
    if (k & FcBit(fc_utf16le))
        return 3;
    if (k & FcBit(fc_utf16be))
        return 4;
    if (k & FcBit(fc_document))
        return 5;
    if (k & FcBit(fc_binary))
        return 6;
    if (k & FcBit(fc_zip))
        return 7;
    return 8;
}
} // namespace

int FileContentsComparison(TFileContentsTypes a, TFileContentsTypes b)
{
    const int ra = Rank(a), rb = Rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    return a == b ? 0 : (a < b ? -1 : 1);
}

QString FileContentsKindLetters(TFileContentsTypes kinds)
{
    QString s;
    if (kinds & FcBit(fc_ansi))
        s += QLatin1Char('A');
    if (kinds & FcBit(fc_utf8))
        s += QLatin1Char('8');
    if (kinds & FcBit(fc_utf16le))
        s += QLatin1Char('U');
    if (kinds & (FcBit(fc_binary) | FcBit(fc_document)))
        s += QLatin1Char('D');
    if (kinds & FcBit(fc_zip))
        s += QLatin1Char('Z');
    if (kinds & FcBit(fc_utf16be))
        s += QStringLiteral("UB");
    return s;
}

CheckedUTFResult CheckedUTF(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    qint64 n = bytes.size();
    bool bom = false;
    if (StartsWith(p, n, "\xEF\xBB\xBF", 3)) {
        bom = true;
        p += 3;
        n -= 3;
    }
    bool multi = false;
    if (!ValidUtf8(p, n, false, multi))
        return CheckedUTFResult::NotUtf8;
    return bom ? CheckedUTFResult::Utf8WithBom : CheckedUTFResult::Utf8WithoutBom;
}

QString ConvertedToString(QByteArrayView bytes)
{
    switch (CheckedUTF(bytes)) {
    case CheckedUTFResult::Utf8WithBom:
        return QString::fromUtf8(bytes.sliced(3));
    case CheckedUTFResult::Utf8WithoutBom:
        return QString::fromUtf8(bytes);
    case CheckedUTFResult::NotUtf8:
        break;
    }
    return AnsiToString(bytes);
}

QString DecodeTextFile(QByteArrayView bytes, bool utf8_without_mark)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(bytes.sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(bytes.sliced(2));
    }
    if (utf8_without_mark && CheckedUTF(bytes) == CheckedUTFResult::Utf8WithoutBom)
        return QString::fromUtf8(bytes);
    return AnsiToString(bytes);
}

} // namespace vb::runtime
