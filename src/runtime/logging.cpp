#include "runtime/logging.h"

#include "platform/folders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

namespace vb::runtime
{

bool global_keeping_log = false;

namespace
{
QString &LogName()
{
    static QString name;
    return name;
}

// A log inside the suite's private temporary folder is opened without following a link and
// only when it is the user's own file; a log the user named is opened as named.
bool OpenLog(QFile &f, int flags)
{
    const QString &name = LogName();
    if (name.isEmpty())
        return false;
    const QString temp = platform::TempFolder();
    if (temp.isEmpty() || QFileInfo(name).absolutePath() != temp) {
        f.setFileName(name);
        const auto mode = (flags & O_TRUNC) ? QIODevice::WriteOnly | QIODevice::Truncate
                                            : QIODevice::WriteOnly | QIODevice::Append;
        return f.open(mode);
    }
    const int fd = platform::OpenPrivateFile(name, O_WRONLY | O_CREAT | flags);
    return fd >= 0 && f.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFile::AutoCloseHandle);
}

void AppendLine(const QString &line)
{
    QFile f;
    if (!OpenLog(f, O_APPEND))
        return;
    f.write(line.toUtf8());
    f.write("\n");
}
} // namespace

void AddToLogFile(const QString &text, bool force)
{
    if (!global_keeping_log && !force)
        return;
    AppendLine(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"))
        + QLatin1Char(' ') + text);
}

void SetLogFilename(const QString &filename)
{
    // Without a name: the suite's private temporary folder (a fixed name in the system's
    // temporary folder could be a link planted by another user).
    if (filename.isEmpty()) {
        const QString temp = platform::TempFolder();
        LogName() = temp.isEmpty() ? QString() : temp + QStringLiteral("/VBlog.txt");
    } else
        LogName() = filename;
}

QString GetLogFilename()
{
    return LogName();
}

void SetLogging(bool on)
{
    global_keeping_log = on;
}

void StartNewLogSection()
{
    if (!global_keeping_log)
        return;
    AppendLine(QString());
    AppendLine(QStringLiteral("==================== ")
        + QDateTime::currentDateTime().toString(Qt::ISODate)
        + QStringLiteral(" ===================="));
}

bool ClearLogFileContents()
{
    QFile f;
    return OpenLog(f, O_TRUNC);
}

} // namespace vb::runtime
