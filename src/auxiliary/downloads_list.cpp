/*
 * Keeps a string list of downloaded media, one "file -> address" line each, and answers whether an
 * address was already fetched. Add marks the list changed. LoadFromFile reads through the base
 * list and then rewrites lines whose file no longer exists. ShutDown writes only when the list
 * changed and is not empty. StartUp or StartUpFromSharedSettings runs first, since they move
 * fSaveFolder to the media folder that FullFileName uses for loading, saving and clearing.
 */
#include "auxiliary/downloads_list.h"

#include "vbbuf/vbbuf.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace vb::auxiliary
{

namespace
{

QString withoutTrailingSeparator(QString folder)
{
    // Stops at one character so a root folder such as "/" survives; "C:/media//" becomes
    // "C:/media".
    while (folder.size() > 1
        && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

} // namespace

TDownLoadsList::TDownLoadsList(const QString &programFolder)
    : markup::TStandardStringlist(QStringLiteral("; DOWNLOADED MEDIA FILES\r\n; syntax is filename")
        + QLatin1String(kSeparator) + QStringLiteral("URL\r\n") + StandardSyntaxAdvice()
        + QStringLiteral("\r\n"))
    , fSaveFolder(withoutTrailingSeparator(programFolder))
{
}

void TDownLoadsList::Add(const QString &file, const QString &address)
{
    // The file is lower-cased to match the any-case check in LoadFromFile; a repeated call appends
    // a duplicate line.
    append(file.toLower() + QLatin1String(kSeparator) + address);
    fModified = true;
}

QString TDownLoadsList::FileFromURL(const QString &line)
{
    const int at = line.indexOf(QLatin1String(kSeparator));
    return at < 0 ? QString() : line.left(at).trimmed();
}

QString TDownLoadsList::URLFromFile(const QString &line)
{
    const int at = line.indexOf(QLatin1String(kSeparator));
    return at < 0 ? QString() : line.mid(at + int(qstrlen(kSeparator))).trimmed();
}

QString TDownLoadsList::AlreadyDownloaded(const QString &address) const
{
    // Without this, an empty address would match every line that has no separator.
    if (address.isEmpty())
        return {};
    for (const QString &line : *this)
        if (URLFromFile(line) == address)
            return FileFromURL(line);
    return {};
}

void TDownLoadsList::RemoveFilelessURL(const QString &address)
{
    for (int i = 0; i < size(); ++i)
        if (URLFromFile(at(i)) == address && FileFromURL(at(i)).isEmpty()) {
            // Returning at once means the index shift after removal never matters.
            removeAt(i);
            return;
        }
}

bool TDownLoadsList::LoadFromFile(const QString &fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    if (!markup::TStandardStringlist::LoadFromFile(fileName))
        return false;
    // Files are stored in lower case; the media may have been saved with capitals, so a file
    // counts as present when the folder has it in any case.
    const QDir folder = QFileInfo(fileName).dir();
    QSet<QString> present;
    // Lower-cased folder names let a stored lower-case file match media saved with capitals.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        present.insert(name.toLower());
    auto exists = [&](const QString &file) {
        if (QFileInfo(file).isAbsolute())
            return QFileInfo(file).isFile();
        return QFileInfo(folder.filePath(file)).isFile() || present.contains(file.toLower());
    };
    // Walks backwards so removeAt does not shift lines still to be visited.
    for (int i = size() - 1; i >= 0; --i) {
        const QString file = FileFromURL(at(i));
        if (file.isEmpty() || exists(file))
            continue;
        const QString address = URLFromFile(at(i));
        // A lost file with no address drops the line; otherwise it becomes " -> address", a
        // fileless entry that RemoveFilelessURL can later delete. These edits leave fModified
        // unchanged.
        if (address.isEmpty())
            removeAt(i);
        else
            (*this)[i] = QLatin1String(kSeparator) + address;
    }
    return true;
}

QString TDownLoadsList::FullFileName() const
{
    return fSaveFolder + QLatin1Char('/') + fFilename;
}

void TDownLoadsList::StartUp(const QString &mediaFolder)
{
    fSaveFolder = withoutTrailingSeparator(mediaFolder);
    if (QFileInfo(FullFileName()).isFile())
        LoadFromFile(FullFileName());
}

void TDownLoadsList::StartUpFromSharedSettings()
{
    if (vbbuf::GetDownloadMediaFolder().isEmpty())
        vbbuf::SetDownloadMediaFolder(vbbuf::GetUserReadWriteFolder());
    StartUp(vbbuf::GetDownloadMediaFolder());
}

bool TDownLoadsList::ShutDown()
{
    if (!fModified)
        return true;
    // Any earlier file on disk is left as it was.
    if (isEmpty())
        return true; // an empty list is not written
    if (!SaveToFile(FullFileName()))
        return false;
    fModified = false;
    return true;
}

bool TDownLoadsList::ClearDownloads(const std::function<bool(const QString &)> &confirmDelete)
{
    const QString name = FullFileName();
    // Short-circuiting means confirmDelete is asked only when there is something to delete, and an
    // empty function counts as a refusal.
    if (isEmpty() || !QFileInfo(name).isFile() || !confirmDelete || !confirmDelete(name))
        return false;
    // Cleared before the removal, so even a failed removal keeps ShutDown from writing the list
    // back.
    fModified = false;
    return QFile::remove(name);
}

} // namespace vb::auxiliary
