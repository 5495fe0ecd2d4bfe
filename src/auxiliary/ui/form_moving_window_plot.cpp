/*
 * A top-level window that loads a moving-window plot file into a TMovingWindowPlotter and shows
 * its drawing in an image inside a scroll area. The slider, percent and window-words controls all
 * feed viewChanged, which settles the percent and redraws. The plotter's notify callback reports
 * the token total that the window-words conversion needs. One drawPlot routine paints the screen
 * image, the SVG copied to the clipboard and the printed page, so all three show the same view.
 * File choice, printer setup and printer figures come from Hooks.
 */
#include "auxiliary/ui/form_moving_window_plot.h"

#include "ui_form_moving_window_plot.h"
#include "vbbuf/vbbuf.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSvgGenerator>

#include <algorithm>

namespace vb::auxiliary
{

namespace
{

// A printable page of A4 less margins, when the settings know no printer.
constexpr double kDefaultPrintableWidthInches = 7.5;
constexpr double kDefaultPrintableHeightInches = 10.5;

int screenDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The logical DPI is rounded and held at 72 or more; 96 is assumed when there is no screen.
    return screen ? std::max(72, NearestInt(screen->logicalDotsPerInch())) : 96;
}

} // namespace

TFormMovingWindowPlot::Hooks TFormMovingWindowPlot::Hooks::Default()
{
    Hooks h;
    h.chooseFile = [](const QString &start) {
        return QFileDialog::getOpenFileName(
            nullptr, QString(), start, QStringLiteral("Moving Window Plot files (*.plotdata)"));
    };
    h.setUpPrinter = [](QPrinter &printer) {
        QPrintDialog dialog(&printer);
        return dialog.exec() == QDialog::Accepted;
    };
    h.printerRec = [] { return vbbuf::GetPrinterRec(); };
    return h;
}

TFormMovingWindowPlot::TFormMovingWindowPlot(Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TFormMovingWindowPlot>())
    , m_hooks(std::move(hooks))
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    // Closing this window alone does not end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    ui->LabelTokens->clear();
    ui->LabelSectionOverlaps->clear();
    ui->ButtonCopy->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->ButtonPrint->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->ButtonRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui->ButtonChange->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));

    // The first size of the picture: the printable page, in screen pixels (width from the
    // portrait page, height from the landscape one).
    const vbbuf::TPrinterRec printer
        = m_hooks.printerRec ? m_hooks.printerRec() : vbbuf::TPrinterRec {};
    // A printable size of zero or less in the settings falls back to the defaults. At 96 dpi,
    // those give 10.5 × 96 = 1008 and 7.5 × 96 = 720 pixels.
    const double widthInches = printer.printable_width_inches > 0 ? printer.printable_width_inches
                                                                  : kDefaultPrintableWidthInches;
    const double heightInches = printer.printable_height_inches > 0
        ? printer.printable_height_inches
        : kDefaultPrintableHeightInches;
    const int dpi = screenDpi();
    m_plotter = std::make_unique<TMovingWindowPlotter>(
        NearestInt(heightInches * dpi),
        [this](int total, float near, float far, float sdNear, float sdFar) {
            notify(total, near, far, sdNear, sdFar);
        },
        NearestInt(widthInches * dpi));
    ui->Image1->resize(m_plotter->horiz_pixels, m_plotter->vert_pixels);

    // The label is updated here on each slider move. OpenAPlot sets it by hand because it moves
    // the slider with signals blocked.
    connect(ui->AdvTrackBar1, &QSlider::valueChanged, this, [this](int position) {
        ui->LabelPos->setText(QStringLiteral("Pos: %1").arg(position));
        viewChanged(Changed::Slider);
    });
    connect(ui->AdvSpinEditPercent, &QDoubleSpinBox::valueChanged, this,
        [this] { viewChanged(Changed::Percent); });
    connect(ui->AdvSpinEditWindowWords, &QSpinBox::valueChanged, this,
        [this] { viewChanged(Changed::WindowWords); });
    connect(ui->ButtonCopy, &QPushButton::clicked, this, &TFormMovingWindowPlot::CopyClick);
    connect(ui->ButtonPrint, &QPushButton::clicked, this, &TFormMovingWindowPlot::PrintClick);
    connect(ui->ButtonRefresh, &QPushButton::clicked, this, &TFormMovingWindowPlot::RefreshClick);
    connect(ui->ButtonChange, &QPushButton::clicked, this, &TFormMovingWindowPlot::ChangeClick);
}

TFormMovingWindowPlot::~TFormMovingWindowPlot() = default;

// Records the token count that viewChanged needs to convert window words to a percent.
void TFormMovingWindowPlot::notify(int totalTokens, float meanNear, float meanFar, float, float)
{
    ui->LabelSectionOverlaps->setText(QString::asprintf(
        "%1.3f overlaps near chapter (%1.3f elsewhere)", double(meanNear), double(meanFar)));
    // QLocale groups the digits, e.g. "1,234,567 tokens" in an English locale.
    ui->LabelTokens->setText(
        QStringLiteral("%1 tokens").arg(QLocale().toString(static_cast<qlonglong>(totalTokens))));
    m_totalTokens = totalTokens;
}

void TFormMovingWindowPlot::setPercent(double percent)
{
    // Blocks valueChanged so that a change made in code does not re-enter viewChanged.
    const QSignalBlocker quiet(ui->AdvSpinEditPercent);
    ui->AdvSpinEditPercent->setValue(percent);
}

void TFormMovingWindowPlot::OpenAPlot(const QString &fileName)
{
    // A missing or empty name opens the file chooser instead.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        ChangeClick();
        return;
    }
    m_plotter->LoadUpData(fileName);
    {
        // Resets the slider without firing viewChanged before the new data's view is set up.
        const QSignalBlocker quiet(ui->AdvTrackBar1);
        ui->AdvTrackBar1->setValue(0);
        ui->LabelPos->setText(QStringLiteral("Pos: 0"));
    }
    // A new plot starts in percent mode at 100.
    setPercent(100.0);
    m_usePercent = true;
    ui->ScrollBox1->horizontalScrollBar()->setValue(0);
    ui->ScrollBox1->verticalScrollBar()->setValue(0);
    m_fileName = fileName;
    setWindowTitle(fileName);
    // Fits the image before drawing so the first picture fills the visible area.
    fitImageToScrollBox();
    redraw();
}

void TFormMovingWindowPlot::ChangeClick()
{
    if (!m_hooks.chooseFile)
        return;
    const QString chosen = m_hooks.chooseFile(m_fileName);
    // A cancelled or non-existent choice keeps the current plot. Only a real file goes back to
    // OpenAPlot, so the two never loop.
    if (!chosen.isEmpty() && QFileInfo(chosen).isFile())
        OpenAPlot(chosen);
}

void TFormMovingWindowPlot::viewChanged(Changed what)
{
    // Nothing is adjusted until a plot is loaded.
    if (!m_plotter->ready_to_display)
        return;
    const int slider = ui->AdvTrackBar1->value();
    if (what == Changed::WindowWords) {
        const int words = ui->AdvSpinEditWindowWords->value();
        // Converts only when the token total is known and the words are above the box's minimum;
        // otherwise the current percent is kept and only clamped below.
        if (m_totalTokens > 0 && words > ui->AdvSpinEditWindowWords->minimum()) {
            // Lets pending events be handled before the conversion.
            QCoreApplication::processEvents();
            // Switches the plot to window-words mode. Changing the percent switches back, while
            // slider moves keep the mode.
            m_usePercent = false;
            setPercent(PercentFromWindowWords(words, m_totalTokens, slider));
        }
    } else if (what == Changed::Percent) {
        m_usePercent = true;
    }
    // Every change, slider moves included, passes the percent through ClampPercentForSlider with
    // the current position before redrawing.
    setPercent(ClampPercentForSlider(ui->AdvSpinEditPercent->value(), slider));
    redraw();
}

void TFormMovingWindowPlot::fitImageToScrollBox()
{
    // The room without scroll bars: a picture that fits needs none.
    const QSize size = ui->ScrollBox1->maximumViewportSize();
    // Fills the visible area exactly, so the picture needs no scroll bars; a later resize refits
    // it.
    ui->Image1->resize(size);
}

void TFormMovingWindowPlot::RefreshClick()
{
    if (!m_plotter->ready_to_display)
        return;
    fitImageToScrollBox();
    redraw();
}

void TFormMovingWindowPlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Refits and redraws on every resize; before a plot is loaded this does nothing.
    RefreshClick();
}

void TFormMovingWindowPlot::drawPlot(QPainter &painter, int width, int height)
{
    // A white ground comes first, since a new RGB32 image holds undefined pixels and the SVG and
    // printer get no background otherwise.
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    // The plotter reads the view from the controls here, so every output follows their current
    // values.
    m_plotter->AdjustView(width, height, ui->AdvTrackBar1->value(),
        ui->AdvSpinEditWindowWords->value(), ui->AdvSpinEditPercent->value(), &painter,
        m_usePercent);
    m_plotter->DrawLegendAndAxisTitles(painter);
}

void TFormMovingWindowPlot::redraw()
{
    if (!m_plotter->ready_to_display)
        return;
    // The image is never smaller than 50 × 50 pixels.
    const QSize size = ui->Image1->size().expandedTo(QSize(50, 50));
    m_image = QImage(size, QImage::Format_RGB32);
    QPainter painter(&m_image);
    drawPlot(painter, size.width(), size.height());
    // Finishes painting before the image is turned into the pixmap.
    painter.end();
    // m_image is kept for Copy and Print, which do nothing until the first redraw has made it.
    ui->Image1->setPixmap(QPixmap::fromImage(m_image));
}

void TFormMovingWindowPlot::CopyClick()
{
    if (m_image.isNull())
        return;
    // Offers three formats: the bitmap, the same bitmap as PNG bytes, and a vector SVG drawn
    // afresh at the image's size. The clipboard takes ownership of the mime data.
    auto *mime = new QMimeData;
    mime->setImageData(m_image);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        m_image.save(&buffer, "PNG");
    }
    mime->setData(QStringLiteral("image/png"), png);
    QByteArray svg;
    {
        QBuffer buffer(&svg);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(m_image.size());
        generator.setViewBox(QRect(QPoint(0, 0), m_image.size()));
        generator.setResolution(96);
        generator.setTitle(m_plotter->plot_titel);
        QPainter painter(&generator);
        // The painter ends when this scope closes, so the SVG is complete before it is stored.
        drawPlot(painter, m_image.width(), m_image.height());
    }
    mime->setData(QStringLiteral("image/svg+xml"), svg);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(mime);
}

bool TFormMovingWindowPlot::PrintTo(QPrinter &printer)
{
    if (m_image.isNull())
        return false;
    const vbbuf::TPrinterPrefsRec prefs
        = m_hooks.printerRec ? m_hooks.printerRec().prefs : vbbuf::TPrinterPrefsRec {};
    // Non-inch settings are taken as centimetres and converted to millimetres.
    const QPageLayout::Unit unit
        = prefs.units == vbbuf::kInches ? QPageLayout::Inch : QPageLayout::Millimeter;
    const double toUnit = prefs.units == vbbuf::kInches ? 1.0 : 10.0; // centimetres to mm
    const QMarginsF margins(prefs.margin_left * toUnit, prefs.margin_top * toUnit,
        prefs.margin_right * toUnit, prefs.margin_bottom * toUnit);
    // The margins are applied only when all four are non-negative; otherwise the printer keeps its
    // own.
    if (margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0)
        printer.setPageMargins(margins, unit);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The plot as shown, scaled to the page's printable area.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // One factor for both axes keeps the proportions: a 4800 × 6600 pixel page and a 1008 × 720
    // image give min(4.76, 9.17) = 4.76.
    const double scale = std::min(
        double(page.width()) / m_image.width(), double(page.height()) / m_image.height());
    painter.scale(scale, scale);
    // Drawn again as vectors at the image's size under the scale, not by stretching the bitmap.
    drawPlot(painter, m_image.width(), m_image.height());
    return painter.end();
}

void TFormMovingWindowPlot::PrintClick()
{
    if (m_image.isNull())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_plotter->plot_titel);
    // A cancelled dialog prints nothing; without the hook, the printer's defaults are used
    // directly.
    if (m_hooks.setUpPrinter && !m_hooks.setUpPrinter(printer))
        return;
    PrintTo(printer);
}

} // namespace vb::auxiliary
