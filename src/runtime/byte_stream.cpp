/*
 * Reads and writes little-endian binary records. ByteReader walks a borrowed byte view with a
 * position and a sticky ok flag. Each read checks its bound before touching memory, and a failed
 * check leaves the position unchanged. ByteWriter appends the same encodings to a QByteArray it
 * owns, so a value written by a WriteX method reads back with the matching ReadX. The string and
 * integer-list records are built from these primitives, and the whole-file helpers load and store
 * the buffers they work on.
 */
#include "runtime/byte_stream.h"

#include "runtime/file_contents.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace vb::runtime
{

// This is the bound check behind most reads. A negative count, a count past the end or an earlier
// failure all return false and clear m_ok for good, so after one failed read every later
// Need-based read fails too.
bool ByteReader::Need(qsizetype count)
{
    if (!m_ok || count < 0 || count > remaining()) {
        m_ok = false;
        return false;
    }
    return true;
}

bool ByteReader::Seek(qsizetype pos)
{
    // A position equal to the size is allowed. It places the reader at the end, where remaining()
    // is 0.
    if (!m_ok || pos < 0 || pos > m_data.size()) {
        m_ok = false;
        return false;
    }
    m_pos = pos;
    return true;
}

bool ByteReader::Skip(qsizetype count)
{
    if (!Need(count))
        return false;
    m_pos += count;
    return true;
}

bool ByteReader::ReadBytes(void *dest, qsizetype count)
{
    if (!Need(count))
        return false;
    // memcpy is skipped for a zero count, so dest need not point anywhere in that case.
    if (count > 0)
        std::memcpy(dest, m_data.data() + m_pos, static_cast<size_t>(count));
    m_pos += count;
    return true;
}

bool ByteReader::ReadView(qsizetype count, QByteArrayView &view)
{
    if (!Need(count))
        return false;
    // The view points into the reader's data; it is not a copy.
    view = m_data.sliced(m_pos, count);
    m_pos += count;
    return true;
}

namespace
{
// Each byte i is ORed into bits 8*i upward of the unsigned type, and the result is then cast. For
// example, bytes 34 12 give 0x1234, and bytes FF FF FF FF give 0xFFFFFFFF, which becomes -1 as
// int32.
template <typename T> T FromLittleEndian(const unsigned char *p)
{
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= U(p[i]) << (8 * i);
    return static_cast<T>(v);
}
// This is the inverse of FromLittleEndian: byte i holds bits 8*i to 8*i+7, so 0x1234 is appended
// as 34 12.
template <typename T> void AppendLittleEndian(QByteArray &a, T value)
{
    using U = std::make_unsigned_t<T>;
    const U v = static_cast<U>(value);
    char buf[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        buf[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    a.append(buf, sizeof(T));
}
} // namespace

bool ByteReader::ReadUInt8(std::uint8_t &v)
{
    if (!Need(1))
        return false;
    v = static_cast<std::uint8_t>(m_data[m_pos]);
    m_pos += 1;
    return true;
}

#define VB_READ_LE(Name, Type)                                                                     \
    bool ByteReader::Name(Type &v)                                                                 \
    {                                                                                              \
        if (!Need(sizeof(Type)))                                                                   \
            return false;                                                                          \
        v = FromLittleEndian<Type>(                                                                \
            reinterpret_cast<const unsigned char *>(m_data.data() + m_pos));                       \
        m_pos += sizeof(Type);                                                                     \
        return true;                                                                               \
    }
VB_READ_LE(ReadUInt16, std::uint16_t)
VB_READ_LE(ReadInt32, std::int32_t)
VB_READ_LE(ReadUInt32, std::uint32_t)
VB_READ_LE(ReadInt64, std::int64_t)
#undef VB_READ_LE

bool ByteReader::ReadDouble(double &v)
{
    std::uint64_t bits = 0;
    if (!Need(8))
        return false;
    bits = FromLittleEndian<std::uint64_t>(
        reinterpret_cast<const unsigned char *>(m_data.data() + m_pos));
    m_pos += 8;
    // The eight bytes are read as an integer bit pattern and copied into the double unchanged,
    // which mirrors WriteDouble.
    std::memcpy(&v, &bits, 8);
    return true;
}

bool ByteReader::ReadBool(bool &v)
{
    std::uint8_t b = 0;
    if (!ReadUInt8(b))
        return false;
    v = b != 0;
    return true;
}

bool ByteReader::ReadUtf16(qsizetype count, QString &s)
{
    // The check divides remaining() by 2 instead of doubling count, so a huge count cannot
    // overflow. With 5 bytes left, at most 2 units may be read. It clears m_ok just as Need does.
    if (count < 0 || count > remaining() / 2) {
        m_ok = false;
        return false;
    }
    QString out(count, Qt::Uninitialized);
    const auto *p = reinterpret_cast<const unsigned char *>(m_data.data() + m_pos);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < count; ++i)
        d[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    m_pos += 2 * count;
    s = std::move(out);
    return true;
}

void ByteWriter::WriteUInt8(std::uint8_t v)
{
    m_data.append(static_cast<char>(v));
}
void ByteWriter::WriteUInt16(std::uint16_t v)
{
    AppendLittleEndian(m_data, v);
}
void ByteWriter::WriteInt32(std::int32_t v)
{
    AppendLittleEndian(m_data, v);
}
void ByteWriter::WriteUInt32(std::uint32_t v)
{
    AppendLittleEndian(m_data, v);
}
void ByteWriter::WriteInt64(std::int64_t v)
{
    AppendLittleEndian(m_data, v);
}
void ByteWriter::WriteDouble(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    AppendLittleEndian(m_data, bits);
}
void ByteWriter::WriteBool(bool v)
{
    WriteUInt8(v ? 1 : 0);
}
void ByteWriter::WriteBytes(const void *data, qsizetype count)
{
    if (count > 0)
        m_data.append(static_cast<const char *>(data), count);
}
void ByteWriter::WriteUtf16(const QString &s)
{
    const qsizetype start = m_data.size();
    // The array grows once by two bytes per code unit, and the new tail is then filled in place.
    m_data.resize(start + 2 * s.size());
    auto *d = reinterpret_cast<unsigned char *>(m_data.data() + start);
    const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
    for (qsizetype i = 0; i < s.size(); ++i) {
        d[2 * i] = static_cast<unsigned char>(p[i] & 0xFF);
        d[2 * i + 1] = static_cast<unsigned char>(p[i] >> 8);
    }
}
void ByteWriter::WriteZeros(qsizetype count)
{
    if (count > 0)
        m_data.append(count, '\0');
}

void WriteAString(ByteWriter &w, const QString &s)
{
    // The count is in UTF-16 code units, so a character outside the basic plane counts as 2.
    w.WriteInt32(static_cast<std::int32_t>(s.size()));
    w.WriteUtf16(s);
}

bool ReadAString(ByteReader &r, QString &s)
{
    const qsizetype start = r.pos();
    std::int32_t count = 0;
    if (!r.ReadInt32(count))
        return false;
    // Seeking back to start before Fail leaves the position at the count field. A failed string
    // read therefore consumes nothing, as other failed reads do.
    if (count < 0 || count > r.remaining() / 2) {
        r.Seek(start);
        r.Fail();
        return false;
    }
    return r.ReadUtf16(count, s);
}

void T1LongintList::SingleSort()
{
    std::sort(items.begin(), items.end());
}

void T1LongintList::SaveToStream(ByteWriter &w) const
{
    w.WriteInt32(static_cast<std::int32_t>(items.size()));
    for (std::int32_t v : items)
        w.WriteInt32(v);
}

bool T1LongintList::LoadFromStream(ByteReader &r)
{
    const qsizetype start = r.pos();
    std::int32_t count = 0;
    if (!r.ReadInt32(count))
        return false;
    // The count is checked against the bytes left before the vector is allocated, so a corrupt
    // count cannot size it. For example, 12 bytes left allow at most 3 values.
    if (count < 0 || count > r.remaining() / 4) {
        r.Seek(start);
        r.Fail();
        return false;
    }
    std::vector<std::int32_t> v(static_cast<size_t>(count));
    for (auto &x : v)
        r.ReadInt32(x);
    if (!r.ok())
        return false;
    // items is replaced only after every value has been read, so a failure leaves the list as it
    // was.
    items = std::move(v);
    return true;
}

bool ReadWholeFile(const QString &filename, QByteArray &data, qint64 max_bytes)
{
    // The failure reason is dropped here; callers that need it use ReadRegularFile directly.
    return ReadRegularFile(filename, data, max_bytes) == FileReadStatus::Ok;
}

bool WriteWholeFile(const QString &filename, QByteArrayView data)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit. A failed or
    // cancelled write therefore leaves any existing file as it was.
    QSaveFile f(filename);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A short write cancels, which discards the temporary file, so commit is never reached with
    // partial data.
    if (f.write(data.data(), data.size()) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace vb::runtime
