/*
 * Keeps a list of text lines, each paired with an owned holder of text and background colour
 * values, and paints one line at a time with QPainter. Colours are ints whose low three bytes hold
 * red, green and blue, and -1 or below means the default. DrawItem reads the line's holder to
 * choose the pen, the background and an optional icon or row number, then draws the line with its
 * tabs expanded.
 */
#include "markup/colour_string_list.h"

#include <QFontMetrics>
#include <QPainter>

namespace vb::markup
{

namespace
{
QColor ToQColor(int32_t c)
{
    // Red comes from the lowest byte and blue from the third, so 0x00FF0000 gives blue 255.
    const auto u = uint32_t(c);
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}
} // namespace

void TColourWideStringList::AddObject(const QString &text, std::unique_ptr<TColoursHolder> holder)
{
    m_lines.push_back(Line { text, std::move(holder) });
}

void TColourWideStringList::Add(const QString &text, int32_t textColour, int32_t background)
{
    AddObject(text, std::make_unique<TColoursHolder>(textColour, background));
}

QString ExpandTabs(const QString &text, int tabSize)
{
    if (!text.contains(QLatin1Char('\t')))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\t')) {
            // Pads to the next multiple of tabSize in the output: with tabSize 4, "ab\tc" becomes
            // "ab" plus two spaces plus "c".
            do
                out += QLatin1Char(' ');
            while (out.size() % tabSize != 0);
        } else {
            out += c;
        }
    }
    return out;
}

void TColourWideStringList::DrawItem(
    QPainter &painter, int index, const QRect &rect, int iconIndex) const
{
    // An index out of range or a line with no holder draws nothing.
    if (index < 0 || index >= Count())
        return;
    const TColoursHolder *holder = Objects(index);
    if (!holder)
        return;
    painter.save();
    painter.fillRect(rect, Qt::white);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics fm = painter.fontMetrics();
    const int w = fm.horizontalAdvance(QStringLiteral("XX"));
    const int sp = fm.horizontalAdvance(QLatin1Char(' '));
    const QRect textBox(rect.left(), rect.top(), rect.width(), rect.height());
    // Text is indented by the width of "XX" unless an icon moves it.
    int textStart = w;
    if (imagelist && iconIndex >= 0) {
        // The icon is drawn only when the text colour is below -1, as a square as tall as the row.
        if (holder->textColour() < -1) {
            const int side = rect.height();
            if (iconIndex < imagelist->size())
                painter.drawPixmap(
                    QRect(rect.left() + sp, rect.top(), side, side), imagelist->at(iconIndex));
            textStart = sp + side + sp / 2;
        }
    } else if (with_numbers) {
        painter.drawText(textBox.adjusted(sp, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
            QString::number(index + 1));
    }
    if (holder->textColour() > -1)
        painter.setPen(ToQColor(holder->textColour()));
    if (holder->backgroundColour() > -1) {
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(ToQColor(holder->backgroundColour()));
    }
    painter.drawText(textBox.adjusted(textStart, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
        ExpandTabs(Strings(index)));
    // Restoring undoes the pen and background changes, so the next row starts from the painter's
    // prior state.
    painter.restore();
}

} // namespace vb::markup
