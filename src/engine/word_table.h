#pragma once
// An open-addressing hash table from word bytes to dense ids (0, 1, 2, ...). The keys live
// one after the other in one arena, so a table of a million types stays compact.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vb::engine {

// The first min(n, 8) bytes of p as a little-endian number, the rest zero.
inline uint64_t LoadPrefix(const char *p, size_t n)
{
    uint64_t v = 0;
    if (n >= 8) {
        std::memcpy(&v, p, 8);
        return v;
    }
    if (n & 4) {
        uint32_t a;
        std::memcpy(&a, p, 4);
        v = a;
        if (n & 2) {
            uint16_t b;
            std::memcpy(&b, p + 4, 2);
            v |= uint64_t(b) << 32;
            if (n & 1)
                v |= uint64_t(static_cast<unsigned char>(p[6])) << 48;
        } else if (n & 1) {
            v |= uint64_t(static_cast<unsigned char>(p[4])) << 32;
        }
        return v;
    }
    if (n & 2) {
        uint16_t b;
        std::memcpy(&b, p, 2);
        v = b;
        if (n & 1)
            v |= uint64_t(static_cast<unsigned char>(p[2])) << 16;
        return v;
    }
    if (n & 1)
        v = static_cast<unsigned char>(p[0]);
    return v;
}

inline uint64_t HashBytes(const char *p, size_t n)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (uint64_t(n) * 0xff51afd7ed558ccdull);
    while (n >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xbf58476d1ce4e5b9ull;
        h = (h << 31) | (h >> 33);
        p += 8;
        n -= 8;
    }
    if (n)
        h = (h ^ LoadPrefix(p, n)) * 0x94d049bb133111ebull;
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 29;
    return h;
}

class WordTable {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    WordTable() { Rehash(1024); }
    // Room for `expected` keys without growing.
    explicit WordTable(size_t expected)
    {
        size_t n = 1024;
        while (n * 3 < expected * 4 + 4)
            n *= 2;
        Rehash(n);
        m_offsets.reserve(expected + 1);
    }

    // The id of `key`, inserting it when new (`inserted` tells which).
    uint32_t FindOrInsert(std::string_view key, bool &inserted)
    {
        return FindOrInsert(key, HashBytes(key.data(), key.size()), inserted);
    }
    uint32_t FindOrInsert(std::string_view key, uint64_t h, bool &inserted)
    {
        const uint32_t tag = Tag(h, key.size());
        const uint64_t prefix = LoadPrefix(key.data(), key.size());
        const uint64_t second = Second(key);
        size_t i = size_t(h) & m_mask;
        for (;;) {
            Slot &s = m_slots[i];
            if (s.tag == tag && s.prefix == prefix && s.second == second && Rest(s, key)) {
                inserted = false;
                return s.id;
            }
            if (s.tag == 0) {
                inserted = true;
                const uint32_t id = uint32_t(m_offsets.size() - 1);
                s.tag = tag;
                s.id = id;
                s.prefix = prefix;
                s.second = second;
                m_arena.append(key.data(), key.size());
                m_offsets.push_back(uint32_t(m_arena.size()));
                if (++m_used * 4 > m_slots.size() * 3)
                    Rehash(m_slots.size() * 2);
                return id;
            }
            i = (i + 1) & m_mask;
        }
    }

    uint32_t Find(std::string_view key) const { return Find(key, HashBytes(key.data(), key.size())); }
    // With the key's hash known (HashBytes), and the slot it starts at fetched ahead of use.
    void Prefetch(uint64_t h) const
    {
        const Slot *s = &m_slots[size_t(h) & m_mask];
        __builtin_prefetch(s);
        __builtin_prefetch(reinterpret_cast<const char *>(s + 1) - 1); // a slot may span two lines
    }
    uint32_t Find(std::string_view key, uint64_t h) const
    {
        const uint32_t tag = Tag(h, key.size());
        const uint64_t prefix = LoadPrefix(key.data(), key.size());
        const uint64_t second = Second(key);
        size_t i = size_t(h) & m_mask;
        for (;;) {
            const Slot &s = m_slots[i];
            if (s.tag == 0)
                return kNone;
            if (s.tag == tag && s.prefix == prefix && s.second == second && Rest(s, key))
                return s.id;
            i = (i + 1) & m_mask;
        }
    }

    std::string_view Key(uint32_t id) const
    {
        return {m_arena.data() + m_offsets[id], size_t(m_offsets[id + 1] - m_offsets[id])};
    }
    size_t Size() const { return m_offsets.size() - 1; }
    size_t ArenaBytes() const { return m_arena.size(); }

private:
    // A slot is 24 bytes: bits of the hash with the key's length (up to 254; 255 for longer
    // keys) in the low byte, the id, and the key's first sixteen bytes, so a probe for a word
    // of sixteen bytes or less never leaves the slot (looking into the keys' arena would cost
    // two more cache misses for every word of a large vocabulary). Never zero when used.
    struct Slot {
        uint32_t tag = 0;
        uint32_t id = 0;
        uint64_t prefix = 0;
        uint64_t second = 0; // bytes 8 to 15, zero-padded
    };
    static uint32_t Tag(uint64_t h, size_t len)
    {
        return ((uint32_t(h >> 32) | 0x100u) & 0xFFFFFF00u) | uint32_t(len < 255 ? len : 255);
    }
    static uint64_t Second(std::string_view key)
    {
        return key.size() > 8 ? LoadPrefix(key.data() + 8, key.size() - 8) : 0;
    }
    // Bytes after the first sixteen (the slot's bytes and the tag compared equal).
    bool Rest(const Slot &s, std::string_view key) const
    {
        if (key.size() <= 16)
            return true;
        const uint32_t from = m_offsets[s.id];
        if (key.size() >= 255 && m_offsets[s.id + 1] - from != key.size())
            return false;
        return std::memcmp(m_arena.data() + from + 16, key.data() + 16, key.size() - 16) == 0;
    }
    void Rehash(size_t n)
    {
        std::vector<Slot> fresh(n);
        const size_t mask = n - 1;
        for (const Slot &s : m_slots) {
            if (!s.tag)
                continue;
            const std::string_view key = Key(s.id);
            size_t i = size_t(HashBytes(key.data(), key.size())) & mask;
            while (fresh[i].tag)
                i = (i + 1) & mask;
            fresh[i] = s;
        }
        m_slots.swap(fresh);
        m_mask = mask;
    }
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_used = 0;
    std::string m_arena;
    std::vector<uint32_t> m_offsets{0};
};

} // namespace vb::engine
