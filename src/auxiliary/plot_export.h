#pragma once

#include <QSize>
#include <QString>

namespace vb::auxiliary
{

// One view of a moving-window plot written to an image file.
struct PlotExportOptions {
    QString input; // the .plotdata file
    QString output; // .png, .svg or .pdf
    int slider = 0; // start at 10 x slider percent of the text (0..9)
    double percent = 100.0;
    bool usePercent = true; // false: show `windowWords` running words
    int windowWords = 0;
    QSize size { 1000, 600 };
};

// Draws the plot into the file, choosing the format by the output's extension. Returns an
// empty text on success, else why not. Needs a QGuiApplication (fonts).
QString ExportMovingWindowPlot(const PlotExportOptions &options);

} // namespace vb::auxiliary
