// Any bytes as a text list of chosen texts: lines naming no existing file add nothing; dates
// are read without failing.
#include "textselection/vb_file_details.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/list.txt");
    {
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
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
