/*
 * Exercises copying settings files from a program folder to a user folder. It covers the table of
 * installed files, the replace questions answered Yes, YesToAll or NoToAll, backups of replaced
 * files, renaming and copying during an update, the newer-only rule and the disk-space check.
 * Questions go through PersistenceDialogs hooks installed with SetPersistenceDialogs; each test
 * resets them at its end because the hooks capture the test's locals.
 */
#include "settings/mem_ini_file.h"
#include "settings/settings_persistence.h"
#include "test_session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb::settings;

namespace {

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // A missing file reads as <missing>, which no expected content equals, so a failed copy cannot
    // pass as empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A program folder holding the first `n` settings files, and a user folder holding older
// copies of all of them.
struct Folders {
    QTemporaryDir program, user;
    QStringList names;
    explicit Folders(int n, bool userCopies)
    {
        // SettingsFileList gives names even for a folder holding nothing yet. Program copies hold
        // new plus the name and user copies old plus the name, so each file's origin shows in its
        // content.
        names = SettingsFileList(program.path()).mid(0, n);
        for (const QString &name : names) {
            WriteFile(QDir(program.path()).filePath(name), "new " + name.toUtf8());
            if (userCopies)
                WriteFile(QDir(user.path()).filePath(name), "old " + name.toUtf8());
        }
    }
    QString target(const QString &name) const { return QDir(user.path()).filePath(name); }
};

} // namespace

TEST(InstalledFiles, TableShape)
{
    const auto &files = InstalledFiles();
    ASSERT_EQ(files.size(), 136u);
    // Each archive is introduced by its ".zip" row, and every row belongs to the archive
    // introduced last.
    QString archive;
    // The loop takes each row of kind 4 as an archive's introduction; rows before the first such
    // row must name no archive.
    for (const InstalledFile &f : files) {
        if (f.kind == 4)
            archive = QString(f.base) + ".zip";
        EXPECT_EQ(archive, QString(f.archive)) << f.base;
    }
    QTemporaryDir empty;
    const QStringList list = SettingsFileList(empty.path());
    // Only settings files are listed: ini, text and xml names are in, while the program itself is
    // not.
    EXPECT_EQ(list.size(), 38);
    EXPECT_TRUE(list.contains("verbarium7.ini"));
    EXPECT_TRUE(list.contains("VB7_language_choices.ini"));
    EXPECT_TRUE(list.contains("SAYINGS.TXT"));
    EXPECT_TRUE(list.contains("custom_tag_settings.xml"));
    EXPECT_FALSE(list.contains("verbarium7.exe"));
}

TEST(SettingsCopy, SameFolderCopiesNothing)
{
    Folders f(3, false);
    int asked = 0;
    PersistenceDialogs d;
    d.OKtoReplaceWithNewVersion = [&](const QString &, int) { ++asked; return ReplaceAnswer::Yes; };
    SetPersistenceDialogs(d);
    // Target equals source once the trailing slash is ignored, so nothing is asked and no backup
    // appears.
    CopySettingsFiles(f.program.path(), f.program.path() + "/");
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFile::exists(QDir(f.program.path()).filePath("verbarium7.bak")));
    // Empty hooks are restored so later tests do not call lambdas whose captured locals are gone.
    SetPersistenceDialogs({});
}

TEST(SettingsCopy, NoToAllAtTheThirdFileStopsThere)
{
    Folders f(6, true);
    std::vector<int> asked;
    PersistenceDialogs d;
    d.OKtoReplaceWithNewVersion = [&](const QString &, int number) {
        asked.push_back(number);
        // The second argument is the number of the file being asked about. Answering NoToAll at
        // the third leaves files 3 to 6 old and ends the questions, while files 1 and 2 were
        // replaced.
        return asked.size() == 3 ? ReplaceAnswer::NoToAll : ReplaceAnswer::Yes;
    };
    SetPersistenceDialogs(d);
    CopySettingsFiles(f.program.path(), f.user.path());
    EXPECT_EQ(asked.size(), 3u);
    for (int i = 0; i < f.names.size(); ++i)
        EXPECT_EQ(ReadFile(f.target(f.names[i])), (i < 2 ? "new " : "old ") + f.names[i].toUtf8());
    SetPersistenceDialogs({});
}

TEST(SettingsCopy, YesToAllCopiesTheRestKeepingBackups)
{
    Folders f(6, true);
    int asked = 0;
    PersistenceDialogs d;
    // YesToAll at the first question answers for the rest, so only one question is asked.
    d.OKtoReplaceWithNewVersion = [&](const QString &, int) { ++asked; return ReplaceAnswer::YesToAll; };
    SetPersistenceDialogs(d);
    CopySettingsFiles(f.program.path(), f.user.path());
    EXPECT_EQ(asked, 1);
    for (const QString &name : f.names) {
        EXPECT_EQ(ReadFile(f.target(name)), "new " + name.toUtf8());
        // Each replaced file keeps its former content under the name BackupNameFor gives.
        EXPECT_EQ(ReadFile(BackupNameFor(f.target(name))), "old " + name.toUtf8()) << name.toStdString();
    }
    SetPersistenceDialogs({});
}

TEST(SettingsCopy, UpdateRenamesOlderLanguageFileAndCopiesInterfaceFiles)
{
    vb::test::TestSession session;
    QTemporaryDir program, user;
    WriteFile(QDir(program.path()).filePath("interfaces/deutsch.lng"), "VBYes=Ja\n");
    WriteFile(QDir(user.path()).filePath("language_choices.ini"), "[English]\n");
    SetProgramSettingsFolderForTesting(program.path());
    // The older language_choices.ini is renamed with its content unchanged, and files in the
    // program's interfaces subfolder are copied to the user folder.
    UpdateUserFolderFiles(user.path());
    SetProgramSettingsFolderForTesting({});
    EXPECT_FALSE(QFile::exists(QDir(user.path()).filePath("language_choices.ini")));
    EXPECT_EQ(ReadFile(QDir(user.path()).filePath("VB7_language_choices.ini")), "[English]\n");
    EXPECT_EQ(ReadFile(QDir(user.path()).filePath("interfaces/deutsch.lng")), "VBYes=Ja\n");
}

TEST(SettingsCopy, UpdateOffersOnlyNewerFiles)
{
    Folders f(2, true);
    // The user's first copy is newer than the program's, the second older.
    const QDateTime now = QDateTime::currentDateTime();
    QFile a(f.target(f.names[0])), b(f.target(f.names[1]));
    // Qt sets file times only on an open file, hence the opens.
    a.open(QIODevice::ReadWrite);
    a.setFileTime(now.addDays(1), QFileDevice::FileModificationTime);
    b.open(QIODevice::ReadWrite);
    b.setFileTime(now.addDays(-1), QFileDevice::FileModificationTime);
    a.close();
    b.close();
    QStringList asked;
    PersistenceDialogs d;
    d.OKtoReplaceWithNewVersion = [&](const QString &file, int) { asked << file; return ReplaceAnswer::Yes; };
    SetPersistenceDialogs(d);
    SetProgramSettingsFolderForTesting(f.program.path());
    UpdateUserFolderFiles(f.user.path());
    SetProgramSettingsFolderForTesting({});
    SetPersistenceDialogs({});
    // Only the copy dated a day back is older than the program's file, so it alone is offered and
    // replaced; the one dated a day ahead keeps its old content.
    EXPECT_EQ(asked, QStringList{f.target(f.names[1])});
    EXPECT_EQ(ReadFile(f.target(f.names[0])), "old " + f.names[0].toUtf8());
    EXPECT_EQ(ReadFile(f.target(f.names[1])), "new " + f.names[1].toUtf8());
}

TEST(SettingsCopy, LittleDiskSpaceAsksAndMayStop)
{
    Folders f(2, false);
    qint64 needed = 0;
    PersistenceDialogs d;
    d.ProceedIfLittleDiskSpace = [&](const QString &, qint64 bytes) { needed = bytes; return false; };
    SetPersistenceDialogs(d);
    // More room than any disk has: the question is asked and "no" copies nothing.
    EXPECT_FALSE(ProceedIfLittleDiskSpace(f.user.path(), qint64(1) << 62));
    EXPECT_EQ(needed, qint64(1) << 62);
    // The hook still answers no, so true shows no question was asked for the usual amount, given a
    // disk with that much room.
    EXPECT_TRUE(ProceedIfLittleDiskSpace(f.user.path(), kSettingsCopySpace));
    SetPersistenceDialogs({});
}
