// Entity files of any bytes through the user-text-file reader, then encoding and decoding
// of the same bytes as text: no crash, and decoding never more than doubles a text.
#include "markup/entities.h"
#include "markup/markup_support.h"

#include <cstdint>
#include <cstdlib>

using namespace vb::markup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TEntityRecList list;
    list.LoadedFromBytes(bytes);
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).len != list.At(i).human.size() || list.At(i).human.size() < 1)
            std::abort();
    list.LoadUpDefaults();
    const QString text = AnsiToUnicode(bytes);
    const QString decoded = list.Decode(text);
    if (decoded.size() > 2 * text.size())
        std::abort();
    (void)list.Encode(text);
    return 0;
}
