#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

class QFile;

namespace vb::runtime
{

// The kinds of content a text file may have (`TFileContentsTypes`, a set stored in one byte).
enum FileContentsKind : std::uint8_t {
    fc_ansi = 0, // "A": 8-bit text in the ANSI code page (or plain ASCII)
    fc_utf8 = 1, // "8": UTF-8
    fc_utf16le = 2, // "U": UTF-16 little-endian
    fc_binary = 3, // "D": binary data, not text
    fc_document = 4, // "D": a word-processor, spreadsheet or PDF document
    fc_zip = 5, // "Z": a zip archive
    fc_utf16be = 6, // "UB": UTF-16 big-endian
};
using TFileContentsTypes = std::uint8_t; // bit i set = kind i
inline constexpr TFileContentsTypes FcBit(FileContentsKind k)
{
    return TFileContentsTypes(1u << k);
}
inline constexpr TFileContentsTypes kFcUnknown = 0; // not yet tested

// Classification rules, in order: empty -> {} ; "PK\3\4" -> document when the archive looks
// like an office document, else zip; "%PDF" or an OLE compound file -> document; a UTF-8,
// UTF-16LE or UTF-16BE byte-order mark -> that kind; UTF-16 without a mark when zero bytes
// fall regularly on odd (LE) or even (BE) positions; other data with zero bytes or many
// control characters -> binary; valid UTF-8 with at least one multi-byte sequence -> UTF-8;
// anything else -> ANSI.
// A quick test looks at the first 64 KB only; a thorough one at everything (a UTF-8 sequence
// cut by the end of a quick sample does not count against it).
TFileContentsTypes FileBufferType(const char *buffer, qint64 size, bool thorough);
inline TFileContentsTypes FileBufferType(QByteArrayView data, bool thorough)
{
    return FileBufferType(data.data(), data.size(), thorough);
}
// Reads the file (only the first 64 KB unless thorough) and classifies it; {} when the file
// cannot be read.
TFileContentsTypes FileContentsType(const QString &filename, bool thorough);
// Order for sorting by kind: untested, ANSI, UTF-8, UTF-16LE, UTF-16BE, document, binary,
// zip; negative, zero or positive.
int FileContentsComparison(TFileContentsTypes a, TFileContentsTypes b);
// "A", "8", "U", "UB", "D", "Z" joined ("" for untested).
QString FileContentsKindLetters(TFileContentsTypes kinds);

// UTF-8 check of 8-bit text.
enum class CheckedUTFResult { NotUtf8, Utf8WithBom, Utf8WithoutBom };
// Pure ASCII counts as UTF-8 without a mark.
CheckedUTFResult CheckedUTF(QByteArrayView bytes);
// 8-bit text as a string: UTF-8 when it carries the mark or is valid UTF-8, otherwise the
// ANSI code page.
QString ConvertedToString(QByteArrayView bytes);

// Why a file could not be read.
enum class FileReadStatus {
    Ok,
    Missing, // no such file (or a part of its path is not a folder)
    NoPermission, // the file or a folder on its path may not be read
    NotARegularFile, // a folder, FIFO, socket or device
    TooLarge, // more bytes than the reader takes
    ReadError, // any other failure of the system
};

// Opens a regular file for reading. The kind of file is checked on the opened handle before a
// byte is read, and opening never waits (a FIFO without a writer is refused at once, not
// waited for); anything but a regular file is refused.
FileReadStatus OpenRegularFile(const QString &file_name, QFile &file);
// Reads a regular file whole, refusing it (TooLarge, `data` untouched) when it holds more than
// `max_bytes`: at most max_bytes + 1 bytes are ever read, whatever size the file reports
// (files that grow while read and files of the system that report no size included).
FileReadStatus ReadRegularFile(const QString &file_name, QByteArray &data, qint64 max_bytes);
// The cause, as a sentence part: "permission denied", "not a regular file (a FIFO, device or
// folder)", …; "" for Ok.
QString FileReadStatusText(FileReadStatus status);
// "<file name>: <cause>".
QString FileReadProblem(const QString &file_name, FileReadStatus status);

// Classifies data that arrives in pieces (members of archives, long files) with the rules of
// FileBufferType: a quick test decides from the first 64 KB, after which `Decided()` is true
// and the rest need not be read; a thorough one takes everything.
class StreamingContentsClassifier
{
public:
    explicit StreamingContentsClassifier(bool thorough);
    ~StreamingContentsClassifier();
    StreamingContentsClassifier(const StreamingContentsClassifier &) = delete;
    StreamingContentsClassifier &operator=(const StreamingContentsClassifier &) = delete;

    void Feed(const char *data, qint64 size);
    bool Decided() const;
    // The kind of the data fed so far; `more_follows` when the data was cut before its end.
    TFileContentsTypes Verdict(bool more_follows) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Decodes the bytes of a text file: a byte-order mark selects UTF-8, UTF-16LE or UTF-16BE;
// without one the ANSI code page is used (or UTF-8 when `utf8_without_mark` and the bytes are
// valid UTF-8).
QString DecodeTextFile(QByteArrayView bytes, bool utf8_without_mark = false);

} // namespace vb::runtime
