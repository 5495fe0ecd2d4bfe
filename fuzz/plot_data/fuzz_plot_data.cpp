// Any bytes as a moving-window plot-data file: read, lay out and draw without crashing,
// hanging or allocating beyond what the bytes justify.
#include "auxiliary/moving_window_plotter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

// fontconfig keeps its configuration in memory it never frees; not a finding of this target,
// also when the target is run by hand without fuzz/lsan.supp.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: torn down at exit, the font machinery leaves caches behind that the leak
    // checker would report against the last input.
    static auto *app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    vb::auxiliary::TMovingWindowPlotter plotter(320, {}, 200);
    plotter.LoadUpBytes(bytes, QStringLiteral("fuzz_moving_window.plotdata"));
    // Keep the drawing small: the work grows with the number of windows in the data.
    if (plotter.ready_to_display && plotter.dataholder().OverlapValues.front().size() < 20000) {
        QImage image(320, 200, QImage::Format_RGB32);
        QPainter painter(&image);
        const int slider = size > 0 ? data[0] % 10 : 0;
        plotter.AdjustView(320, 200, slider, 15000, 100.0, &painter, size % 2 == 0);
    }
    return 0;
}
