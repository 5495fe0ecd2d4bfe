#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vb::runtime
{

// Colours in records are in the form 0x00BBGGRR.
using TColor = std::uint32_t;

inline constexpr TColor RGBToColour(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
inline QColor ColourToQColor(TColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline TColor QColorToColour(const QColor &c)
{
    return RGBToColour(c.red(), c.green(), c.blue());
}

// The named-colour table: the CSS named colours plus the suite's own names ("clBlack",
// "clRed", ... "clMoneyGreen", "clSkyBlue", "clCream", "clMedGray" and the like). Names compare
// without regard to case; "#rrggbb" and "#rgb" are read too. Nothing for an unknown name.
std::optional<TColor> FindNamedColour(const QString &name);
// As FindNamedColour, with `fallback` for an unknown name.
TColor NameToWebColour(const QString &name, TColor fallback = 0);
// The first name of the table for a colour, or "#rrggbb".
QString ColourToName(TColor colour);
// Every name of the table, in table order.
QStringList NamedColourNames();

} // namespace vb::runtime
