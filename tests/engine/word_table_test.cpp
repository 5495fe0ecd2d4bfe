// The word table tells apart keys that share their first bytes, whatever their lengths.
#include "engine/word_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using vb::engine::WordTable;

TEST(WordTable, KeysSharingTheirFirstBytesStayApart)
{
    std::vector<std::string> keys;
    for (size_t len : { 1, 7, 8, 9, 15, 16, 17, 24, 254, 255, 256, 300 })
        for (char last : { 'a', 'b', '\0' }) {
            std::string k(len, 'x');
            k.back() = last;
            keys.push_back(k);
            if (len > 9) {
                k[len / 2] = 'y'; // differs in the middle only
                keys.push_back(k);
            }
        }
    WordTable table;
    for (size_t i = 0; i < keys.size(); ++i) {
        bool inserted = false;
        const uint32_t id = table.FindOrInsert(keys[i], inserted);
        const bool seen
            = std::find(keys.begin(), keys.begin() + long(i), keys[i]) != keys.begin() + long(i);
        EXPECT_EQ(inserted, !seen) << i;
        if (inserted) {
            EXPECT_EQ(table.Key(id), keys[i]);
        }
    }
    // Many more keys, so the table grows, and every key still finds its own id.
    for (int i = 0; i < 20000; ++i)
        keys.push_back("commonprefix" + std::to_string(i));
    for (const std::string &k : keys) {
        bool inserted = false;
        table.FindOrInsert(k, inserted);
    }
    for (const std::string &k : keys) {
        const uint32_t id = table.Find(k);
        ASSERT_NE(id, WordTable::kNone) << k;
        EXPECT_EQ(table.Key(id), k);
    }
    EXPECT_EQ(table.Find("commonprefix20000"), WordTable::kNone);
    EXPECT_EQ(table.Find(std::string(300, 'z')), WordTable::kNone);
}
