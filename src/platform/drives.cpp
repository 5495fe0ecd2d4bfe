// Drive readiness, network installations and removable media.

#include "platform/drives.h"

#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace vb::platform
{

namespace
{

bool StatPath(const QString &path, struct stat &st)
{
    // An empty path fails without calling stat; stat follows links, so a link to a file counts as
    // that file.
    if (path.isEmpty())
        return false;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

QString ReadSmallFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 64 bytes are read and trimmed, enough for a sysfs flag such as "1" with its newline.
    return QString::fromLatin1(f.read(64)).trimmed();
}

} // namespace

bool DriveAndFileExist(const QString &path)
{
    struct stat st {
    };
    return StatPath(path, st) && S_ISREG(st.st_mode);
}

bool DriveAndFolderExist(const QString &path)
{
    struct stat st {
    };
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

QString ExpandUNCFileName(const QString &path)
{
    return path;
}

bool IsNetworkFileSystemType(long fsType)
{
    // Masked to 32 bits so a sign-extended f_type, such as the CIFS value with its top bit set,
    // still matches.
    switch (static_cast<unsigned long>(fsType) & 0xFFFFFFFFUL) {
    case 0x6969UL: // NFS
    case 0x517BUL: // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x5346414FUL: // AFS
    case 0x6B414653UL: // kAFS
    case 0x01021997UL: // 9p
    case 0x564C0000UL: // NCP
    case 0x73757245UL: // Coda
        return true;
    default:
        return false;
    }
}

bool IsOnNetworkFileSystem(const QString &path)
{
    struct statfs fs {
    };
    if (path.isEmpty() || ::statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return false;
    return IsNetworkFileSystemType(static_cast<long>(fs.f_type));
}

bool Network_Copy()
{
    return IsOnNetworkFileSystem(ExecutableFolder());
}

bool IsOnRemovableMedia(const QString &path, const QString &sysRoot)
{
    struct stat st {
    };
    if (!StatPath(path, st))
        return false;
    // /sys/dev/block/<major>:<minor> leads to the device; a partition's disk is its parent.
    const QString link = QStringLiteral("%1/dev/block/%2:%3")
                             .arg(sysRoot)
                             .arg(major(st.st_dev))
                             .arg(minor(st.st_dev));
    // Resolves the sysfs link to the device's folder; it is empty when the link does not exist.
    const QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return false;
    QString disk = device;
    // A partition's folder sits inside its disk's folder, and the disk's removable file is the one
    // read.
    if (QFileInfo::exists(device + QLatin1String("/partition")))
        disk = QFileInfo(device).absolutePath();
    // Anything but exactly "1", including an unreadable file, counts as not removable.
    return ReadSmallFile(disk + QLatin1String("/removable")) == QLatin1String("1");
}

bool RunningFromUSBStick()
{
    return IsOnRemovableMedia(ExecutablePath());
}

} // namespace vb::platform
