// Interface-language files from arbitrary bytes: a replaced text always keeps the conversions
// of its English pattern, so formatting it with the callers' arguments stays safe.
#include "runtime/texts.h"

#include <cstdint>
#include <cstdlib>

using namespace vb::runtime;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    LanguageFileReport report;
    const int replaced = LoadInterfaceLanguageFromData(bytes, &report);
    if (replaced < 0 || replaced > kTextCount * 1000)
        std::abort();
    for (int i = 0; i < kTextCount; ++i) {
        const Text id = static_cast<Text>(i);
        if (ConversionSignature(Msg(id)) != ConversionSignature(EnglishText(id)))
            std::abort();
        (void)Msgf(id, QStringLiteral("x"), 2, 3.5);
    }
    ResetInterfaceTexts();
    return 0;
}
