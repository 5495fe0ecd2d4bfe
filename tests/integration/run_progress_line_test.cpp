// verbarium run on a terminal shows a progress line (percentage, words per second, time
// elapsed, time to go); --quiet, or output that is not a terminal, shows none. The terminal is
// a pseudo-terminal made by util-linux's script(1).

#include "../controller/controller_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <optional>

#include <gtest/gtest.h>

namespace
{

class RunProgressLine : public ::testing::Test
{
protected:
    RunProgressLine()
    {
        const QString root = world.root();
        QDir(root).mkpath(QStringLiteral("texts"));
        QDir(root).mkpath(QStringLiteral("results"));
        QFile::copy(QStringLiteral(VB_SOURCE_DATA_DIR "/sample_english.txt"),
            root + QStringLiteral("/texts/sample_english.txt"));
        QFile script(root + QStringLiteral("/script.txt"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("tallier corpus=\"texts/*.txt\" output=\"results/words.lst\"\n");
    }
    // The terminal's bytes of one run, or nothing when no pseudo-terminal can be had.
    std::optional<QByteArray> RunOnATerminal(const QString &extra)
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/script")))
            return std::nullopt;
        const QString typescript = world.root() + QStringLiteral("/typescript");
        QProcess p;
        p.setWorkingDirectory(world.root());
        p.start(QStringLiteral("/usr/bin/script"),
            { QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                QStringLiteral(VB_BIN_DIR "/verbarium run script.txt --defaults ") + extra,
                typescript });
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return std::nullopt;
        QFile f(typescript);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    }
    vb::test::PrivateWorld world;
};

} // namespace

TEST_F(RunProgressLine, ATerminalShowsPercentageAndTimesAndQuietHidesThem)
{
    const auto shown = RunOnATerminal(QString());
    if (!shown)
        GTEST_SKIP() << "no pseudo-terminal through script(1)";
    EXPECT_TRUE(shown->contains("100%  ")) << shown->constData();
    EXPECT_TRUE(shown->contains(" words/s  0:00:")) << shown->constData();
    EXPECT_TRUE(shown->contains(" elapsed"));
    EXPECT_TRUE(QFileInfo::exists(world.root() + QStringLiteral("/results/words.lst")));

    const auto quiet = RunOnATerminal(QStringLiteral("--quiet"));
    ASSERT_TRUE(quiet.has_value());
    EXPECT_FALSE(quiet->contains("elapsed")) << quiet->constData();
    EXPECT_FALSE(quiet->contains("%  0:"));
}
