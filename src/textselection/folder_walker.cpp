/*
 * Walks a folder tree through the POSIX directory calls and hands what it finds to the caller's
 * callbacks. Walk trims the top path and starts the recursive WalkOne. WalkOne reads one folder's
 * entries and sorts them by name. It reports the plain files, or opens archives through WalkZip,
 * and only then descends into the sub-folders that the folder mask accepts. The cancel flag is
 * polled at each folder and after each file, and a false result travels back up to end the whole
 * walk.
 */
#include "textselection/folder_walker.h"

#include "textselection/textselection_support.h"
#include "textselection/zip_archive.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vb::textselection
{

namespace
{
// Folders deeper than this below the top are not entered.
constexpr int kMaxDepth = 256;

double StatTime(const struct stat &st)
{
    // Only whole seconds of the modification time are kept.
    return FileDateTimeFromQDateTime(QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec));
}
} // namespace

TPeruseDir::TPeruseDir(const QString &file_specs, const QString &folder_mask, bool zip_files)
    : m_files(file_specs)
    , m_folders(folder_mask)
    , m_zips(zip_files)
{
}

bool TPeruseDir::Walk(const QString &top, bool sub_folders)
{
    QString t = top;
    // "/a/b//" becomes "/a/b", while "/" stays "/".
    while (t.size() > 1 && t.endsWith(u'/'))
        t.chop(1);
    return WalkOne(QFile::encodeName(t), sub_folders, 0);
}

bool TPeruseDir::WalkOne(const QByteArray &path, bool sub_folders, int depth)
{
    if (CancelFlagRaised())
        return false;
    DIR *dir = ::opendir(path.constData());
    // An unreadable folder is passed over, not treated as a cancel, so the walk goes on with its
    // siblings.
    if (!dir)
        return true;
    const QString qpath = QFile::decodeName(path);
    if (on_enter_folder)
        on_enter_folder(qpath);

    struct Item {
        std::string name;
        bool is_dir;
        struct stat st;
    };
    std::vector<Item> items;
    const int dfd = ::dirfd(dir);
    while (dirent *de = ::readdir(dir)) {
        if (de->d_name[0] == '.')
            continue;
        Item it { de->d_name, false, {} };
        // fstatat without flags follows links: a link to a regular file is listed as that file,
        // and a broken link is dropped.
        if (::fstatat(dfd, de->d_name, &it.st, 0) != 0)
            continue;
        if (S_ISDIR(it.st.st_mode)) {
            if (!sub_folders)
                continue;
            struct stat lst;
            // A linked folder could lead back up the tree: it is not entered.
            if (::fstatat(dfd, de->d_name, &lst, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(lst.st_mode))
                continue;
            it.is_dir = true;
        } else if (!S_ISREG(it.st.st_mode)) {
            continue;
        }
        items.push_back(std::move(it));
    }
    ::closedir(dir);
    // Names sort by the bytes of their encoded form, so "B" comes before "a".
    std::sort(
        items.begin(), items.end(), [](const Item &a, const Item &b) { return a.name < b.name; });

    // At the root the prefix stays "/", so children become "/x" rather than "//x".
    const QByteArray prefix = path == "/" ? path : path + '/';
    for (const Item &it : items) {
        if (it.is_dir)
            continue;
        const QString name = QFile::decodeName(it.name.c_str());
        // With archives included, an archive is walked whatever the file specifications say, and
        // it is never itself reported as a file.
        if (m_zips && IsAZipFile(name)) {
            WalkZip(QFile::decodeName(prefix + it.name.c_str()));
        } else if (m_files.Matches(name)) {
            WalkedFile f;
            f.name = name;
            f.date_time = StatTime(it.st);
            f.size = int64_t(it.st.st_size);
            if (on_file)
                on_file(f);
        }
        if (on_yield)
            on_yield();
        if (CancelFlagRaised())
            return false;
    }
    // All files of a folder are reported before any of its sub-folders is entered.
    if (sub_folders && depth < kMaxDepth) {
        for (const Item &it : items) {
            if (!it.is_dir || !m_folders.Matches(QFile::decodeName(it.name.c_str())))
                continue;
            if (!WalkOne(prefix + it.name.c_str(), sub_folders, depth + 1))
                return false;
        }
    }
    return true;
}

void TPeruseDir::WalkZip(const QString &archive)
{
    ZipArchive za;
    if (!za.Open(archive))
        return;
    // Member numbers follow the archive's directory order.
    const int n = za.EntryCount();
    for (int i = 0; i < n; ++i) {
        const ZipEntryInfo e = za.Entry(i);
        // Folder entries and nested archives are skipped, and the specifications apply to the
        // member's last name part. An archive that cannot be opened adds nothing.
        if (e.is_folder || e.parts.isEmpty() || IsAZipFile(e.parts.last())
            || !m_files.Matches(e.parts.last()))
            continue;
        WalkedFile f;
        f.name = archive + u'/' + e.parts.join(u'/');
        f.in_zip = true;
        f.zip_number = i + 1;
        f.date_time = e.date_time;
        f.size = e.size;
        if (on_file)
            on_file(f);
        if (on_yield)
            on_yield();
        // The calling loop checks the flag right after this and ends the walk.
        if (CancelFlagRaised())
            return;
    }
}

} // namespace vb::textselection
