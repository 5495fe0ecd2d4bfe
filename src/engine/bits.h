#pragma once
// Small bit routines of the scanners.
#include <cstdint>

namespace vb::engine {

// The number of bits set, without relying on a population-count instruction.
inline uint32_t CountBits(uint64_t v)
{
#if defined(__POPCNT__)
    return uint32_t(__builtin_popcountll(v));
#else
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return uint32_t((v * 0x0101010101010101ull) >> 56);
#endif
}

} // namespace vb::engine
