/*
 * Converts between colour names or hex strings and TColor values of the form 0x00BBGGRR, all from
 * one static table. Lookups by name go through a hash that is built lazily from the table and
 * matched in lower case. The reverse lookup and the name list scan the table itself in order, so
 * when several names share a colour, the earliest row wins. Strings in the form "#rgb" or
 * "#rrggbb" are parsed as hex before any name lookup is tried.
 */
#include "runtime/colours.h"

#include <QHash>

namespace vb::runtime
{

namespace
{
// One table row pairs a lower-case Latin-1 name with its colour. RGBToColour is constexpr, so
// every row is computed at compile time and the table needs no start-up work.
struct NamedColour {
    const char *name;
    TColor colour;
};
// The CSS named colours, then the suite's own names (the sixteen basic colours with a "cl"
// prefix and a few soft shades used for highlighting). All names are lower case here; lookups
// ignore case.
constexpr NamedColour kColours[] = {
    { "aliceblue", RGBToColour(240, 248, 255) },
    { "antiquewhite", RGBToColour(250, 235, 215) },
    { "aqua", RGBToColour(0, 255, 255) },
    { "aquamarine", RGBToColour(127, 255, 212) },
    { "azure", RGBToColour(240, 255, 255) },
    { "beige", RGBToColour(245, 245, 220) },
    { "bisque", RGBToColour(255, 228, 196) },
    { "black", RGBToColour(0, 0, 0) },
    { "blanchedalmond", RGBToColour(255, 235, 205) },
    { "blue", RGBToColour(0, 0, 255) },
    { "blueviolet", RGBToColour(138, 43, 226) },
    { "brown", RGBToColour(165, 42, 42) },
    { "burlywood", RGBToColour(222, 184, 135) },
    { "cadetblue", RGBToColour(95, 158, 160) },
    { "chartreuse", RGBToColour(127, 255, 0) },
    { "chocolate", RGBToColour(210, 105, 30) },
    { "coral", RGBToColour(255, 127, 80) },
    { "cornflowerblue", RGBToColour(100, 149, 237) },
    { "cornsilk", RGBToColour(255, 248, 220) },
    { "crimson", RGBToColour(220, 20, 60) },
    { "cyan", RGBToColour(0, 255, 255) },
    { "darkblue", RGBToColour(0, 0, 139) },
    { "darkcyan", RGBToColour(0, 139, 139) },
    { "darkgoldenrod", RGBToColour(184, 134, 11) },
    { "darkgray", RGBToColour(169, 169, 169) },
    { "darkgreen", RGBToColour(0, 100, 0) },
    { "darkgrey", RGBToColour(169, 169, 169) },
    { "darkkhaki", RGBToColour(189, 183, 107) },
    { "darkmagenta", RGBToColour(139, 0, 139) },
    { "darkolivegreen", RGBToColour(85, 107, 47) },
    { "darkorange", RGBToColour(255, 140, 0) },
    { "darkorchid", RGBToColour(153, 50, 204) },
    { "darkred", RGBToColour(139, 0, 0) },
    { "darksalmon", RGBToColour(233, 150, 122) },
    { "darkseagreen", RGBToColour(143, 188, 143) },
    { "darkslateblue", RGBToColour(72, 61, 139) },
    { "darkslategray", RGBToColour(47, 79, 79) },
    { "darkslategrey", RGBToColour(47, 79, 79) },
    { "darkturquoise", RGBToColour(0, 206, 209) },
    { "darkviolet", RGBToColour(148, 0, 211) },
    { "deeppink", RGBToColour(255, 20, 147) },
    { "deepskyblue", RGBToColour(0, 191, 255) },
    { "dimgray", RGBToColour(105, 105, 105) },
    { "dimgrey", RGBToColour(105, 105, 105) },
    { "dodgerblue", RGBToColour(30, 144, 255) },
    { "firebrick", RGBToColour(178, 34, 34) },
    { "floralwhite", RGBToColour(255, 250, 240) },
    { "forestgreen", RGBToColour(34, 139, 34) },
    { "fuchsia", RGBToColour(255, 0, 255) },
    { "gainsboro", RGBToColour(220, 220, 220) },
    { "ghostwhite", RGBToColour(248, 248, 255) },
    { "gold", RGBToColour(255, 215, 0) },
    { "goldenrod", RGBToColour(218, 165, 32) },
    { "gray", RGBToColour(128, 128, 128) },
    { "green", RGBToColour(0, 128, 0) },
    { "greenyellow", RGBToColour(173, 255, 47) },
    { "grey", RGBToColour(128, 128, 128) },
    { "honeydew", RGBToColour(240, 255, 240) },
    { "hotpink", RGBToColour(255, 105, 180) },
    { "indianred", RGBToColour(205, 92, 92) },
    { "indigo", RGBToColour(75, 0, 130) },
    { "ivory", RGBToColour(255, 255, 240) },
    { "khaki", RGBToColour(240, 230, 140) },
    { "lavender", RGBToColour(230, 230, 250) },
    { "lavenderblush", RGBToColour(255, 240, 245) },
    { "lawngreen", RGBToColour(124, 252, 0) },
    { "lemonchiffon", RGBToColour(255, 250, 205) },
    { "lightblue", RGBToColour(173, 216, 230) },
    { "lightcoral", RGBToColour(240, 128, 128) },
    { "lightcyan", RGBToColour(224, 255, 255) },
    { "lightgoldenrodyellow", RGBToColour(250, 250, 210) },
    { "lightgray", RGBToColour(211, 211, 211) },
    { "lightgreen", RGBToColour(144, 238, 144) },
    { "lightgrey", RGBToColour(211, 211, 211) },
    { "lightpink", RGBToColour(255, 182, 193) },
    { "lightsalmon", RGBToColour(255, 160, 122) },
    { "lightseagreen", RGBToColour(32, 178, 170) },
    { "lightskyblue", RGBToColour(135, 206, 250) },
    { "lightslategray", RGBToColour(119, 136, 153) },
    { "lightslategrey", RGBToColour(119, 136, 153) },
    { "lightsteelblue", RGBToColour(176, 196, 222) },
    { "lightyellow", RGBToColour(255, 255, 224) },
    { "lime", RGBToColour(0, 255, 0) },
    { "limegreen", RGBToColour(50, 205, 50) },
    { "linen", RGBToColour(250, 240, 230) },
    { "magenta", RGBToColour(255, 0, 255) },
    { "maroon", RGBToColour(128, 0, 0) },
    { "mediumaquamarine", RGBToColour(102, 205, 170) },
    { "mediumblue", RGBToColour(0, 0, 205) },
    { "mediumorchid", RGBToColour(186, 85, 211) },
    { "mediumpurple", RGBToColour(147, 112, 219) },
    { "mediumseagreen", RGBToColour(60, 179, 113) },
    { "mediumslateblue", RGBToColour(123, 104, 238) },
    { "mediumspringgreen", RGBToColour(0, 250, 154) },
    { "mediumturquoise", RGBToColour(72, 209, 204) },
    { "mediumvioletred", RGBToColour(199, 21, 133) },
    { "midnightblue", RGBToColour(25, 25, 112) },
    { "mintcream", RGBToColour(245, 255, 250) },
    { "mistyrose", RGBToColour(255, 228, 225) },
    { "moccasin", RGBToColour(255, 228, 181) },
    { "navajowhite", RGBToColour(255, 222, 173) },
    { "navy", RGBToColour(0, 0, 128) },
    { "oldlace", RGBToColour(253, 245, 230) },
    { "olive", RGBToColour(128, 128, 0) },
    { "olivedrab", RGBToColour(107, 142, 35) },
    { "orange", RGBToColour(255, 165, 0) },
    { "orangered", RGBToColour(255, 69, 0) },
    { "orchid", RGBToColour(218, 112, 214) },
    { "palegoldenrod", RGBToColour(238, 232, 170) },
    { "palegreen", RGBToColour(152, 251, 152) },
    { "paleturquoise", RGBToColour(175, 238, 238) },
    { "palevioletred", RGBToColour(219, 112, 147) },
    { "papayawhip", RGBToColour(255, 239, 213) },
    { "peachpuff", RGBToColour(255, 218, 185) },
    { "peru", RGBToColour(205, 133, 63) },
    { "pink", RGBToColour(255, 192, 203) },
    { "plum", RGBToColour(221, 160, 221) },
    { "powderblue", RGBToColour(176, 224, 230) },
    { "purple", RGBToColour(128, 0, 128) },
    { "rebeccapurple", RGBToColour(102, 51, 153) },
    { "red", RGBToColour(255, 0, 0) },
    { "rosybrown", RGBToColour(188, 143, 143) },
    { "royalblue", RGBToColour(65, 105, 225) },
    { "saddlebrown", RGBToColour(139, 69, 19) },
    { "salmon", RGBToColour(250, 128, 114) },
    { "sandybrown", RGBToColour(244, 164, 96) },
    { "seagreen", RGBToColour(46, 139, 87) },
    { "seashell", RGBToColour(255, 245, 238) },
    { "sienna", RGBToColour(160, 82, 45) },
    { "silver", RGBToColour(192, 192, 192) },
    { "skyblue", RGBToColour(135, 206, 235) },
    { "slateblue", RGBToColour(106, 90, 205) },
    { "slategray", RGBToColour(112, 128, 144) },
    { "slategrey", RGBToColour(112, 128, 144) },
    { "snow", RGBToColour(255, 250, 250) },
    { "springgreen", RGBToColour(0, 255, 127) },
    { "steelblue", RGBToColour(70, 130, 180) },
    { "tan", RGBToColour(210, 180, 140) },
    { "teal", RGBToColour(0, 128, 128) },
    { "thistle", RGBToColour(216, 191, 216) },
    { "tomato", RGBToColour(255, 99, 71) },
    { "turquoise", RGBToColour(64, 224, 208) },
    { "violet", RGBToColour(238, 130, 238) },
    { "wheat", RGBToColour(245, 222, 179) },
    { "white", RGBToColour(255, 255, 255) },
    { "whitesmoke", RGBToColour(245, 245, 245) },
    { "yellow", RGBToColour(255, 255, 0) },
    { "yellowgreen", RGBToColour(154, 205, 50) },
    { "clblack", RGBToColour(0, 0, 0) },
    { "clmaroon", RGBToColour(128, 0, 0) },
    { "clgreen", RGBToColour(0, 128, 0) },
    { "clolive", RGBToColour(128, 128, 0) },
    { "clnavy", RGBToColour(0, 0, 128) },
    { "clpurple", RGBToColour(128, 0, 128) },
    { "clteal", RGBToColour(0, 128, 128) },
    { "clgray", RGBToColour(128, 128, 128) },
    { "clsilver", RGBToColour(192, 192, 192) },
    { "clred", RGBToColour(255, 0, 0) },
    { "cllime", RGBToColour(0, 255, 0) },
    { "clyellow", RGBToColour(255, 255, 0) },
    { "clblue", RGBToColour(0, 0, 255) },
    { "clfuchsia", RGBToColour(255, 0, 255) },
    { "claqua", RGBToColour(0, 255, 255) },
    { "clwhite", RGBToColour(255, 255, 255) },
    { "clmoneygreen", RGBToColour(192, 220, 192) },
    { "clskyblue", RGBToColour(166, 202, 240) },
    { "clcream", RGBToColour(255, 251, 240) },
    { "clmedgray", RGBToColour(160, 160, 164) },
    { "paleyellow", RGBToColour(255, 255, 192) },
    { "palegrey", RGBToColour(232, 232, 232) },
    { "palegray", RGBToColour(232, 232, 232) },
    { "darkyellow", RGBToColour(128, 128, 0) },
    { "highlightyellow", RGBToColour(255, 255, 128) },
    { "softblue", RGBToColour(192, 216, 255) },
    { "softgreen", RGBToColour(192, 255, 192) },
    { "softred", RGBToColour(255, 192, 192) },
};

// The index is built once, on first use. Initializing a function-local static is thread-safe in
// C++11 and later, and the hash is only read afterwards. The contains test keeps the first colour
// if a name is repeated. Keys are the table names exactly as given, all in lower case, which is
// why FindNamedColour lower-cases its input before looking it up.
const QHash<QString, TColor> &Index()
{
    static const QHash<QString, TColor> index = [] {
        QHash<QString, TColor> h;
        for (const NamedColour &c : kColours)
            if (!h.contains(QLatin1String(c.name)))
                h.insert(QString::fromLatin1(c.name), c.colour);
        return h;
    }();
    return index;
}

// Returns the value of one hex digit in either case, or -1 for anything else. QChar::toLatin1
// gives 0 for a character outside Latin-1, so such characters also yield -1 rather than being
// mistaken for a digit.
int HexValue(QChar c)
{
    const int v = c.toLatin1();
    if (v >= '0' && v <= '9')
        return v - '0';
    if (v >= 'a' && v <= 'f')
        return v - 'a' + 10;
    if (v >= 'A' && v <= 'F')
        return v - 'A' + 10;
    return -1;
}
} // namespace

std::optional<TColor> FindNamedColour(const QString &name)
{
    // Surrounding whitespace is ignored, so " Red " finds the same colour as "red".
    const QString n = name.trimmed();
    // Only total lengths of 7 and 4 (the mark plus six or three digits) are parsed as hex. Any
    // other string starting with "#" falls through to the name index, where no key begins with
    // "#", so it is not found.
    if (n.startsWith(QLatin1Char('#')) && (n.size() == 7 || n.size() == 4)) {
        int v[6];
        const int digits = n.size() - 1;
        // The first character that is not a hex digit ends the lookup with no result. v has room
        // for the six digits of the long form; the short form fills only the first three.
        for (int i = 0; i < digits; ++i)
            if ((v[i] = HexValue(n.at(i + 1))) < 0)
                return std::nullopt;
        // The short form repeats each digit, which is the same as multiplying by 17. "#f80" gives
        // red 15*17=255, green 8*17=136 and blue 0, which is 0x000088FF.
        if (digits == 3)
            return RGBToColour(v[0] * 17, v[1] * 17, v[2] * 17);
        // The long form pairs the digits as high and low nibbles. "#1E90FF" gives red 30, green
        // 144 and blue 255, which is 0x00FF901E, the same value as the "dodgerblue" row.
        return RGBToColour(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
    }
    // Lower-casing lets "clRed", "CLRED" and "clred" all find 0x000000FF, and "DodgerBlue" find
    // 0x00FF901E.
    const auto it = Index().constFind(n.toLower());
    if (it == Index().constEnd())
        return std::nullopt;
    return it.value();
}

TColor NameToWebColour(const QString &name, TColor fallback)
{
    // Any name that FindNamedColour rejects, such as "nosuchcolour" or a bad hex string like
    // "#12g", yields fallback instead.
    return FindNamedColour(name).value_or(fallback);
}

// The table is scanned in order, so a colour with several names gets its earliest one.
// RGBToColour(0, 255, 255) is "aqua", not "cyan" or "claqua", and mid grey is "gray", not "grey"
// or "clgray".
QString ColourToName(TColor colour)
{
    for (const NamedColour &c : kColours)
        if (c.colour == colour)
            return QString::fromLatin1(c.name);
    // Without a table match, the colour is written as lower-case hex in red, green, blue order,
    // taken from the low, middle and high bytes. For example, 0x00123456 becomes "#563412", which
    // FindNamedColour reads back to the same value.
    return QStringLiteral("#%1%2%3")
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// Every row is listed in order, including names that share a colour, such as both "gray" and
// "grey".
QStringList NamedColourNames()
{
    QStringList names;
    for (const NamedColour &c : kColours)
        names << QString::fromLatin1(c.name);
    return names;
}

} // namespace vb::runtime
