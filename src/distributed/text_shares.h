#pragma once
// How a command's texts are shared among the processes of a run: in their order, each
// process taking a run of neighbouring texts of about the same number of bytes, so that
// results that keep the texts' order are the parts laid end to end.
#include "engine/text_source.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vb::distributed {

// [first, end) of the texts for each of `parts` processes: a text goes to the part in whose
// even share of the total bytes its middle lies. Parts may be empty; together they cover
// every text once, in order.
std::vector<std::pair<size_t, size_t>> ShareBySize(const std::vector<uint64_t> &sizes, int parts);

// The bytes each text is expected to take: a file's size; the members of an archive share
// the archive's size evenly (their own sizes are known only once the archive is opened).
std::vector<uint64_t> TextSizes(const std::vector<engine::TextItem> &texts);

} // namespace vb::distributed
