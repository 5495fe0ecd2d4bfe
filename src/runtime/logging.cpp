#include "runtime/logging.h"

#include "platform/folders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace vb::runtime
{

bool global_keeping_log = false;

namespace
{
struct LogFile {
    QString name;
    bool inPrivateFolder = false; // directly inside platform::TempFolder()
};

LogFile &Log()
{
    static LogFile log;
    return log;
}

// A log inside the suite's private temporary folder is opened without following a link and
// only when it is the user's own file; a log the user named elsewhere is opened as named.
bool OpenLog(QFile &f, int flags)
{
    const LogFile &log = Log();
    if (log.name.isEmpty())
        return false;
    if (!log.inPrivateFolder) {
        f.setFileName(log.name);
        const auto mode = (flags & O_TRUNC) ? QIODevice::WriteOnly | QIODevice::Truncate
                                            : QIODevice::WriteOnly | QIODevice::Append;
        return f.open(mode);
    }
    const int fd = platform::OpenPrivateFile(log.name, O_WRONLY | O_CREAT | flags);
    if (fd < 0)
        return false;
    if (f.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFile::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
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
    const QString temp = platform::TempFolder();
    LogFile &log = Log();
    if (filename.isEmpty())
        log.name = temp.isEmpty() ? QString() : temp + QStringLiteral("/VBlog.txt");
    else
        log.name = filename;
    log.inPrivateFolder
        = !temp.isEmpty() && !log.name.isEmpty() && QFileInfo(log.name).absolutePath() == temp;
}

QString GetLogFilename()
{
    return Log().name;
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
