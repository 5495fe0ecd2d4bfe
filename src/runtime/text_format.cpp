/*
 * Implements a printf-like formatter that never fails. FormatText walks the pattern once and
 * parses each conversion's flag, width and precision. It turns the next TextArg into text through
 * ToInteger, ToReal or ToText, which convert between argument kinds instead of failing.
 * IntToDecStr and NumberToDecStr add locale digit grouping through Grouped. ConversionSignature
 * skips over each conversion spec in a similar way but only collects the conversion letters, so
 * two patterns can be compared for matching arguments.
 */
#include "runtime/text_format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vb::runtime
{

namespace
{

// Converts any argument to a whole number. Reals are rounded half away from zero (2.5 gives 3) and
// clamped near the int64 limits of about 9.22e18, so the cast cannot overflow; NaN and infinities
// give 0. Text is tried first as an integer, then as a real: " 42 " gives 42, "3.7" gives 4 and
// "abc" gives 0.
std::int64_t ToInteger(const TextArg &a)
{
    switch (a.kind()) {
    case TextArg::Kind::Integer:
        return a.integer();
    case TextArg::Kind::Real: {
        const double r = std::round(a.real());
        if (!std::isfinite(r))
            return 0;
        if (r >= 9.2e18)
            return std::numeric_limits<std::int64_t>::max();
        if (r <= -9.2e18)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(r);
    }
    case TextArg::Kind::Text: {
        bool ok = false;
        const qlonglong v = a.text().trimmed().toLongLong(&ok);
        if (ok)
            return v;
        const double d = a.text().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) && std::fabs(d) < 9.2e18
            ? static_cast<std::int64_t>(std::round(d))
            : 0;
    }
    }
    return 0;
}

// Text that does not read as a number gives 0.0; an integer beyond 2^53 may lose its low digits in
// the cast.
double ToReal(const TextArg &a)
{
    switch (a.kind()) {
    case TextArg::Kind::Integer:
        return static_cast<double>(a.integer());
    case TextArg::Kind::Real:
        return a.real();
    case TextArg::Kind::Text: {
        bool ok = false;
        const double d = a.text().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    }
    return 0.0;
}

// Whole reals under 1e15 are printed through qint64 as plain digits. Other reals get up to 15
// significant digits, so 0.1 gives "0.1".
QString ToText(const TextArg &a)
{
    switch (a.kind()) {
    case TextArg::Kind::Text:
        return a.text();
    case TextArg::Kind::Integer:
        return QString::number(a.integer());
    case TextArg::Kind::Real: {
        const double r = a.real();
        if (std::isfinite(r) && r == std::floor(r) && std::fabs(r) < 1e15)
            return QString::number(static_cast<qint64>(r));
        return QString::number(r, 'g', 15);
    }
    }
    return QString();
}

// Puts the separator before every position whose count of remaining digits is a multiple of three.
// For "-1234567" with a "," separator, the sign is set aside, "1234567" becomes "1,234,567", and
// the result is "-1,234,567".
QString Grouped(const QString &digits)
{
    // digits: optional '-' then decimal digits.
    const QLocale loc;
    const QString sep = loc.groupSeparator();
    QString sign;
    QString d = digits;
    if (d.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        d.remove(0, 1);
    }
    QString out;
    const int n = d.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += d.at(i);
    }
    return sign + out;
}

} // namespace

QString IntToDecStr(std::int64_t value)
{
    return Grouped(QString::number(value));
}

QString NumberToDecStr(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    decimals = std::clamp(decimals, 0, 15);
    const QString plain = QString::number(value, 'f', decimals);
    const int dot = plain.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return Grouped(plain);
    return Grouped(plain.left(dot)) + QLocale().decimalPoint() + plain.mid(dot + 1);
}

// Reads one conversion at a time, and each conversion takes the next argument in order. Digits
// stop being read once the width reaches 1000 or the precision 100. Any digit left over then
// stands where the letter is expected, so the spec is copied as text. Example: Fmt("%-5s|%3d",
// "ab", 7) gives "ab   |  7".
QString FormatText(const QString &pattern, std::initializer_list<TextArg> args)
{
    QString out;
    out.reserve(pattern.size() + 16);
    auto next = args.begin();
    const int n = pattern.size();
    int i = 0;
    while (i < n) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        const int start = i;
        ++i;
        if (i < n && pattern.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        bool left = false;
        while (i < n && pattern.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = 0;
        while (i < n && pattern.at(i).isDigit() && width < 1000)
            width = width * 10 + pattern.at(i++).digitValue();
        int precision = -1;
        if (i < n && pattern.at(i) == QLatin1Char('.')) {
            ++i;
            precision = 0;
            while (i < n && pattern.at(i).isDigit() && precision < 100)
                precision = precision * 10 + pattern.at(i++).digitValue();
        }
        // A pattern that ends inside a conversion is copied from its "%" as it stands.
        if (i >= n) {
            out += pattern.mid(start);
            break;
        }
        // Letters are case-insensitive, so "%S" and "%D" work like "%s" and "%d".
        const QChar conv = pattern.at(i).toLower();
        static const QString kConversions = QStringLiteral("sdunfegx");
        // An unknown letter is copied together with its spec and uses up no argument.
        if (!kConversions.contains(conv)) {
            out += pattern.mid(start, i - start + 1);
            ++i;
            continue;
        }
        ++i;
        QString piece;
        // When no argument is left, the piece stays empty but is still padded to the width below.
        if (next != args.end()) {
            const TextArg &a = *next++;
            switch (conv.unicode()) {
            case 's':
                piece = ToText(a);
                if (precision >= 0)
                    piece.truncate(precision);
                break;
            case 'd':
            case 'u':
                piece = QString::number(ToInteger(a));
                break;
            case 'n':
                piece = NumberToDecStr(ToReal(a), precision < 0 ? 0 : precision);
                break;
            // Without a precision, %f gives 2 decimals, %e gives 6, and %g gives 15 significant
            // digits. Precisions above 30 are cut to 30, and %g never goes below 1.
            case 'f':
                piece
                    = QString::number(ToReal(a), 'f', precision < 0 ? 2 : std::min(precision, 30));
                break;
            case 'e':
                piece
                    = QString::number(ToReal(a), 'e', precision < 0 ? 6 : std::min(precision, 30));
                break;
            case 'g':
                piece = QString::number(
                    ToReal(a), 'g', precision < 0 ? 15 : std::max(1, std::min(precision, 30)));
                break;
            case 'x':
                // A negative number shows its 64-bit two's complement: -1 gives
                // "FFFFFFFFFFFFFFFF".
                piece = QString::number(static_cast<quint64>(ToInteger(a)), 16).toUpper();
                break;
            }
        }
        // Padding uses spaces and never shortens a longer piece; only a %s precision cuts text.
        if (piece.size() < width) {
            if (left)
                piece = piece.leftJustified(width);
            else
                piece = piece.rightJustified(width);
        }
        out += piece;
    }
    return out;
}

// Skips "%%" and any run of "-", digits and "." after a "%". It then keeps the letter if it is a
// known conversion, mapping "u" to "d". "%-8s: %5.1n%%" gives "sn". An unknown letter is consumed
// but adds nothing.
QString ConversionSignature(const QString &pattern)
{
    QString sig;
    const int n = pattern.size();
    int i = 0;
    while (i < n) {
        if (pattern.at(i) != QLatin1Char('%')) {
            ++i;
            continue;
        }
        ++i;
        if (i < n && pattern.at(i) == QLatin1Char('%')) {
            ++i;
            continue;
        }
        while (i < n
            && (pattern.at(i) == QLatin1Char('-') || pattern.at(i).isDigit()
                || pattern.at(i) == QLatin1Char('.')))
            ++i;
        if (i >= n)
            break;
        QChar conv = pattern.at(i).toLower();
        if (conv == QLatin1Char('u'))
            conv = QLatin1Char('d');
        if (QStringLiteral("sdnfegx").contains(conv))
            sig += conv;
        ++i;
    }
    return sig;
}

} // namespace vb::runtime
