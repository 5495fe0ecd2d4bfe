#pragma once

// A string list whose lines carry their own colours, drawn line by line into an owner-drawn
// list (the message dialogue's report lines, the tag-list report).

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace vb::markup
{

// Four colours (0x00BBGGRR); -1 means not set. The list uses the first as the text colour
// and the third as the background; a first value below -1 marks a line drawn with an icon.
struct TMyCanvasColourRec {
    int32_t colours[4] = { -1, -1, -1, -1 };
};

class TColoursHolder
{
public:
    TColoursHolder() = default;
    explicit TColoursHolder(const TMyCanvasColourRec &rec)
        : rec(rec)
    {
    }
    TColoursHolder(int32_t text, int32_t background)
    {
        rec.colours[0] = text, rec.colours[2] = background;
    }
    int32_t textColour() const { return rec.colours[0]; }
    int32_t backgroundColour() const { return rec.colours[2]; }
    TMyCanvasColourRec rec;
};

class TColourWideStringList
{
public:
    explicit TColourWideStringList(const TMyCanvasColourRec &defaults = {})
        : mydefault_colours(defaults)
    {
    }

    int Count() const { return int(m_lines.size()); }
    const QString &Strings(int index) const { return m_lines.at(size_t(index)).text; }
    // The line's colour holder, or null.
    const TColoursHolder *Objects(int index) const
    {
        return m_lines.at(size_t(index)).holder.get();
    }
    // The list takes ownership of the holder (which may be null).
    void AddObject(const QString &text, std::unique_ptr<TColoursHolder> holder);
    void Add(const QString &text, int32_t textColour, int32_t background);
    void Clear() { m_lines.clear(); }

    // Draws line `index` into `rect`; `iconIndex` picks the icon of media lines.
    void DrawItem(QPainter &painter, int index, const QRect &rect, int iconIndex) const;
    void ChangeColour() { }
    void RestoreColours() { }

    TMyCanvasColourRec mydefault_colours;
    const QList<QPixmap> *imagelist = nullptr;
    bool with_numbers = false;

private:
    struct Line {
        QString text;
        std::unique_ptr<TColoursHolder> holder;
    };
    std::vector<Line> m_lines;
};

// Tabs expanded to spaces, with stops every `tabSize` characters.
QString ExpandTabs(const QString &text, int tabSize = 4);

} // namespace vb::markup
