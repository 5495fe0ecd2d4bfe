#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vb::auxiliary
{

// Little-endian reading of the suite's binary records from a byte array. Every read checks
// the bytes left first; a read that cannot be satisfied consumes nothing and returns false.
class ByteReader
{
public:
    explicit ByteReader(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    uint64_t left() const { return static_cast<uint64_t>(m_bytes.size() - m_pos); }
    bool int32(int32_t &value);
    bool single(float &value);
    // The string record: int32 count of UTF-16 code units, then the code units. A negative
    // count or one beyond the bytes left consumes the count and fails.
    bool string(QString &value);

private:
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

class ByteWriter
{
public:
    void int32(int32_t value);
    void single(float value);
    void string(const QString &value);
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace vb::auxiliary
