// Where the suite's data, user documents, temporary and configuration files live.

#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vb::platform
{

QString ExecutablePath()
{
    // applicationFilePath needs a QCoreApplication; without one the /proc/self/exe link is
    // resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ExecutableFolder()
{
    return QFileInfo(ExecutablePath()).absolutePath();
}

QString ProgramDataFolder()
{
    const QString env = qEnvironmentVariable("VERBARIUM_DATA_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    const QString besideExe = QDir::cleanPath(ExecutableFolder() + "/../share/verbarium7");
    if (QFileInfo(besideExe).isDir())
        return besideExe;
    const QString installed = QDir::cleanPath(QStringLiteral(VB_DATA_DIR_INSTALL));
    if (QFileInfo(installed).isDir())
        return installed;
    // The candidates are tried in order, and the build folder is the last resort, returned without
    // checking that it exists.
    return QDir::cleanPath(QStringLiteral(VB_DATA_DIR_BUILD));
}

QString UserDocumentsFolder()
{
    const QString env = qEnvironmentVariable("VERBARIUM_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QDir::cleanPath(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Verbarium7");
}

namespace
{

std::string FolderProblemOf(const struct stat &st)
{
    // Meant for an lstat result, so a link is reported before anything else; the owner must match
    // the real user id.
    if (S_ISLNK(st.st_mode))
        return "is a link";
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (st.st_uid != ::getuid())
        return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    return {};
}

// A folder of this process's own when no shared private folder can be had.
QString FreshTempFolder()
{
    // The mutex and the cached name give every caller in this process the same folder. A failed
    // mkdtemp leaves it empty, so the next call tries again.
    static std::mutex mutex;
    static QString made;
    std::lock_guard lock(mutex);
    if (made.isEmpty()) {
        QByteArray pattern = QFile::encodeName(
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::TempLocation)
                + "/verbarium7-" + QString::number(::getuid()) + "-XXXXXX"));
        // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700.
        if (::mkdtemp(pattern.data()))
            made = QFile::decodeName(pattern);
    }
    return made;
}

} // namespace

std::string PrivateFolderProblem(const std::string &path, bool create)
{
    // An existing entry (EEXIST) is not an error here; what it is gets checked below.
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string("cannot be made (") + std::strerror(errno) + ")";
    struct stat st {
    };
    // lstat, so a link in the folder's place is seen rather than its target.
    if (::lstat(path.c_str(), &st) != 0)
        return std::string("cannot be read (") + std::strerror(errno) + ")";
    std::string problem = FolderProblemOf(st);
    // Group and other bits on an otherwise good folder are removed; e.g. mode 0755 becomes 0700.
    if (problem.empty() && (st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        problem = "cannot be made private";
    return problem;
}

QString TempFolder()
{
    const QString path
        = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::TempLocation)
            + "/verbarium7-" + QString::number(::getuid()));
    const std::string problem = PrivateFolderProblem(QFile::encodeName(path).toStdString());
    if (problem.empty())
        return path;
    // The cache folder is the user's own: nobody else can take a name there first.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString fallback
        = QDir::cleanPath(cache + "/verbarium7/temp-" + QString::number(::getuid()));
    QString chosen;
    // The fallback's parent is created first, and the fallback is used only if it passes the same
    // checks; otherwise this process's own mkdtemp folder is used.
    if (!cache.isEmpty() && QDir().mkpath(QFileInfo(fallback).absolutePath())
        && PrivateFolderProblem(QFile::encodeName(fallback).toStdString()).empty())
        chosen = fallback;
    else
        chosen = FreshTempFolder();
    // WarnOnce keeps repeated calls from printing the same text twice.
    WarnOnce("Temporary folder " + path.toStdString() + " " + problem + "; using "
        + (chosen.isEmpty() ? std::string("none") : chosen.toStdString()) + " instead.");
    return chosen;
}

int OpenPrivateFile(const std::string &path, int flags)
{
    // O_TRUNC is held back until the checks pass, so opening a link, a fifo or another user's file
    // never empties it.
    const bool truncate = (flags & O_TRUNC) != 0;
    // Non-blocking while opening: a fifo in its place must not stop us.
    const int fd = ::open(path.c_str(),
        (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return -1;
    struct stat st {
    };
    int err = 0;
    // Each check runs only when the ones before it passed, and the first failure's errno is kept.
    // Non-blocking mode is dropped again unless the caller asked for it.
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    else if (st.st_uid != ::getuid())
        err = EACCES;
    else if ((flags & O_NONBLOCK) == 0
        && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        err = errno;
    else if (truncate && ::ftruncate(fd, 0) != 0)
        err = errno;
    if (err != 0) {
        ::close(fd);
        // Set after close, so close cannot overwrite the reported error.
        errno = err;
        return -1;
    }
    return fd;
}

int OpenPrivateFile(const QString &path, int flags)
{
    // The path is passed in the local file-system encoding.
    return OpenPrivateFile(std::string(QFile::encodeName(path).constData()), flags);
}

void WarnOnce(const std::string &message)
{
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard lock(mutex);
    // insert reports true only for text not seen before in this process.
    if (said.insert(message).second)
        qWarning("%s", message.c_str());
}

QString ConfigFolder()
{
    return QDir::cleanPath(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/verbarium7");
}

QString SettingsFolderInfoFile()
{
    return ConfigFolder() + "/settings_folder.ini";
}

} // namespace vb::platform
