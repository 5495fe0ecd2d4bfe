// A batch script run from the advanced settings window's script page gives the same result
// files as the same script run by `verbarium run` with the same (factory) settings.

#include "../controller/controller_fixture.h"

#include "controller/controller_dialogs.h"
#include "controller/ui/advanced_settings.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace vb::controller;

namespace
{

// A result file's bytes with its creation time blanked (the two runs may fall in different
// seconds).
QByteArray Contents(const QString &path)
{
    // An unreadable file gives an empty array, which the caller's EXPECT_FALSE(isEmpty) reports
    // under the file's name.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Built once and matched against every creation time in the form four digits, dash, two, dash,
    // two, T, then two-digit hours, minutes and seconds.
    static const QRegularExpression time(
        QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"));
    // Latin-1 maps each byte to one character and back, so every byte outside the blanked times
    // comes back unchanged.
    return QString::fromLatin1(f.readAll())
        .replace(time, QStringLiteral("YYYY-MM-DDTHH:MM:SS"))
        .toLatin1();
}

// The script, writing its results into `results`.
QByteArray Script(const QString &root, const QString &results)
{
    // %1 is the world's root and %2 the results folder. The page script and the command-line
    // script therefore differ only in where their three commands write.
    return QStringLiteral(
        "tallier corpus=\"%1/texts/*.txt\" output=\"%1/%2/words.lst\"\n"
        "contexa corpus=\"%1/texts/*.txt\" node=\"the\" output=\"%1/%2/the.cnc\"\n"
        "tallier-index corpus=\"%1/texts/*.txt\" output=\"%1/%2/corpus.tokens\"\n")
        .arg(root, results)
        .toUtf8();
}

} // namespace

TEST(ScriptPageRun, GivesTheResultFilesOfTheCommandLine)
{
    vb::test::PrivateWorld world;
    const QString root = world.root();
    QDir(root).mkpath(QStringLiteral("texts"));
    for (const char *name : { "sample_english.txt", "reference_english.txt" })
        QFile::copy(QStringLiteral(VB_SOURCE_DATA_DIR "/") + QLatin1String(name),
            root + QStringLiteral("/texts/") + QLatin1String(name));
    for (const char *folder : { "page", "cli" }) {
        QDir(root).mkpath(QLatin1String(folder));
        QFile f(root + QStringLiteral("/script_") + QLatin1String(folder) + QStringLiteral(".txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Script(root, QLatin1String(folder)));
    }

    // Factory settings and the root as the user folder, matching the --defaults that the command
    // line gets.
    vb::vbbuf::SetAllDefaults();
    vb::vbbuf::SetUserReadWriteFolder(root);
    TFormVerbariumAdvancedSettings window(TAdvancedSettingsHooks {});
    window.pager()->setCurrentIndex(int(AdvPage::Script));
    window.findChild<QLineEdit *>(QStringLiteral("AdvFileNameEditScript"))
        ->setText(root + QStringLiteral("/script_page.txt"));
    window.findChild<QAbstractButton *>(QStringLiteral("AdvGlowButtonRunScript"))->click();
    // The click runs the whole script before it returns, so by now the page's result files are all
    // written.
    ASSERT_FALSE(window.ScriptRunning());

    QProcess cli;
    cli.setWorkingDirectory(root);
    cli.start(QStringLiteral(VB_BIN_DIR "/verbarium"),
        { QStringLiteral("run"), root + QStringLiteral("/script_cli.txt"),
            QStringLiteral("--defaults"), QStringLiteral("--quiet") });
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardOutput().toStdString();

    const QStringList results = QDir(root + QStringLiteral("/cli")).entryList(QDir::Files);
    // Fewer than four command-line results fails here, before any comparison, and prints the names
    // that were found.
    ASSERT_GE(results.size(), 4) << results.join(QLatin1Char(' ')).toStdString();
    // Both folders must hold exactly the same file names, compared as sorted lists.
    EXPECT_EQ(QDir(root + QStringLiteral("/page")).entryList(QDir::Files), results);
    for (const QString &name : results) {
        const QByteArray fromPage = Contents(root + QStringLiteral("/page/") + name);
        EXPECT_FALSE(fromPage.isEmpty()) << name.toStdString();
        EXPECT_TRUE(fromPage == Contents(root + QStringLiteral("/cli/") + name))
            << name.toStdString() << " differs";
    }
}
