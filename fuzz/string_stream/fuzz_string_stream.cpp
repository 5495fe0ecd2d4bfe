// String records, integer lists and plain values read from arbitrary bytes: every read either
// succeeds within the data or fails, and what was read writes back to the same bytes.
#include "runtime/byte_stream.h"

#include <cstdint>
#include <cstdlib>

using namespace vb::runtime;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ByteReader r(data, static_cast<qsizetype>(size));
    ByteWriter echo;
    qsizetype consumed = 0;
    // Alternate the record kinds by the first byte's bits, as real files interleave them.
    std::uint8_t plan = size > 0 ? data[0] : 0;
    r.Skip(size > 0 ? 1 : 0);
    echo.WriteBytes(data, size > 0 ? 1 : 0);
    consumed = r.pos();
    for (int step = 0; step < 64 && r.ok() && !r.atEnd(); ++step) {
        const int kind = (plan >> (step % 4 * 2)) & 3;
        if (kind == 0) {
            QString s;
            if (!ReadAString(r, s))
                break;
            WriteAString(echo, s);
        } else if (kind == 1) {
            T1LongintList list;
            if (!list.LoadFromStream(r))
                break;
            list.SaveToStream(echo);
        } else if (kind == 2) {
            std::int32_t v;
            if (!r.ReadInt32(v))
                break;
            echo.WriteInt32(v);
        } else {
            double d;
            if (!r.ReadDouble(d))
                break;
            echo.WriteDouble(d);
        }
        if (r.pos() > r.size())
            std::abort();
        consumed = r.pos();
    }
    // What was read successfully writes back to exactly the bytes it came from.
    if (echo.size() != consumed
        || QByteArrayView(echo.data())
            != QByteArrayView(reinterpret_cast<const char *>(data), consumed))
        std::abort();
    return 0;
}
