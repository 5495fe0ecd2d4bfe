#pragma once

// Drives on this system: a "drive" is the file system a path lives on. A drive is ready when
// the path can be reached at all; a network installation is an executable on NFS, CIFS/SMB, AFS
// or 9p; a "USB stick" is removable media as the kernel reports it (/sys/block/<disk>/removable).
// UNC names do not exist here: expanding one is the identity.

#include <QString>

namespace vb::platform
{

// True only when `path` is non-empty, its drive is ready and it is an existing file (folder).
bool DriveAndFileExist(const QString &path);
bool DriveAndFolderExist(const QString &path);

QString ExpandUNCFileName(const QString &path);

// True when `path` is on a network file system.
bool IsOnNetworkFileSystem(const QString &path);
// The file-system magic numbers (statfs f_type) that count as network file systems.
bool IsNetworkFileSystemType(long fsType);
// True when the program runs from a network file system.
bool Network_Copy();

// True when `path` is on removable media. `sysRoot` is the sysfs mount ("/sys"; tests give a
// folder of their own).
bool IsOnRemovableMedia(const QString &path, const QString &sysRoot = QStringLiteral("/sys"));
// True when the program runs from removable media.
bool RunningFromUSBStick();

} // namespace vb::platform
