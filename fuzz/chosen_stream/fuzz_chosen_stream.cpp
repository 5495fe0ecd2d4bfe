// Any bytes as a chosen-texts stream: read (a foreign header loads nothing), then every entry's
// details asked for and the set written again, without a crash, a hang or an allocation of
// what the data claims.
#include "textselection/shared_chosen_files.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    vb::textselection::TSharedChosenFilesClass set(false, 1);
    set.ReadFromStream(in);
    for (int i = 0; i < set.Count() && i < 1000; ++i) {
        (void)set.GetFullFileDetails(i);
        (void)set.FullFilename(i);
    }
    set.SetSortTo(vb::textselection::sk_filename, vb::textselection::sk_size);
    set.DoASort(size % 2 == 0);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    set.SaveToStream(buf);
    return 0;
}
