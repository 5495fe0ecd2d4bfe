/*
 * Classifies file contents as 8-bit text, UTF-8, UTF-16, document, zip or binary, and reads and
 * decodes whole files. Classification first checks fixed signatures and byte-order marks on the
 * opening bytes. If none matches, it counts zero and control bytes and runs a streaming UTF-8
 * check. FileBufferType does this on one buffer, and StreamingContentsClassifier on chunks fed in
 * order. File access goes through OpenRegularDescriptor, which refuses anything but a regular file
 * and turns errno into a FileReadStatus. The decoders choose UTF-8, UTF-16 or the ANSI code page
 * by mark or by validation.
 */
#include "runtime/file_contents.h"

#include "runtime/ansi_codepage.h"

#include <QFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace vb::runtime
{

namespace
{

// This is both the size of the quick sample and the chunk size used when streaming a file.
constexpr qint64 kQuickSample = 64 * 1024;

bool StartsWith(const unsigned char *p, qint64 n, const char *magic, qint64 len)
{
    return n >= len && std::memcmp(p, magic, static_cast<size_t>(len)) == 0;
}

bool LooksLikeOfficeZip(const unsigned char *p, qint64 n)
{
    // Only the first 4096 bytes, or fewer, are searched for these member names. A zip without any
    // of them is reported as a plain zip.
    const qint64 look = std::min<qint64>(n, 4096);
    const QByteArrayView v(reinterpret_cast<const char *>(p), look);
    return v.contains("[Content_Types].xml") || v.contains("word/") || v.contains("xl/")
        || v.contains("ppt/") || v.contains("mimetypeapplication/vnd.oasis");
}

} // namespace

namespace
{

// Streaming UTF-8 validator: the same verdict whether the data comes whole or in chunks.
struct Utf8State {
    // need, len and cp carry an unfinished sequence from one Feed call into the next. invalid is
    // sticky. multi records that at least one multi-byte sequence was completed.
    int need = 0; // continuation bytes still expected
    int len = 0; // length of the current sequence
    unsigned int cp = 0;
    bool invalid = false;
    bool multi = false;

    // Because state carries between calls, E2 82 followed by AC in a second call is still read as
    // one character, U+20AC. The bytes build cp as 2, then 0x82, then 0x20AC.
    void Feed(const unsigned char *p, qint64 n)
    {
        for (qint64 i = 0; i < n && !invalid; ++i) {
            const unsigned char c = p[i];
            if (need > 0) {
                if ((c & 0xC0) != 0x80) {
                    invalid = true;
                    return;
                }
                cp = (cp << 6) | (c & 0x3F);
                if (--need == 0) {
                    // Once the last continuation byte arrives, the value is checked. A three-byte
                    // form below 0x800 is overlong, and 0xD800 to 0xDFFF are surrogates. A
                    // four-byte form must lie in 0x10000 to 0x10FFFF. For example, E0 80 80 gives
                    // 0 and is rejected.
                    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
                        || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
                        invalid = true;
                    multi = true;
                }
                continue;
            }
            if (c < 0x80)
                continue;
            // Lead bytes C0 and C1 can only start overlong forms, and F5 to FF can only start
            // values above U+10FFFF, so they are refused at once. A stray continuation byte (80 to
            // BF) is refused the same way.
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
                invalid = true;
                return;
            }
            need = len - 1;
        }
    }
    // Valid when nothing was wrong and no sequence is left open (unless the data was cut).
    bool Valid(bool allow_cut_end) const { return !invalid && (need == 0 || allow_cut_end); }
};

// Counts over the data that decide between UTF-16 without a mark, binary and 8-bit text.
struct ByteStats {
    // zero_even and zero_odd count zero bytes by the parity of their offset in all data fed so
    // far. controls counts bytes below 0x20 other than the exempted whitespace, 0x1A and 0x1B.
    qint64 total = 0, zero_even = 0, zero_odd = 0, controls = 0;
    Utf8State utf8;

    void Feed(const unsigned char *p, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i) {
            const unsigned char c = p[i];
            if (c == 0) {
                // total+i is the offset from the start of all data, so parity stays right across
                // chunks of odd length.
                if ((total + i) & 1)
                    ++zero_odd;
                else
                    ++zero_even;
            } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A
                && c != 0x1B && c != 0x0B) {
                ++controls;
            }
        }
        total += n;
        utf8.Feed(p, n);
    }

    TFileContentsTypes Verdict(bool cut) const
    {
        const qint64 pairs = total / 2;
        if (pairs >= 1 && total % 2 == 0) {
            // The data counts as UTF-16LE when zeros at odd offsets reach 30% of the byte pairs
            // and zeros at even offsets are at most a twentieth of them. "AB" as 41 00 42 00 has 2
            // pairs and 2 odd zeros, so 20 >= 6 holds and it is UTF-16LE. Big-endian is the mirror
            // case. Only an even byte total is considered.
            if (zero_odd * 10 >= pairs * 3 && zero_even * 20 <= zero_odd)
                return FcBit(fc_utf16le);
            if (zero_even * 10 >= pairs * 3 && zero_odd * 20 <= zero_even)
                return FcBit(fc_utf16be);
        }
        // Any zero byte not explained as UTF-16 means binary, as do control bytes above 5% of all
        // bytes. For example, 6 controls in 100 bytes gives 120 > 100.
        if (zero_even + zero_odd > 0 || controls * 20 > total)
            return FcBit(fc_binary);
        // UTF-8 needs at least one completed multi-byte sequence, so pure ASCII is reported as
        // ANSI. cut lets a sequence left open at the end of a sample still count as valid.
        if (utf8.Valid(cut) && utf8.multi)
            return FcBit(fc_utf8);
        return FcBit(fc_ansi);
    }
};

// Kinds told by the first bytes alone.
std::optional<TFileContentsTypes> SniffStart(const unsigned char *p, qint64 n)
{
    // The checks run in this order: zip signatures (an office-like zip counts as a document), then
    // fixed document signatures, then the UTF-8, UTF-16LE and UTF-16BE byte-order marks.
    if (StartsWith(p, n, "PK\x03\x04", 4) || StartsWith(p, n, "PK\x05\x06", 4))
        return LooksLikeOfficeZip(p, n) ? FcBit(fc_document) : FcBit(fc_zip);
    if (StartsWith(p, n, "%PDF", 4) || StartsWith(p, n, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)
        || StartsWith(p, n, "{\\rtf", 5))
        return FcBit(fc_document);
    if (StartsWith(p, n, "\xEF\xBB\xBF", 3))
        return FcBit(fc_utf8);
    if (StartsWith(p, n, "\xFF\xFE", 2))
        return FcBit(fc_utf16le);
    if (StartsWith(p, n, "\xFE\xFF", 2))
        return FcBit(fc_utf16be);
    return std::nullopt;
}

} // namespace

TFileContentsTypes FileBufferType(const char *buffer, qint64 size, bool thorough)
{
    if (!buffer || size <= 0)
        return kFcUnknown;
    const auto *p = reinterpret_cast<const unsigned char *>(buffer);
    // Quick mode looks at no more than kQuickSample bytes. cut is then true, so a multi-byte
    // sequence split at the sample edge does not make the data invalid UTF-8.
    const qint64 n = thorough ? size : std::min(size, kQuickSample);
    if (const auto kind = SniffStart(p, n))
        return *kind;
    ByteStats stats;
    stats.Feed(p, n);
    return stats.Verdict(n < size);
}

TFileContentsTypes FileContentsType(const QString &filename, bool thorough)
{
    // A missing, unreadable or non-regular file is reported as unknown, and the reason is dropped.
    QFile f;
    if (OpenRegularFile(filename, f) != FileReadStatus::Ok)
        return kFcUnknown;
    // The rest in chunks, so that big files need no more memory than one chunk.
    StreamingContentsClassifier classifier(thorough);
    QByteArray chunk;
    // The loop stops once the classifier needs no more data. For a quick test, that happens as
    // soon as the head is full.
    while (!classifier.Decided() && !(chunk = f.read(kQuickSample)).isEmpty())
        classifier.Feed(chunk.constData(), chunk.size());
    // !atEnd tells Verdict whether the file went on past what was read, so a UTF-8 sequence open
    // at the cut is tolerated.
    return classifier.Verdict(!f.atEnd());
}

struct StreamingContentsClassifier::State {
    bool thorough = false;
    QByteArray head; // the first bytes, up to the quick sample
    bool head_done = false;
    // This holds the signature verdict once the head is complete. When it is set, nothing is fed
    // to stats.
    std::optional<TFileContentsTypes> sniffed;
    ByteStats stats;
    bool beyond_sample = false; // a quick test saw more than its sample

    // Called once the head reaches kQuickSample bytes. The head goes to the statistics only when
    // no signature matched.
    void FinishHead()
    {
        head_done = true;
        const auto *p = reinterpret_cast<const unsigned char *>(head.constData());
        sniffed = SniffStart(p, head.size());
        if (!sniffed)
            stats.Feed(p, head.size());
    }
};

StreamingContentsClassifier::StreamingContentsClassifier(bool thorough)
    : m_state(std::make_unique<State>())
{
    m_state->thorough = thorough;
}

StreamingContentsClassifier::~StreamingContentsClassifier() = default;

void StreamingContentsClassifier::Feed(const char *data, qint64 size)
{
    State &s = *m_state;
    while (size > 0) {
        if (!s.head_done) {
            // The head is filled first, and the rest of an overflowing chunk goes round the loop
            // again. With the head at 60 KiB, a 10 KiB chunk puts 4 KiB into the head, finishes
            // it, and passes the other 6 KiB on.
            const qint64 take = std::min(size, kQuickSample - s.head.size());
            s.head.append(data, take);
            data += take;
            size -= take;
            if (s.head.size() == kQuickSample)
                s.FinishHead();
            continue;
        }
        // After the head, further data is counted only in thorough mode with nothing sniffed. A
        // quick test only notes that more data came.
        if (s.sniffed)
            return;
        if (s.thorough)
            s.stats.Feed(reinterpret_cast<const unsigned char *>(data), size);
        else
            s.beyond_sample = true;
        return;
    }
}

bool StreamingContentsClassifier::Decided() const
{
    // A thorough classification with no signature never reports itself decided, so the caller
    // feeds the whole file.
    return m_state->head_done && (m_state->sniffed || !m_state->thorough);
}

TFileContentsTypes StreamingContentsClassifier::Verdict(bool more_follows) const
{
    const State &s = *m_state;
    // Data shorter than the sample never completed the head, so it is sniffed and counted here
    // instead, just as FileBufferType would. With no data at all, the result is unknown.
    if (!s.head_done) {
        if (s.head.isEmpty())
            return kFcUnknown;
        const auto *p = reinterpret_cast<const unsigned char *>(s.head.constData());
        if (const auto kind = SniffStart(p, s.head.size()))
            return *kind;
        ByteStats stats;
        stats.Feed(p, s.head.size());
        return stats.Verdict(more_follows);
    }
    if (s.sniffed)
        return *s.sniffed;
    // beyond_sample has the same effect as more_follows: data cut after the quick sample may end
    // inside a UTF-8 sequence.
    return s.stats.Verdict(more_follows || (!s.thorough && s.beyond_sample));
}

// ---- reading whole files -------------------------------------------------------------------

namespace
{

FileReadStatus StatusFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileReadStatus::Missing;
    case EACCES:
    case EPERM:
        return FileReadStatus::NoPermission;
    case ENXIO: // a socket, or a device without its driver
    case EISDIR:
        return FileReadStatus::NotARegularFile;
    default:
        return FileReadStatus::ReadError;
    }
}

// An open descriptor of a regular file, or the reason there is none.
FileReadStatus OpenRegularDescriptor(const QString &file_name, int &fd, qint64 &size)
{
    fd = -1;
    // An empty name is reported as missing without making a system call.
    if (file_name.isEmpty())
        return FileReadStatus::Missing;
    // O_NONBLOCK: opening a FIFO does not wait for a writer; the kind is checked next.
    const int opened = ::open(QFile::encodeName(file_name).constData(),
        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (opened < 0)
        return StatusFromErrno(errno);
    struct stat st;
    if (::fstat(opened, &st) != 0) {
        ::close(opened);
        return FileReadStatus::ReadError;
    }
    // The kind is checked on the open descriptor rather than by name, so it is the kind of the
    // file actually opened.
    if (!S_ISREG(st.st_mode)) {
        ::close(opened);
        return FileReadStatus::NotARegularFile;
    }
    // Clearing O_NONBLOCK restores ordinary blocking reads. If F_GETFL fails, the flags are left
    // as they are.
    const int flags = ::fcntl(opened, F_GETFL);
    if (flags >= 0)
        ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
    fd = opened;
    // This size comes from fstat and may be stale by the time the file is read; ReadRegularFile
    // treats it only as a first guess.
    size = qint64(st.st_size);
    return FileReadStatus::Ok;
}

} // namespace

FileReadStatus OpenRegularFile(const QString &file_name, QFile &file)
{
    int fd = -1;
    qint64 size = 0;
    const FileReadStatus status = OpenRegularDescriptor(file_name, fd, size);
    if (status != FileReadStatus::Ok)
        return status;
    file.setFileName(file_name);
    // With AutoCloseHandle, QFile owns the descriptor only if open succeeds. On failure it is
    // closed here so it does not leak.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileReadStatus::ReadError;
    }
    return FileReadStatus::Ok;
}

FileReadStatus ReadRegularFile(const QString &file_name, QByteArray &data, qint64 max_bytes)
{
    int fd = -1;
    qint64 size = 0;
    const FileReadStatus status = OpenRegularDescriptor(file_name, fd, size);
    if (status != FileReadStatus::Ok)
        return status;
    // Closes the descriptor on every return path below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{ fd };
    // A negative cap becomes 0, so only an empty file can then be read.
    max_bytes = std::max<qint64>(max_bytes, 0);
    if (size > max_bytes)
        return FileReadStatus::TooLarge;
    // The stated size is a first guess only: at most one byte beyond the cap is read.
    QByteArray bytes;
    // One spare byte lets a file that grew past the cap be noticed. With a stated size of 10 and a
    // cap of 10, the buffer is 11 bytes. Reading 10 bytes and then end of file gives Ok. An 11th
    // byte fills the buffer, and the next pass returns TooLarge.
    bytes.resize(std::min(size, max_bytes) + 1);
    qint64 got = 0;
    while (true) {
        if (got == bytes.size()) {
            if (got > max_bytes)
                return FileReadStatus::TooLarge;
            // This growth covers files whose stated size was too small, including 0. The buffer
            // doubles, is at least 64 KiB, and never exceeds cap+1. With a 1 MiB cap and a stated
            // size of 0, it holds 1 byte, then 65536, then 131072, and so on up to 1048577.
            bytes.resize(std::min(max_bytes + 1, std::max<qint64>(got * 2, 64 * 1024)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileReadStatus::ReadError;
        if (n == 0)
            break;
        got += n;
    }
    if (got > max_bytes)
        return FileReadStatus::TooLarge;
    bytes.resize(got);
    data = std::move(bytes);
    return FileReadStatus::Ok;
}

QString FileReadStatusText(FileReadStatus status)
{
    switch (status) {
    case FileReadStatus::Ok:
        return {};
    case FileReadStatus::Missing:
        return QStringLiteral("no such file");
    case FileReadStatus::NoPermission:
        return QStringLiteral("permission denied (the file may not be read)");
    case FileReadStatus::NotARegularFile:
        return QStringLiteral("not a regular file (a folder, FIFO, socket or device)");
    case FileReadStatus::TooLarge:
        return QStringLiteral("too large to be read");
    case FileReadStatus::ReadError:
        // ReadError, and any value outside the listed ones, falls through to the generic text
        // below.
        break;
    }
    return QStringLiteral("cannot be read");
}

QString FileReadProblem(const QString &file_name, FileReadStatus status)
{
    // For example, "a.txt" with Missing gives "a.txt: no such file".
    return file_name + QStringLiteral(": ") + FileReadStatusText(status);
}

namespace
{
// Orders kinds as ansi, utf8, utf16le, utf16be, document, binary, zip. The first bit found in that
// order decides, so a mixed set ranks with its lowest kind. A non-empty set with none of these
// bits ranks last.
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
    // Equal ranks are split by the raw bit values, so distinct sets never compare equal.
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
    // Binary and document share the letter 'D'. For example, ansi plus utf8 gives "A8", and
    // utf16be alone gives "UB".
    if (kinds & (FcBit(fc_binary) | FcBit(fc_document)))
        s += QLatin1Char('D');
    if (kinds & FcBit(fc_zip))
        s += QLatin1Char('Z');
    if (kinds & FcBit(fc_utf16be))
        s += QStringLiteral("UB");
    return s;
}

// The check is strict: a sequence still open at the end makes the bytes not UTF-8. Only the UTF-8
// mark is skipped, and ASCII-only bytes count as UTF-8 without a mark.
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
    Utf8State state;
    state.Feed(p, n);
    if (!state.Valid(false))
        return CheckedUTFResult::NotUtf8;
    return bom ? CheckedUTFResult::Utf8WithBom : CheckedUTFResult::Utf8WithoutBom;
}

QString ConvertedToString(QByteArrayView bytes)
{
    switch (CheckedUTF(bytes)) {
    case CheckedUTFResult::Utf8WithBom:
        // The three mark bytes are dropped, so the mark does not appear as U+FEFF in the text.
        return QString::fromUtf8(bytes.sliced(3));
    case CheckedUTFResult::Utf8WithoutBom:
        return QString::fromUtf8(bytes);
    case CheckedUTFResult::NotUtf8:
        break;
    }
    // Bytes that are not valid UTF-8 are read in the ANSI code page.
    return AnsiToString(bytes);
}

QString DecodeTextFile(QByteArrayView bytes, bool utf8_without_mark)
{
    // Marks are checked first, in the order UTF-8, UTF-16LE, UTF-16BE, and each mark is dropped
    // from the text.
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
    // Unmarked bytes are tried as UTF-8 only when the caller asks. Otherwise, or when they are not
    // valid UTF-8, they are read in the ANSI code page.
    if (utf8_without_mark && CheckedUTF(bytes) == CheckedUTFResult::Utf8WithoutBom)
        return QString::fromUtf8(bytes);
    return AnsiToString(bytes);
}

} // namespace vb::runtime
