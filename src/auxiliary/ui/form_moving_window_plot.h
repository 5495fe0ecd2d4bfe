#pragma once

#include "auxiliary/moving_window_plotter.h"
#include "vbbuf/records_display.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QPrinter;

namespace Ui
{
class TFormMovingWindowPlot;
}

namespace vb::auxiliary
{

// "Moving Window Plot": a moving-window plot-data file drawn in a scroll box, with the view
// controls (share of the text or number of words shown, start position), copy, print,
// refresh and change (another file).
class TFormMovingWindowPlot : public QWidget
{
    Q_OBJECT
public:
    struct Hooks {
        // The open-file dialog, starting at a file; empty when cancelled.
        std::function<QString(const QString &start)> chooseFile;
        // The print dialog for the printer; false when cancelled.
        std::function<bool(QPrinter &printer)> setUpPrinter;
        // The printer settings of the shared settings (page size for the scroll box, margins).
        std::function<vbbuf::TPrinterRec()> printerRec;
        static Hooks Default();
    };

    explicit TFormMovingWindowPlot(Hooks hooks = Hooks::Default(), QWidget *parent = nullptr);
    ~TFormMovingWindowPlot() override;

    // Opens a plot-data file; an empty or missing name asks for one ("Change").
    void OpenAPlot(const QString &fileName);
    void ChangeClick();
    // Puts the plot on the clipboard as PNG and SVG.
    void CopyClick();
    void PrintClick();
    // Draws the plot on `printer`'s page, within the margins of the printer settings.
    bool PrintTo(QPrinter &printer);
    void RefreshClick();

    TMovingWindowPlotter &Plotter() { return *m_plotter; }
    QString FileName() const { return m_fileName; }
    bool UsePercent() const { return m_usePercent; }
    // The plot as shown.
    QImage PlotImage() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Changed { Slider, Percent, WindowWords };
    void viewChanged(Changed what);
    void fitImageToScrollBox();
    void redraw();
    void drawPlot(QPainter &painter, int width, int height);
    void notify(int totalTokens, float meanNear, float meanFar, float sdNear, float sdFar);
    void setPercent(double percent);

    std::unique_ptr<Ui::TFormMovingWindowPlot> ui;
    Hooks m_hooks;
    std::unique_ptr<TMovingWindowPlotter> m_plotter;
    QString m_fileName;
    QImage m_image;
    bool m_usePercent = true;
    int m_totalTokens = -1;
};

} // namespace vb::auxiliary
