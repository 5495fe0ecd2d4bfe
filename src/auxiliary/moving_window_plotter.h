#pragma once

#include "auxiliary/plot_data.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace vb::auxiliary
{

// A rectangle in the suite's form: right and bottom lie just outside, so width = Right - Left.
struct PlotRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

// Nearest integer, halves to the even neighbour.
int NearestInt(double x);

// Draws a moving-window analysis: one line per run across the text, the text's sections
// along the top, y from 0.0 to 0.5 overlap. Draws with QPainter on any paint device.
class TMovingWindowPlotter
{
public:
    // Receives total tokens, mean near, mean far, sd near, sd far after loading.
    using TNotifyNumberProc = std::function<void(int, float, float, float, float)>;

    TMovingWindowPlotter(int horizPixels, TNotifyNumberProc notifier, int vertPixels);

    // Reads a plot-data file; a missing file leaves the plot as it was. True when the file
    // existed (whatever the stream held).
    bool LoadUpData(const QString &fileName);
    // The same from bytes already read; `fileName` gives the title.
    void LoadUpBytes(const QByteArray &bytes, const QString &fileName);

    // Computes the layout for a view of W x H pixels starting at 10 x startStep percent of the
    // text, showing `percent` of it (or `windowWords` words when usePercent is false), and,
    // when there is something to show and `canvas` is given, draws frame, labels and data.
    void AdjustView(int W, int H, int startStep, int windowWords, double percent, QPainter *canvas,
        bool usePercent);
    void Clear();
    // After a drawing: the axis titles in the left and bottom margins, and a legend of the
    // line colours (overlap bands) and section lines in the top margin, where they fit.
    void DrawLegendAndAxisTitles(QPainter &canvas) const;

    TMovingWindowPlotDataHolder &dataholder() { return *m_dataholder; }
    const TMovingWindowPlotDataHolder &dataholder() const { return *m_dataholder; }

    QString plot_titel;
    bool OK_To_show = false;
    TNotifyNumberProc notifier;
    std::vector<QPoint> x_axis_mark_points, y_axis_mark_points;
    float datarect_plot_v_space = 0, datarect_plot_h_space = 0;
    float percent_to_show = 0;
    int datarect_width = 0, datarect_height = 0;
    int leftmost_visible_wordnum = 0, rightmost_visible_wordnum = 0;
    int leftmost_visible_window = 0, rightmost_visible_window = 0;
    int horiz_pixels = 0, vert_pixels = 0;
    int max_font_size = 40, min_font_size = 8;
    PlotRect AxesRect, DataMesmoRect, saved_rect;
    bool ready_to_display = false;
    QColor AxesPenColour = Qt::black;
    QColor pencolour = Qt::black;
    QColor scrollbox_background_colour = Qt::white;
    QColor wordcolour = Qt::black;
    QColor shapefillcolour = Qt::white;

    // What the last drawing did, for the window and for checks: the x-axis mark indexes that
    // got a label, and the section names as drawn (after shortening).
    std::vector<int> drawn_x_labels;
    std::vector<QString> drawn_section_names;

    // The colour of a line segment whose mean value, in hundredths, is `hundredths`.
    static QColor BandColour(int hundredths);

private:
    bool computeLayout(
        int W, int H, int startStep, int windowWords, double percent, bool usePercent);
    void drawFrameAndLabels(QPainter &p);
    void drawData(QPainter &p);

    std::unique_ptr<TMovingWindowPlotDataHolder> m_dataholder;
};

// The view controls of the plot window, kept apart from the window so that they can be
// checked: the percentage that follows a change of the window-words field, and the limits
// the percentage is kept within for a slider position.
double PercentFromWindowWords(int windowWords, int totalTokens, int sliderPos);
double ClampPercentForSlider(double percent, int sliderPos);

} // namespace vb::auxiliary
