// Starting programs, default applications, folders and drives.

#include "peer_process.h"
#include "platform/drives.h"
#include "platform/folders.h"
#include "platform/process_start.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "env_guard.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace vb::platform;
using vb::test::EnvGuard;
using vb::test::WaitUntil;

namespace
{

// Missing parent folders are made first; with executable set, owner-execute is added so the script
// can run through its #! line. A failed open records a fatal failure and returns from this helper
// only, not from the test.
void WriteFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// A file that does not exist yet gives an empty string, so WaitUntil can poll it before the
// program has written anything.
QString ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A private freedesktop world: config and data folders with one text editor as the default
// application of text/plain. The editor writes its arguments into `marker`.
struct DesktopWorld {
    // Members are built in declaration order, so dir must come first: every later path and
    // EnvGuard is made from it.
    QTemporaryDir dir;
    QString marker = dir.filePath("edited.txt");
    QString editor = dir.filePath("bin/vb editor");
    EnvGuard config { "XDG_CONFIG_HOME", dir.filePath("config") };
    EnvGuard configDirs { "XDG_CONFIG_DIRS", dir.filePath("etc") };
    EnvGuard data { "XDG_DATA_HOME", dir.filePath("data") };
    EnvGuard dataDirs { "XDG_DATA_DIRS", dir.filePath("share") };
    // The empty value with false is used to take a variable away, so the host's desktop and editor
    // settings cannot steer which application runs.
    EnvGuard desktop { "XDG_CURRENT_DESKTOP", QString(), false };
    EnvGuard visual { "VISUAL", QString(), false };
    EnvGuard editorVar { "EDITOR", QString(), false };

    DesktopWorld()
    {
        // The system's MIME types, but none of its applications.
        QDir().mkpath(dir.filePath("share"));
        QFile::link("/usr/share/mime", dir.filePath("share/mime"));
        // The editor script writes each argument followed by '|' into marker, so a test checks the
        // exact arguments with one string comparison.
        WriteFile(editor, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + marker.toUtf8() + "\"\n", true);
        // Exec quotes the editor path because it holds a space; %F stands for the file list and
        // comes after the fixed --new.
        WriteFile(dir.filePath("data/applications/vbedit.desktop"),
            "[Desktop Entry]\nType=Application\nName=VB Edit\nExec=\"" + editor.toUtf8()
                + "\" --new %F\nCategories=Utility;TextEditor;\n");
        // missing.desktop is listed first and has no file, so a passing test shows the lookup
        // moves on to the next entry.
        WriteFile(dir.filePath("config/mimeapps.list"),
            "[Default Applications]\ntext/plain=missing.desktop;vbedit.desktop;\n");
    }
};

} // namespace

TEST(ProcessStart, ArgumentsReachTheProgramUntouchedInItsWorkingFolder)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.txt");
    // The arguments hold a space, a semicolon, a dollar sign and quotes; the script prints its
    // working folder, then each argument ended by '|', so any splitting or shell expansion would
    // change the output. "sh" fills $0 for sh -c.
    const QStringList args { "-c", "pwd > out.txt; printf '%s|' \"$@\" >> out.txt", "sh", "a b",
        "c;d", "$HOME", "\"q\"" };
    ASSERT_TRUE(StartDetached("/bin/sh", args, dir.path()));
    // The program runs detached, so the test polls until the output holds its first '|'.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(out).contains('|'); }));
    EXPECT_EQ(ReadFile(out), dir.path() + "\na b|c;d|$HOME|\"q\"|");
    // A missing program and an empty path both return false.
    EXPECT_FALSE(StartDetached(dir.filePath("no such program"), {}));
    EXPECT_FALSE(StartDetached(QString(), {}));
}

TEST(ProcessStart, ParameterStringsSplitLikeACommandLine)
{
    // A leading blank is dropped, and double quotes keep a path with a space as one argument while
    // the quotes themselves go.
    EXPECT_EQ(SplitParameters(" -Y"), QStringList { "-Y" });
    EXPECT_EQ(SplitParameters("\"/home/u/my file.txt\" -F"),
        (QStringList { "/home/u/my file.txt", "-F" }));
    // Only blanks give an empty list, not one empty argument.
    EXPECT_TRUE(SplitParameters("  ").isEmpty());
}

TEST(ProcessStart, ShellExecuteStartsExecutablesAndOpensDocumentsWithTheirApplication)
{
    DesktopWorld world;
    QTemporaryDir dir;
    const QString tool = dir.filePath("tool");
    const QString toolOut = dir.filePath("tool.out");
    WriteFile(tool, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + toolOut.toUtf8() + "\"\n", true);
    // An executable file is started itself, with its parameter string split like a command line.
    ASSERT_TRUE(ShellExecute("runas", tool, " \"a file.txt\" -Y"));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(toolOut).contains('|'); }));
    EXPECT_EQ(ReadFile(toolOut), "a file.txt|-Y|");

    const QString text = dir.filePath("notes.txt");
    WriteFile(text, "hello");
    // A document is opened by DesktopWorld's default text application, which receives --new and
    // the file's path.
    ASSERT_TRUE(ShellExecute("open", text, QString()));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(world.marker).contains('|'); }));
    EXPECT_EQ(ReadFile(world.marker), "--new|" + text + "|");
    // A file that does not exist returns false.
    EXPECT_FALSE(ShellExecute("open", dir.filePath("missing.txt"), QString()));
}

TEST(ProcessStart, DefaultApplicationComesFromTheMimeDatabases)
{
    DesktopWorld world;
    const auto app = DefaultApplicationForFile(world.dir.filePath("x.txt"));
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->desktopId, "vbedit.desktop");
    EXPECT_TRUE(app->isTextEditor);
    // The result is the Exec program path, without its quotes, --new or %F.
    EXPECT_EQ(FindExecutable(world.dir.filePath("x.txt")), world.editor);
    // A C source is text too: the text/plain application serves it.
    EXPECT_EQ(FindExecutable(world.dir.filePath("x.c")), world.editor);
    // No application is set up for zip files in this world, so the result is empty.
    EXPECT_EQ(FindExecutable(world.dir.filePath("x.zip")), QString());
}

TEST(ProcessStart, TryToEditPrefersVisualThenTheTextEditor)
{
    DesktopWorld world;
    const QString file = world.dir.filePath("list.txt");
    // With VISUAL and EDITOR removed, the text/plain default application is used; the file need
    // not exist.
    ASSERT_TRUE(TryToEdit(file));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(world.marker).contains('|'); }));
    EXPECT_EQ(ReadFile(world.marker), "--new|" + file + "|");

    // The marker is removed so the next wait sees only the second run's output.
    QFile::remove(world.marker);
    // VISUAL is split like a command line into the quoted editor path and -w, then the file is
    // added; --new is absent, so the desktop entry was not used.
    EnvGuard visual("VISUAL", "\"" + world.editor + "\" -w");
    ASSERT_TRUE(TryToEdit(file));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(world.marker).contains('|'); }));
    EXPECT_EQ(ReadFile(world.marker), "-w|" + file + "|");
}

TEST(Folders, SuiteFoldersFollowTheirOverridesAndStayPrivate)
{
    QTemporaryDir dir;
    {
        // The trailing slash in the override is dropped from the result.
        EnvGuard data("VERBARIUM_DATA_DIR", dir.filePath("data/"));
        EXPECT_EQ(ProgramDataFolder(), dir.filePath("data"));
    }
    {
        EnvGuard data("VERBARIUM_DATA_DIR", QString(), false);
        // Without the override, the default that comes back is an existing folder.
        EXPECT_TRUE(QFileInfo(ProgramDataFolder()).isDir());
    }
    {
        EnvGuard home("VERBARIUM_HOME", dir.filePath("home"));
        EXPECT_EQ(UserDocumentsFolder(), dir.filePath("home"));
    }
    EXPECT_TRUE(UserDocumentsFolder().endsWith("/Verbarium7"));

    EnvGuard tmp("TMPDIR", dir.path());
    const QString temp = TempFolder();
    // The per-user folder is verbarium7-<uid> under TMPDIR, e.g. verbarium7-1000 for uid 1000, and
    // is made with mode 0700.
    EXPECT_EQ(temp, dir.filePath("verbarium7-" + QString::number(::getuid())));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(QFile::encodeName(temp).constData(), 0755); // loosened by someone: tightened again
    EXPECT_EQ(TempFolder(), temp);
    ::stat(QFile::encodeName(temp).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EnvGuard config("XDG_CONFIG_HOME", dir.filePath("cfg"));
    const QString oldName = QCoreApplication::applicationName();
    // The settings file path does not follow the application name: with it changed, the path is
    // still cfg/verbarium7/settings_folder.ini. The old name is put back for later tests.
    QCoreApplication::setApplicationName("something else");
    EXPECT_EQ(SettingsFolderInfoFile(), dir.filePath("cfg/verbarium7/settings_folder.ini"));
    QCoreApplication::setApplicationName(oldName);
    EXPECT_EQ(ExecutablePath(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(ExecutableFolder(), QCoreApplication::applicationDirPath());
}

TEST(Drives, FilesFoldersAndKindsOfMedia)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("f.txt");
    WriteFile(file, "x");
    // DriveAndFileExist holds only for a file and DriveAndFolderExist only for a folder; each is
    // false for the other kind.
    EXPECT_TRUE(DriveAndFileExist(file));
    EXPECT_FALSE(DriveAndFileExist(dir.path()));
    EXPECT_TRUE(DriveAndFolderExist(dir.path()));
    EXPECT_FALSE(DriveAndFolderExist(file));
    EXPECT_FALSE(DriveAndFileExist(dir.filePath("none")));
    // A missing path and an empty string both give false.
    EXPECT_FALSE(DriveAndFileExist(QString()));
    // A plain POSIX path comes back unchanged.
    EXPECT_EQ(ExpandUNCFileName("/srv/share/x"), "/srv/share/x");

    EXPECT_TRUE(IsNetworkFileSystemType(0x6969)); // NFS
    EXPECT_TRUE(IsNetworkFileSystemType(static_cast<long>(0xFF534D42))); // CIFS
    EXPECT_FALSE(IsNetworkFileSystemType(0xEF53)); // ext4
    EXPECT_FALSE(IsNetworkFileSystemType(0x01021994)); // tmpfs
    // The temporary folder is expected on a local file system.
    EXPECT_FALSE(IsOnNetworkFileSystem(dir.path()));

    // A sysfs of our own: the file's device is a partition of a removable disk.
    struct stat st {
    };
    // The file's device numbers name the link dev/block/MAJOR:MINOR, e.g. dev/block/8:17, which
    // points at a partition folder inside a disk folder holding a removable flag.
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    QTemporaryDir sys;
    const QString disk = sys.filePath("devices/usb/block/sdz");
    WriteFile(disk + "/removable", "1\n");
    WriteFile(disk + "/sdz1/partition", "1\n");
    QDir().mkpath(sys.filePath("dev/block"));
    const QString link = sys.filePath(
        QStringLiteral("dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev)));
    ASSERT_TRUE(QFile::link(disk + "/sdz1", link));
    // The answer follows the disk's removable file above the partition: 1 gives true, and 0 below
    // gives false.
    EXPECT_TRUE(IsOnRemovableMedia(file, sys.path()));
    WriteFile(disk + "/removable", "0\n");
    EXPECT_FALSE(IsOnRemovableMedia(file, sys.path()));
    // A path that cannot be stat'ed gives false.
    EXPECT_FALSE(IsOnRemovableMedia(dir.filePath("none"), sys.path()));
}
