// Starting programs detached, shell-execution of files and the freedesktop.org default
// application lookup.

#include "platform/process_start.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace vb::platform
{

// Returns false at once for an empty program. A pid pointer, when given, receives the started
// process's id from QProcess::startDetached.
bool StartDetached(
    const QString &program, const QStringList &arguments, const QString &workingFolder, qint64 *pid)
{
    if (program.isEmpty())
        return false;
    // An empty working folder becomes the program's folder when the program is an absolute path
    // ("/opt/tool/run" gives "/opt/tool"), and the current folder otherwise, because a bare name
    // has no folder until PATH is searched.
    QString folder = workingFolder;
    if (folder.isEmpty()) {
        const QFileInfo info(program);
        folder = info.isAbsolute() ? info.absolutePath() : QDir::currentPath();
    }
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setWorkingDirectory(folder);
    // A started program is on its own: it neither reads nor writes our terminal.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    // The QProcess object only configures the launch; the started program keeps running after it
    // is destroyed.
    return p.startDetached(pid);
}

// Uses Qt's command splitting: blanks separate arguments and double quotes group them, so "a \"b
// c\" d" gives a, b c and d.
QStringList SplitParameters(const QString &parameters)
{
    return QProcess::splitCommand(parameters);
}

namespace
{

// True only for a regular file (not a folder) that carries the executable permission for this
// user.
bool IsExecutableFile(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() && info.isExecutable();
}

// Splits an Exec value of a desktop entry: blanks separate, double quotes group and inside them
// a backslash escapes the next character.
QStringList SplitExec(const QString &exec)
{
    QStringList out;
    QString current;
    bool inQuotes = false;
    // `have` records that a quoted group was seen, so an empty pair of quotes still yields an
    // argument: a "" b gives "a", "" and "b".
    bool have = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            // A backslash as the very last character is kept literally. Outside quotes a backslash
            // is an ordinary character, and an unclosed quote runs to the end of the line.
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                current += exec[++i];
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            have = true;
        } else if (c.isSpace()) {
            // Runs of blanks produce no empty arguments, because nothing is pushed unless
            // characters or quotes were seen.
            if (have || !current.isEmpty())
                out << current;
            current.clear();
            have = false;
        } else {
            current += c;
        }
    }
    if (have || !current.isEmpty())
        out << current;
    return out;
}

// Reads the [Desktop Entry] group of a .desktop file.
QMap<QString, QString> ReadDesktopEntry(const QString &path)
{
    QMap<QString, QString> out;
    QFile f(path);
    // Files over 1 MiB are treated as unreadable, and the map comes back empty.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text) || f.size() > 1024 * 1024)
        return out;
    bool inEntry = false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Any group header switches reading on only for [Desktop Entry]; keys before the first
        // header are ignored too.
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=", lines whose key would be empty ("=x"), and comments. A repeated
        // key keeps its last value.
        if (!inEntry || eq <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        QString value = line.mid(eq + 1).trimmed();
        value.replace(QLatin1String("\\s"), QLatin1String(" "));
        value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        out.insert(line.left(eq).trimmed(), value);
    }
    return out;
}

// Returns the full path of the entry, or an empty string when no applications folder has it.
QString FindDesktopFile(const QString &desktopId)
{
    QStringList candidates { desktopId };
    const qsizetype dash = desktopId.indexOf(QLatin1Char('-'));
    // A dashed id is also tried as a subfolder form, splitting at the first dash only:
    // "kde-foo.desktop" is also looked up as "kde/foo.desktop".
    if (dash > 0)
        candidates << desktopId.left(dash) + QLatin1Char('/') + desktopId.mid(dash + 1);
    // Folders are searched in Qt's precedence order, and in each one the id as written is tried
    // before the subfolder form. The first existing file wins.
    for (const QString &dir :
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        for (const QString &c : candidates)
            if (QFileInfo::exists(dir + QLatin1Char('/') + c))
                return dir + QLatin1Char('/') + c;
    return {};
}

std::optional<DefaultApplication> ApplicationFromId(const QString &desktopId)
{
    const QString path = FindDesktopFile(desktopId);
    if (path.isEmpty())
        return std::nullopt;
    const QMap<QString, QString> entry = ReadDesktopEntry(path);
    // Hidden=true marks a deleted entry, and an entry without Exec cannot be started. Both give no
    // application.
    if (entry.value("Hidden") == QLatin1String("true") || !entry.contains("Exec"))
        return std::nullopt;
    DefaultApplication app;
    app.desktopId = desktopId;
    app.desktopFile = path;
    app.exec = SplitExec(entry.value("Exec"));
    if (!app.exec.isEmpty()) {
        const QString first = app.exec.first();
        // A bare program name is looked up on PATH. `program` stays empty when it is not found
        // there or when Exec splits into nothing.
        app.program = QFileInfo(first).isAbsolute() ? first : QStandardPaths::findExecutable(first);
    }
    // Categories is a ";"-separated list, so the match is on a whole item, not a substring.
    app.isTextEditor = entry.value("Categories").split(QLatin1Char(';')).contains("TextEditor");
    app.inTerminal = entry.value("Terminal") == QLatin1String("true");
    return app;
}

// The desktop ids named for `mimeType`: first those of the mimeapps.list files in their order
// of precedence, then the answer of xdg-mime, which also knows the desktop's own defaults.
QStringList DefaultIdsFor(const QString &mimeType)
{
    // Per-user config folders come first in Qt's list, so user choices precede system ones. The
    // applications folders' mimeapps.list and defaults.list follow.
    QStringList files;
    for (const QString &dir :
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << dir + QLatin1String("/mimeapps.list");
    for (const QString &dir :
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        files << dir + QLatin1String("/mimeapps.list") << dir + QLatin1String("/defaults.list");
    QStringList ids;
    for (const QString &file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text) || f.size() > 4 * 1024 * 1024)
            continue;
        bool inDefaults = false;
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inDefaults = line == QLatin1String("[Default Applications]");
                continue;
            }
            // The prefix includes "=", so "text/plain" does not match a longer type name. Every id
            // on the line is collected in order, and duplicates across files are left for the
            // caller to skip.
            if (inDefaults && line.startsWith(mimeType + QLatin1Char('=')))
                for (const QString &id :
                    line.mid(mimeType.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                    ids << id.trimmed();
        }
    }
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(xdgMime, { QStringLiteral("query"), QStringLiteral("default"), mimeType });
        // Waits at most five seconds. Output counts only when it is a single non-empty line.
        if (p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit) {
            const QString id = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            if (!id.isEmpty() && !id.contains(QLatin1Char('\n')))
                ids << id;
        } else {
            // A process that timed out or crashed is killed and reaped, for up to one more second,
            // before `p` goes out of scope.
            p.kill();
            p.waitForFinished(1000);
        }
    }
    return ids;
}

} // namespace

std::optional<DefaultApplication> DefaultApplicationForType(const QString &mimeType)
{
    QMimeDatabase db;
    QStringList types { mimeType };
    const QMimeType mt = db.mimeTypeForName(mimeType);
    // Types are tried as given and then through all their ancestors, so text/x-csrc can end at the
    // text/plain default. An unknown name is still tried on its own.
    if (mt.isValid())
        types << mt.allAncestors();
    // The first id, across all types, whose desktop entry exists and is usable wins. DefaultIdsFor
    // runs (and may spawn xdg-mime) once per type until then.
    for (const QString &type : types)
        for (const QString &id : DefaultIdsFor(type))
            if (auto app = ApplicationFromId(id))
                return app;
    return std::nullopt;
}

// The type comes from Qt's MIME database, which looks at the file name and its content.
std::optional<DefaultApplication> DefaultApplicationForFile(const QString &file)
{
    const QMimeType mt = QMimeDatabase().mimeTypeForFile(file);
    if (!mt.isValid())
        return std::nullopt;
    return DefaultApplicationForType(mt.name());
}

// Falls back to the desktop id when the Exec program could not be found on PATH.
QString FindExecutable(const QString &file)
{
    const auto app = DefaultApplicationForFile(file);
    if (!app)
        return {};
    return app->program.isEmpty() ? app->desktopId : app->program;
}

bool LaunchApplication(const DefaultApplication &app, const QString &file)
{
    QStringList args;
    // Builds the command from the Exec words. A word that is exactly %f, %F, %u or %U becomes the
    // file as one argument.
    for (const QString &a : app.exec) {
        if (a == QLatin1String("%f") || a == QLatin1String("%F") || a == QLatin1String("%u")
            || a == QLatin1String("%U")) {
            args << file;
        } else if (a.size() == 2 && a.startsWith(QLatin1Char('%'))) {
            continue; // %i %c %k and the deprecated codes
        } else {
            // Codes inside a longer word are replaced in place: "--open=%f" gives
            // "--open=/home/u/a.txt", and "%%" becomes a literal "%".
            QString x = a;
            x.replace(QLatin1String("%f"), file).replace(QLatin1String("%u"), file);
            x.replace(QLatin1String("%%"), QLatin1String("%"));
            args << x;
        }
    }
    // An Exec made only of dropped codes leaves nothing to start.
    if (args.isEmpty())
        return false;
    // The first word is removed in both cases: it is the program, replaced by its resolved path
    // when ApplicationFromId found one.
    QString program = app.program.isEmpty() ? args.first() : app.program;
    args.removeFirst();
    if (app.inTerminal) {
        // A terminal program needs a terminal window of its own.
        const QString terminal
            = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
        if (terminal.isEmpty())
            return false;
        // Prepending in this order gives "x-terminal-emulator -e /usr/bin/vim file" for Exec "vim
        // %f".
        args.prepend(program);
        args.prepend(QStringLiteral("-e"));
        program = terminal;
    }
    // The program starts in the opened file's folder.
    return StartDetached(program, args, QFileInfo(file).absolutePath());
}

bool ShellExecute(const QString &verb, const QString &file, const QString &parameters,
    const QString &workingFolder)
{
    Q_UNUSED(verb); // "open" and "runas" alike: the suite never asks for more rights
    // Executables are checked first, so a runnable script is started rather than handed to the
    // application registered for its type.
    if (IsExecutableFile(file))
        return StartDetached(file, SplitParameters(parameters), workingFolder);
    if (!QFileInfo::exists(file))
        return false;
    if (const auto app = DefaultApplicationForFile(file))
        return LaunchApplication(*app, file);
    // Without a usable default application, xdg-open gets the file as its only argument, and
    // `parameters` are not passed.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !opener.isEmpty() && StartDetached(opener, { file }, workingFolder);
}

bool TryToEdit(const QString &file)
{
    for (const char *var : { "VISUAL", "EDITOR" }) {
        // Each variable is split like a command line, so "code -w" works. An unset or blank
        // variable is skipped.
        QStringList command = SplitParameters(qEnvironmentVariable(var));
        if (command.isEmpty())
            continue;
        const QString program = command.takeFirst();
        // The file is appended after the variable's own arguments. When that editor fails to
        // start, the next variable is tried.
        if (StartDetached(program, command << file, QFileInfo(file).absolutePath()))
            return true;
    }
    // The last resort is the desktop's text/plain application, started through the same Exec
    // handling as ShellExecute.
    const auto app = DefaultApplicationForType(QStringLiteral("text/plain"));
    return app && LaunchApplication(*app, file);
}

} // namespace vb::platform
