// Swap files of any bytes: reading stops at the first damaged item, never makes more items
// than the bytes can hold, and what was read writes back readable.
#include "markup/tag_swap_lists.h"

#include <cstdint>
#include <cstdlib>

using namespace vb::markup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TTagsToKeepList keep(0, 0, QString());
    TTagsToTranslateList ents(0, 0, QString());
    TBaseSwapList *lists[] = { &keep, &ents };
    for (TBaseSwapList *list : lists) {
        vb::runtime::ByteReader r(bytes);
        list->LoadFromStream(r);
        // Every item takes at least 12 bytes (tags) or 8 bytes (entities).
        if (qsizetype(list->Count()) * 8 > bytes.size())
            std::abort();
        vb::runtime::ByteWriter w;
        list->SaveToStream(w);
        vb::runtime::ByteReader again(w.data());
        const int count = list->Count();
        if (!list->LoadFromStream(again) || list->Count() != count)
            std::abort();
    }
    return 0;
}
