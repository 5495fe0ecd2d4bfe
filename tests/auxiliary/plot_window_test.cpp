// The moving-window plot window, driven offscreen by its controls' names: opening a file,
// the view controls changing what is drawn, copy to the clipboard and printing to PDF.
#include "plot_sample.h"

#include "auxiliary/ui/form_moving_window_plot.h"

#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb::auxiliary;

namespace
{

// The rectangle is clipped to the image first, so it may reach past the image's edges.
int pixelsOf(const QImage &image, const QRect &rect, QColor colour)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++n;
    return n;
}

// Writes the sample plot into a temporary directory and builds a shown 900 × 560 form with hooks
// in place of the dialogs. The file hook records each starting path and answers with `answer`. The
// printer hook prints to a PDF in the same directory. The printer record gives an 8 × 10 inch page
// with centimetre margins.
class PlotWindow : public ::testing::Test
{
protected:
    PlotWindow()
    {
        file = dir.filePath(QStringLiteral("bleak_house_moving_window.plotdata"));
        EXPECT_TRUE(vb::test::WriteSampleNovelPlot(file));
        TFormMovingWindowPlot::Hooks hooks;
        hooks.chooseFile = [this](const QString &start) {
            asked << start;
            // An empty answer acts as a cancelled dialog.
            return answer;
        };
        hooks.setUpPrinter = [this](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
            return true;
        };
        hooks.printerRec = [] {
            vb::vbbuf::TPrinterRec rec {};
            rec.printable_width_inches = 8.0;
            rec.printable_height_inches = 10.0;
            rec.prefs.units = vb::vbbuf::kCentimetres;
            rec.prefs.margin_left = rec.prefs.margin_right = 2.0;
            rec.prefs.margin_top = rec.prefs.margin_bottom = 1.5;
            return rec;
        };
        form = std::make_unique<TFormMovingWindowPlot>(hooks);
        form->resize(900, 560);
        form->show();
    }
    template <class T> T *child(const char *name)
    {
        // A missing control fails the test through EXPECT_NE, but null is still returned, so the
        // caller dereferences it.
        auto *w = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QTemporaryDir dir;
    QString file;
    QStringList asked;
    QString answer;
    // Declared last, so the form is destroyed before the members above it, including the temporary
    // directory.
    std::unique_ptr<TFormMovingWindowPlot> form;
};

} // namespace

TEST_F(PlotWindow, OpeningAFileShowsThePlotWithItsFiguresLegendAndAxisTitles)
{
    form->OpenAPlot(file);
    EXPECT_EQ(form->windowTitle(), file);
    EXPECT_EQ(child<QLabel>("LabelTokens")->text(),
        QLocale().toString(qlonglong(200000)) + QStringLiteral(" tokens"));
    EXPECT_EQ(child<QLabel>("LabelSectionOverlaps")->text(),
        QStringLiteral("0.250 overlaps near chapter (0.125 elsewhere)"));
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("AdvSpinEditPercent")->value(), 100.0);
    const QImage image = form->PlotImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), child<QLabel>("Image1")->size());
    const PlotRect &data = form->Plotter().DataMesmoRect;
    const QRect inside(data.Left, data.Top, data.Width(), data.Height());
    // The sample's values run from about 0.02 to 0.34, so its lines cross these four bands.
    for (int band : { 0, 11, 19, 28 }) // the lines pass through the colour bands
        EXPECT_GT(pixelsOf(image, inside, TMovingWindowPlotter::BandColour(band)), 0) << band;
    // The legend in the top margin shows the band colours and the section line; the y title
    // lies left of the y labels.
    const QRect topMargin(0, 0, image.width(), data.Top / 2);
    EXPECT_GT(pixelsOf(image, topMargin, TMovingWindowPlotter::BandColour(28)), 5);
    EXPECT_GT(pixelsOf(image, topMargin, QColor(192, 192, 192)), 5);
    // The y title is looked for in the left third of the left margin, as a count of dark pixels.
    const QRect yTitle(2, data.Top, data.Left / 3, data.Height());
    int dark = 0;
    for (int y = yTitle.top(); y <= yTitle.bottom(); ++y)
        for (int x = yTitle.left(); x <= yTitle.right(); ++x)
            dark += image.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 10);
}

TEST_F(PlotWindow, AnEmptyOrMissingNameAsksForAFile)
{
    answer = file;
    form->OpenAPlot(QString());
    // An empty name opens the dialog with an empty starting path.
    EXPECT_EQ(asked, QStringList { QString() });
    EXPECT_EQ(form->FileName(), file);

    answer.clear(); // cancelled: the plot stays
    // A name that does not exist also opens the dialog, starting from the file already shown.
    form->OpenAPlot(dir.filePath(QStringLiteral("gone.plotdata")));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.last(), file); // the dialog starts at the file shown
    EXPECT_EQ(form->FileName(), file);
    // The Change button opens the dialog again.
    child<QPushButton>("ButtonChange")->click();
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(PlotWindow, TheViewControlsChangeWhatIsDrawn)
{
    form->OpenAPlot(file);
    auto *percent = child<QDoubleSpinBox>("AdvSpinEditPercent");
    auto *words = child<QSpinBox>("AdvSpinEditWindowWords");
    auto *slider = child<QSlider>("AdvTrackBar1");
    const QImage whole = form->PlotImage();
    EXPECT_EQ(form->Plotter().leftmost_visible_window, 0);
    EXPECT_EQ(form->Plotter().rightmost_visible_window, 200);

    // Window 180 of 200 starts the last tenth.
    slider->setValue(9); // the last tenth: the percentage is capped at 10
    EXPECT_EQ(child<QLabel>("LabelPos")->text(), QStringLiteral("Pos: 9"));
    EXPECT_DOUBLE_EQ(percent->value(), 10.0);
    EXPECT_EQ(form->Plotter().leftmost_visible_window, 180);
    EXPECT_EQ(form->Plotter().rightmost_visible_window, 200);
    EXPECT_NE(form->PlotImage(), whole);

    slider->setValue(0);
    // Typing window words switches to word mode. 20000 of 200000 words shows as 10 percent, and
    // 20000 / 1000 tokens per window gives 20 windows.
    words->setValue(20000); // 20,000 of 200,000 words
    EXPECT_FALSE(form->UsePercent());
    EXPECT_DOUBLE_EQ(percent->value(), 10.0);
    EXPECT_EQ(form->Plotter().rightmost_visible_wordnum, 20000);
    EXPECT_EQ(form->Plotter().rightmost_visible_window, 20);

    // Setting a percentage switches back to percent mode: 50 percent of 200 windows is 100.
    percent->setValue(50.0);
    EXPECT_TRUE(form->UsePercent());
    EXPECT_EQ(form->Plotter().rightmost_visible_window, 100);
    percent->setValue(2.0); // below the field's minimum of 5
    EXPECT_DOUBLE_EQ(percent->value(), 5.0);
}

TEST_F(PlotWindow, CopyPutsPngAndSvgOnTheClipboard)
{
    form->OpenAPlot(file);
    child<QPushButton>("ButtonCopy")->click();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    QImage png;
    ASSERT_TRUE(png.loadFromData(mime->data(QStringLiteral("image/png")), "PNG"));
    EXPECT_EQ(png.size(), form->PlotImage().size());
    const QByteArray svg = mime->data(QStringLiteral("image/svg+xml"));
    EXPECT_TRUE(svg.contains("<svg"));
    // The SVG carries the file's name in its text.
    EXPECT_TRUE(svg.contains("bleak_house"));
}

TEST_F(PlotWindow, PrintWritesThePlotToThePrinter)
{
    form->OpenAPlot(file);
    child<QPushButton>("ButtonPrint")->click();
    QFile pdf(dir.filePath(QStringLiteral("printed.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // A real page with the plot on it is expected, not just a PDF header.
    EXPECT_GT(bytes.size(), 2000);
}
