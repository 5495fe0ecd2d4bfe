/*
 * Sorts byte buffers and files into content kinds and converts 8-bit text through the system code
 * page. ClassifyBuffer checks fixed signatures first (byte-order marks, zip, document headers).
 * Without one, it counts zero bytes at odd and even offsets to detect UTF-16 that has no mark.
 * Otherwise it runs CheckedUTF on the bytes to choose between UTF-8 and 8-bit. DecodeAnsi and
 * EncodeAnsi share one ICU converter, opened on first use and guarded by a mutex. KindRank orders
 * the kinds for FileContentsComparison.
 */
#include "textselection/text_encoding.h"

#include <QFile>
#include <QStringDecoder>
#include <memory>
#include <mutex>
#include <unicode/ucnv.h>

namespace vb::textselection
{

namespace
{
// Limit of a quick test, and also how much FileContentsType reads from disk in quick mode.
constexpr qsizetype kQuickBytes = 64 * 1024;

bool HasPrefix(const char *d, qsizetype n, const char *p, qsizetype pn)
{
    // A buffer shorter than the prefix never matches, so memcmp never reads past n.
    return n >= pn && memcmp(d, p, size_t(pn)) == 0;
}

// Rank of a kind for sorting: 8-bit, UTF-8, UTF-16, UTF-16 big-endian, documents, zip.
int KindRank(TFileContentsTypes k)
{
    // The empty set (for example an unreadable file) sorts before every real kind.
    if (k == 0)
        return 0;
    // The tests run in this order, so a set with several flags ranks by the first match:
    // fc_ansi|fc_utf8 gives 1.
    if (k & fc_ansi)
        return 1;
    if (k & fc_utf8)
        return 2;
    if (k & fc_utf16le)
        return 3;
    if (k & fc_utf16be)
        return 4;
    if (k & (fc_doc_a | fc_doc_b))
        return 5;
    // Anything not matched above, fc_zip included, ranks last.
    return 6;
}

// A single ICU converter serves every call. An ICU converter must not be used by two threads at
// once, so each conversion holds the mutex.
struct AnsiConverter {
    UConverter *cnv = nullptr;
    std::mutex mutex;
    AnsiConverter()
    {
        // An unset or empty environment variable selects windows-1252.
        QByteArray name = qgetenv("VERBARIUM_ANSI_CODEPAGE");
        if (name.isEmpty())
            name = "windows-1252";
        UErrorCode err = U_ZERO_ERROR;
        cnv = ucnv_open(name.constData(), &err);
        // An unknown code page name falls back to windows-1252. Callers treat a null converter as
        // Latin-1.
        if (U_FAILURE(err)) {
            err = U_ZERO_ERROR;
            cnv = ucnv_open("windows-1252", &err);
        }
    }
    ~AnsiConverter()
    {
        if (cnv)
            ucnv_close(cnv);
    }
};

AnsiConverter &Ansi()
{
    // This function-local static is built on the first call, with initialisation that the language
    // makes thread-safe, and is closed at program exit.
    static AnsiConverter a;
    return a;
}
} // namespace

// Decodes each multi-byte sequence in full and rejects bad lead bytes, truncated or malformed
// sequences, overlong forms, surrogates and values above U+10FFFF. An empty view passes.
bool CheckedUTF(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype i = 0, n = bytes.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        i = 3;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        // The lead byte sets the length. A stray continuation byte (0x80–0xBF) or a byte from 0xF8
        // up reaches the final else and fails.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut at the end fails here, which is why ClassifyBuffer trims a cut tail
        // before calling.
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Rejects, for example, C0 80 (U+0000 in 2 bytes, overlong), ED A0 80 (U+D800, a
        // surrogate) and F4 90 80 80 (0x110000, too large).
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)
            || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

namespace
{
// The cut flag says that data is only the start of a longer file. Signatures win over statistics,
// so a file with a byte-order mark is never counted.
TFileContentsTypes ClassifyBuffer(const char *data, qsizetype size, bool thorough, bool cut)
{
    if (HasPrefix(data, size, "\xFF\xFE", 2))
        return fc_utf16le;
    if (HasPrefix(data, size, "\xFE\xFF", 2))
        return fc_utf16be;
    if (HasPrefix(data, size, "\xEF\xBB\xBF", 3))
        return fc_utf8;
    if (HasPrefix(data, size, "PK\x03\x04", 4))
        return fc_zip;
    if (HasPrefix(data, size, "%PDF", 4) || HasPrefix(data, size, "{\\rtf", 5))
        return fc_doc_a;
    if (HasPrefix(data, size, "\xD0\xCF\x11\xE0", 4))
        return fc_doc_b;
    // A quick test looks at no more than kQuickBytes bytes, even if more are supplied.
    const qsizetype n = thorough ? size : std::min(size, kQuickBytes);
    // Text of UTF-16 without a byte-order mark shows as many zero bytes at one parity.
    qsizetype zeros_odd = 0, zeros_even = 0;
    bool high = false;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == 0)
            (i & 1 ? zeros_odd : zeros_even)++;
        else if (c >= 0x80)
            high = true;
    }
    // n/2 is the number of byte pairs. For n = 100, UTF-16LE needs at least 17 zeros at odd
    // offsets and at most 4 at even ones. ASCII text in UTF-16LE has its zero high byte at the odd
    // offset.
    if (n >= 2 && zeros_odd * 3 > n / 2 * 1 && zeros_even * 10 < n / 2)
        return fc_utf16le;
    if (n >= 2 && zeros_even * 3 > n / 2 * 1 && zeros_odd * 10 < n / 2)
        return fc_utf16be;
    // Pure 7-bit text that is not UTF-16 counts as 8-bit, not UTF-8.
    if (!high)
        return fc_ansi;
    // A quick test may cut a character in two: a cut sequence at the end is not an error.
    qsizetype m = n;
    // The trim drops up to three trailing continuation bytes and then a lead byte (0xC0 or above)
    // before them. A buffer ending E2 82 is checked without both. A complete final sequence is
    // dropped the same way.
    if (cut || (!thorough && n < size)) {
        qsizetype back = 0;
        while (back < 3 && m > 0 && (static_cast<unsigned char>(data[m - 1]) & 0xC0) == 0x80) {
            --m;
            ++back;
        }
        if (m > 0 && static_cast<unsigned char>(data[m - 1]) >= 0xC0)
            --m;
    }
    // UTF-8 is chosen only when the trimmed bytes pass CheckedUTF. Any high byte that fails makes
    // the buffer 8-bit.
    return CheckedUTF(QByteArrayView(data, m)) ? fc_utf8 : fc_ansi;
}
} // namespace

TFileContentsTypes FileBufferType(const char *data, qsizetype size, bool thorough)
{
    // The caller's buffer counts as complete, but a quick test of one longer than kQuickBytes
    // still trims its tail.
    return ClassifyBuffer(data, size, thorough, false);
}

TFileContentsTypes FileContentsType(const QString &file_name, bool thorough)
{
    QFile f(file_name);
    // A file that cannot be opened gives the empty set, which KindRank sorts first.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A quick test reads only kQuickBytes. If the file has more bytes after that, ClassifyBuffer
    // trims a cut character at the end.
    const QByteArray bytes = thorough ? f.readAll() : f.read(kQuickBytes);
    // A quick test of a longer file sees only its start.
    return ClassifyBuffer(bytes.constData(), bytes.size(), thorough, !thorough && !f.atEnd());
}

int FileContentsComparison(TFileContentsTypes a, TFileContentsTypes b)
{
    const int ra = KindRank(a), rb = KindRank(b);
    // Kinds with different ranks compare by rank. Equal ranks, such as fc_doc_a against fc_doc_b,
    // fall back to the raw flag values so the order is total.
    if (ra != rb)
        return ra < rb ? -1 : 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

QString DecodeAnsi(QByteArrayView bytes)
{
    // Empty input returns an empty string without touching the converter.
    if (bytes.isEmpty())
        return {};
    AnsiConverter &a = Ansi();
    if (!a.cnv)
        return QString::fromLatin1(bytes);
    std::lock_guard lock(a.mutex);
    // The buffer holds two UTF-16 units per byte plus two. On any ICU error, including overflow,
    // the text is decoded as Latin-1 instead.
    QString out(bytes.size() * 2 + 2, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t len = ucnv_toUChars(a.cnv, reinterpret_cast<UChar *>(out.data()),
        int32_t(out.size()), bytes.data(), int32_t(bytes.size()), &err);
    if (U_FAILURE(err))
        return QString::fromLatin1(bytes);
    // Cuts the string down to the units ICU actually wrote.
    out.truncate(len);
    return out;
}

QByteArray EncodeAnsi(const QString &text)
{
    // Allows four output bytes per UTF-16 unit. A failed conversion falls back to
    // QString::toLatin1, which writes '?' for characters outside Latin-1.
    if (text.isEmpty())
        return {};
    AnsiConverter &a = Ansi();
    if (!a.cnv)
        return text.toLatin1();
    std::lock_guard lock(a.mutex);
    QByteArray out(text.size() * 4 + 4, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t len = ucnv_fromUChars(a.cnv, out.data(), int32_t(out.size()),
        reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()), &err);
    if (U_FAILURE(err))
        return text.toLatin1();
    out.truncate(len);
    return out;
}

} // namespace vb::textselection
