/*
 * Shares texts among ranks as runs of neighbours of about equal bytes. TextSizes estimates each
 * text's bytes from its file, dividing an archive among its listed members. ShareBySize then walks
 * the texts once, giving each part the texts whose middle falls before its even share.
 */
#include "distributed/text_shares.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace vb::distributed {

std::vector<std::pair<size_t, size_t>> ShareBySize(const std::vector<uint64_t> &sizes, int parts)
{
    parts = std::max(1, parts);
    std::vector<std::pair<size_t, size_t>> shares(size_t(parts), {sizes.size(), sizes.size()});
    long double total = 0;
    for (uint64_t s : sizes)
        total += (long double)(s) + 1; // an empty text still costs a little
    long double before = 0;
    size_t next = 0; // the first text not yet given out
    for (int p = 0; p < parts; ++p) {
        const long double limit = total * (p + 1) / parts;
        size_t end = next;
        // Sizes 9, 0, 9 cost 10, 1, 10 (total 21); part 0's limit is 10.5. Text 0's middle 5 <
        // 10.5 is taken; text 1's middle 10.5 is not. The last part takes every text left, so
        // rounding never drops one.
        while (end < sizes.size() && (p == parts - 1 || before + ((long double)(sizes[end]) + 1) / 2 < limit)) {
            before += (long double)(sizes[end]) + 1;
            ++end;
        }
        shares[size_t(p)] = {next, end};
        next = end;
    }
    return shares;
}

std::vector<uint64_t> TextSizes(const std::vector<engine::TextItem> &texts)
{
    namespace fs = std::filesystem;
    std::map<std::string, uint64_t> members; // archive -> members listed
    for (const auto &t : texts)
        if (!t.member.empty())
            ++members[t.path];
    std::vector<uint64_t> sizes;
    sizes.reserve(texts.size());
    for (const auto &t : texts) {
        std::error_code ec;
        const uint64_t bytes = fs::file_size(t.path, ec);
        // A file whose size cannot be read counts as 0 bytes.
        const uint64_t size = ec ? 0 : bytes;
        // An archive of 900 bytes with three listed members gives each 300.
        sizes.push_back(t.member.empty() ? size : size / std::max<uint64_t>(1, members[t.path]));
    }
    return sizes;
}

} // namespace vb::distributed
