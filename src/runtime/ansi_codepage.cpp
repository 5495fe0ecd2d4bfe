/*
 * Converts between 8-bit bytes and text through an ICU converter whose name comes from the
 * environment. AnsiCodePageName reads and checks that name once and keeps it in a mutex-guarded
 * global until ResetAnsiCodePage clears it. Both conversions open a fresh converter for the
 * current name on each call. They fall back to Latin-1 when the converter cannot be opened or the
 * conversion fails.
 */
#include "runtime/ansi_codepage.h"

#include <unicode/ucnv.h>

#include <memory>
#include <mutex>
#include <vector>

namespace vb::runtime
{

namespace
{

std::mutex g_mutex;
QString g_name; // empty: not yet read

QString ReadName()
{
    QString name = qEnvironmentVariable("VERBARIUM_ANSI_CODEPAGE").trimmed();
    if (!name.isEmpty()) {
        UErrorCode err = U_ZERO_ERROR;
        // The converter is opened only to test the name. An ICU failure or a null converter clears
        // the name, so the default below applies instead.
        UConverter *c = ucnv_open(name.toLatin1().constData(), &err);
        if (U_FAILURE(err) || !c)
            name.clear();
        if (c)
            ucnv_close(c);
    }
    if (name.isEmpty())
        name = QStringLiteral("windows-1252");
    return name;
}

struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenConverter()
{
    UErrorCode err = U_ZERO_ERROR;
    // Each call opens its own converter, so calls on different threads share no converter state.
    ConverterPtr c(ucnv_open(AnsiCodePageName().toLatin1().constData(), &err));
    if (U_FAILURE(err))
        c.reset();
    return c;
}

} // namespace

QString AnsiCodePageName()
{
    // The lock covers the lazy read too, so two first callers cannot both write the shared name at
    // once.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_name.isEmpty())
        g_name = ReadName();
    return g_name;
}

void ResetAnsiCodePage()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_name.clear();
}

QString AnsiToString(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    ConverterPtr c = OpenConverter();
    if (!c)
        return QString::fromLatin1(bytes.data(), bytes.size());
    // An 8-bit code page never yields more UTF-16 units than 2 per byte.
    std::vector<UChar> out(static_cast<size_t>(bytes.size()) * 2 + 2);
    UErrorCode err = U_ZERO_ERROR;
    // For 10 input bytes the buffer holds 22 units. n is the count ICU actually wrote, and it
    // sizes the returned QString.
    const int32_t n = ucnv_toUChars(c.get(), out.data(), static_cast<int32_t>(out.size()),
        bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err))
        return QString::fromLatin1(bytes.data(), bytes.size());
    return QString(reinterpret_cast<const QChar *>(out.data()), n);
}

QByteArray StringToAnsi(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    ConverterPtr c = OpenConverter();
    if (!c)
        return text.toLatin1();
    UErrorCode err = U_ZERO_ERROR;
    // Each unmappable character becomes a single "?". Any error from this call is dropped by
    // resetting err before the conversion.
    ucnv_setSubstChars(c.get(), "?", 1, &err);
    err = U_ZERO_ERROR;
    // Multi-byte code pages may need up to 4 bytes per unit.
    QByteArray out(static_cast<qsizetype>(text.size()) * 4 + 4, Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(c.get(), out.data(), static_cast<int32_t>(out.size()),
        reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()), &err);
    if (U_FAILURE(err))
        return text.toLatin1();
    out.truncate(n);
    return out;
}

} // namespace vb::runtime
