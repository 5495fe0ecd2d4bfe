// Any bytes as a language-choices file: decoded, read into the table and written again.
#include "auxiliary/languages.h"
#include "auxiliary/lingua_text.h"

#include <QDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vb::auxiliary;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TLinguaVerbar table;
    // Bytes are decoded to text, split into lines and loaded into the table.
    table.LoadFromLines(SplitTextLines(DecodeTextBytes(bytes)));
    QStringList lines;
    for (int i = 0; i < table.Count(); ++i)
        TLinguaVerbarHolder(table.Record(i)).SavedToText(lines);
    TLinguaVerbar again;
    // Reading the written lines again puts the writer's output through the reader.
    again.LoadFromLines(lines);
    again.SetCurrentNumToPreferred();
    // Record(0) needs at least one record, hence the guard.
    if (again.Count() > 0)
        again.RemoveALanguage(LanguageName(again.Record(0)));
    return 0;
}
