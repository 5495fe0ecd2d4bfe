/*
 * Tests the plot-data byte stream and the moving-window plotter. It serialises a holder and reads
 * it back, refuses cut or inflated streams, and loads, lays out and renders plots. The plotter
 * draws onto offscreen images whose pixels, mark points and recorded section names and x labels
 * are then checked. The helpers below build a uniform holder, feed it to the plotter through the
 * same byte serialiser a file would use, and render one view into a white RGB image. The last test
 * runs the exporter into PNG, SVG and PDF files.
 */
#include "auxiliary/moving_window_plotter.h"
#include "auxiliary/plot_data.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

using namespace vb::auxiliary;

namespace
{

// Every run gets `windows` copies of `value` and a minimum of 0. Total_Tokens is windows × 100, so
// 200 windows give 20000 tokens. OverlapMax is left as SetRuns leaves it.
TMovingWindowPlotDataHolder sampleHolder(int runs, int windows, float value)
{
    TMovingWindowPlotDataHolder h;
    h.SetRuns(runs);
    h.window_size = 1000;
    h.Total_Tokens = windows * 100;
    h.mean_section_near_overlaps = 0.25f;
    h.mean_section_far_overlaps = 0.125f;
    h.sd_section_near_overlaps = 0.5f;
    h.sd_section_far_overlaps = 0.75f;
    for (int r = 0; r < runs; ++r) {
        h.OverlapValues[r].assign(windows, value);
        h.OverlapMin[r] = 0.0f;
    }
    return h;
}

// Passing the painter makes AdjustView both lay out and draw. The painter is ended before the
// image is returned.
QImage render(TMovingWindowPlotter &plotter, int w, int h, int slider, double percent,
    bool usePercent = true, int windowWords = 0)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    plotter.AdjustView(w, h, slider, windowWords, percent, &painter, usePercent);
    painter.end();
    return image;
}

// The name is passed on as if it were a file name, and the plot title is derived from it.
void load(TMovingWindowPlotter &plotter, const TMovingWindowPlotDataHolder &h,
    const QString &name = "novel_moving_window.plotdata")
{
    plotter.LoadUpBytes(SavePlotDataToBytes(h), name);
}

} // namespace

TEST(PlotDataStream, RoundTripKeepsEveryFieldInOrder)
{
    TMovingWindowPlotDataHolder h = sampleHolder(2, 3, 0.1f);
    h.OverlapValues[1] = { 0.5f, 0.25f };
    h.Sections_Info = { { "<chapter 1>", 0 }, { "Zwei", 150 } };
    const QByteArray bytes = SavePlotDataToBytes(h);
    // 7 fixed values, 4 arrays of 2, 2 runs (3 and 2 values), section count and two entries.
    EXPECT_EQ(
        bytes.size(), 7 * 4 + 4 * (4 + 8) + (4 + 12) + (4 + 8) + 4 + (4 + 22 + 4) + (4 + 8 + 4));
    // The run count comes first, as a four-byte little-endian integer.
    EXPECT_EQ(bytes.left(4), QByteArray("\x02\0\0\0", 4));
    // Total tokens sits at offset 8: 3 windows × 100 = 300 = 0x12c.
    EXPECT_EQ(bytes.mid(8, 4), QByteArray("\x2c\x01\0\0", 4)); // total tokens 300

    TMovingWindowPlotDataHolder back;
    ASSERT_TRUE(ReadPlotDataFromBytes(back, bytes));
    EXPECT_EQ(back.PlannedRuns, 2);
    EXPECT_EQ(back.window_size, 1000);
    EXPECT_EQ(back.Total_Tokens, 300);
    EXPECT_FLOAT_EQ(back.mean_section_near_overlaps, 0.25f);
    EXPECT_FLOAT_EQ(back.sd_section_far_overlaps, 0.75f);
    // sampleHolder never sets OverlapMax, so the -1 values read back are whatever SetRuns left
    // there.
    EXPECT_EQ(back.OverlapMax, (std::vector<float> { -1.0f, -1.0f }));
    EXPECT_EQ(back.OverlapMin, (std::vector<float> { 0.0f, 0.0f }));
    EXPECT_EQ(back.OverlapValues[1], (std::vector<float> { 0.5f, 0.25f }));
    ASSERT_EQ(back.Sections_Info.size(), 2u);
    EXPECT_EQ(back.Sections_Info[0].name, "<chapter 1>");
    EXPECT_EQ(back.Sections_Info[1].wordnum, 150);
}

TEST(PlotDataStream, DamagedStreams)
{
    const QByteArray good = SavePlotDataToBytes(sampleHolder(2, 4, 0.2f));
    struct Case {
        const char *what;
        QByteArray bytes;
        bool result;
        size_t runsRead;
    };
    QByteArray hugeCount = good;
    // Offset 28 is just past the seven four-byte fixed values. 0x7fffffff is the largest int.
    hugeCount.replace(28, 4, QByteArray("\xff\xff\xff\x7f", 4)); // OverlapSD count
    QByteArray hugeRuns = good;
    hugeRuns.replace(0, 4, QByteArray("\xff\xff\xff\x7f", 4));
    QByteArray negativeRuns = good;
    // Reads as -2 in two's complement.
    negativeRuns.replace(0, 4, QByteArray("\xfe\xff\xff\xff", 4));
    // A runsRead of 0 means the number of runs read is not checked.
    const Case cases[] = {
        { "empty", QByteArray(), false, 0 },
        { "cut inside the header", good.left(10), false, 0 },
        { "cut inside the first run", good.left(good.size() - 4 - 10), false, 2 },
        { "no section count", good.left(good.size() - 4), false, 2 },
        { "complete", good, true, 2 },
        { "huge array count", hugeCount, false, 0 },
        { "huge run count", hugeRuns, false, 0 },
        { "negative run count", negativeRuns, false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMovingWindowPlotDataHolder h;
        EXPECT_EQ(ReadPlotDataFromBytes(h, c.bytes), c.result);
        // Whatever the outcome, the runs created can never outnumber the four-byte words in the
        // input, even when a count claims billions.
        EXPECT_LE(h.OverlapValues.size(), static_cast<size_t>(good.size() / 4));
        if (c.runsRead) {
            EXPECT_EQ(h.OverlapValues.size(), c.runsRead);
        }
    }
}

TEST(PlotDataStream, SectionEntriesAreReadOneByOne)
{
    TMovingWindowPlotDataHolder h = sampleHolder(1, 2, 0.1f);
    h.Sections_Info = { { "one", 1 }, { "two", 2 }, { "three", 3 } };
    QByteArray bytes = SavePlotDataToBytes(h);
    bytes.chop(4 + 4); // the last entry loses its integer and part of its name
    TMovingWindowPlotDataHolder back;
    // The stale entry must be replaced rather than appended to. The cut last entry is dropped
    // while the read still succeeds.
    back.Sections_Info = { { "stale", 9 } };
    EXPECT_TRUE(ReadPlotDataFromBytes(back, bytes));
    ASSERT_EQ(back.Sections_Info.size(), 2u);
    EXPECT_EQ(back.Sections_Info[1].name, "two");
}

TEST(MovingWindowPlotter, LoadingSetsTitleReadinessAndNotifies)
{
    QTemporaryDir dir;
    int notified = 0;
    float near = 0;
    TMovingWindowPlotter plotter(
        800,
        [&](int total, float n, float, float, float) {
            notified = total;
            near = n;
        },
        600);
    EXPECT_FALSE(plotter.LoadUpData(dir.filePath("missing.plotdata")));
    EXPECT_FALSE(plotter.ready_to_display);
    // A device has no end: it is refused before anything is read.
    EXPECT_FALSE(plotter.LoadUpData("/dev/zero"));
    EXPECT_FALSE(plotter.ready_to_display);

    QFile f(dir.filePath("my_text_moving_window_x.plotdata"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(SavePlotDataToBytes(sampleHolder(1, 50, 0.1f)));
    f.close();
    EXPECT_TRUE(plotter.LoadUpData(f.fileName()));
    EXPECT_TRUE(plotter.ready_to_display);
    // The title is the file's base name with "_moving_window" taken out:
    // my_text_moving_window_x.plotdata gives my_text_x.
    EXPECT_EQ(plotter.plot_titel, "my_text_x");
    // 50 windows × 100 tokens = 5000.
    EXPECT_EQ(notified, 5000);
    EXPECT_FLOAT_EQ(near, 0.25f);

    // A file whose first run is empty is not ready; the notifier is not called.
    notified = 0;
    plotter.LoadUpBytes(SavePlotDataToBytes(sampleHolder(1, 0, 0.1f)), "x.plotdata");
    EXPECT_FALSE(plotter.ready_to_display);
    EXPECT_EQ(notified, 0);
}

TEST(MovingWindowPlotter, LayoutFollowsSliderPercentAndWindowWords)
{
    TMovingWindowPlotter plotter(0, {}, 0);
    load(plotter, sampleHolder(1, 200, 0.1f)); // 20000 tokens
    // A null painter makes AdjustView compute the layout without drawing anything.
    plotter.AdjustView(1000, 500, 0, 0, 100.0, nullptr, true);
    EXPECT_EQ(plotter.AxesRect.Right, 999);
    EXPECT_EQ(plotter.DataMesmoRect.Left, 51);
    EXPECT_EQ(plotter.DataMesmoRect.Bottom, 449);
    EXPECT_EQ(plotter.rightmost_visible_window, 200);
    // With 100 percent shown, each of the 200 windows gets one x mark.
    EXPECT_EQ(plotter.x_axis_mark_points.size(), 200u);
    EXPECT_EQ(plotter.y_axis_mark_points[0], QPoint(26, 449));
    EXPECT_EQ(plotter.x_axis_mark_points[0].y(), 500 - 26); // halves go to the even neighbour

    // Slider at 9: only the last tenth, whatever percentage was asked for.
    plotter.AdjustView(1000, 500, 9, 0, 100.0, nullptr, true);
    EXPECT_FLOAT_EQ(plotter.percent_to_show, 10.0f);
    // Window 180 of 200 is where the last tenth begins, and 180 × 100 gives word 18000.
    EXPECT_EQ(plotter.leftmost_visible_window, 180);
    EXPECT_EQ(plotter.leftmost_visible_wordnum, 18000);
    EXPECT_EQ(plotter.rightmost_visible_wordnum, 20000);

    // Window words instead of a percentage: n x 100 / total tokens.
    plotter.AdjustView(1000, 500, 0, 5000, 100.0, nullptr, false);
    EXPECT_FLOAT_EQ(plotter.percent_to_show, 25.0f);
    // 25 percent of 200 windows is 50.
    EXPECT_EQ(plotter.rightmost_visible_window, 50);

    // Nothing visible: nothing to show.
    plotter.AdjustView(1000, 500, 0, 0, 0.1, nullptr, true);
    EXPECT_FALSE(plotter.OK_To_show);
}

TEST(MovingWindowPlotter, ViewControls)
{
    // 15000 of 60000 words is 25 percent. With the slider at 2, 3000 more words are counted: 18000
    // × 100 / 60000 = 30.
    EXPECT_DOUBLE_EQ(PercentFromWindowWords(15000, 60000, 0), 25.0);
    EXPECT_DOUBLE_EQ(PercentFromWindowWords(15000, 60000, 2), (15000 + 3000) * 100.0 / 60000);
    // Slider 9 leaves only the last tenth, so 100 is capped at 10. Values below 5 are raised to 5,
    // and 42.5 is in range and stays.
    EXPECT_DOUBLE_EQ(ClampPercentForSlider(100.0, 9), 10.0);
    EXPECT_DOUBLE_EQ(ClampPercentForSlider(1.0, 0), 5.0);
    EXPECT_DOUBLE_EQ(ClampPercentForSlider(42.5, 3), 42.5);
}

TEST(MovingWindowPlotter, SectionLinesAndShortenedNames)
{
    TMovingWindowPlotDataHolder h = sampleHolder(1, 100, 0.02f);
    h.Sections_Info = { { "<A>", 0 }, { "<Chapter the second>", 5000 }, { "Three", 5100 } };
    TMovingWindowPlotter plotter(0, {}, 0);
    load(plotter, h);
    const QImage image = render(plotter, 900, 500, 0, 100.0);
    // Data area 51..849 wide 798; the second section starts half way through the text.
    const int x1 = 51 + 798 / 2;
    EXPECT_EQ(image.pixelColor(x1, 200), QColor(192, 192, 192));
    // The third section at word 5100 is 0.51 of the way, which puts it at 51 + 407 = 458.
    EXPECT_EQ(image.pixelColor(51 + NearestInt(798 * 0.51), 200), QColor(192, 192, 192));
    // Three pixels right of a section line is white again, so the lines are thin.
    EXPECT_EQ(image.pixelColor(x1 + 3, 200), QColor(Qt::white));
    ASSERT_EQ(plotter.drawn_section_names.size(), 3u);
    // The angle brackets around a section name are stripped before it is drawn.
    EXPECT_EQ(plotter.drawn_section_names[0], "A");
    // Eight pixels are too few for the whole second name: it loses its front.
    const QString second = plotter.drawn_section_names[1];
    EXPECT_LT(second.size(), QString("Chapter the second").size());
    EXPECT_TRUE(QString("Chapter the second").endsWith(second));
    EXPECT_EQ(plotter.drawn_section_names[2], "Three");
}

// Plot data from the fuzzer: the first section is followed by one that starts about 66 million
// words before it.
const char kSectionsOutOfOrder[]
    = "\x02\x00\x00\x00\xe8\x03\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\xfc\x00\x00\x00\x00\x00\x98\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x08\xfc"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x08\x3a\x02\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xaf\x45\x05\x00"
      "\x10\x00\x00\x00\x00\x00\x02\xc2\x75\x3d";

TEST(MovingWindowPlotter, SectionsOutOfOrderOrFarAwayAreLaidOutWithoutOverflow)
{
    {
        // A small 320 × 200 view, drawn later with the slider at 2 and 15000 window words.
        TMovingWindowPlotter plotter(320, {}, 200);
        plotter.LoadUpBytes(QByteArray(kSectionsOutOfOrder, sizeof kSectionsOutOfOrder - 1),
            "fuzz_moving_window.plotdata");
        ASSERT_TRUE(plotter.ready_to_display);
        render(plotter, 320, 200, 2, 100.0, true, 15000);
        EXPECT_EQ(plotter.drawn_section_names.size(), 6u); // the sections at words 0 to 2
    }
    // The second section's word number lies far outside the view, on either side; the first
    // is visible with the slider at 0 and at 5.
    const struct {
        int nextWordnum;
        int slider;
        const char *drawn;
    } cases[] = {
        { INT_MIN, 0, "e" }, // before the first: no space, one character is left
        { INT_MIN, 5, "e" },
        { INT_MAX, 0, "Chapter One" }, // far to the right: space enough
        { INT_MAX, 5, "Chapter One" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nextWordnum << " slider " << c.slider);
        TMovingWindowPlotDataHolder h = sampleHolder(1, 100, 0.02f);
        // The first section is at word 7000 of 10000. The second is at an int extreme, and placing
        // it must not overflow.
        h.Sections_Info = { { "<Chapter One>", 7000 }, { "<Two>", c.nextWordnum } };
        TMovingWindowPlotter plotter(0, {}, 0);
        load(plotter, h);
        const QImage image = render(plotter, 900, 500, c.slider, 100.0);
        ASSERT_EQ(plotter.drawn_section_names.size(), 1u);
        EXPECT_EQ(plotter.drawn_section_names[0], c.drawn);
        // The section line is drawn where the first section starts.
        const int x1
            = NearestInt(51 + 798 * (7000 - c.slider * 1000) / (10000.0 - c.slider * 1000));
        EXPECT_EQ(image.pixelColor(x1, 200), QColor(192, 192, 192));
    }
}

TEST(MovingWindowPlotter, LongSectionNamesAreCutLikeOneCharacterAtATime)
{
    QString name;
    for (int i = 0; i < 1500; ++i)
        name += QChar(u'a' + i % 26);
    TMovingWindowPlotDataHolder h = sampleHolder(1, 100, 0.02f);
    h.Sections_Info = { { name, 0 } };
    TMovingWindowPlotter plotter(0, {}, 0);
    load(plotter, h);
    render(plotter, 900, 500, 0, 100.0);
    // The only section starts at the data area's left edge (51); its space ends at 848.
    QFont font;
    font.setPixelSize(8); // six points at 96 pixels per inch
    const QFontMetrics fm(font);
    QString expected = name;
    // The expected name is built by dropping one character at a time from the front until it fits
    // the 797 pixels or only one character is left. The plotter must arrive at the same string.
    while (fm.horizontalAdvance(expected) > 848 - 51 && expected.size() > 1)
        expected.remove(0, 1);
    ASSERT_EQ(plotter.drawn_section_names.size(), 1u);
    EXPECT_LT(expected.size(), name.size());
    EXPECT_EQ(plotter.drawn_section_names[0], expected);
}

TEST(MovingWindowPlotter, CrowdedXLabelsAreSkipped)
{
    TMovingWindowPlotter plotter(0, {}, 0);
    // 400 windows across 798 pixels leave about two pixels per mark, far too little to label every
    // mark.
    load(plotter, sampleHolder(1, 400, 0.02f));
    const QImage image = render(plotter, 900, 500, 0, 100.0);
    const auto &drawn = plotter.drawn_x_labels;
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], 0);
    EXPECT_LT(drawn.size(), 399u);
    const QFontMetrics fm(QFont {}); // only the spacing rule is checked here
    // Each drawn label lies farther from the previous drawn one than the mark just before it. That
    // mark was skipped because it would have been too close.
    for (size_t i = 1; i < drawn.size(); ++i) {
        const int gap = plotter.x_axis_mark_points[drawn[i]].x()
            - plotter.x_axis_mark_points[drawn[i - 1]].x();
        const int before = plotter.x_axis_mark_points[drawn[i] - 1].x()
            - plotter.x_axis_mark_points[drawn[i - 1]].x();
        EXPECT_GT(gap, before); // the one before would have been too close
    }
    // Ink under a drawn label, none under the gap between two drawn labels.
    auto inkIn = [&](int xFrom, int xTo) {
        const int yMark = plotter.x_axis_mark_points[0].y();
        for (int x = xFrom; x <= xTo; ++x)
            for (int y = yMark - 8; y <= yMark + 8; ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    const int a = plotter.x_axis_mark_points[drawn[1]].x();
    const int b = plotter.x_axis_mark_points[drawn[2]].x();
    EXPECT_TRUE(inkIn(a - 2, a + 2));
    EXPECT_FALSE(inkIn((a + b) / 2 - 1, (a + b) / 2 + 1));
}

TEST(MovingWindowPlotter, SliderAtNineDrawsOnlyTheLastTenth)
{
    // The first nine tenths overlap strongly (blue), the last tenth weakly (orange).
    TMovingWindowPlotDataHolder h = sampleHolder(1, 100, 0.45f);
    // Windows 90 to 99 are the last tenth of the 100 windows.
    for (int w = 90; w < 100; ++w)
        h.OverlapValues[0][w] = 0.05f;
    TMovingWindowPlotter plotter(0, {}, 0);
    load(plotter, h);
    const QImage image = render(plotter, 900, 500, 9, 100.0);
    EXPECT_EQ(plotter.leftmost_visible_window, 90);
    int orange = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            orange += c == QColor(255, 140, 0);
            blue += c == QColor(0, 0, 255);
        }
    // No blue pixel at all means nothing from the first nine tenths was drawn.
    EXPECT_EQ(blue, 0);
    EXPECT_GT(orange, 100);
    // The line lies at y = bottom - (height / 6) x 10 x 0.05.
    const int y = NearestInt(449 - (398 / 6.0) * 10 * 0.05);
    EXPECT_EQ(image.pixelColor(450, y), QColor(255, 140, 0));
}

TEST(MovingWindowPlotter, ColourBandsAndPenWidths)
{
    // The colour changes between bands 10 and 11, between 11 and 19, between 19 and 27, and
    // between 27 and 28.
    EXPECT_EQ(TMovingWindowPlotter::BandColour(10), QColor(255, 140, 0));
    EXPECT_EQ(TMovingWindowPlotter::BandColour(11), QColor(255, 0, 0));
    EXPECT_EQ(TMovingWindowPlotter::BandColour(19), QColor(128, 0, 0));
    EXPECT_EQ(TMovingWindowPlotter::BandColour(27), QColor(139, 0, 0));
    EXPECT_EQ(TMovingWindowPlotter::BandColour(28), QColor(0, 0, 255));

    // A flat run at its minimum is drawn two pixels thick; elsewhere one pixel.
    TMovingWindowPlotDataHolder h = sampleHolder(1, 50, 0.15f);
    // Setting the minimum to the first half's value makes that flat stretch the run's minimum.
    h.OverlapMin[0] = 0.15f;
    for (int w = 25; w < 50; ++w)
        h.OverlapValues[0][w] = 0.2f;
    TMovingWindowPlotter plotter(0, {}, 0);
    load(plotter, h);
    const QImage image = render(plotter, 900, 500, 0, 100.0);
    const int yMin = NearestInt(449 - (398 / 6.0) * 10 * 0.15);
    // 449 − 66.33 × 2 = 316.3, which rounds to 316.
    const int yOther = NearestInt(449 - (398 / 6.0) * 10 * 0.2);
    auto thickness = [&](int x, int yCentre, QColor colour) {
        int n = 0;
        for (int y = yCentre - 3; y <= yCentre + 3; ++y)
            n += image.pixelColor(x, y) == colour;
        return n;
    };
    // x 200 falls in the first half, at the minimum, and x 700 falls in the second half. The
    // expected colours show 0.15 drawn red and 0.2 drawn maroon.
    EXPECT_EQ(thickness(200, yMin, QColor(255, 0, 0)), 2);
    EXPECT_EQ(thickness(700, yOther, QColor(128, 0, 0)), 1);
}

#include "auxiliary/plot_export.h"

TEST(PlotExport, WritesPngSvgAndPdfAndRefusesBadViews)
{
    QTemporaryDir dir;
    TMovingWindowPlotDataHolder h = sampleHolder(2, 120, 0.05f);
    h.Sections_Info = { { "<one>", 0 }, { "<two>", 6000 } };
    const QString input = dir.filePath("text_moving_window.plotdata");
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SavePlotDataToBytes(h));
    }
    PlotExportOptions o;
    o.input = input;
    o.size = QSize(640, 400);
    for (const char *name : { "p.png", "p.svg", "p.pdf" }) {
        o.output = dir.filePath(name);
        // An empty string from the exporter means success, and each output must be more than 100
        // bytes.
        EXPECT_EQ(ExportMovingWindowPlot(o), "") << name;
        EXPECT_GT(QFileInfo(o.output).size(), 100) << name;
    }
    QImage png(dir.filePath("p.png"));
    ASSERT_EQ(png.size(), QSize(640, 400));
    // Data area 41..599; the second section starts half way through the text.
    EXPECT_EQ(png.pixelColor(41 + 558 / 2, 200), QColor(192, 192, 192));
    QFile svg(dir.filePath("p.svg"));
    svg.open(QIODevice::ReadOnly);
    EXPECT_TRUE(svg.readAll().contains("<svg"));

    o.output = dir.filePath("p.bmp");
    // An output suffix other than png, svg or pdf gets an error message.
    EXPECT_FALSE(ExportMovingWindowPlot(o).isEmpty());
    o.output = dir.filePath("q.png");
    o.input = dir.filePath("missing.plotdata");
    EXPECT_FALSE(ExportMovingWindowPlot(o).isEmpty());
    // A missing input is reported and leaves no output file behind.
    EXPECT_FALSE(QFile::exists(o.output));
    o.input = input;
    o.usePercent = false;
    o.windowWords = 10; // too few words for one window
    EXPECT_FALSE(ExportMovingWindowPlot(o).isEmpty());
}
