// Any bytes as a batch script: decoding into lines and parsing every command line.
#include "batch/script_runner.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &line : vb::batch::ScriptLinesFromBytes(bytes)) {
        const auto c = vb::batch::ParseScriptParameters(line);
        (void)c;
        QString value;
        vb::batch::ExtractQuotedValue(line, QStringLiteral("\"\""), line.size() / 2, value);
    }
    return 0;
}
