/*
 * Defines the process-wide variables declared in globals.h with their starting values, the suite's
 * fixed identification strings, and small helpers for yielding, the temporary folder, the
 * user-folder marker and existence tests. The yield hook and the temporary-folder override live in
 * function-local statics, so they are built on first use. MyYieldProcess and my_temp_path read
 * those statics, and SetYieldHook and SetTempFolderForTesting replace them. AddUserFolderMarker
 * and ExpandUserFolderMarker are meant as a pair: a path stored with the marker expands back to
 * the same path under the same folder.
 */
#include "runtime/globals.h"

#include "platform/folders.h"
#include "platform/window_messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <type_traits>

#include <sys/stat.h>
#include <unistd.h>

namespace vb::runtime
{

// Keeps the runtime and platform window ids one type, so ids pass between the layers without
// conversion.
static_assert(std::is_same_v<WindowId, vb::platform::WindowId>);

bool Global_BusySetting_Components = false;
bool global_cancel_flag = false;
bool Global_run_without_error_messages = false;
QString Global_FailureMessage;
bool Global_ShellCloseDown = false;
int global_panic_state = 0;
mini_tool_type mini_current_tool_var = 17;
WindowId mini_global_own_HWnd = 0;
mini_tool_type current_tool_var = 17;
bool no_check_exit = false;
QString Global_user_ReadWrite_folder;
int Global_MessageHelpCtx = 0;
int file_reload[4] = { 0, 0, 0, 0 };

QString ChosenTextsIdentification(int signature)
{
    return QStringLiteral("VERBARIUM_CHOSEN_TEXTS_(%1)").arg(signature);
}

QString VerbariumControllerCaption()
{
    return QStringLiteral("Verbarium Tools Controller");
}

namespace
{
std::function<void()> &YieldHook()
{
    static std::function<void()> hook;
    return hook;
}
QString &TempOverride()
{
    static QString folder;
    return folder;
}
} // namespace

void MyYieldProcess()
{
    // A set hook replaces the default completely; processEvents is then not called at all.
    if (auto &hook = YieldHook()) {
        hook();
        return;
    }
    // Without an application object there is no event loop to run, so the call does nothing.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void SetYieldHook(std::function<void()> hook)
{
    YieldHook() = std::move(hook);
}

QString my_temp_path()
{
    // The testing override takes precedence over the platform folder.
    QString folder = TempOverride();
    if (folder.isEmpty())
        folder = platform::TempFolder();
    // Nothing private could be made: no folder, rather than one others may reach.
    if (folder.isEmpty())
        return {};
    // The trailing slash lets callers append a file name directly.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void SetTempFolderForTesting(const QString &folder)
{
    TempOverride() = folder;
}

namespace
{
QString WithoutTrailingSlash(QString s)
{
    // The loop stops at size 1, so "/" survives as the root, while "/home/ann//" becomes
    // "/home/ann".
    while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}
} // namespace

QString AddUserFolderMarker(const QString &value, const QString &user_folder)
{
    const QString folder = WithoutTrailingSlash(user_folder);
    // An empty folder or the root would prefix every absolute path, so no marker is added.
    if (folder.isEmpty() || folder == QLatin1String("/"))
        return value;
    if (!value.startsWith(folder))
        return value;
    if (value.size() == folder.size())
        return QString::fromLatin1(kUserFolderMarker);
    if (value.at(folder.size()) != QLatin1Char('/'))
        return value; // "/home/ann/data2" is not inside "/home/ann/data"
    // For example, folder "/home/ann/data/" and value "/home/ann/data/x.txt" give
    // "$(VBUSERFOLDER)/x.txt".
    return QString::fromLatin1(kUserFolderMarker) + value.mid(folder.size());
}

QString ExpandUserFolderMarker(const QString &value, const QString &user_folder)
{
    const QLatin1String marker(kUserFolderMarker);
    if (!value.startsWith(marker))
        return value;
    QString rest = value.mid(marker.size());
    QString folder = WithoutTrailingSlash(user_folder);
    // The marker alone stands for the folder itself.
    if (rest.isEmpty())
        return folder;
    // After trimming, only the root "/" still ends in a slash; "/" with "/x" gives "/x", and
    // "/home/ann" with "x" gives "/home/ann/x".
    if (!rest.startsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    else if (rest.startsWith(QLatin1Char('/')) && folder.endsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return folder + rest;
}

bool DriveAndFileExist(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFileInfo fi(path);
    // Folders do not count as files here, and folders alone count in DriveAndFolderExist.
    return fi.exists() && !fi.isDir();
}

bool DriveAndFolderExist(const QString &path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

} // namespace vb::runtime
