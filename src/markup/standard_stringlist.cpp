#include "markup/standard_stringlist.h"

#include "markup/markup_support.h"
#include "runtime/file_contents.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vb::markup
{

bool TStandardStringlist::LoadFromFile(const QString &fileName)
{
    // Regular files only, and never more than such a list can be (a device has no end).
    QByteArray bytes;
    if (runtime::ReadRegularFile(fileName, bytes, kMaxFileBytes) != runtime::FileReadStatus::Ok)
        return false;
    clear();
    const QString text = DecodeTextFileBytes(bytes);
    // Lines end at CR LF, LF or CR.
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r'))
            continue;
        const QString line = text.mid(start, i - start);
        if (i < n && text.at(i) == QLatin1Char('\r') && i + 1 < n
            && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('[')))
            continue;
        append(line);
    }
    return true;
}

bool TStandardStringlist::SaveToFile(const QString &fileName) const
{
    if (isEmpty() || fileName.isEmpty())
        return false;
    QString text = QStringLiteral("; VERBARIUM TOOLS\r\n") + header + QStringLiteral("\r\n");
    for (const QString &line : *this)
        text += line + QStringLiteral("\r\n");
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // 8-bit text; a list with characters the ANSI code page lacks (file names in other
    // scripts) is written as UTF-8 with its byte-order mark instead, so that nothing is lost.
    const QByteArray ansi = UnicodeToAnsi(text);
    if (AnsiToUnicode(ansi) == text)
        file.write(ansi);
    else
        file.write("\xEF\xBB\xBF" + text.toUtf8());
    return file.commit();
}

QString TStandardStringlist::StandardSyntaxAdvice()
{
    return QStringLiteral("; Use ; or [ to start a comment line");
}

} // namespace vb::markup
