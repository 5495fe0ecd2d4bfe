/*
 * Draws a moving-window plot, with each run's overlap value per window as a coloured line, plus
 * section starts, axis labels and a legend, from data read into a TMovingWindowPlotDataHolder.
 * LoadUpData or LoadUpBytes fills the holder, sets the title and ready_to_display, and reports the
 * totals through the notifier. AdjustView then runs computeLayout, which fixes the rectangles, the
 * visible window and word ranges and the mark points. Only when that succeeds does it draw the
 * frame, labels and data from those fields. DrawLegendAndAxisTitles reads the same fields and
 * draws nothing until a layout has set OK_To_show.
 */
#include "auxiliary/moving_window_plotter.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vb::auxiliary
{

int NearestInt(double x)
{
    // NaN and infinities give 0; results beyond the int range are clamped.
    if (!std::isfinite(x))
        return 0;
    const double r = std::nearbyint(x); // default rounding: halves to even
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

namespace
{

// Font sizes are points at the desktop's 96 pixels per inch, so that a plot looks the same
// on screen, in an image file and in a PDF page laid out in pixels.
QFont plotFont(int points)
{
    QFont f;
    // 14 points give 14 × 96 / 72 ≈ 18.7, so 19 pixels; 6 points give 8; never under 1 pixel.
    f.setPixelSize(std::max(1, NearestInt(points * 96.0 / 72.0)));
    return f;
}

const QColor kSilver(192, 192, 192);

QString withoutAngleBrackets(QString name)
{
    // "<intro>" becomes "intro"; a name with only one bracket stays as it is.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('<')) && name.endsWith(QLatin1Char('>')))
        return name.mid(1, name.size() - 2);
    return name;
}

} // namespace

TMovingWindowPlotter::TMovingWindowPlotter(
    int horizPixels, TNotifyNumberProc notifierProc, int vertPixels)
    : notifier(std::move(notifierProc))
    , horiz_pixels(horizPixels)
    , vert_pixels(vertPixels)
    , m_dataholder(std::make_unique<TMovingWindowPlotDataHolder>())
{
}

bool TMovingWindowPlotter::LoadUpData(const QString &fileName)
{
    QByteArray bytes;
    if (!ReadPlotDataFile(fileName, bytes))
        return false;
    LoadUpBytes(bytes, fileName);
    return true;
}

void TMovingWindowPlotter::LoadUpBytes(const QByteArray &bytes, const QString &fileName)
{
    ReadPlotDataFromBytes(*m_dataholder, bytes);
    // "book_moving_window.txt" gives "book_moving_window", and removing the 14 characters of the
    // first "_moving_window" leaves "book".
    plot_titel = QFileInfo(fileName).completeBaseName();
    const int at = plot_titel.indexOf(QLatin1String("_moving_window"));
    if (at >= 0)
        plot_titel.remove(at, 14);
    const auto &values = m_dataholder->OverlapValues;
    // The plot counts as ready only when the first run has at least one value.
    ready_to_display = !values.empty() && !values.front().empty();
    if (ready_to_display && notifier)
        notifier(m_dataholder->Total_Tokens, m_dataholder->mean_section_near_overlaps,
            m_dataholder->mean_section_far_overlaps, m_dataholder->sd_section_near_overlaps,
            m_dataholder->sd_section_far_overlaps);
}

void TMovingWindowPlotter::Clear()
{
    // Only the saved rectangle's left edge is reset; data and layout are kept.
    saved_rect.Left = INT_MAX;
}

bool TMovingWindowPlotter::computeLayout(
    int W, int H, int startStep, int windowWords, double percent, bool usePercent)
{
    // Cleared first so any false return leaves nothing to draw.
    OK_To_show = false;
    horiz_pixels = W;
    vert_pixels = H;
    AxesRect = { 1, 1, W - 1, H - 1 };
    // A margin of a tenth of the height on every side: H = 400 gives 40.
    const int shrink = H / 10;
    DataMesmoRect = { AxesRect.Left + shrink, AxesRect.Top + shrink, AxesRect.Right - shrink,
        AxesRect.Bottom - shrink };
    // startStep counts tenths of the data: step 3 starts at 30%.
    const double start = 10.0 * startStep;
    const auto &h = *m_dataholder;
    const int N = h.OverlapValues.empty() ? 0 : static_cast<int>(h.OverlapValues[0].size());
    // The shown percent is capped so the range never passes 100%: start 30 with 500 window words
    // of 10000 tokens gives min(70, 5) = 5.
    if (usePercent)
        percent_to_show = static_cast<float>(std::min(percent, 100.0 - start));
    else if (h.Total_Tokens != 0)
        percent_to_show = static_cast<float>(
            std::min(100.0 - start, windowWords * 100.0 / static_cast<double>(h.Total_Tokens)));
    else
        percent_to_show = static_cast<float>(100.0 - start);
    const double a = start / 100.0;
    const double b = (start + percent_to_show) / 100.0;
    leftmost_visible_wordnum = NearestInt(h.Total_Tokens * a);
    // With 200 windows, a = 0.30 and b = 0.35 give windows 60 to 70, so V = 10.
    leftmost_visible_window = NearestInt(N * a);
    rightmost_visible_window = NearestInt(N * b);
    rightmost_visible_wordnum = NearestInt(h.Total_Tokens * b);
    const int V = rightmost_visible_window - leftmost_visible_window;
    OK_To_show = V > 0;
    x_axis_mark_points.clear();
    y_axis_mark_points.clear();
    if (!OK_To_show)
        return false;
    datarect_height = DataMesmoRect.Height();
    datarect_width = DataMesmoRect.Width();
    // Six bands of height: the labels 0.0 to 0.5 sit on the lowest six marks, and drawData puts a
    // value v at 10 × v bands up, leaving one band above 0.5.
    datarect_plot_v_space = static_cast<float>(datarect_height / 6.0);
    datarect_plot_h_space = static_cast<float>(datarect_width / static_cast<double>(V));
    for (int i = 0; i <= 5; ++i)
        y_axis_mark_points.emplace_back(NearestInt(DataMesmoRect.Left / 2.0),
            DataMesmoRect.Bottom - NearestInt(i * double(datarect_plot_v_space)));
    const int xMarkY = H - NearestInt((H - DataMesmoRect.Bottom) / 2.0);
    x_axis_mark_points.reserve(V);
    for (int i = 0; i < V; ++i)
        x_axis_mark_points.emplace_back(
            NearestInt(i * double(datarect_plot_h_space)) + DataMesmoRect.Left, xMarkY);
    return true;
}

void TMovingWindowPlotter::AdjustView(
    int W, int H, int startStep, int windowWords, double percent, QPainter *canvas, bool usePercent)
{
    if (!ready_to_display)
        return;
    // The layout fields are updated even without a canvas; drawing then stops.
    if (!computeLayout(W, H, startStep, windowWords, percent, usePercent) || !canvas)
        return;
    canvas->save();
    canvas->setRenderHint(QPainter::Antialiasing, false);
    canvas->setRenderHint(QPainter::TextAntialiasing, true);
    drawFrameAndLabels(*canvas);
    drawData(*canvas);
    canvas->restore();
}

void TMovingWindowPlotter::drawFrameAndLabels(QPainter &p)
{
    const auto &h = *m_dataholder;
    // These record what this draw showed, so they are emptied each time.
    drawn_x_labels.clear();
    drawn_section_names.clear();
    // Frame: the axes area filled and outlined, the data area outlined.
    p.fillRect(QRect(AxesRect.Left, AxesRect.Top, AxesRect.Width(), AxesRect.Height()),
        scrollbox_background_colour);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(AxesPenColour, 1));
    // One less than the size keeps the outline's right and bottom edges inside the rectangle.
    p.drawRect(QRect(AxesRect.Left, AxesRect.Top, AxesRect.Width() - 1, AxesRect.Height() - 1));

    p.setFont(plotFont(14));
    p.setPen(wordcolour);
    {
        const QFontMetrics fm = p.fontMetrics();
        // Centred over the data area, with its top halfway down the top margin.
        const int x = DataMesmoRect.Left + (datarect_width - fm.horizontalAdvance(plot_titel)) / 2;
        const int y = (DataMesmoRect.Top - AxesRect.Top) / 2;
        p.drawText(x, y + fm.ascent(), plot_titel);
    }

    p.setPen(QPen(pencolour, 1));
    p.drawRect(QRect(DataMesmoRect.Left, DataMesmoRect.Top, DataMesmoRect.Width() - 1,
        DataMesmoRect.Height() - 1));

    p.setFont(plotFont(6));
    const QFontMetrics fm = p.fontMetrics();
    p.setPen(wordcolour);
    for (int i = 0; i <= 5; ++i) {
        // The six labels 0.0 to 0.5 match the six y marks.
        const QString label = QString::asprintf("%0.1f", i / 10.0);
        const QPoint mark = y_axis_mark_points[i];
        p.drawText(mark.x() - fm.horizontalAdvance(label) / 2, mark.y() - fm.descent(), label);
    }

    // Sections: a silver line where each visible section starts, its name above the data area
    // on one of three staggered rows, cut from the front until it fits its space.
    const int labelHeight = fm.height();
    // Word numbers come from the file: any 32-bit value, so the differences are taken in 64 bits.
    const int64_t wordSpan = int64_t(rightmost_visible_wordnum) - leftmost_visible_wordnum;
    // Linear map from word numbers to x: Left 40, width 320, span 1000 and a word 250 past the
    // left end give 40 + 80 = 120. A zero span pins every word to the left edge.
    auto xOfWord = [&](int wordnum) {
        if (wordSpan == 0)
            return DataMesmoRect.Left;
        return NearestInt(DataMesmoRect.Left
            + datarect_width * double(int64_t(wordnum) - leftmost_visible_wordnum)
                / double(wordSpan));
    };
    // Label rows 1, 2, 3, 2 label-heights above the data area in turn, so the names of
    // neighbouring sections are staggered.
    static const int rows[4] = { 1, 2, 3, 2 };
    const auto &sections = h.Sections_Info;
    for (size_t e = 0; e < sections.size(); ++e) {
        const int wordnum = sections[e].wordnum;
        // Sections outside the visible word range get neither a line nor a name.
        if (wordnum < leftmost_visible_wordnum || wordnum > rightmost_visible_wordnum)
            continue;
        const int x1 = xOfWord(wordnum);
        p.setPen(QPen(kSilver, 1));
        p.drawLine(x1, DataMesmoRect.Top + 5, x1, DataMesmoRect.Bottom - 5);
        // A next section that starts before this one (sections out of order in a damaged file)
        // leaves this name no space at all.
        const int x2 = std::max(x1,
            e + 1 == sections.size() ? DataMesmoRect.Right - 1 : xOfWord(sections[e + 1].wordnum));
        const int64_t space = int64_t(x2) - x1;
        QString name = withoutAngleBrackets(sections[e].name);
        // Cut from the front until the name fits or one character is left. The width only
        // shrinks as characters go, so the cut is found by halving: one character at a time
        // takes minutes for the very long names a damaged file can hold.
        if (name.size() > 1 && fm.horizontalAdvance(name) > space) {
            // Invariant: name.mid(tooWide) is too wide and name.mid(cut) fits or is the last
            // character; halving ends with the smallest such cut.
            qsizetype tooWide = 0, cut = name.size() - 1;
            while (cut - tooWide > 1) {
                const qsizetype mid = tooWide + (cut - tooWide) / 2;
                if (fm.horizontalAdvance(name.mid(mid)) > space)
                    tooWide = mid;
                else
                    cut = mid;
            }
            name.remove(0, cut);
        }
        drawn_section_names.push_back(name);
        // Centred in its space; a name still too wide starts left of x1, and the clip trims it.
        const int x = NearestInt(x1 + (double(space) - fm.horizontalAdvance(name)) / 2.0);
        const int y = DataMesmoRect.Top - rows[e % 4] * labelHeight;
        const int clipRight = std::min(x2, DataMesmoRect.Right - 1);
        // With no space left, the name is recorded in drawn_section_names but not drawn.
        if (clipRight <= x1)
            continue;
        const QRect clip(QPoint(x1, y), QPoint(clipRight - 1, y + labelHeight - 1));
        p.save();
        p.setClipRect(clip);
        p.fillRect(clip, kSilver);
        p.setPen(wordcolour);
        p.drawText(x, y + fm.ascent(), name);
        p.restore();
    }

    // X labels: the window numbers, skipping any that would crowd the last one drawn.
    p.setPen(wordcolour);
    const int minGap = fm.horizontalAdvance(QStringLiteral("0000"));
    int lastX = -100;
    const int V = rightmost_visible_window - leftmost_visible_window;
    // Labels are 1-based window numbers (mark 0 with leftmost window 60 reads "61") and stop one
    // mark before the last, as drawData stops at rightmost_visible_window - 2.
    for (int i = 0; i <= V - 2; ++i) {
        const QPoint mark = x_axis_mark_points[i];
        if (mark.x() < lastX + minGap)
            continue;
        const QString label = QString::number(i + 1 + leftmost_visible_window);
        p.drawText(mark.x() - fm.horizontalAdvance(label) / 2,
            mark.y() - labelHeight / 2 + fm.ascent(), label);
        // drawn_x_labels holds mark indices, not window numbers.
        drawn_x_labels.push_back(i);
        lastX = mark.x();
    }
}

void TMovingWindowPlotter::DrawLegendAndAxisTitles(QPainter &p) const
{
    if (!OK_To_show)
        return;
    const auto &h = *m_dataholder;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(plotFont(6));
    const QFontMetrics fm = p.fontMetrics();
    p.setPen(wordcolour);

    // Y title, turned to read upwards, left of the y labels.
    const QString yTitle = QStringLiteral("overlap");
    const int leftMargin = DataMesmoRect.Left - AxesRect.Left;
    // Drawn only when the left margin holds two text lines plus 4 pixels and the title is shorter
    // than the data area's height.
    if (leftMargin >= 2 * fm.height() + 4 && fm.horizontalAdvance(yTitle) < datarect_height) {
        p.save();
        // After the turn of -90 degrees the text runs upwards from this origin, so its middle
        // lands at the middle of the data area's height.
        p.translate(AxesRect.Left + 2 + fm.ascent(),
            DataMesmoRect.Top + (datarect_height + fm.horizontalAdvance(yTitle)) / 2);
        p.rotate(-90);
        p.drawText(0, 0, yTitle);
        p.restore();
    }

    // X title at the foot, right-aligned under the data area.
    const QString xTitle = QStringLiteral("window (%1 words each)").arg(h.window_size);
    const int bottomMargin = AxesRect.Bottom - DataMesmoRect.Bottom;
    // The same rule as the y title, against the bottom margin and the data area's width.
    if (bottomMargin >= 2 * fm.height() + 4 && fm.horizontalAdvance(xTitle) < datarect_width)
        p.drawText(DataMesmoRect.Right - fm.horizontalAdvance(xTitle),
            AxesRect.Bottom - 3 - fm.descent(), xTitle);

    // Legend: what each line colour means, the thick stretches and the section lines.
    struct Entry {
        QColor colour;
        QString text;
        int width;
    };
    const int runs = h.PlannedRuns;
    // Each sample colour is the lowest value of its band in BandColour, in hundredths.
    const std::vector<Entry> entries {
        { BandColour(0), QStringLiteral("under 0.11"), 1 },
        { BandColour(11), QStringLiteral("0.11-0.18"), 1 },
        { BandColour(19), QStringLiteral("0.19-0.23"), 1 },
        { BandColour(24), QStringLiteral("0.24-0.27"), 1 },
        { BandColour(28), QStringLiteral("0.28 and over"), 1 },
        { Qt::darkGray, QStringLiteral("thick: run minimum"), 2 },
        { kSilver, QStringLiteral("section start"), 1 },
    };
    const QString runsText = runs == 1 ? QStringLiteral("1 run:")
                                       : QStringLiteral("%1 runs, one line each:").arg(runs);
    const int swatch = fm.horizontalAdvance(QStringLiteral("000"));
    const int gap = fm.horizontalAdvance(QLatin1Char(' ')) * 2;
    // The row's total width, so it can be right-aligned to the data area or left out.
    int width = fm.horizontalAdvance(runsText) + gap;
    for (const Entry &e : entries)
        width += swatch + gap / 2 + fm.horizontalAdvance(e.text) + gap;
    const int topMargin = DataMesmoRect.Top - AxesRect.Top;
    const int rowTop = AxesRect.Top + 3;
    // The legend is drawn only when it fits the data area's width and the upper half of the top
    // margin.
    if (width <= datarect_width && rowTop + fm.height() <= AxesRect.Top + topMargin / 2) {
        int x = DataMesmoRect.Right - width;
        const int baseline = rowTop + fm.ascent();
        const int lineY = rowTop + fm.height() / 2;
        p.drawText(x, baseline, runsText);
        x += fm.horizontalAdvance(runsText) + gap;
        for (const Entry &e : entries) {
            p.setPen(QPen(e.colour, e.width));
            p.drawLine(x, lineY, x + swatch, lineY);
            x += swatch + gap / 2;
            p.setPen(wordcolour);
            p.drawText(x, baseline, e.text);
            x += fm.horizontalAdvance(e.text) + gap;
        }
    }
    p.restore();
}

QColor TMovingWindowPlotter::BandColour(int hundredths)
{
    // Bands in hundredths: under 11, 11 to 18, 19 to 23, 24 to 27, and 28 or more.
    if (hundredths < 11)
        return QColor(255, 140, 0);
    if (hundredths <= 18)
        return QColor(255, 0, 0);
    if (hundredths <= 23)
        return QColor(128, 0, 0);
    if (hundredths <= 27)
        return QColor(139, 0, 0);
    return QColor(0, 0, 255);
}

void TMovingWindowPlotter::drawData(QPainter &p)
{
    const auto &h = *m_dataholder;
    const int V = rightmost_visible_window - leftmost_visible_window;
    const int R = h.PlannedRuns;
    if (R <= 0 || V <= 0)
        return;
    const double step = datarect_width / static_cast<double>(V);
    // Runs are shifted step / R apart so their lines sit side by side: step 32 with 4 runs gives 8
    // pixels.
    const double offset = step / R;
    const int runs = std::min<int>(R, static_cast<int>(h.OverlapValues.size()));
    for (int r = 0; r < runs; ++r) {
        const auto &values = h.OverlapValues[r];
        const int count = static_cast<int>(values.size());
        const bool hasMin = static_cast<size_t>(r) < h.OverlapMin.size();
        const float runMin = hasMin ? h.OverlapMin[r] : 0.0f;
        float previous = 0.0f;
        QPoint at;
        // Drawing stops at rightmost_visible_window - 2 and at the end of this run's values.
        for (int w = leftmost_visible_window; w <= rightmost_visible_window - 2 && w < count; ++w) {
            const float v = values[w];
            // A value v lies 10 × v bands above the bottom: 0.25 gives 2.5 bands.
            const double y = DataMesmoRect.Bottom - double(datarect_plot_v_space) * 10.0 * v;
            // A segment is thick when either end is the run's minimum, except the one ending at
            // the run's last value.
            const bool thick = w != count - 1 && hasMin && (v == runMin || previous == runMin);
            if (w == leftmost_visible_window) {
                // The first point only sets where the line starts; no segment is drawn for it.
                at = QPoint(NearestInt(r * offset) + DataMesmoRect.Left + NearestInt(step / 2.0),
                    NearestInt(y));
            } else {
                // The colour comes from the mean of the two ends: 0.10 and 0.14 average 0.12,
                // rounded to 12, the red band.
                const QColor colour = BandColour(NearestInt((v + previous) / 2.0 * 100.0));
                const QPoint to(NearestInt(r * offset + DataMesmoRect.Left
                                    + (w - leftmost_visible_window) * step),
                    NearestInt(y));
                p.setPen(QPen(colour, thick ? 2 : 1));
                p.drawLine(at, to);
                at = to;
            }
            previous = v;
        }
    }
}

double PercentFromWindowWords(int windowWords, int totalTokens, int sliderPos)
{
    // With no tokens, the whole text is shown: 100%.
    if (totalTokens <= 0)
        return 100.0;
    if (sliderPos <= 0)
        return windowWords * 100.0 / totalTokens;
    // windowWords 500, 10000 tokens and slider 2 add 10000 / 20 = 500 words, and 1000 of 10000
    // gives 10%.
    return (windowWords + NearestInt(totalTokens / (10.0 * sliderPos))) * 100.0 / totalTokens;
}

double ClampPercentForSlider(double percent, int sliderPos)
{
    // At least 5%, at most what is left after the slider's start: slider 3 caps it at 70.
    percent = std::max(percent, 5.0);
    return std::min(percent, 100.0 - 10.0 * sliderPos);
}

} // namespace vb::auxiliary
