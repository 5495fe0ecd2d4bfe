/*
 * Small helpers for the mark-up code: conversion through the runtime's ANSI code page, detection
 * of a text file's encoding, ICU-based character classes and collation, trimming and colour-name
 * lookup. Collators are opened once per locale identifier and kept in a mutex-guarded cache for
 * the life of the program, so repeated comparisons reuse them.
 */
#include "markup/markup_support.h"

#include "runtime/ansi_codepage.h"
#include "runtime/colours.h"

#include <QHash>
#include <QMutex>
#include <memory>
#include <optional>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

namespace vb::markup
{

QString AnsiToUnicode(const QByteArray &bytes)
{
    return runtime::AnsiToString(bytes);
}

QByteArray UnicodeToAnsi(const QString &text)
{
    return runtime::StringToAnsi(text);
}

bool IsAnsiRepresentable(QChar c)
{
    // ASCII is taken as representable without a conversion; a lone surrogate half never is.
    if (c.unicode() < 0x80)
        return true;
    if (c.isSurrogate())
        return false;
    return AnsiToUnicode(UnicodeToAnsi(QString(c))) == QString(c);
}

QString DecodeTextFileBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // UTF-16 in either byte order; an odd trailing byte is dropped by the halving, e.g. 7 bytes
    // give 2 units.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = uint8_t(bytes[0]) == 0xFF;
        QString s((bytes.size() - 2) / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i) {
            const auto lo = uint8_t(bytes[2 + 2 * i]), hi = uint8_t(bytes[3 + 2 * i]);
            s[i] = QChar(char16_t(little ? (lo | (hi << 8)) : ((lo << 8) | hi)));
        }
        return s;
    }
    return AnsiToUnicode(bytes);
}

uint16_t CharTypeFlags(char16_t c)
{
    const UChar32 ch = c;
    uint16_t f = 0;
    if (u_isupper(ch))
        f |= 0x1;
    if (u_islower(ch))
        f |= 0x2;
    if (u_isdigit(ch))
        f |= 0x4;
    // Vertical tab and form feed are counted as space explicitly.
    if (u_isspace(ch) || ch == 0x0B || ch == 0x0C)
        f |= 0x8;
    // Printable ASCII that is neither letter nor digit counts as punctuation, which takes in '$'
    // and '+' that ICU classes as symbols.
    if (u_ispunct(ch) || (ch < 0x80 && ch > 0x20 && ch != 0x7F && !u_isalnum(ch)))
        f |= 0x10;
    if (u_iscntrl(ch))
        f |= 0x20;
    if (u_isblank(ch))
        f |= 0x40;
    // Hex digits are limited to ASCII so that full-width forms are left out.
    if (u_isxdigit(ch) && ch < 0x80)
        f |= 0x80;
    if (u_isalpha(ch))
        f |= 0x100;
    return f;
}

namespace
{

struct CollatorCloser {
    void operator()(UCollator *c) const { ucol_close(c); }
};

UCollator *CollatorFor(uint32_t localeId)
{
    static QMutex mutex;
    // Entries are never removed; a failed open is cached as null as well, so it is not retried.
    static QHash<uint32_t, std::shared_ptr<UCollator>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.find(localeId);
    if (it != cache.end())
        return it->get();
    char locale[ULOC_FULLNAME_CAPACITY] = "";
    UErrorCode err = U_ZERO_ERROR;
    if (localeId != 0)
        uloc_getLocaleForLCID(localeId, locale, sizeof locale, &err);
    // The lookup's error is reset because ICU functions return at once when given a failure code,
    // which would keep ucol_open from running.
    err = U_ZERO_ERROR;
    UCollator *coll = ucol_open(locale, &err);
    if (U_FAILURE(err))
        coll = nullptr;
    std::shared_ptr<UCollator> p(coll, CollatorCloser());
    cache.insert(localeId, p);
    return coll;
}

} // namespace

int CompareForLocale(uint32_t localeId, const QString &a, const QString &b)
{
    UCollator *coll = CollatorFor(localeId);
    // Without a collator the comparison falls back to plain UTF-16 ordering.
    if (!coll)
        return QString::compare(a, b);
    const UCollationResult r = ucol_strcoll(coll, reinterpret_cast<const UChar *>(a.constData()),
        int32_t(a.size()), reinterpret_cast<const UChar *>(b.constData()), int32_t(b.size()));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

QString TrimControls(const QString &s)
{
    qsizetype a = 0, b = s.size();
    // Everything up to U+0020 counts, so tabs, line ends and other control codes go, but U+00A0
    // stays.
    while (a < b && s.at(a).unicode() <= 0x20)
        ++a;
    while (b > a && s.at(b - 1).unicode() <= 0x20)
        --b;
    return s.mid(a, b - a);
}

int32_t NameToWebColour(const QString &name)
{
    QString n = name;
    // Spaces are removed before the lookup, so "light blue" is looked up as "lightblue".
    n.remove(QLatin1Char(' '));
    if (n.isEmpty())
        return -1;
    const std::optional<runtime::TColor> colour = runtime::FindNamedColour(n);
    // Only the low 24 bits are kept.
    return colour ? int32_t(*colour & 0xFFFFFF) : -1;
}

} // namespace vb::markup
