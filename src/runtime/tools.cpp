/*
 * Maps each tool identifier to a display name and an executable file name through one table
 * indexed by the identifier, and builds executable paths from a program folder that a caller may
 * override. ToolProgramFolder and SetToolProgramFolder share one function-local static string,
 * where an empty value means no override.
 */
#include "runtime/tools.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace vb::runtime
{

namespace
{
struct ToolEntry {
    const char *display;
    const char *exe;
};
// One table for display names and executable names; the installed-file table and the
// stand-in tool's symlinks use the same executable names.
constexpr ToolEntry kTools[kToolCount] = {
    { "Tallier", "tallier7" },
    { "Contexa", "contexa7" },
    { "Salient", "salient7" },
    { "Character Grams", "chargrams7" },
    { "Concgrams", "concgrams7" },
    { "Viewer and Aligner", "viewer7" },
    { "Corpus Tidier", "tidier7" },
    { "Encoding Converter", "encoder7" },
    { "Batch Renamer", "renamer7" },
    { "Web Fetcher", "fetcher7" },
    { "Language Chooser", "languages7" },
    { "Corpus Sampler", "sampler7" },
    { "File Viewer", "filesviewer7" },
    { "Pair Finder", "pairfinder7" },
    { "Version Checker", "versioncheck7" },
    { "Script Editor", "scripteditor7" },
    { "Controller", "verbarium7" },
    { "None", "" },
};

// Holds the override set by SetToolProgramFolder. The static is created on first use, so both
// functions see the same string.
QString &FolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString Tool_Name(int tool)
{
    return IsValidTool(tool) ? QString::fromLatin1(kTools[tool].display) : QString();
}

QString GetShortToolFilename(int tool)
{
    return IsValidTool(tool) ? QString::fromLatin1(kTools[tool].exe) : QString();
}

QString ToolProgramFolder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without a QCoreApplication, the running executable is found through the Linux procfs link
    // /proc/self/exe.
    QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.symLinkTarget()).absolutePath();
}

void SetToolProgramFolder(const QString &folder)
{
    QString f = folder;
    // Trailing slashes are removed but a lone "/" is kept, so "/opt/vb//" becomes "/opt/vb". An
    // empty folder clears the override.
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    FolderOverride() = f;
}

QString GetFullToolFilename(int tool)
{
    const QString name = GetShortToolFilename(tool);
    if (name.isEmpty())
        return QString();
    return ToolProgramFolder() + QLatin1Char('/') + name;
}

int ToolFromShortFilename(const QString &name)
{
    // Returns tool_none at once. The "None" row's empty executable name would give the same result
    // through the loop.
    if (name.isEmpty())
        return tool_none;
    for (int t = 0; t < kToolCount; ++t)
        if (name == QLatin1String(kTools[t].exe))
            return t;
    return tool_none;
}

} // namespace vb::runtime
