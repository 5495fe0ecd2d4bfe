// verbarium plot: draws a moving-window plot-data file into a PNG, SVG or PDF file without a
// display, with the same plotter as the plot window.
#include "commands.h"

#include "auxiliary/moving_window_plotter.h"

#include <CLI/CLI.hpp>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <cstdio>
#include <memory>

namespace vb::cli {

namespace {

struct PlotOptions {
    std::string input;
    std::string output;
    int slider = 0;
    double percent = 100.0;
    int windowWords = 0;
    std::string size = "1000x600";
};

int runPlot(const PlotOptions &o, bool percentGiven, bool wordsGiven)
{
    if (percentGiven && wordsGiven) {
        std::fprintf(stderr, "verbarium plot: give --percent or --window-words, not both\n");
        return 2;
    }
    const QRegularExpression sizeForm(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const auto m = sizeForm.match(QString::fromStdString(o.size));
    const int width = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int height = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (width < 50 || height < 50 || width > 20000 || height > 20000) {
        std::fprintf(stderr, "verbarium plot: --size must be WIDTHxHEIGHT, each 50 to 20000\n");
        return 2;
    }
    const QString input = QString::fromStdString(o.input);
    const QString output = QString::fromStdString(o.output);
    const QString kind = QFileInfo(output).suffix().toLower();
    if (kind != "png" && kind != "svg" && kind != "pdf") {
        std::fprintf(stderr, "verbarium plot: the output must end in .png, .svg or .pdf\n");
        return 2;
    }
    auxiliary::TMovingWindowPlotter plotter(width, {}, height);
    if (!plotter.LoadUpData(input)) {
        std::fprintf(stderr, "verbarium plot: cannot read %s\n", qPrintable(input));
        return 1;
    }
    if (!plotter.ready_to_display) {
        std::fprintf(stderr, "verbarium plot: %s holds no moving-window data\n", qPrintable(input));
        return 1;
    }
    const double percent = auxiliary::ClampPercentForSlider(o.percent, o.slider);
    const bool usePercent = !wordsGiven;
    auto draw = [&](QPainter &painter) {
        painter.fillRect(QRect(0, 0, width, height), Qt::white);
        plotter.AdjustView(width, height, o.slider, o.windowWords, percent, &painter, usePercent);
    };
    // Lay out first, so that an empty view is reported rather than written as a blank page.
    plotter.AdjustView(width, height, o.slider, o.windowWords, percent, nullptr, usePercent);
    if (!plotter.OK_To_show) {
        std::fprintf(stderr, "verbarium plot: nothing to show for this view\n");
        return 1;
    }
    bool ok = false;
    if (kind == "png") {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        draw(painter);
        painter.end();
        ok = image.save(output, "PNG");
    } else if (kind == "svg") {
        QSvgGenerator svg;
        svg.setFileName(output);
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
        QPdfWriter pdf(output);
        pdf.setResolution(96);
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
    if (!ok || !QFileInfo::exists(output)) {
        std::fprintf(stderr, "verbarium plot: cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(output));
    return 0;
}

} // namespace

void AddPlotCommand(CLI::App &app, int &exitCode)
{
    auto options = std::make_shared<PlotOptions>();
    auto *cmd = app.add_subcommand("plot", "Draw a moving-window plot-data file as PNG, SVG or PDF");
    cmd->add_option("file", options->input, "the .plotdata file")->required();
    cmd->add_option("-o,--output", options->output, "OUT.png, OUT.svg or OUT.pdf")->required();
    cmd->add_option("--slider", options->slider, "start at 10 x N percent of the text (0 to 9)")
        ->check(CLI::Range(0, 9));
    auto *percent = cmd->add_option("--percent", options->percent,
                                    "percentage of the text to show (5 to 100)")
                        ->check(CLI::Range(5.0, 100.0));
    auto *words = cmd->add_option("--window-words", options->windowWords,
                                  "show this many running words instead of a percentage")
                      ->check(CLI::PositiveNumber);
    percent->excludes(words);
    cmd->add_option("--size", options->size, "image size WIDTHxHEIGHT in pixels (1000x600)");
    cmd->callback([options, percent, words, &exitCode] {
        exitCode = runPlot(*options, percent->count() > 0, words->count() > 0);
    });
}

} // namespace vb::cli
