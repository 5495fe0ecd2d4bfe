/*
 * Draws single items of a TColourWideStringList into a 300 by 24 image and checks pixels for the
 * fill, text and icon colours. Drawn paints one item over a grey background, so any grey left over
 * means the item did not fill its rectangle. It also records the widths of "XX" and of a space,
 * which mark where text and icon are expected to start.
 */
#include "markup/colour_string_list.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vb::markup;

namespace
{

struct Drawn {
    QImage image { 300, 24, QImage::Format_RGB32 };
    int w = 0, sp = 0;
    Drawn(const TColourWideStringList &list, int index, int icon)
    {
        image.fill(QColor(128, 128, 128));
        QPainter p(&image);
        w = p.fontMetrics().horizontalAdvance("XX");
        sp = p.fontMetrics().horizontalAdvance(' ');
        list.DrawItem(p, index, QRect(0, 0, 300, 24), icon);
    }
    bool has(QColor c, int x0 = 0, int x1 = 300) const
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (image.pixelColor(x, y) == c)
                    return true;
        return false;
    }
    bool hasDark(int x0, int x1) const
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    return true;
        return false;
    }
};

} // namespace

TEST(ColourWideStringList, DrawsLinesInTheirColours)
{
    QPixmap icon(24, 24);
    icon.fill(Qt::blue);
    const QList<QPixmap> images { icon };
    TColourWideStringList list;
    list.Add("MMMM", -1, -1);
    // Colours are given in blue-green-red order: 0x0000FF comes out as QColor(255, 0, 0).
    list.Add("MMMM", 0x0000FF, 0x00FFFF); // red on yellow
    list.Add("MMMM", -2, 0x00FFFF); // media line: icon, black on yellow
    list.AddObject("no holder", nullptr);

    const Drawn plain(list, 0, -1);
    EXPECT_FALSE(plain.has(QColor(128, 128, 128))); // the whole rectangle filled white
    EXPECT_FALSE(plain.hasDark(0, plain.w)); // the text starts at the width of "XX"
    EXPECT_TRUE(plain.hasDark(plain.w, 300));

    const Drawn coloured(list, 1, -1);
    EXPECT_TRUE(coloured.has(QColor(255, 255, 0)));
    EXPECT_TRUE(coloured.has(QColor(255, 0, 0)));

    list.imagelist = &images;
    const Drawn media(list, 2, 0);
    EXPECT_EQ(media.image.pixelColor(media.sp + 2, 10), QColor(Qt::blue));
    EXPECT_TRUE(media.has(QColor(255, 255, 0)));
    EXPECT_TRUE(media.hasDark(media.sp + 24, 300));
    EXPECT_FALSE(media.has(QColor(255, 0, 0)));
    // A coloured line with an icon index but no media mark draws no icon.
    EXPECT_FALSE(Drawn(list, 1, 0).has(QColor(Qt::blue)));

    // Index -1 and index 4 lie outside the four items, and index 3 holds only an object; none of
    // them paints the white fill.
    for (const int index : { -1, 3, 4 }) {
        const Drawn nothing(list, index, -1);
        EXPECT_FALSE(nothing.has(QColor(Qt::white))) << index;
    }
}

TEST(ColourWideStringList, NumbersAndTabs)
{
    TColourWideStringList list;
    list.with_numbers = true;
    list.Add("", -1, -1);
    const Drawn numbered(list, 0, -1);
    // With numbering on, even an empty line shows its number, between one space and "XX" plus a
    // space.
    EXPECT_TRUE(numbered.hasDark(numbered.sp, numbered.w + numbered.sp));
    EXPECT_EQ(ExpandTabs("a\tbc\td\t\te"), "a   bc  d       e");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}
