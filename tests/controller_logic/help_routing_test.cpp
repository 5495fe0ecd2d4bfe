/*
 * Checks the help router. It picks a help context from a widget's parent chain or a candidate
 * list, and each mode opens a local page, a web address or nothing. Every entry in HelpPages()
 * must exist, show its title and, except the contents page, link back to it.
 */
#include "controller/help_routing.h"

#include "runtime/globals.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vb::controller;

TEST(HelpRouting, BestContextWalksUpTheParents)
{
    QWidget page;
    SetHelpContext(&page, 1700);
    QWidget group(&page);
    SetHelpContext(&group, 600);
    QWidget control(&group);
    // 500 is replaced by 1700 from the page, two parents up, while 2340 is kept as given; with no
    // context and no widget the result is 1000.
    EXPECT_EQ(THelpRouter::GetTheBestHelpContext(500, &control), 1700);
    EXPECT_EQ(THelpRouter::GetTheBestHelpContext(2340, &control), 2340);
    EXPECT_EQ(THelpRouter::GetTheBestHelpContext(0, nullptr), 1000);
    // The first accepted candidate in a chain wins; an empty chain keeps the given context.
    EXPECT_EQ(THelpRouter::BestHelpContextFromChain(500, { 0, 1000, 999 }), 1000);
    EXPECT_EQ(THelpRouter::BestHelpContextFromChain(1001, {}), 1001);
}

TEST(HelpRouting, ModesOpenLocalPagesOrTheWebAddress)
{
    std::vector<QUrl> opened;
    int mode = 0;
    THelpRouter router(
        VB_SOURCE_DATA_DIR "/help", "https://help.example.org/v7",
        [&](const QUrl &url) {
            opened.push_back(url);
            return true;
        },
        [&] { return mode; });
    EXPECT_TRUE(router.HandleAHelpFileChoice(1700));
    EXPECT_TRUE(opened.back().isLocalFile());
    EXPECT_TRUE(opened.back().toLocalFile().endsWith("/help/main_settings.html"));
    // A context without a page of its own opens the contents page.
    router.HandleAHelpFileChoice(1234);
    EXPECT_TRUE(opened.back().toLocalFile().endsWith("/help/index.html"));

    mode = 1;
    vb::runtime::Global_MessageHelpCtx = 4520;
    EXPECT_TRUE(router.HandleAppHelp());
    EXPECT_EQ(opened.back().toString(), "https://help.example.org/v7/index.html?contextid=4520");

    // Mode 2 opens nothing and reports false.
    mode = 2;
    const size_t before = opened.size();
    EXPECT_FALSE(router.HandleAHelpFileChoice(1700));
    EXPECT_EQ(opened.size(), before);
}

TEST(HelpRouting, EveryNamedContextHasAPageThatLinksBackToTheContents)
{
    const QDir folder(VB_SOURCE_DATA_DIR "/help");
    for (const HelpPage &page : HelpPages()) {
        QFile f(folder.filePath(page.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page.file;
        const QString html = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(html.contains(QString::fromUtf8(page.title))) << page.file;
        if (QString(page.file) != "index.html") {
            EXPECT_TRUE(html.contains("href=\"index.html\"")) << page.file;
        }
    }
}
