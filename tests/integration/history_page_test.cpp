// The previous-results page with real tool processes: the grid's order, a double click opening
// a result with its tool, and the history file written back with its speed figure.

#include "controller_processes.h"
#include "wait_for.h"

#include "controller/history_model.h"

#include <QHeaderView>
#include <QTableView>

using namespace vb::test;

TEST(HistoryPage, SortsOpensWithTheToolAndKeepsTheSpeedFigure)
{
    PrivateWorld world;
    SetToolProgramFolder(QStringLiteral(VB_BIN_DIR));
    const QString folder = world.root() + QStringLiteral("/docs");
    QDir().mkpath(folder);
    vb::vbbuf::SetUserReadWriteFolder(folder);
    QStringList files;
    for (const char *name : { "alpha.lst", "beta.lst" }) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("word\t1\n");
        files << f.fileName();
    }
    {
        QFile f(folder + QStringLiteral("/history_list.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&f);
        out.setEncoding(QStringConverter::Utf16);
        out.setGenerateByteOrderMark(true);
        out << "speed:37\n" << files[0] << "\n" << files[1] << "\n";
    }
    TToolWindowRegistry registry;
    TToolLauncher launcher;
    TControllerCore core(registry, launcher);
    const TControllerDialogs savedDialogs = ControllerDialogs();
    ControllerDialogs().confirm = [](const QString &, int) { return DialogAnswer::Yes; };
    {
        TFormMainJan2012 form(core);
        core.SetView(&form);
        form.FormCreate();
        form.show();
        auto *grid = form.findChild<QTableView *>(QStringLiteral("GridHistory"));
        auto *tabs = form.findChild<QTabBar *>(QStringLiteral("TabSetHistory"));
        ASSERT_TRUE(grid && tabs);
        tabs->setCurrentIndex(2); // word lists
        ASSERT_EQ(grid->model()->rowCount(), 2);
        // A click on the name column sorts by name, descending.
        emit grid->horizontalHeader()->sectionClicked(0);
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), files[1]);
        EXPECT_NEAR(grid->columnWidth(0) * 30.0 / grid->columnWidth(1), 70.0, 1.0);

        // A double click opens the result with its tool.
        emit grid->doubleClicked(grid->model()->index(1, 0));
        VB_EXPECT_EQ_EVENTUALLY(registry.CountOf(tool_tallier), 1, 20000);
        EXPECT_EQ(LinesStarting(world.toolLog(), QStringLiteral("request ")),
            QStringList { QStringLiteral("request ") + files[0] });
        form.close();
        core.SetView(nullptr);
    }
    ControllerDialogs() = savedDialogs;
    SetToolProgramFolder(QString());
    // The speed figure read at start was written back, not 0.
    QFile f(folder + QStringLiteral("/history_list.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    EXPECT_EQ(in.readLine(), QStringLiteral("speed:37"));
}
