// Where the suite's data, user documents, temporary and configuration files live.

#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace vb::platform
{

QString ExecutablePath()
{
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

QString TempFolder()
{
    const QString path
        = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::TempLocation)
            + "/verbarium7-" + QString::number(::getuid()));
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), 0700);
    struct stat st {
    };
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path;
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
