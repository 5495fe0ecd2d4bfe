#pragma once

// Little-endian byte helpers for the suite's binary streams: a writer that collects bytes and
// hands them to a device in large pieces, and a reader over bytes in memory that refuses to
// read past the end (every count it reads is checked against the bytes that are really left).
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vb::textselection
{

class ByteWriter
{
public:
    explicit ByteWriter(QIODevice *device = nullptr)
        : m_device(device)
    {
    }
    void Raw(const void *p, size_t n)
    {
        m_buf.append(static_cast<const char *>(p), qsizetype(n));
        if (m_device && m_buf.size() >= (1 << 20))
            Flush();
    }
    template <typename T> void Value(T v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Raw(&v, sizeof v); // the suite runs on little-endian machines only
    }
    void Int32(int32_t v) { Value(v); }
    // String record: int32 count of UTF-16 code units, then the code units.
    void String(const QString &s)
    {
        Int32(int32_t(s.size()));
        Raw(s.utf16(), size_t(s.size()) * 2);
    }
    void IntList(const std::vector<int32_t> &list)
    {
        Int32(int32_t(list.size()));
        Raw(list.data(), list.size() * 4);
    }
    // Writes what was collected; false once any write came up short.
    bool Flush()
    {
        if (m_device && !m_buf.isEmpty()) {
            if (m_device->write(m_buf) != m_buf.size())
                m_ok = false;
            m_buf.clear();
        }
        return m_ok;
    }
    bool ok() const { return m_ok; }
    const QByteArray &bytes() const { return m_buf; }

private:
    QIODevice *m_device;
    QByteArray m_buf;
    bool m_ok = true;
};

class ByteReader
{
public:
    ByteReader(const char *data, qsizetype size)
        : m_p(data)
        , m_n(size)
    {
    }
    explicit ByteReader(const QByteArray &b)
        : ByteReader(b.constData(), b.size())
    {
    }
    qsizetype left() const { return m_n - m_pos; }
    qsizetype pos() const { return m_pos; }
    bool Raw(void *out, qsizetype n)
    {
        if (n < 0 || n > left())
            return false;
        memcpy(out, m_p + m_pos, size_t(n));
        m_pos += n;
        return true;
    }
    bool Skip(qsizetype n)
    {
        if (n < 0 || n > left())
            return false;
        m_pos += n;
        return true;
    }
    template <typename T> bool Value(T &v) { return Raw(&v, sizeof v); }
    bool Int32(int32_t &v) { return Value(v); }
    bool String(QString &s)
    {
        int32_t n;
        if (!Int32(n) || n < 0 || qsizetype(n) * 2 > left())
            return false;
        s.resize(n);
        return Raw(s.data(), qsizetype(n) * 2);
    }
    bool IntList(std::vector<int32_t> &list)
    {
        int32_t n;
        if (!Int32(n) || n < 0 || qsizetype(n) * 4 > left())
            return false;
        list.resize(size_t(n));
        return Raw(list.data(), qsizetype(n) * 4);
    }

private:
    const char *m_p;
    qsizetype m_n;
    qsizetype m_pos = 0;
};

} // namespace vb::textselection
