#pragma once

// Sizes and small helpers shared by every record of the settings buffer.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vb::vbbuf
{

// A window of the suite (0: none); the same 32-bit value as the platform layer's WindowId.
using WindowId = std::uint32_t;

inline constexpr int kToolCount = 18; // tool identifiers 0..17
inline constexpr int kControllerTool = 16; // the Controller ("shell")
inline constexpr int kNoTool = 17;
inline constexpr int kListKindCount = 4; // 0 lemma, 1 match, 2 stop, 3 relation words
inline constexpr int kListTypeCount = 43; // result-list kinds 0..42
inline constexpr int kMenuTagCount = 256; // menu tags 0..240 (room to spare)
inline constexpr int kColumnCount = 32; // result-list columns per tool
inline constexpr int kTempStringCount = 8; // scratch strings
inline constexpr int kProcedureFlagCount = 128;

// Text capacities in UTF-16 code units, the terminating zero included.
inline constexpr std::size_t kPathChars = 261; // a path of at most 260 characters
inline constexpr std::size_t kMarkerChars = 101; // a text marker of at most 100 characters
inline constexpr std::size_t kShortChars = 81; // a short text of at most 80 characters
inline constexpr std::size_t kTinyChars = 31; // a tag or marker of at most 30 characters

// A colour in the form 0x00BBGGRR; kColourUnset marks "not set, keep the style's colour".
using Colour = std::uint32_t;
inline constexpr Colour kColourUnset = 0xFFFFFFFFu;

// Copies `text` into a zero-terminated fixed field, cutting it to N-1 code units and
// zeroing the rest of the field.
template <std::size_t N> void CopyToFixed(char16_t (&dst)[N], std::u16string_view text)
{
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = text[i];
    for (std::size_t i = n; i < N; ++i)
        dst[i] = 0;
}

template <std::size_t N> void CopyToFixed(char16_t (&dst)[N], const QString &text)
{
    CopyToFixed(dst,
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
            static_cast<std::size_t>(text.size())));
}

// The text of a fixed field up to its first zero (or its whole length when none).
template <std::size_t N> std::u16string_view FixedView(const char16_t (&src)[N])
{
    std::size_t n = 0;
    while (n < N && src[n] != 0)
        ++n;
    return std::u16string_view(src, n);
}

template <std::size_t N> QString FromFixed(const char16_t (&src)[N])
{
    std::u16string_view v = FixedView(src);
    return QString::fromUtf16(v.data(), static_cast<qsizetype>(v.size()));
}

inline bool ValidTool(int tool)
{
    return tool >= 0 && tool < kToolCount;
}

} // namespace vb::vbbuf
