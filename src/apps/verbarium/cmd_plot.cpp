// verbarium plot: draws a moving-window plot-data file into a PNG, SVG or PDF file without a
// display, with the same plotter as the plot window.
#include "commands.h"

#include "auxiliary/plot_export.h"

#include <CLI/CLI.hpp>
#include <QRegularExpression>

#include <cstdio>
#include <memory>

namespace vb::cli
{

namespace
{

// CLI11 writes the parsed options into these fields, so each default here stands whenever its
// option is not given; size stays text until runPlot checks and splits it.
struct PlotArguments {
    std::string input;
    std::string output;
    int slider = 0;
    double percent = 100.0;
    int windowWords = 0;
    std::string size = "1000x600";
};

// Returns 2 when --size does not parse, 1 when the export reports an error, and 0 after printing
// the output path; wordsGiven picks between the percentage and the running-word window.
int runPlot(const PlotArguments &a, bool wordsGiven)
{
    // Each side takes 1 to 5 digits with x or X between them, so "1000x600" yields captures 1000
    // and 600.
    const QRegularExpression sizeForm(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const auto m = sizeForm.match(QString::fromStdString(a.size));
    if (!m.hasMatch()) {
        std::fprintf(stderr, "verbarium plot: --size must be WIDTHxHEIGHT, such as 1000x600\n");
        return 2;
    }
    auxiliary::PlotExportOptions o;
    o.input = QString::fromStdString(a.input);
    o.output = QString::fromStdString(a.output);
    o.slider = a.slider;
    o.percent = a.percent;
    // The percentage counts only when --window-words was absent; since the two options exclude
    // each other, at most one of them reached the command line.
    o.usePercent = !wordsGiven;
    o.windowWords = a.windowWords;
    o.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    // An empty string means the plot was written; any other text is the message printed.
    const QString error = auxiliary::ExportMovingWindowPlot(o);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "verbarium plot: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(o.output));
    return 0;
}

} // namespace

void AddPlotCommand(CLI::App &app, int &exitCode)
{
    // Held in a shared_ptr because the callback runs during parsing, after this function has
    // returned.
    auto args = std::make_shared<PlotArguments>();
    auto *cmd
        = app.add_subcommand("plot", "Draw a moving-window plot-data file as PNG, SVG or PDF");
    cmd->add_option("file", args->input, "the .plotdata file")->required();
    cmd->add_option("-o,--output", args->output, "OUT.png, OUT.svg or OUT.pdf")->required();
    cmd->add_option("--slider", args->slider, "start at 10 x N percent of the text (0 to 9)")
        ->check(CLI::Range(0, 9));
    auto *percent = cmd->add_option("--percent", args->percent,
                           "percentage of the text to show (5 to 100; default 100)")
                        ->check(CLI::Range(5.0, 100.0));
    auto *words = cmd->add_option("--window-words", args->windowWords,
                         "show this many running words instead of a percentage")
                      ->check(CLI::PositiveNumber);
    percent->excludes(words);
    cmd->add_option("--size", args->size, "image size WIDTHxHEIGHT in pixels (default 1000x600)");
    // count() tells whether --window-words appeared, since its field alone cannot tell a given
    // value from the default 0.
    cmd->callback([args, words, &exitCode] { exitCode = runPlot(*args, words->count() > 0); });
}

} // namespace vb::cli
