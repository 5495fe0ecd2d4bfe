// Any bytes as the downloaded-media list: loaded, looked up and cleaned without crashing.
#include "fuzz_input_file.h"
#include "auxiliary/downloads_list.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString name = QStringLiteral("downloaded_media_files.txt");
    // The input overwrites the same file name in a folder kept across runs. When the file can't be
    // written, the input is skipped.
    if (FuzzInputFile(QDir(folder.path()), name, data, size).isEmpty())
        return 0;
    vb::auxiliary::TDownLoadsList list;
    list.StartUp(folder.path());
    // The loop walks a separate QStringList built from the list, so removals inside it don't
    // change what is walked. Each line is turned into a URL, looked up, then removed.
    for (const QString &line : QStringList(list)) {
        list.AlreadyDownloaded(vb::auxiliary::TDownLoadsList::URLFromFile(line));
        list.RemoveFilelessURL(vb::auxiliary::TDownLoadsList::URLFromFile(line));
    }
    return 0;
}
