#pragma once

// A plain text list with a comment header, such as the list of downloaded media files.

#include <QString>
#include <QStringList>

namespace vb::markup
{

class TStandardStringlist : public QStringList
{
public:
    TStandardStringlist() = default;
    explicit TStandardStringlist(const QString &header)
        : header(header)
    {
    }

    // Reads the lines of the file (a byte-order mark selects UTF-8 or UTF-16, otherwise the
    // ANSI code page), leaving out empty lines and comment lines (first character ";" or
    // "["). Nothing happens for an empty name, a missing or unreadable file, anything but a
    // regular file, or one larger than kMaxFileBytes; false then.
    bool LoadFromFile(const QString &fileName);
    static constexpr qint64 kMaxFileBytes = qint64(256) * 1024 * 1024;
    // Writes "; VERBARIUM TOOLS", the header, an empty line and the lines (CR LF, ANSI code
    // page; UTF-8 with a byte-order mark when a line needs characters the code page lacks),
    // replacing the file. An empty list writes nothing (false).
    bool SaveToFile(const QString &fileName) const;

    static QString StandardSyntaxAdvice();

    // Several lines, each ended by CR LF.
    QString header;
};

} // namespace vb::markup
