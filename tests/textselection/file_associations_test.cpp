// File associations against a private XDG_DATA_HOME and XDG_CONFIG_HOME: the registry hive's
// keys, the MIME package, the Controller's entry and the default applications, set and cleared.
#include "test_helpers.h"

#include "textselection/file_associations.h"
#include "textselection/ui/form_file_associations.h"

#include "platform/registry.h"
#include "runtime/list_types.h"
#include "runtime/texts.h"
#include "runtime/tools.h"

#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb::textselection;
using vb::platform::RegistryHive;
using vb::platform::RegistryRoot;

namespace
{

// Each test gets its own temporary directory, and env points the data folder, config folder and
// registry hive file into it. The controller program path is fixed so that commands and Exec lines
// can be compared as exact text.
class FileAssociations : public ::testing::Test
{
protected:
    FileAssociations()
    {
        env.data_home = dir.path() + "/data";
        env.config_home = dir.path() + "/config";
        env.hive_file = dir.path() + "/registry.ini";
        env.controller_program = "/opt/suite/bin/verbarium7";
    }
    // Runs xdg-mime with XDG_DATA_HOME and XDG_CONFIG_HOME set to env's folders and
    // XDG_CURRENT_DESKTOP emptied, so the answer comes from the fixture's files without
    // desktop-specific lists. It waits up to 20 seconds and returns the trimmed standard output,
    // which is empty when there is no default.
    QString QueryDefault(const QString &type)
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_DATA_HOME", env.data_home);
        e.insert("XDG_CONFIG_HOME", env.config_home);
        e.insert("XDG_CURRENT_DESKTOP", "");
        p.setProcessEnvironment(e);
        p.start("xdg-mime", { "query", "default", type });
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Reads the unnamed default value of a key under Software\Classes in the current-user root of
    // the fixture's hive file; a missing key or value gives an empty string.
    QString Default(const QString &key) const
    {
        return RegistryHive(env.hive_file)
            .ReadString(RegistryRoot::CurrentUser, "Software\\Classes\\" + key, QString())
            .value_or(QString());
    }
    // Returns the file decoded as UTF-8, or an empty string when it can't be opened, so checks on
    // removed files simply find no text.
    QString Text(const QString &file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    AssociationEnvironment env;
};

} // namespace

// Only suite kinds have a MIME type: "lst" has a fixed name, "txt" has none, and every extension
// in SuiteFileExtensions gets a name under the application/x-verbarium7- prefix.
TEST(FileAssociationTypes, NamedAsTheInstalledPackageNamesThem)
{
    EXPECT_EQ(MimeTypeOfExtension("lst"), "application/x-verbarium7-word-list");
    EXPECT_TRUE(MimeTypeOfExtension("txt").isEmpty());
    for (const QString &ext : SuiteFileExtensions())
        EXPECT_TRUE(MimeTypeOfExtension(ext).startsWith("application/x-verbarium7-")) << ext;
}

TEST_F(FileAssociations, SetThenClearRemovesExactlyWhatWasAdded)
{
    // The desktop side is checked through the real xdg-utils and shared-mime-info tools, so the
    // test is skipped where either one is missing.
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty()
        || QStandardPaths::findExecutable("update-mime-database").isEmpty())
        GTEST_SKIP() << "xdg-utils and shared-mime-info are needed";
    const QString lst = MimeTypeOfExtension("lst"), kws = MimeTypeOfExtension("kws");
    // Another application already named for the key-words type stays named.
    vb::textselection::test::WriteFile(env.config_home + "/mimeapps.list",
        "[Default Applications]\n" + kws.toUtf8()
            + "=other.desktop;\ntext/plain=editor.desktop;\n");

    // The input mixes a bare extension, one with a leading dot and "txt", which is not a suite
    // kind. The outcome lists only lst and kws, without the dot, in input order.
    const AssociationOutcome set = SetFileAssociations({ "lst", ".kws", "txt" }, env);
    ASSERT_TRUE(set.ok);
    EXPECT_EQ(set.extensions, (QStringList { "lst", "kws" }));
    // The registry hive's four keys per extension.
    EXPECT_EQ(Default(".lst"), "LST_file");
    EXPECT_EQ(Default("LST_file"), "Verbarium LST_files");
    EXPECT_EQ(Default("LST_file\\DefaultIcon"),
        vb::runtime::GetFullToolFilename(vb::runtime::ToolTypeFromFileExt("lst")));
    EXPECT_EQ(Default("LST_file\\shell\\open\\command"), "\"/opt/suite/bin/verbarium7\" \"%1\"");
    // The desktop: the types known, the Controller's entry their default application.
    EXPECT_TRUE(QFileInfo::exists(env.data_home + "/mime/" + lst + ".xml"));
    EXPECT_TRUE(Text(env.data_home + "/applications/verbarium7-files.desktop")
                    .contains("Exec=\"/opt/suite/bin/verbarium7\" %f"));
    // Both types now answer with the suite's desktop id, including kws, which mimeapps.list had
    // already given to other.desktop.
    EXPECT_EQ(QueryDefault(lst), kAssociationsDesktopId);
    EXPECT_EQ(QueryDefault(kws), kAssociationsDesktopId);

    // Clearing lst removes only lst's hive keys, MIME file and default; kws keeps its default and
    // its ".kws" key.
    ASSERT_TRUE(ClearFileAssociations({ "lst" }, env).ok);
    EXPECT_FALSE(RegistryHive(env.hive_file)
                     .KeyExists(RegistryRoot::CurrentUser, "Software\\Classes\\.lst"));
    EXPECT_FALSE(RegistryHive(env.hive_file)
                     .KeyExists(RegistryRoot::CurrentUser, "Software\\Classes\\LST_file"));
    EXPECT_TRUE(QueryDefault(lst).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(env.data_home + "/mime/" + lst + ".xml"));
    EXPECT_EQ(QueryDefault(kws), kAssociationsDesktopId);
    EXPECT_EQ(Default(".kws"), "KWS_file");

    // Clearing the last extension also removes the shared MIME package and the desktop entry.
    // mimeapps.list keeps the lines written before set but loses every mention of the suite's id.
    ASSERT_TRUE(ClearFileAssociations({ "kws" }, env).ok);
    EXPECT_FALSE(QFileInfo::exists(env.data_home + "/mime/packages/verbarium7-associations.xml"));
    EXPECT_FALSE(QFileInfo::exists(env.data_home + "/applications/verbarium7-files.desktop"));
    const QString apps = Text(env.config_home + "/mimeapps.list");
    EXPECT_TRUE(apps.contains(kws + "=other.desktop;")) << apps;
    EXPECT_TRUE(apps.contains("text/plain=editor.desktop;")) << apps;
    EXPECT_FALSE(apps.contains(kAssociationsDesktopId)) << apps;
}

TEST_F(FileAssociations, ClearingWhatWasNeverSetSucceedsAndSettingNothingFails)
{
    // Clearing an extension that was never set still reports success, while setting an empty list
    // reports failure.
    EXPECT_TRUE(ClearFileAssociations({ "lst" }, env).ok);
    EXPECT_FALSE(SetFileAssociations({}, env).ok);
}

TEST_F(FileAssociations, TheWindowSetsTheCheckedKindsAndReports)
{
    // env.run becomes a stub that returns true for any program and arguments.
    env.run = [](const QString &, const QStringList &) { return true; };
    TFormFileAssociations form(env);
    QStringList notices;
    form.notice = [&notices](const QString &t) { notices << t; };
    // The list has one item per suite extension, each holding its extension in Qt::UserRole; every
    // item except "cnc" is unchecked before OK is pressed.
    auto *kinds = form.findChild<QListWidget *>("CheckGroupExtensions");
    ASSERT_EQ(kinds->count(), SuiteFileExtensions().size());
    for (int i = 0; i < kinds->count(); ++i)
        if (kinds->item(i)->data(Qt::UserRole).toString() != "cnc")
            kinds->item(i)->setCheckState(Qt::Unchecked);
    form.findChild<QPushButton *>("btnOK")->click();
    // Pressing OK gives exactly one notice, the RegistryAltered text naming cnc; it also writes
    // the ".cnc" key and accepts the dialog.
    EXPECT_EQ(notices,
        QStringList {
            vb::runtime::Msgf(vb::runtime::Text::RegistryAltered, QStringLiteral("cnc")) });
    EXPECT_EQ(Default(".cnc"), "CNC_file");
    EXPECT_EQ(form.result(), QDialog::Accepted);
}
