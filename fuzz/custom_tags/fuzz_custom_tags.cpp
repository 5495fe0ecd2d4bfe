// custom_tag_settings.xml of any bytes: decoding and parsing finish, the default index is a
// set of the list, and the list writes back a file that reads again.
#include "markup/custom_tags.h"
#include "markup/entities.h"
#include "markup/markup_support.h"

#include <cstdint>
#include <cstdlib>

using namespace vb::markup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    static TEntityRecList entities = [] {
        TEntityRecList e;
        e.LoadUpDefaults();
        return e;
    }();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TCustomTagList list;
    list.setEntityList(&entities);
    const int def = list.LoadFromText(entities.Decode(DecodeTextFileBytes(bytes)));
    if (def < -1 || def >= list.Count())
        std::abort();
    const QByteArray written = list.ToFileBytes();
    TCustomTagList back;
    back.setEntityList(&entities);
    back.LoadFromText(entities.Decode(DecodeTextFileBytes(written)));
    (void)back.Count();
    return 0;
}
