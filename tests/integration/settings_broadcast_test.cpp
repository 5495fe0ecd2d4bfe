// A change on a settings page of the main window reaches every open tool at once.

#include "controller_processes.h"
#include "wait_for.h"

#include "controller/ui/settings_table.h"

#include <QSpinBox>
#include <QTabWidget>

using namespace vb::test;

TEST_F(ControllerWithTools, AChangedSettingIsAnnouncedToEveryOpenTool)
{
    ASSERT_TRUE(core.LaunchTool(tool_tallier));
    ASSERT_TRUE(core.LaunchTool(tool_contexa));
    auto *pager = form->findChild<QTabWidget *>(QStringLiteral("AdvOfficePagerMain"));
    pager->setCurrentIndex(static_cast<int>(MainPage::Chargrams));
    auto *minChars = form->findChild<QSpinBox *>(QStringLiteral("AdvSpinEditChargramMinChars"));
    ASSERT_NE(minChars, nullptr);
    minChars->setValue(minChars->value() + 1);
    // Both tools were told 233 (settings changed) and read the buffer again.
    VB_EXPECT_EQ_EVENTUALLY(
        LinesStarting(world.toolLog(), QStringLiteral("received 1025 233 16")).size(), 2, 10000);
    EXPECT_EQ(vb::vbbuf::GetCharGramSettings().min_characters, minChars->value());
}
