// Plot-data files open in the plot window, from a dropped file, a history entry or a request.

#include "controller_fixture.h"

#include "controller/controller_core.h"
#include "controller/later_windows.h"
#include "controller/tool_launcher.h"
#include "controller/tool_window_list.h"
#include "runtime/messages.h"
#include "vbbuf/vbbuf.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vb::controller;

TEST(PlotRequests, PlotDataFilesGoToThePlotWindow)
{
    vb::test::PrivateWorld world;
    TToolWindowRegistry registry;
    TToolLauncher launcher;
    TControllerCore core(registry, launcher);
    auto saved = LaterWindows().openPlot;
    QStringList opened;
    LaterWindows().openPlot = [&](const QString &file) { opened << file; };

    core.OpenAFile(QStringLiteral("/data/run.PLOTDATA"));
    // A second start's request in quotes, as requests naming files travel.
    vb::vbbuf::SetMyTempFilename(QStringLiteral("\"/data/other run.plotdata\""));
    core.HandleMessage(vb::runtime::msg_external_request, 0, 0);
    EXPECT_EQ(opened,
        (QStringList {
            QStringLiteral("/data/run.PLOTDATA"), QStringLiteral("/data/other run.plotdata") }));
    EXPECT_FALSE(core.OpenPlotDataFile(QStringLiteral("/data/words.lst")));
    LaterWindows().openPlot = saved;
}
