// Any bytes as a stop, match, lemma or relation-words list file.
#include "engine/lemmatiser.h"
#include "engine/text_source.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string reason;
    // Input that can't be decoded from windows-1252 is skipped.
    if (!vb::engine::DecodeToUtf8(text, "windows-1252", reason))
        return 0;
    for (uint8_t kind = 0; kind < 4; ++kind) {
        // Parses all four kinds of list, with the last argument true for kinds 0 and 2. Each
        // parsed list is then asked about one fixed word.
        auto list = vb::engine::ParseListText(text, vb::engine::ListKind(kind), kind % 2 == 0);
        list->Contains("word");
        list->LemmaOf("word");
    }
    return 0;
}
