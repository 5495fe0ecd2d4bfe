/*
 * Converts between the UTF-8 strings in memory and the string record's UTF-16 units. Writing
 * encodes code points above U+FFFF as surrogate pairs; reading joins valid pairs back.
 */
#include "engine/binary_io.h"

#include "engine/text_source.h"

namespace vb::engine {

void BinaryWriter::AString(std::string_view utf8)
{
    std::u16string u;
    const char *p = utf8.data(), *end = p + utf8.size();
    while (p < end) {
        int len = 1;
        char32_t c = DecodeUtf8At(p, end, len);
        p += len;
        if (c >= 0x10000) {
            c -= 0x10000;
            // U+1F600 gives c = 0xF600, high unit 0xD83D and low unit 0xDE00.
            u.push_back(char16_t(0xD800 + (c >> 10)));
            u.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            u.push_back(char16_t(c));
        }
    }
    I32(int32_t(u.size()));
    for (char16_t c : u)
        U16(c);
}

std::string BinaryReader::AString()
{
    int32_t n = I32();
    // A count beyond the bytes left fails at once, before anything is read or allocated.
    if (!m_ok || n < 0 || uint64_t(n) * 2 > Left()) {
        m_ok = false;
        return {};
    }
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        char32_t c = U16();
        // A high surrogate is joined only when a low one follows; otherwise it is appended alone.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            uint16_t d;
            std::memcpy(&d, m_data.data() + m_pos, 2);
            if (d >= 0xDC00 && d < 0xE000) {
                m_pos += 2;
                ++i;
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
            }
        }
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace vb::engine
