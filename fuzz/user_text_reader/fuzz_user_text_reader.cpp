// Any bytes as a hand-edited user text file: items are cut and handed on, never a crash.
#include "runtime/simple_user_text_file_reader.h"

#include <cstddef>
#include <cstdint>

namespace
{
class CountingReader : public vb::runtime::TSimpleUserTextFileReader
{
public:
    size_t items = 0;

protected:
    void AddIfFormatOK(const QString &item) override { items += size_t(item.size()) > 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CountingReader reader;
    reader.LoadedFromBytes(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
