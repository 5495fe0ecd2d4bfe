// Renders the choose-texts window (the sample texts listed and chosen) and the text date
// window to PNG files for people to look at. Runs only when VB_SCREENSHOT_DIR names the folder.
#include "screenshots.h"
#include "test_session.h"

#include "textselection/ui/form_choose_texts.h"
#include "textselection/ui/form_file_associations.h"
#include "textselection/ui/form_text_file_date_and_time.h"

#include "runtime/globals.h"
#include "vbbuf/vbbuf.h"

#include <QCoreApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace vb::textselection;

using vb::test::save;
using vb::test::screenshotDir;

TEST(Screenshots, ChooseTextsAndTextDates)
{
    // Ordinary runs skip this test, so no files are written unless a screenshot folder is named.
    if (screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::TestSession session;
    QTemporaryDir temp;
    // The temporary folder is reset at the end, so later tests do not keep using a folder that has
    // been removed.
    vb::runtime::SetTempFolderForTesting(temp.path());
    vb::vbbuf::SetUserHasUsedVerbar(true);
    // Pointing the default text folder at the source data with mask *.* makes the window list the
    // sample texts as soon as it opens.
    vb::vbbuf::SetDefaultTextFolder(QStringLiteral(VB_SOURCE_DATA_DIR));
    vb::vbbuf::SetDefaultTextSpecs(QStringLiteral("*.*"));
    {
        ChooseTextsHooks hooks = ChooseTextsHooks::Default();
        // The hook is replaced so that it always reports an open tool.
        hooks.anyToolOpen = [] { return true; };
        TFormChooseTexts form(hooks);
        form.resize(1100, 640);
        form.show();
        // Listing runs without blocking the test, so the test waits up to 10 seconds for it to end
        // before selecting rows from a possibly incomplete list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.ListingInProgress(); }, 10000));
        auto *shell = form.findChild<QTableView *>(QStringLiteral("ListView_Shell"));
        // Selects each row whose short name begins with "sample_". This assumes row i of the table
        // shows item i of ShellList.
        for (int i = 0; i < form.ShellList().Count(); ++i)
            if (form.ShellList().ItemRef(i).Shortname.startsWith(QStringLiteral("sample_")))
                shell->selectionModel()->select(shell->model()->index(i, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Events are processed after storing, so the chosen list is painted before the capture.
        form.StoreSelected();
        QCoreApplication::processEvents();
        save(form, QStringLiteral("choose_texts.png"));
        // DateWindow is read only after DateAndTime has opened it.
        form.DateAndTime();
        QCoreApplication::processEvents();
        save(*form.DateWindow(), QStringLiteral("text_dates.png"));
    }
    {
        AssociationEnvironment env;
        // The association window's registry file is placed in the temporary folder.
        env.hive_file = temp.path() + QStringLiteral("/registry.ini");
        TFormFileAssociations associations(env);
        associations.resize(420, 480);
        associations.show();
        QCoreApplication::processEvents();
        save(associations, QStringLiteral("file_associations.png"));
    }
    vb::runtime::SetTempFolderForTesting({});
}
