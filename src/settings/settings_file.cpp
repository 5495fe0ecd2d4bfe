/*
 * Sets up the settings file and moves its contents between disk and the shared settings buffer.
 * ReadWriteIni is the entry point. When reading, it opens the file beside the executable. On a
 * network installation it then switches to a per-user folder named in the file's NETWORK section.
 * Finally it walks the file into a snapshot taken from the buffer and stores that snapshot back.
 * When writing, it snapshots the buffer and saves it through WriteSettingsFileFromImage. A
 * process-wide handler and a test override for network detection are the only state kept between
 * calls.
 */
#include "settings/settings_file.h"

#include "platform/folders.h"
#include "runtime/logging.h"
#include "vbbuf/vbbuf.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace vb::settings {

namespace {

// Function-local static, so it exists on first use. When it is left empty, a missing file only
// makes ReadWriteIni return false.
std::function<void(const QString &)> &FailedToFindIniHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

// Any negative value means ask the file system; 1 forces a network installation, and any other
// non-negative value forces a local one.
int &NetworkOverride()
{
    static int answer = -1;
    return answer;
}

QString FolderOf(const QString &fileName)
{
    return QFileInfo(fileName).absolutePath();
}

// Strips surrounding blanks and one pair of outer quotes, then drops every quote left inside: `
// "/data/vb"  ` gives `/data/vb`, and `a"b` gives `ab`.
QString Unquoted(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith('"') && s.endsWith('"'))
        s = s.mid(1, s.size() - 2);
    s.remove('"');
    return s;
}

} // namespace

void SetFailedToFindIniHandler(std::function<void(const QString &)> handler)
{
    FailedToFindIniHandler() = std::move(handler);
}

QString IniFileBaseName()
{
    // completeBaseName drops only the last suffix, so an executable "/opt/vb/tool" gives
    // "tool.ini", and "tool.bin.exe" gives "tool.bin.ini".
    return QFileInfo(platform::ExecutablePath()).completeBaseName() + QStringLiteral(".ini");
}

QString IniFileName(const QString &folder)
{
    return QDir(folder).filePath(IniFileBaseName());
}

bool NetworkInstallation()
{
    // The test override wins whenever it is set.
    if (NetworkOverride() >= 0)
        return NetworkOverride() == 1;
    // The file-system type of the executable's folder decides, compared in lower case; "nfs4"
    // matches by prefix, while the SMB types must match exactly.
    const QByteArray type = QStorageInfo(platform::ExecutableFolder()).fileSystemType().toLower();
    return type.startsWith("nfs") || type == "cifs" || type == "smb3" || type == "smbfs";
}

void SetNetworkInstallationForTesting(int answer)
{
    NetworkOverride() = answer;
}

QString OpenSettingsFile(TMyMemIniFile &ini, const QString &fileName, const QString &folder)
{
    // Only the file-name part of `fileName` is kept, so the folder of the passed path is replaced
    // by `folder`.
    const QString path = QDir(folder).filePath(QFileInfo(fileName).fileName());
    runtime::AddToLogFile(QStringLiteral("CHANGING INI FILE"));
    runtime::AddToLogFile(QStringLiteral("selected writeable folder is ") + folder);
    runtime::AddToLogFile(QStringLiteral("ini_file_name is ") + path);
    vbbuf::SetUserReadWriteFolder(folder);
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("interfaces")));
    // When the user's file does not exist yet, `ini` is not reopened and keeps what it loaded
    // before.
    if (QFileInfo(path).isFile()) {
        runtime::AddToLogFile(QStringLiteral("now reading ") + path);
        ini.Open(path);
    }
    return path;
}

bool ReadSettingsFileIntoImage(const QString &fileName, SettingsImage &image,
                               const WalkOptions &options, std::vector<WalkIssue> *issues)
{
    TMyMemIniFile ini;
    // On a failed open, `image` is left untouched.
    if (!ini.Open(fileName))
        return false;
    ReadImageFromIni(ini, image, options, issues);
    return true;
}

bool WriteSettingsFileFromImage(const QString &fileName, const SettingsImage &image,
                                const WalkOptions &options)
{
    TMyMemIniFile ini;
    ini.Open(fileName); // so that the backup names the existing file
    ini.SaveABackup();
    WriteImageToIni(ini, image, options);
    // The result depends only on the final save; the backup's outcome is not checked.
    return ini.SaveTo(fileName);
}

bool ReadWriteIni(const QString &fileName, bool reading)
{
    QString path = fileName;
    QString folder = FolderOf(path);
    vbbuf::SetUserReadWriteFolder(folder);
    runtime::AddToLogFile(QStringLiteral("ini_file_name now open & being read is ") + path);

    WalkOptions options;
    options.network_install = NetworkInstallation();
    options.user_folder = folder;

    if (reading) {
        // A missing file calls the handler, when one is set, before the buffer is touched.
        if (!QFileInfo(path).isFile()) {
            if (FailedToFindIniHandler())
                FailedToFindIniHandler()(path);
            return false;
        }
        TMyMemIniFile ini;
        ini.Open(path);
        runtime::AddToLogFile(options.network_install ? QStringLiteral("network drive")
                                                      : QStringLiteral("local installation"));
        // Only network installations redirect to a user folder, and the folder comes from the file
        // just opened. An empty or all-quote value falls back to the documents folder even when
        // that folder does not exist.
        if (options.network_install) {
            const QString instructions =
                ini.ReadString("NETWORK", "instructions folder", platform::ExecutableFolder());
            vbbuf::SetInstructionsFolder(instructions);
            QString user = Unquoted(ini.ReadString("NETWORK", "network-read/write folder", QString()));
            if (user.isEmpty()) {
                runtime::AddToLogFile(QStringLiteral("nothing specified as default user folder"));
                user = vbbuf::GetMyDocumentsVerbarFolder();
                runtime::AddToLogFile(QStringLiteral("My Docs verbar ") + user + ' ' +
                                      (QFileInfo(user).isDir() ? QStringLiteral("EXISTS")
                                                               : QStringLiteral("DOESN'T EXIST")));
            }
            // The user's own copy replaces the path, the folder and the walk's user folder
            // together, so the later steps all point at the same place.
            path = OpenSettingsFile(ini, path, user);
            folder = user;
            options.user_folder = user;
        }
        // The snapshot starts from the live buffer rather than from defaults. It is stored back
        // only after the whole walk has run.
        SettingsImage image = ImageFromBuffer();
        options.create_folders = true;
        ReadImageFromIni(ini, image, options);
        ImageToBuffer(image);
        return true;
    }

    runtime::AddToLogFile(options.network_install ? QStringLiteral("network drive")
                                                  : QStringLiteral("local installation"));
    // Writing does no existence check; the file is created or overwritten at `path`.
    return WriteSettingsFileFromImage(path, ImageFromBuffer(), options);
}

} // namespace vb::settings
