/*
 * Checks the export options, loads a plot-data file into a TMovingWindowPlotter, and works out the
 * layout once without a painter to see whether the view has anything to show. Only then does it
 * draw the same view onto a PNG image, an SVG generator or a PDF page, chosen by the output's
 * suffix. Every failure returns a short reason, and an empty string means the file was written.
 */
#include "auxiliary/plot_export.h"

#include "auxiliary/moving_window_plotter.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace vb::auxiliary
{

QString ExportMovingWindowPlot(const PlotExportOptions &o)
{
    // Drawing labels needs fonts, which need a QGuiApplication, so a plain core application is
    // refused before any file is read.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QStringLiteral("drawing a plot needs the graphical part of the program");
    const int width = o.size.width(), height = o.size.height();
    if (width < 50 || height < 50 || width > 20000 || height > 20000)
        return QStringLiteral("the size must be 50 to 20000 pixels each way");
    if (o.slider < 0 || o.slider > 9)
        return QStringLiteral("the slider position must be 0 to 9");
    const QString kind = QFileInfo(o.output).suffix().toLower();
    if (kind != QLatin1String("png") && kind != QLatin1String("svg")
        && kind != QLatin1String("pdf"))
        return QStringLiteral("the output must end in .png, .svg or .pdf");

    TMovingWindowPlotter plotter(width, {}, height);
    if (!plotter.LoadUpData(o.input))
        return QStringLiteral("cannot read %1").arg(o.input);
    // LoadUpData only reports that the file existed, so this flag is what tells whether it held
    // any data.
    if (!plotter.ready_to_display)
        return QStringLiteral("%1 holds no moving-window data").arg(o.input);
    const double percent = ClampPercentForSlider(o.percent, o.slider);
    // With a null canvas AdjustView only computes the layout, so an empty view is refused before
    // any output file is created.
    plotter.AdjustView(width, height, o.slider, o.windowWords, percent, nullptr, o.usePercent);
    if (!plotter.OK_To_show)
        return QStringLiteral("nothing to show for this view");
    auto draw = [&](QPainter &painter) {
        // The image's pixels start undefined and the SVG and PDF have no background, so every
        // format is painted white first.
        painter.fillRect(QRect(0, 0, width, height), Qt::white);
        plotter.AdjustView(width, height, o.slider, o.windowWords, percent, &painter, o.usePercent);
        plotter.DrawLegendAndAxisTitles(painter);
    };

    bool ok = false;
    if (kind == QLatin1String("png")) {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        draw(painter);
        painter.end();
        // QSaveFile writes to a temporary file and replaces the output only on commit, so a failed
        // save leaves an existing file as it was.
        QSaveFile file(o.output);
        ok = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
    } else if (kind == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setFileName(o.output);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setResolution(96);
        svg.setTitle(plotter.plot_titel);
        QPainter painter;
        ok = painter.begin(&svg);
        if (ok) {
            draw(painter);
            ok = painter.end();
        }
    } else {
        QPdfWriter pdf(o.output);
        pdf.setResolution(96);
        // The page is sized in points at 96 pixels to the inch: 1000 x 600 pixels gives a 750 x
        // 450 point page, so one pixel is one device unit.
        pdf.setPageSize(QPageSize(QSizeF(width, height) * 72.0 / 96.0, QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(plotter.plot_titel);
        QPainter painter;
        ok = painter.begin(&pdf);
        if (ok) {
            draw(painter);
            ok = painter.end();
        }
    }
    // The output must also exist on disk, as well as every step having reported success.
    if (!ok || !QFileInfo::exists(o.output))
        return QStringLiteral("cannot write %1").arg(o.output);
    return {};
}

} // namespace vb::auxiliary
