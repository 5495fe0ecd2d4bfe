// Any bytes as the downloaded-media list: loaded, looked up and cleaned without crashing.
#include "auxiliary/downloads_list.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("downloaded_media_files.txt"));
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    vb::auxiliary::TDownLoadsList list;
    list.StartUp(folder.path());
    for (const QString &line : QStringList(list)) {
        list.AlreadyDownloaded(vb::auxiliary::TDownLoadsList::URLFromFile(line));
        list.RemoveFilelessURL(vb::auxiliary::TDownLoadsList::URLFromFile(line));
    }
    return 0;
}
