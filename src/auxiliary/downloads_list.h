#pragma once

#include "markup/standard_stringlist.h"

#include <QString>

#include <functional>

namespace vb::auxiliary
{

// The downloaded-media list: which media file was fetched from which web address, one line
// "file -> address" per download, so that a medium is not fetched twice. Kept as
// "downloaded_media_files.txt" in the media download folder.
class TDownLoadsList : public markup::TStandardStringlist
{
public:
    static constexpr const char *kFileName = "downloaded_media_files.txt";
    static constexpr const char *kSeparator = " -> ";

    // The save folder starts as the program's own folder.
    explicit TDownLoadsList(const QString &programFolder = {});

    void Add(const QString &file, const QString &address);
    // The file of the first entry with exactly that address; empty when none.
    QString AlreadyDownloaded(const QString &address) const;
    static QString FileFromURL(const QString &line);
    static QString URLFromFile(const QString &line);
    // Deletes the first entry with that address and no file.
    void RemoveFilelessURL(const QString &address);
    // Reads the list; an entry whose file is gone keeps its address without the file, an
    // entry without an address then goes. False when the file does not exist.
    bool LoadFromFile(const QString &fileName);

    // Start-up: the list lives in `mediaFolder` (its trailing separator dropped) and is
    // loaded from there when the file exists.
    void StartUp(const QString &mediaFolder);
    // Start-up from the shared settings: an empty media folder becomes the user folder first.
    void StartUpFromSharedSettings();
    // Shutdown: writes the list when it changed. True when nothing needed writing or it was
    // written.
    bool ShutDown();
    QString FullFileName() const;

    // "Clear Downloads": when the list has entries and its file exists, and `confirmDelete`
    // (asked with the file's full name) agrees, the file is deleted and the list counts as
    // unchanged; the entries stay in memory. True when the file was deleted.
    bool ClearDownloads(const std::function<bool(const QString &fullName)> &confirmDelete);

    QString fSaveFolder;
    QString fFilename = QString::fromLatin1(kFileName);
    bool fModified = false;
};

} // namespace vb::auxiliary
