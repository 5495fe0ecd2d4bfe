/*
 * Registers and unregisters the suite's own file extensions for the current user in two places:
 * class keys in the registry hive, and a desktop side made of a shared-mime-info package, a hidden
 * desktop entry for the Controller and default-application lines in mimeapps.list.
 * SetFileAssociations and ClearFileAssociations first normalize the requested extensions with
 * OwnOnly and remove class keys of older names, then edit the hive. They then rebuild the package
 * and desktop entry from the kinds the package already lists, plus or minus the requested ones,
 * and finally edit the defaults. Programs are started through Run, which a caller can replace with
 * AssociationEnvironment::run; the XDG folders handed to those programs come from the same
 * environment, so every file written and every program run act on one location.
 */
#include "textselection/file_associations.h"

#include "runtime/list_types.h"
#include "runtime/tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>

namespace vb::textselection
{

namespace
{

using platform::RegistryHive;
using platform::RegistryRoot;

// Class names under which earlier versions of the suite registered their documents.
const char *const kOlderClassNames[] = { "VBWordListFile", "VBDazazevanceFile", "VBKeyWordsFile",
    "VBIndexFile", "VBChosenTextsFile", "VBScriptFile" };

QString ClassKey(const QString &name)
{
    // The class's path under the hive's class tree: ".lst" gives "Software\Classes\.lst".
    return QStringLiteral("Software\\Classes\\") + name;
}

QString ClassNameOf(const QString &ext)
{
    // The class an extension maps to, upper-cased: "lst" gives "LST_file".
    return ext.toUpper() + QStringLiteral("_file");
}

QString IconOfTool(int tool)
{
    using namespace runtime;
    // Only tool_controller, tool_tallier, tool_contexa and tool_salient have icons of their own,
    // named by their short file names; the kinds of every other tool share the utility icon.
    if (tool == tool_controller || tool == tool_tallier || tool == tool_contexa
        || tool == tool_salient)
        return GetShortToolFilename(tool);
    return QStringLiteral("verbarium7-utility");
}

QString XmlEscaped(const QString &s)
{
    return s.toHtmlEscaped();
}

QString PackagePath(const AssociationEnvironment &env)
{
    return env.data_home + QStringLiteral("/mime/packages/verbarium7-associations.xml");
}

QString DesktopPath(const AssociationEnvironment &env)
{
    return env.data_home + QStringLiteral("/applications/") + QLatin1String(kAssociationsDesktopId);
}

QString MimeAppsPath(const AssociationEnvironment &env)
{
    return env.config_home + QStringLiteral("/mimeapps.list");
}

bool WriteWhole(const QString &path, const QByteArray &bytes)
{
    // The parent folder is made first. QSaveFile writes to a temporary file and replaces the
    // target only on commit, so a failed open, a short write or a failed commit leaves any earlier
    // file as it was.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, which callers treat as "nothing listed yet".
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Run(const AssociationEnvironment &env, const QString &program, const QStringList &args)
{
    // When env.run is set, it replaces starting a process.
    if (env.run)
        return env.run(program, args);
    QProcess p;
    // The child gets the system environment with XDG_DATA_HOME and XDG_CONFIG_HOME pointing at
    // this environment's folders, so update-mime-database and xdg-mime act on the same files this
    // code writes.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_DATA_HOME"), env.data_home);
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), env.config_home);
    p.setProcessEnvironment(e);
    p.start(program, args);
    // Success needs the program to finish within 30 seconds, exit normally and return 0.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The extensions whose types our package lists now.
QStringList ExtensionsInPackage(const AssociationEnvironment &env)
{
    const QString text = QString::fromUtf8(ReadAll(PackagePath(env)));
    QStringList out;
    // Each type is searched for with a double quote on both sides, as PackageText writes it inside
    // type="...", so a type whose name begins another type's name is not taken for it. No package
    // file gives an empty list.
    for (const QString &ext : SuiteFileExtensions())
        if (text.contains(u'"' + MimeTypeOfExtension(ext) + u'"'))
            out << ext;
    return out;
}

QByteArray PackageText(const QStringList &extensions)
{
    QString s = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The suite's file types chosen in its file-associations window. -->\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    // Each extension becomes one mime-type element with its kind's description as comment, its
    // tool's icon and a glob on the extension. The description and the extension are XML-escaped;
    // the type name needs no escaping, since MimeTypeOfExtension builds it only from ASCII
    // letters, digits and dashes.
    for (const QString &ext : extensions) {
        const int list_type = runtime::ListTypeFromFileExt(ext);
        s += QStringLiteral("  <mime-type type=\"%1\">\n").arg(MimeTypeOfExtension(ext));
        s += QStringLiteral("    <comment>Verbarium Tools %1</comment>\n")
                 .arg(XmlEscaped(runtime::ListTypeDescription(list_type)));
        s += QStringLiteral("    <icon name=\"%1\"/>\n")
                 .arg(IconOfTool(runtime::ToolTypeFromListType(list_type)));
        s += QStringLiteral("    <glob pattern=\"*.%1\" weight=\"40\"/>\n  </mime-type>\n")
                 .arg(XmlEscaped(ext));
    }
    return (s + QStringLiteral("</mime-info>\n")).toUtf8();
}

QByteArray DesktopText(const AssociationEnvironment &env, const QStringList &extensions)
{
    QString types;
    for (const QString &ext : extensions)
        types += MimeTypeOfExtension(ext) + u';';
    // Backslashes are doubled before the other replacements, so the backslashes those add are not
    // doubled again; a path /a$b ends up as /a\$b inside the quotes of Exec.
    QString program = env.controller_program;
    // Desktop entries quote arguments with double quotes; these characters are escaped.
    program.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'"', QStringLiteral("\\\""))
        .replace(u'`', QStringLiteral("\\`"))
        .replace(u'$', QStringLiteral("\\$"));
    // %f lets the launcher pass one file per start. In MimeType each type is followed by a
    // semicolon, the last one included.
    return QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.4\n"
                          "Name=Verbarium Tools\nComment=Opens the suite's files in their tools\n"
                          "Exec=\"%1\" %f\nIcon=verbarium7\nTerminal=false\nNoDisplay=true\n"
                          "MimeType=%2\n")
        .arg(program, types)
        .toUtf8();
}

// Writes the package and the entry for `extensions` (both go when it is empty) and lets the
// MIME database know.
bool WriteDesktopSide(const AssociationEnvironment &env, const QStringList &extensions)
{
    bool ok = true;
    // An empty list removes both files rather than writing a package with no types.
    if (extensions.isEmpty()) {
        QFile::remove(PackagePath(env));
        QFile::remove(DesktopPath(env));
    } else {
        ok = WriteWhole(PackagePath(env), PackageText(extensions))
            && WriteWhole(DesktopPath(env), DesktopText(env, extensions));
    }
    // The packages folder is made in either case, and update-mime-database runs even after a
    // failed write, since Run is evaluated before ok; the database then matches whatever package
    // is on disk.
    QDir().mkpath(env.data_home + QStringLiteral("/mime/packages"));
    return Run(env, QStringLiteral("update-mime-database"),
               { env.data_home + QStringLiteral("/mime") })
        && ok;
}

using DefaultApps = QHash<QString, QStringList>;

// The applications mimeapps.list names as the defaults of the types.
DefaultApps ReadDefaults(const AssociationEnvironment &env, const QStringList &types)
{
    DefaultApps apps;
    QString section;
    // Only lines in the [Default Applications] section whose key is one of the types are taken.
    // The value is split on semicolons with empty parts dropped, so "a.desktop;b.desktop;" gives
    // two applications; a later line for the same type replaces an earlier one.
    for (const QString &line : QString::fromUtf8(ReadAll(MimeAppsPath(env))).split(u'\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(u'['))
            section = t;
        const qsizetype eq = t.indexOf(u'=');
        if (section == u"[Default Applications]" && eq > 0 && types.contains(t.left(eq).trimmed()))
            apps.insert(t.left(eq).trimmed(), t.mid(eq + 1).split(u';', Qt::SkipEmptyParts));
    }
    return apps;
}

// Rewrites the default-application lines of the types: `change` gets the applications named
// and gives those to keep (none: the line goes).
bool RewriteDefaults(const AssociationEnvironment &env, const QStringList &types,
    const std::function<QStringList(const QString &type, QStringList apps)> &change)
{
    const QString path = MimeAppsPath(env);
    // With no mimeapps.list there are no default lines to change, and none is created.
    if (!QFileInfo::exists(path))
        return true;
    QString section;
    QStringList kept;
    // Lines outside the section or for other types are kept exactly, untrimmed; a type's line is
    // rebuilt trimmed with a trailing semicolon, or dropped when the callback returns nothing.
    // Splitting and joining on newline keeps a final line end: "x\n" splits into "x" and "" and
    // joins back to "x\n".
    for (const QString &line : QString::fromUtf8(ReadAll(path)).split(u'\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(u'['))
            section = t;
        const qsizetype eq = t.indexOf(u'=');
        const QString type = eq > 0 ? t.left(eq).trimmed() : QString();
        if (section == u"[Default Applications]" && eq > 0 && types.contains(type)) {
            const QStringList apps = change(type, t.mid(eq + 1).split(u';', Qt::SkipEmptyParts));
            if (!apps.isEmpty())
                kept << type + u'=' + apps.join(u';') + u';';
            continue;
        }
        kept << line;
    }
    return WriteWhole(path, kept.join(u'\n').toUtf8());
}

// Our entry becomes the first default of each type (xdg-mime default); the applications named
// before stay after it, so that clearing gives them back.
bool MakeDefault(const AssociationEnvironment &env, const QStringList &types)
{
    const QString id = QLatin1String(kAssociationsDesktopId);
    // The defaults are read before xdg-mime runs, since xdg-mime default may leave only our entry
    // on the line. The callback appends each application named before that is now missing, removes
    // our id wherever it stands and puts it first: before a.desktop;b.desktop, after xdg-mime only
    // ours, result ours;a.desktop;b.desktop.
    const DefaultApps before = ReadDefaults(env, types);
    bool ok = true;
    for (const QString &type : types)
        ok = Run(env, QStringLiteral("xdg-mime"), { QStringLiteral("default"), id, type }) && ok;
    return RewriteDefaults(env, types, [&](const QString &type, QStringList apps) {
        for (const QString &app : before.value(type))
            if (!apps.contains(app))
                apps << app;
        apps.removeAll(id);
        apps.prepend(id);
        return apps;
    }) && ok;
}

// Removes our entry from the defaults of the types (other applications stay).
bool RemoveDefaults(const AssociationEnvironment &env, const QStringList &types)
{
    const QString id = QLatin1String(kAssociationsDesktopId);
    // A type whose only default was our entry loses its line altogether, because RewriteDefaults
    // drops empty results.
    return RewriteDefaults(env, types, [&id](const QString &, QStringList apps) {
        apps.removeAll(id);
        return apps;
    });
}

void RemoveOlderClasses(RegistryHive &hive)
{
    for (const char *name : kOlderClassNames)
        for (const QString &n : { QString::fromLatin1(name),
                 QStringLiteral("Verbarium ") + QString::fromLatin1(name) }) {
            // Each older class name is removed both as it stands and with the suite's name
            // prefixed, from the classes root and from the local machine's Software\Classes, only
            // where the key exists.
            if (hive.KeyExists(RegistryRoot::ClassesRoot, n))
                hive.DeleteTree(RegistryRoot::ClassesRoot, n);
            if (hive.KeyExists(RegistryRoot::LocalMachine, ClassKey(n)))
                hive.DeleteTree(RegistryRoot::LocalMachine, ClassKey(n));
        }
}

QStringList OwnOnly(const QStringList &extensions)
{
    QStringList out;
    // One leading dot is stripped, extensions that are not the suite's (MimeTypeOfExtension gives
    // empty for them) are dropped, and repeats are dropped while the first order stays: ".lst" and
    // "lst" give "lst" once. Matching is case-sensitive, so an extension must be spelled as
    // SuiteFileExtensions spells it.
    for (QString ext : extensions) {
        if (ext.startsWith(u'.'))
            ext = ext.mid(1);
        if (!MimeTypeOfExtension(ext).isEmpty() && !out.contains(ext))
            out << ext;
    }
    return out;
}

} // namespace

AssociationEnvironment AssociationEnvironment::Default()
{
    AssociationEnvironment env;
    env.data_home = qEnvironmentVariable("XDG_DATA_HOME");
    if (env.data_home.isEmpty())
        env.data_home = QDir::homePath() + QStringLiteral("/.local/share");
    env.config_home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (env.config_home.isEmpty())
        env.config_home = QDir::homePath() + QStringLiteral("/.config");
    env.controller_program = runtime::GetFullToolFilename(runtime::tool_controller);
    return env;
}

QStringList SuiteFileExtensions()
{
    // Empty parts from doubled or trailing semicolons are dropped.
    return runtime::VBFileExtensions().split(u';', Qt::SkipEmptyParts);
}

QString MimeTypeOfExtension(const QString &ext)
{
    // The empty result for a non-suite extension is what OwnOnly filters on.
    if (!SuiteFileExtensions().contains(ext))
        return {};
    // The list type's description, lower case, words joined by "-" (as the installed package).
    QString name = QStringLiteral("application/x-verbarium7-");
    bool gap = false;
    // Kept characters are ASCII letters and digits, lower-cased; each run of anything else,
    // non-ASCII letters included, becomes one dash before the next kept character. A description
    // such as "Word List (Sorted)" gives "word-list-sorted"; a leading run adds nothing, because
    // the prefix already ends with a dash, and a trailing run adds nothing, because no character
    // follows it.
    for (const QChar c : runtime::ListTypeDescription(runtime::ListTypeFromFileExt(ext))) {
        if (c.isLetterOrNumber() && c.unicode() < 128) {
            if (gap && !name.endsWith(u'-'))
                name += u'-';
            name += c.toLower();
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

AssociationOutcome SetFileAssociations(
    const QStringList &extensions, const AssociationEnvironment &env)
{
    AssociationOutcome out;
    out.extensions = OwnOnly(extensions);
    // An empty hive_file means the user's own hive.
    RegistryHive hive(env.hive_file.isEmpty() ? RegistryHive::DefaultPath() : env.hive_file);
    RemoveOlderClasses(hive);
    // Both the Controller's path and %1, which stands for the file being opened, are quoted, so
    // paths with spaces stay whole.
    const QString command = u'"' + env.controller_program + QStringLiteral("\" \"%1\"");
    // any_command records whether at least one open-command write succeeded; with none, an empty
    // extension list included, the function returns with ok false and leaves the desktop side
    // untouched.
    bool any_command = false;
    for (const QString &ext : out.extensions) {
        const QString n = ClassNameOf(ext);
        const auto root = RegistryRoot::CurrentUser;
        hive.WriteString(root, ClassKey(u'.' + ext), QString(), n);
        hive.WriteString(root, ClassKey(n), QString(), QStringLiteral("Verbarium %1s").arg(n));
        hive.WriteString(root, ClassKey(n) + QStringLiteral("\\DefaultIcon"), QString(),
            runtime::GetFullToolFilename(runtime::ToolTypeFromFileExt(ext)));
        any_command |= hive.WriteString(
            root, ClassKey(n) + QStringLiteral("\\shell\\open\\command"), QString(), command);
    }
    if (!any_command)
        return out;
    // The package lists the kinds already there plus the new ones, so setting some kinds keeps
    // those set earlier.
    QStringList now = ExtensionsInPackage(env);
    for (const QString &ext : out.extensions)
        if (!now.contains(ext))
            now << ext;
    QStringList types;
    for (const QString &ext : out.extensions)
        types << MimeTypeOfExtension(ext);
    // The desktop side is written first so that MakeDefault runs even when it failed; ok needs
    // both.
    const bool desktop = WriteDesktopSide(env, now);
    out.ok = MakeDefault(env, types) && desktop;
    return out;
}

AssociationOutcome ClearFileAssociations(
    const QStringList &extensions, const AssociationEnvironment &env)
{
    AssociationOutcome out;
    out.extensions = OwnOnly(extensions);
    out.ok = true;
    RegistryHive hive(env.hive_file.isEmpty() ? RegistryHive::DefaultPath() : env.hive_file);
    RemoveOlderClasses(hive);
    const auto root = RegistryRoot::CurrentUser;
    // Each extension's key is deleted only where it exists, and its class key only where it exists
    // while out.ok still holds.
    for (const QString &ext : out.extensions) {
        if (hive.KeyExists(root, ClassKey(u'.' + ext)))
            out.ok = hive.DeleteTree(root, ClassKey(u'.' + ext));
        const QString n = ClassNameOf(ext);
        if (hive.KeyExists(root, ClassKey(n)) && out.ok)
            out.ok = hive.DeleteTree(root, ClassKey(n));
    }
    // The cleared kinds are taken out of those the package lists; when none remain,
    // WriteDesktopSide removes both files.
    QStringList now = ExtensionsInPackage(env);
    QStringList types;
    for (const QString &ext : out.extensions) {
        types << MimeTypeOfExtension(ext);
        now.removeAll(ext);
    }
    const bool had_files
        = QFileInfo::exists(PackagePath(env)) || QFileInfo::exists(DesktopPath(env));
    // The desktop files are rewritten only when one of them exists, so clearing when nothing was
    // set runs no update-mime-database; the default lines are cleaned in any case.
    if (had_files)
        out.ok = WriteDesktopSide(env, now) && out.ok;
    out.ok = RemoveDefaults(env, types) && out.ok;
    return out;
}

} // namespace vb::textselection
