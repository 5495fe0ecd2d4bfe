// Any bytes as a text list of chosen texts: lines naming no existing file add nothing; dates
// are read without failing.
#include "fuzz_input_file.h"
#include "textselection/vb_file_details.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString name = FuzzInputFile(QDir(dir.path()), QStringLiteral("list.txt"), data, size);
    if (name.isEmpty())
        return 0;
    // A file the list may name, so that the date handling is reached.
    static const bool made = [] {
        QFile f(dir.path() + QStringLiteral("/a.txt"));
        return f.open(QIODevice::WriteOnly) && f.write("a") == 1;
    }();
    (void)made;
    vb::textselection::TVBFileDetails set(false, 0);
    set.ReadChosenFromPlainTextFile(name);
    return 0;
}
