// Any bytes as a customised dead-key list: read without crashing, and a list that reads is
// written back to the same bytes.
#include "controller/keyboard_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const auto list = vb::controller::DeadKeyListFromBytes(bytes)) {
        const QByteArray again = vb::controller::DeadKeyListBytes(*list);
        if (!bytes.startsWith(again))
            std::abort();
    }
    return 0;
}
