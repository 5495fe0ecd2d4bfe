/*
 * Encodes and decodes little-endian int32, float and string records. The reader moves its position
 * only after a length check passes, and the writer appends to its own array. Floats travel as
 * their raw 32-bit pattern through memcpy. Strings are an int32 count of UTF-16 code units
 * followed by the units.
 */
#include "auxiliary/byte_stream.h"

#include <QtEndian>

#include <cstring>

namespace vb::auxiliary
{

bool ByteReader::int32(int32_t &value)
{
    if (left() < 4)
        return false;
    value = qFromLittleEndian<int32_t>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return true;
}

bool ByteReader::single(float &value)
{
    if (left() < 4)
        return false;
    const uint32_t bits = qFromLittleEndian<uint32_t>(m_bytes.constData() + m_pos);
    std::memcpy(&value, &bits, 4);
    m_pos += 4;
    return true;
}

bool ByteReader::string(QString &value)
{
    value.clear();
    int32_t count = 0;
    if (!int32(count))
        return false;
    // The product is taken in 64 bits so a large count cannot overflow; a count of 3 needs 6 bytes
    // left after the count.
    if (count < 0 || static_cast<uint64_t>(count) * 2 > left())
        return false;
    value.resize(count);
    const char *p = m_bytes.constData() + m_pos;
    for (int32_t i = 0; i < count; ++i)
        value[i] = QChar(qFromLittleEndian<uint16_t>(p + 2 * i));
    m_pos += 2 * static_cast<qsizetype>(count);
    return true;
}

void ByteWriter::int32(int32_t value)
{
    char b[4];
    qToLittleEndian<int32_t>(value, b);
    m_bytes.append(b, 4);
}

void ByteWriter::single(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    char b[4];
    qToLittleEndian<uint32_t>(bits, b);
    m_bytes.append(b, 4);
}

void ByteWriter::string(const QString &value)
{
    int32(static_cast<int32_t>(value.size()));
    for (QChar c : value) {
        char b[2];
        qToLittleEndian<uint16_t>(c.unicode(), b);
        m_bytes.append(b, 2);
    }
}

} // namespace vb::auxiliary
