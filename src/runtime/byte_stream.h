#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace vb::runtime
{

// Reads little-endian values from a span of bytes that it does not own. Every read checks the
// bounds first: a read that would pass the end fails, leaves the position where it was and
// clears ok() for good, so a reader may do a run of reads and test ok() once at the end.
// Nothing is ever allocated from a count found in the data before the data is known to hold
// it.
class ByteReader
{
public:
    ByteReader() = default;
    explicit ByteReader(QByteArrayView data)
        : m_data(data)
    {
    }
    ByteReader(const void *data, qsizetype size)
        : m_data(static_cast<const char *>(data), size)
    {
    }

    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_data.size(); }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    bool ok() const { return m_ok; }
    // Moves to an absolute position within the data; false (and !ok) beyond the end.
    bool Seek(qsizetype pos);
    bool Skip(qsizetype count);

    bool ReadUInt8(std::uint8_t &v);
    bool ReadUInt16(std::uint16_t &v);
    bool ReadInt32(std::int32_t &v);
    bool ReadUInt32(std::uint32_t &v);
    bool ReadInt64(std::int64_t &v);
    bool ReadDouble(double &v);
    bool ReadBool(bool &v); // one byte, non-zero = true
    // Copies `count` bytes to `dest`.
    bool ReadBytes(void *dest, qsizetype count);
    // Returns a view of the next `count` bytes (valid as long as the data is) and moves on.
    bool ReadView(qsizetype count, QByteArrayView &view);
    // `count` UTF-16 code units (2*count bytes, little-endian).
    bool ReadUtf16(qsizetype count, QString &s);

    // Marks the stream as failed (for readers that find the data inconsistent).
    void Fail() { m_ok = false; }

private:
    bool Need(qsizetype count);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// Appends little-endian values to a byte array it owns.
class ByteWriter
{
public:
    void WriteUInt8(std::uint8_t v);
    void WriteUInt16(std::uint16_t v);
    void WriteInt32(std::int32_t v);
    void WriteUInt32(std::uint32_t v);
    void WriteInt64(std::int64_t v);
    void WriteDouble(double v);
    void WriteBool(bool v);
    void WriteBytes(const void *data, qsizetype count);
    void WriteBytes(QByteArrayView data) { WriteBytes(data.data(), data.size()); }
    // The code units of `s`, little-endian, without a count.
    void WriteUtf16(const QString &s);
    void WriteZeros(qsizetype count);

    qsizetype size() const { return m_data.size(); }
    const QByteArray &data() const { return m_data; }
    QByteArray take() { return std::move(m_data); }
    void reserve(qsizetype n) { m_data.reserve(n); }

private:
    QByteArray m_data;
};

// String record: int32 count of UTF-16 code units, then the units (little-endian).
void WriteAString(ByteWriter &w, const QString &s);
// Fails (false, `s` untouched) on a negative count or one beyond the bytes left.
bool ReadAString(ByteReader &r, QString &s);

// A list of 32-bit integers with its own stream form: int32 count, then the values.
class T1LongintList
{
public:
    std::vector<std::int32_t> items;

    int Count() const { return static_cast<int>(items.size()); }
    void Add(std::int32_t v) { items.push_back(v); }
    void Clear() { items.clear(); }
    // Sorts ascending (the shared list sort).
    void SingleSort();

    void SaveToStream(ByteWriter &w) const;
    // Replaces the items. Fails (false, list unchanged) on a negative count or one beyond the
    // bytes left.
    bool LoadFromStream(ByteReader &r);

    bool operator==(const T1LongintList &o) const { return items == o.items; }
};

// Reads a whole regular file, refusing files larger than `max_bytes` and anything but a
// regular file (ReadRegularFile of file_contents.h, which also tells why). False when it
// cannot be read.
bool ReadWholeFile(const QString &filename, QByteArray &data, qint64 max_bytes = qint64(1) << 31);
// Writes the bytes whole or not at all (QSaveFile).
bool WriteWholeFile(const QString &filename, QByteArrayView data);

} // namespace vb::runtime
