/*
 * Parses entity lines into records and uses them to swap characters for named entities when
 * writing and to turn named and numeric references back into characters when reading. Encode and
 * Decode both walk m_items in list order, so in Decode the first record whose name matches wins.
 * Codes from U+10000 to U+10FFFF are emitted as surrogate pairs by AppendCode; other codes keep
 * only their low 16 bits.
 */
#include "markup/entities.h"

namespace vb::markup
{

namespace
{

// An integer as the suite writes it: optional sign, then decimal digits, or hexadecimal after
// "$" or "0x". False for anything else or a value beyond 32 bits.
bool ReadInteger(const QString &text, int32_t &value)
{
    QStringView s(text);
    bool negative = false;
    // The sign comes before the base prefix, so "-$10" reads as -16.
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return false;
    int64_t v = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else
            return false;
        // Checked after each digit, so v stays far inside 64 bits however many digits follow.
        v = v * base + d;
        if (v > int64_t(UINT32_MAX))
            return false;
    }
    if (negative)
        v = -v;
    // Only decimal values are held to the signed range: "2147483648" is rejected while "$80000000"
    // is accepted.
    if (base == 10 && (v > INT32_MAX || v < INT32_MIN))
        return false;
    value = int32_t(uint32_t(v)); // "$FFFFFFFF" reads as -1, as 32-bit hexadecimal does
    return true;
}

void AppendCode(QString &out, int32_t code)
{
    // Anything outside the supplementary range, negative codes included, keeps its low 16 bits, so
    // -1 gives U+FFFF.
    if (code > 0xFFFF && code <= 0x10FFFF) {
        out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        return;
    }
    out += QChar(char16_t(code & 0xFFFF));
}

} // namespace

bool TEntityRecList::AddedIfFormatOK(const QString &line)
{
    // The tab is tried first, then the space; the entity is everything before the first such
    // separator, which must not stand at position 0, and the line must start with '&'. E.g. "&gt;
    // 62" gives p = 3, human "&gt;" and code 62.
    for (const QChar separator : { QChar(u'\t'), QChar(u' ') }) {
        const qsizetype p = line.indexOf(separator); // 0-based: position p + 1
        if (p < 1 || !line.startsWith(QLatin1Char('&')))
            continue;
        TEntity_rec rec;
        rec.human = line.left(p);
        const QString rest = line.mid(p + 1).trimmed();
        int32_t number = 0;
        // A rest that is not a number gives the code of its first character, so "&amp; &" stores
        // 38; an empty rest stores 0.
        if (ReadInteger(rest, number))
            rec.char_num = number;
        else
            rec.char_num = rest.isEmpty() ? 0 : rest.at(0).unicode();
        rec.len = int32_t(rec.human.size());
        m_items.push_back(rec);
        return true;
    }
    return false;
}

void TEntityRecList::LoadUpDefaults()
{
    AddIfFormatOK(QStringLiteral("&gt; 62"));
    AddIfFormatOK(QStringLiteral("&lt; 60"));
    AddIfFormatOK(QStringLiteral("&ast; 42"));
}

QString TEntityRecList::Encode(const QString &value) const
{
    QString out = value;
    // Records are applied in list order over the whole string; with the defaults '>' becomes
    // "&gt;", '<' becomes "&lt;" and '*' becomes "&ast;".
    for (const TEntity_rec &e : m_items) {
        QString ch;
        AppendCode(ch, e.char_num);
        if (!ch.isEmpty())
            out.replace(ch, e.human);
    }
    return out;
}

QString TEntityRecList::Decode(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            ++i;
            continue;
        }
        // A numeric reference takes decimal digits, or hexadecimal after a lower-case x only, so
        // "&#X41;" stays as text.
        if (i + 1 < n && text.at(i + 1) == QLatin1Char('#')) {
            qsizetype j = i + 2;
            const bool hex = j < n && text.at(j) == QLatin1Char('x');
            if (hex)
                ++j;
            const qsizetype digitsStart = j;
            uint32_t value = 0;
            while (j < n) {
                const char16_t u = text.at(j).unicode();
                int d = -1;
                if (u >= '0' && u <= '9')
                    d = u - '0';
                else if (hex && u >= 'a' && u <= 'f')
                    d = u - 'a' + 10;
                else if (hex && u >= 'A' && u <= 'F')
                    d = u - 'A' + 10;
                if (d < 0)
                    break;
                value = value * (hex ? 16 : 10) + uint32_t(d); // wraps like a 32-bit number
                ++j;
            }
            // At least one digit and a non-zero value are needed, so "&#0;" and "&#;" keep their
            // ampersand as text. The semicolon is optional and consumed when present, e.g. "&#65"
            // gives 'A'.
            if (j > digitsStart && value != 0) {
                if (j < n && text.at(j) == QLatin1Char(';'))
                    ++j;
                out += QChar(char16_t(value & 0xFFFF));
                i = j;
                continue;
            }
        } else {
            // The candidate runs from the ampersand up to and including the first space or
            // semicolon, or to the end of the text, and is compared whole and case-insensitively,
            // so "&GT;" matches "&gt;" and consumes four characters.
            qsizetype end = i + 1;
            while (end < n && text.at(end) != QLatin1Char(' ') && text.at(end) != QLatin1Char(';'))
                ++end;
            const qsizetype len = end < n ? end + 1 - i : n - i;
            const QStringView name = QStringView(text).mid(i, len);
            bool matched = false;
            for (const TEntity_rec &e : m_items) {
                if (name.compare(e.human, Qt::CaseInsensitive) == 0) {
                    AppendCode(out, e.char_num);
                    i += len;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        out += c; // an ampersand that starts no reference stays
        ++i;
    }
    return out;
}

TEntityRecList &ProgramEntityList()
{
    // Function-local static, empty until something fills it.
    static TEntityRecList list;
    return list;
}

} // namespace vb::markup
