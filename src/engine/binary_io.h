#pragma once
// Little-endian binary writing and bounds-checked reading. A reader never allocates more than
// the bytes left, and after the first short read every further read yields zero and Ok() is
// false.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vb::engine {

class BinaryWriter {
public:
    void U8(uint8_t v) { m_data.push_back(char(v)); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void I32(int32_t v) { Raw(&v, 4); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void I64(int64_t v) { Raw(&v, 8); }
    void U64(uint64_t v) { Raw(&v, 8); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    // UTF-8 string: u32 byte count, then the bytes.
    void Str(std::string_view s)
    {
        U32(uint32_t(s.size()));
        m_data.append(s.data(), s.size());
    }
    // The suite's string record: int32 count of UTF-16 code units, then the units.
    void AString(std::string_view utf8);
    void Raw(const void *p, size_t n) { m_data.append(static_cast<const char *>(p), n); }
    std::string &Data() { return m_data; }

private:
    std::string m_data;
};

class BinaryReader {
public:
    explicit BinaryReader(std::string_view data) : m_data(data) {}
    bool Ok() const { return m_ok; }
    size_t Left() const { return m_data.size() - m_pos; }
    size_t Pos() const { return m_pos; }
    uint8_t U8() { uint8_t v = 0; Raw(&v, 1); return v; }
    uint16_t U16() { uint16_t v = 0; Raw(&v, 2); return v; }
    int32_t I32() { int32_t v = 0; Raw(&v, 4); return v; }
    uint32_t U32() { uint32_t v = 0; Raw(&v, 4); return v; }
    int64_t I64() { int64_t v = 0; Raw(&v, 8); return v; }
    uint64_t U64() { uint64_t v = 0; Raw(&v, 8); return v; }
    float F32() { float v = 0; Raw(&v, 4); return v; }
    double F64() { double v = 0; Raw(&v, 8); return v; }
    std::string Str() { return std::string(View()); }
    // A string's bytes where they lie in the data.
    std::string_view View()
    {
        uint32_t n = U32();
        if (!m_ok || n > Left()) {
            m_ok = false;
            return {};
        }
        const std::string_view s = m_data.substr(m_pos, n);
        m_pos += n;
        return s;
    }
    std::string AString();
    void Skip(size_t n)
    {
        if (!m_ok || n > Left()) {
            m_ok = false;
            return;
        }
        m_pos += n;
    }
    void Raw(void *p, size_t n)
    {
        if (n == 0) // an empty array may have no storage at all
            return;
        if (!m_ok || n > Left()) {
            m_ok = false;
            std::memset(p, 0, n);
            return;
        }
        std::memcpy(p, m_data.data() + m_pos, n);
        m_pos += n;
    }
    // A count of items each at least `minItemBytes` long must fit into the bytes left.
    bool CountFits(uint64_t count, size_t minItemBytes)
    {
        if (!m_ok || count > Left() / (minItemBytes ? minItemBytes : 1)) {
            m_ok = false;
            return false;
        }
        return true;
    }
    void Fail() { m_ok = false; }

private:
    std::string_view m_data;
    size_t m_pos = 0;
    bool m_ok = true;
};

} // namespace vb::engine
