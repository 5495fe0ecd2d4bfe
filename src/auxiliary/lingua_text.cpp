/*
 * Turns a small file into lines: ReadSmallFile caps the read, DecodeTextBytes decodes the bytes
 * and blanks zero characters, and SplitTextLines cuts the text.
 */
#include "auxiliary/lingua_text.h"

#include "runtime/file_contents.h"

#include <QFile>

namespace vb::auxiliary {

QString DecodeTextBytes(const QByteArray &bytes)
{
    QString text = runtime::DecodeTextFile(bytes, true);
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
            // CR LF counts as one break: "a\r\nb\rc\n" gives "a", "b", "c", and a final terminator
            // adds no empty line.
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
    // Reading one byte past the limit catches a file that grew after the size check.
    bytes = f.read(maxBytes + 1);
    return bytes.size() <= maxBytes;
}

} // namespace vb::auxiliary
