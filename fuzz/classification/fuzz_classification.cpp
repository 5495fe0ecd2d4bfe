// File-content classification and text decoding of arbitrary bytes, and the date reader over
// the decoded text: results stay within their ranges and nothing crashes.
#include "runtime/file_contents.h"
#include "runtime/julian.h"

#include <cstdint>
#include <cstdlib>

using namespace vb::runtime;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *p = reinterpret_cast<const char *>(data);
    const qint64 n = static_cast<qint64>(size);
    const TFileContentsTypes quick = FileBufferType(p, n, false);
    const TFileContentsTypes thorough = FileBufferType(p, n, true);
    if ((quick & 0x80) || (thorough & 0x80))
        std::abort();
    if ((n == 0) != (thorough == kFcUnknown))
        std::abort();
    // Up to 64 KB both look at the same bytes.
    if (n <= 64 * 1024 && quick != thorough)
        std::abort();
    if (FileContentsComparison(quick, thorough) != -FileContentsComparison(thorough, quick))
        std::abort();
    (void)FileContentsKindLetters(thorough);
    const QByteArrayView bytes(p, n);
    (void)CheckedUTF(bytes);
    const QString text = ConvertedToString(bytes);
    (void)DecodeTextFile(bytes, true);
    if (const auto jd = ParseUserDateAndTime(text.left(80))) {
        const JulianParts parts = JulianToParts(*jd);
        if (parts.year < kMinJulianYear || parts.year > kMaxJulianYear)
            std::abort();
    }
    return 0;
}
