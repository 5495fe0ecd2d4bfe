#include "markup/markup_support.h"

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QtEndian>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

namespace vb::markup {

bool WriteInt32(QIODevice &dev, int32_t value)
{
    char b[4];
    qToLittleEndian<int32_t>(value, b);
    return dev.write(b, 4) == 4;
}

bool ReadInt32(QIODevice &dev, int32_t &value)
{
    char b[4];
    if (dev.read(b, 4) != 4)
        return false;
    value = qFromLittleEndian<int32_t>(b);
    return true;
}

bool WriteStringRecord(QIODevice &dev, const QString &s)
{
    if (!WriteInt32(dev, int32_t(s.size())))
        return false;
    QByteArray bytes(s.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        qToLittleEndian<uint16_t>(s.at(i).unicode(), bytes.data() + 2 * i);
    return dev.write(bytes) == bytes.size();
}

bool ReadStringRecord(QIODevice &dev, QString &s)
{
    int32_t count = 0;
    if (!ReadInt32(dev, count) || count < 0)
        return false;
    const qint64 left = dev.isSequential() ? dev.bytesAvailable() : dev.size() - dev.pos();
    if (qint64(count) * 2 > left)
        return false;
    const QByteArray bytes = dev.read(qint64(count) * 2);
    if (bytes.size() != qsizetype(count) * 2)
        return false;
    s.resize(count);
    for (int32_t i = 0; i < count; ++i)
        s[i] = QChar(qFromLittleEndian<uint16_t>(bytes.constData() + 2 * i));
    return true;
}

namespace {

QByteArray AnsiCodePageName()
{
    const QByteArray env = qgetenv("VERBARIUM_ANSI_CODEPAGE").trimmed();
    if (env.isEmpty())
        return "windows-1252";
    bool isNumber = false;
    const int n = env.toInt(&isNumber);
    if (isNumber)
        return n == 65001 ? QByteArray("UTF-8") : "windows-" + QByteArray::number(n);
    return env;
}

// One converter per call: converters are cheap to open and not thread-safe to share.
struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenAnsi()
{
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr conv(ucnv_open(AnsiCodePageName().constData(), &err));
    if (U_FAILURE(err) || !conv) {
        err = U_ZERO_ERROR;
        conv.reset(ucnv_open("windows-1252", &err));
    }
    return conv;
}

} // namespace

QString AnsiToUnicode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    ConverterPtr conv = OpenAnsi();
    if (!conv)
        return QString::fromLatin1(bytes);
    QString out(bytes.size() * 2 + 16, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar *>(out.data()),
                                    int32_t(out.size()), bytes.constData(),
                                    int32_t(bytes.size()), &err);
    if (U_FAILURE(err))
        return QString::fromLatin1(bytes);
    out.truncate(n);
    return out;
}

QByteArray UnicodeToAnsi(const QString &text)
{
    if (text.isEmpty())
        return {};
    ConverterPtr conv = OpenAnsi();
    if (!conv)
        return text.toLatin1();
    QByteArray out(text.size() * 4 + 16, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(conv.get(), out.data(), int32_t(out.size()),
                                      reinterpret_cast<const UChar *>(text.constData()),
                                      int32_t(text.size()), &err);
    if (U_FAILURE(err))
        return text.toLatin1();
    out.truncate(n);
    return out;
}

bool IsAnsiRepresentable(QChar c)
{
    if (c.unicode() < 0x80)
        return true;
    if (c.isSurrogate())
        return false;
    return AnsiToUnicode(UnicodeToAnsi(QString(c))) == QString(c);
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
    if (u_isspace(ch) || ch == 0x0B || ch == 0x0C)
        f |= 0x8;
    if (u_ispunct(ch) || (ch < 0x80 && ch > 0x20 && ch != 0x7F && !u_isalnum(ch)))
        f |= 0x10;
    if (u_iscntrl(ch))
        f |= 0x20;
    if (u_isblank(ch))
        f |= 0x40;
    if (u_isxdigit(ch) && ch < 0x80)
        f |= 0x80;
    if (u_isalpha(ch))
        f |= 0x100;
    return f;
}

namespace {

struct CollatorCloser {
    void operator()(UCollator *c) const { ucol_close(c); }
};

UCollator *CollatorFor(uint32_t localeId)
{
    static QMutex mutex;
    static QHash<uint32_t, std::shared_ptr<UCollator>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.find(localeId);
    if (it != cache.end())
        return it->get();
    char locale[ULOC_FULLNAME_CAPACITY] = "";
    UErrorCode err = U_ZERO_ERROR;
    if (localeId != 0)
        uloc_getLocaleForLCID(localeId, locale, sizeof locale, &err);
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
    if (!coll)
        return QString::compare(a, b);
    const UCollationResult r =
        ucol_strcoll(coll, reinterpret_cast<const UChar *>(a.constData()), int32_t(a.size()),
                     reinterpret_cast<const UChar *>(b.constData()), int32_t(b.size()));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

QString TrimControls(const QString &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).unicode() <= 0x20)
        ++a;
    while (b > a && s.at(b - 1).unicode() <= 0x20)
        --b;
    return s.mid(a, b - a);
}

int32_t NameToWebColour(const QString &name)
{
    QString n = name;
    n.remove(QLatin1Char(' '));
    if (n.isEmpty() || n.startsWith(QLatin1Char('#')))
        return -1;
    const QColor c = QColor::fromString(n.toLower());
    if (!c.isValid())
        return -1;
    return int32_t(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

} // namespace vb::markup
