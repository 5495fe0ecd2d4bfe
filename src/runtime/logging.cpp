#include "runtime/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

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

void AppendLine(const QString &line)
{
    const QString &name = LogName();
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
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
    if (filename.isEmpty())
        LogName() = QDir::tempPath() + QStringLiteral("/VBlog.txt");
    else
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
    if (LogName().isEmpty())
        return false;
    QFile f(LogName());
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

} // namespace vb::runtime
