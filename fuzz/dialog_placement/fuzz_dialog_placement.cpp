// A selection dialog's settings file of any bytes: reading finishes, a place it gives is one
// a window can have, and writing that place reads back the same.
#include "fuzz_input_file.h"
#include "markup/section_selection.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vb::markup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    // A new name each time: the settings reader keeps what it read of a file for as long as
    // its size and time stay the same, and inputs follow each other within a second.
    static unsigned long run = 0;
    const QString file = FuzzInputFile(
        QDir(dir.path()), QStringLiteral("select_within_%1.ini").arg(run++), data, size);
    if (file.isEmpty())
        return 0;
    const auto place = ReadDialogPlacement(file);
    const bool roundTrips = !place
        || (place->width() >= 1 && place->height() >= 1 && WriteDialogPlacement(file, *place)
            && ReadDialogPlacement(file) == place);
    QFile::remove(file);
    if (!roundTrips)
        std::abort();
    return 0;
}
