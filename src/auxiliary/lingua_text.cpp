#include "auxiliary/lingua_text.h"

#include <QFile>

#include <unicode/ucnv.h>

#include <cstdlib>

namespace vb::auxiliary {

namespace {

QString AnsiCodePageName()
{
    const char *env = std::getenv("VERBARIUM_ANSI_CODEPAGE");
    return env && *env ? QString::fromLatin1(env) : QStringLiteral("windows-1252");
}

QString DecodeAnsi(const char *data, qsizetype size)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *conv = ucnv_open(AnsiCodePageName().toLatin1().constData(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        conv = ucnv_open("windows-1252", &status);
    }
    if (U_FAILURE(status))
        return QString::fromLatin1(data, size);
    // A single-byte code page never needs more than one UTF-16 unit per byte; leave room for
    // multi-byte pages' surrogate pairs too.
    QString out(size * 2 + 1, Qt::Uninitialized);
    int32_t n = ucnv_toUChars(conv, reinterpret_cast<UChar *>(out.data()),
                              static_cast<int32_t>(out.size()), data, static_cast<int32_t>(size),
                              &status);
    ucnv_close(conv);
    if (U_FAILURE(status))
        return QString::fromLatin1(data, size);
    out.truncate(n);
    return out;
}

bool ValidUtf8(const QByteArray &bytes, qsizetype from)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = from; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || c < 0xC2 || c > 0xF4 || i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

QString DecodeTextBytes(const QByteArray &bytes)
{
    QString text;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    qsizetype n = bytes.size();
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        qsizetype units = (n - 2) / 2;
        text.resize(units);
        for (qsizetype i = 0; i < units; ++i)
            text[i] = QChar(char16_t(p[2 + 2 * i] | (p[3 + 2 * i] << 8)));
    } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        qsizetype units = (n - 2) / 2;
        text.resize(units);
        for (qsizetype i = 0; i < units; ++i)
            text[i] = QChar(char16_t((p[2 + 2 * i] << 8) | p[3 + 2 * i]));
    } else if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        text = QString::fromUtf8(bytes.constData() + 3, n - 3);
    } else if (ValidUtf8(bytes, 0)) {
        text = QString::fromUtf8(bytes);
    } else {
        text = DecodeAnsi(bytes.constData(), n);
    }
    text.replace(QChar(0), QChar(' '));
    return text;
}

QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = text.at(i);
        if (c == '\r' || c == '\n') {
            lines.append(text.mid(start, i - start));
            if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool ReadSmallFile(const QString &fileName, QByteArray &bytes, qint64 maxBytes)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() > maxBytes)
        return false;
    bytes = f.read(maxBytes + 1);
    return bytes.size() <= maxBytes;
}

} // namespace vb::auxiliary
