#pragma once
// For fuzz targets whose reader takes a file: the input bytes written to `name` in `folder`.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

// The file's path, or an empty string when it could not be written.
inline QString FuzzInputFile(const QDir &folder, const QString &name, const uint8_t *data, size_t size)
{
    const QString path = folder.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) != qint64(size))
        return QString();
    return path;
}
