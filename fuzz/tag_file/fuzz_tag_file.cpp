// User tag files of any bytes, read as each of the three lists: no crash, partners stay valid
// indexes, and the swap file written from the result reads back the same.
#include "markup/tag_swap_lists.h"

#include <cstdint>
#include <cstdlib>

using namespace vb::markup;

namespace
{

void CheckRoundTrip(TBaseSwapList &list, TBaseSwapList &back)
{
    vb::runtime::ByteWriter w;
    if (!list.SaveToStream(w))
        std::abort();
    vb::runtime::ByteReader r(w.data());
    // An empty list is written as count 0 and version 1; a count of 0 reads as the old form,
    // so its version is left unread.
    if (!back.LoadFromStream(r) || back.Count() != list.Count() || (list.Count() && !r.atEnd()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TagListHooks hooks;
    hooks.silent = false;
    const bool answer = size > 0 && (data[0] & 1);
    hooks.askYesNo = [answer](const QString &, const QString &, int) { return answer; };
    int warnings = 0;
    hooks.warn = [&warnings](const QString &, const QString &) { ++warnings; };
    hooks.yield = [] {};

    TTagsToKeepList keep(0, 0, QString());
    keep.setHooks(hooks);
    keep.ReadFromUserBytes(bytes, QStringLiteral("fuzz.tag"));
    keep.CheckTagPartners();
    for (int i = 0; i < keep.Count(); ++i) {
        const TStoredTagRec rec = keep.Rec(i);
        if (rec.partner < -1 || rec.partner >= keep.Count() || rec.tag.size() <= 2)
            std::abort();
    }
    TTagsToKeepList keepBack(0, 0, QString());
    CheckRoundTrip(keep, keepBack);

    TTagsToDeleteList del(0, 0, QString());
    del.setHooks(hooks);
    del.ReadFromUserBytes(bytes, QStringLiteral("fuzz.tag"));
    TTagsToDeleteList delBack(0, 0, QString());
    CheckRoundTrip(del, delBack);

    TTagsToTranslateList ents(0, 0, QString());
    ents.setHooks(hooks);
    ents.ReadFromUserBytes(bytes, QStringLiteral("fuzz.tag"));
    if (warnings > 5 || ents.unusual_count < 0)
        std::abort();
    TTagsToTranslateList entsBack(0, 0, QString());
    CheckRoundTrip(ents, entsBack);
    return 0;
}
