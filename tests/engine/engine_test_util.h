/*
 * Test helpers for the engine: binary file writing and reading, a lookup of one word in a word
 * list, and a generated corpus of several texts. Each run yields the same corpus, because the seed
 * is fixed.
 */
#pragma once
#include "engine/library.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

namespace vb::engine::test {

inline std::string DataDir() { return VB_TEST_DATA_DIR; }

inline void WriteFile(const std::string &path, const std::string &content)
{
    // Parent folders are made first, so a path into a new folder can be written in one call.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline const WordEntry *Find(const WordListResult &r, const std::string &w)
{
    for (const auto &e : r.entries)
        if (e.word == w)
            return &e;
    // Returns nullptr when no entry has exactly this word.
    return nullptr;
}

// A corpus of many generated texts, for comparing one thread with two.
inline std::string MakeGeneratedCorpus(const std::string &dir, int texts)
{
    static const char *words[] = {"alpha", "beta", "gamma", "delta", "Epsilon", "zeta", "eta",
                                  "theta", "iota", "kappa", "lambda", "mu", "nu", "xi", "omicron"};
    // The seed is fixed, so every call with the same count writes the same texts.
    uint32_t seed = 12345;
    for (int t = 0; t < texts; ++t) {
        std::string s;
        // Texts grow by 37 words each: text 0 has 200 words, text 5 has 385.
        const int n = 200 + t * 37;
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            s += words[(seed >> 16) % 15];
            // Every 11th word ends a sentence with ".\n"; after every 50th word a second newline
            // leaves an empty line.
            s += (i % 11 == 10) ? ".\n" : " ";
            if (i % 50 == 49)
                s += "\n";
        }
        // Texts are named t100.txt, t101.txt and so on.
        WriteFile(dir + "/t" + std::to_string(100 + t) + ".txt", s);
    }
    return dir + "/*.txt";
}

} // namespace vb::engine::test
