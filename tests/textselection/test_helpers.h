/*
 * Helpers shared by the text-selection tests. gtest printers show QString and QStringList values
 * as readable text in failure messages. WriteFile creates a file with the given bytes, making any
 * missing parent folders. MakeZip builds a zip archive with libzip from pairs of names and
 * contents.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <ostream>
#include <utility>
#include <vector>
#include <zip.h>

// Readable QString values in test messages.
inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << l.join(" | ").toStdString();
}

namespace vb::textselection::test
{

// Missing parent folders are made first. Failures to open or write are not reported, so a test
// only notices them through its later checks.
inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Makes a zip archive; a name ending in "/" becomes a folder entry.
inline bool MakeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &entries)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    // keep holds the bytes of each entry until zip_close, because the buffer sources point at that
    // data.
    std::vector<QByteArray> keep;
    for (const auto &[name, data] : entries) {
        const QByteArray n = name.toUtf8();
        // A trailing "/" adds a folder entry with no data and no source.
        if (name.endsWith(u'/')) {
            zip_dir_add(z, n.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        keep.push_back(data);
        zip_source_t *src
            = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        zip_file_add(z, n.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    // The archive is written at zip_close, so success is reported only if that call succeeds.
    return zip_close(z) == 0;
}

} // namespace vb::textselection::test
