// A selection dialog's settings file of any bytes: reading finishes, a place it gives is one
// a window can have, and writing that place reads back the same.
#include "fuzz_input_file.h"
#include "markup/section_selection.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vb::markup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString file
        = FuzzInputFile(QDir(dir.path()), QStringLiteral("select_within.ini"), data, size);
    if (file.isEmpty())
        return 0;
    const auto place = ReadDialogPlacement(file);
    if (!place)
        return 0;
    if (place->width() < 1 || place->height() < 1)
        std::abort();
    if (!WriteDialogPlacement(file, *place) || ReadDialogPlacement(file) != place)
        std::abort();
    return 0;
}
