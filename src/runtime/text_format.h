#pragma once

#include <QString>

#include <concepts>
#include <cstdint>
#include <initializer_list>

namespace vb::runtime
{

// One argument of FormatText: a text, a whole number or a floating-point number.
class TextArg
{
public:
    enum class Kind { Text, Integer, Real };
    TextArg(const QString &s)
        : m_kind(Kind::Text)
        , m_text(s)
    {
    }
    TextArg(const char *s)
        : m_kind(Kind::Text)
        , m_text(QString::fromUtf8(s))
    {
    }
    TextArg(QStringView s)
        : m_kind(Kind::Text)
        , m_text(s.toString())
    {
    }
    // Whole numbers of any width, and floating-point numbers.
    template <std::integral T>
    TextArg(T v)
        : m_kind(Kind::Integer)
        , m_int(static_cast<std::int64_t>(v))
    {
    }
    template <std::floating_point T>
    TextArg(T v)
        : m_kind(Kind::Real)
        , m_real(double(v))
    {
    }

    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }
    std::int64_t integer() const { return m_int; }
    double real() const { return m_real; }

private:
    Kind m_kind;
    QString m_text;
    std::int64_t m_int = 0;
    double m_real = 0;
};

// printf-like formatting that never fails: "%s" text, "%d"/"%u" whole number, "%n" number
// with digit grouping (decimals from the precision, default 0), "%f"/"%e"/"%g" floating
// point, "%x" hexadecimal, "%%" a percent sign. Flags "-" and width/precision ("%-10s",
// "%5d", "%.2f", "%.1n") are honoured; a "*" width is not. An argument of another kind is
// converted (a real for %d is rounded, a number for %s is written in plain digits, a text for
// %d that does not read as a number gives 0). Missing arguments give empty output; surplus
// arguments are ignored; an unknown conversion is copied as it stands.
QString FormatText(const QString &pattern, std::initializer_list<TextArg> args);
template <typename... Args> QString Fmt(const QString &pattern, const Args &...args)
{
    return FormatText(pattern, { TextArg(args)... });
}

// The sequence of conversion letters of a pattern ("%s has %d" -> "sd"; %u counts as d).
QString ConversionSignature(const QString &pattern);

// Decimal digits grouped with the user's thousands separator (locale of QLocale()).
QString IntToDecStr(std::int64_t value);
// A number with grouping and `decimals` decimals, with the user's separators.
QString NumberToDecStr(double value, int decimals);

} // namespace vb::runtime
