// Renders the main window and each of its pages to PNG files for people to look at, with the
// sample results in the history. Runs only when VB_SCREENSHOT_DIR names the folder to write to
// (`make screenshots`); VB_SAMPLE_RESULTS may name the folder of the sample script's results.

#include "controller_fixture.h"
#include "screenshots.h"

#include "controller/controller_core.h"
#include "controller/menu_catalogue.h"
#include "controller/tool_launcher.h"
#include "controller/tool_window_list.h"
#include "controller/ui/main_window.h"
#include "vbbuf/vbbuf.h"

#include <QApplication>
#include <QDir>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace vb::controller;

TEST(Screenshots, MainWindowAndItsPages)
{
    if (vb::test::screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::PrivateWorld world;
    const QString folder = world.root() + QStringLiteral("/docs");
    QDir().mkpath(folder);
    vb::vbbuf::SetUserReadWriteFolder(folder);
    vb::vbbuf::SetDefaultTextFolder(QStringLiteral(VB_SOURCE_DATA_DIR));
    // The sample results go into the history, as after `make run`.
    const QDir results(qEnvironmentVariable("VB_SAMPLE_RESULTS"));
    if (results.exists()) {
        QFile f(folder + QStringLiteral("/history_list.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream history(&f);
        history.setEncoding(QStringConverter::Utf16);
        history.setGenerateByteOrderMark(true);
        history << "speed:0\n";
        for (const QFileInfo &file : results.entryInfoList(QDir::Files, QDir::Name))
            if (file.suffix() != QLatin1String("txt"))
                history << file.absoluteFilePath() << "\n";
    }
    auto store = MakeSharedMenuSettingsStore();
    TDataModuleVerbarium module(*store);
    module.SetUpCustomisableMenus();
    TToolWindowRegistry registry;
    TToolLauncher launcher;
    TControllerCore core(registry, launcher);
    TFormMainJan2012 form(core, &module);
    core.SetView(&form);
    form.FormCreate();
    form.resize(1100, 760);
    form.show();
    auto *pager = form.findChild<QTabWidget *>(QStringLiteral("AdvOfficePagerMain"));
    // The sample script saves word lists and an index, no dazazevance or key-word list files.
    form.findChild<QTabBar *>(QStringLiteral("TabSetHistory"))->setCurrentIndex(2);
    for (int i = 0; i < pager->count(); ++i) {
        pager->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QString name = i == 0 ? QStringLiteral("main_window")
                                    : QStringLiteral("main_window_")
                + pager->widget(i)->objectName().remove(QStringLiteral("AdvOfficePage")).toLower();
        EXPECT_TRUE(vb::test::save(form, name + QStringLiteral(".png")));
    }
    core.SetView(nullptr);
}
