// "check now" on the main settings page and the start of the version checker.

#include "controller_fixture.h"
#include "wait_for.h"

#include "auxiliary/update_check.h"
#include "controller/controller_core.h"
#include "controller/controller_dialogs.h"
#include "controller/tool_launcher.h"
#include "controller/tool_window_list.h"
#include "controller/ui/main_window.h"
#include "runtime/tools.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb::controller;

namespace
{

class VersionCheck : public ::testing::Test
{
protected:
    VersionCheck()
        : core(registry, launcher)
    {
        saved = ControllerDialogs();
        ControllerDialogs().confirm = [](const QString &, int) { return DialogAnswer::Yes; };
        ControllerDialogs().notice = [this](const QString &text) { notices << text; };
        vb::runtime::SetToolProgramFolder(programs.path());
        QDir(programs.path()).mkpath(QStringLiteral("temp"));
    }
    ~VersionCheck() override
    {
        vb::runtime::SetToolProgramFolder(QString());
        ControllerDialogs() = saved;
    }
    // A stand-in version checker that leaves a mark when it runs.
    void WriteChecker(const QString &path, const QByteArray &mark)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho " + mark + " > '" + QFile::encodeName(ranMark()) + "'\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    static QString Sha(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(
            QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    QString ranMark() const { return programs.path() + QStringLiteral("/ran"); }
    QString checker() const { return programs.path() + QStringLiteral("/versioncheck7"); }

    vb::test::PrivateWorld world;
    QTemporaryDir programs;
    TToolWindowRegistry registry;
    TToolLauncher launcher;
    TControllerCore core;
    TControllerDialogs saved;
    QStringList notices;
};

} // namespace

TEST_F(VersionCheck, OnlyTheCheckerTheManifestNamesIsRun)
{
    WriteChecker(checker(), "installed");
    // A checksum that is not the checker's: it is not run, and the user is told why.
    core.StartVersionChecker(QString(64, QLatin1Char('0')));
    EXPECT_FALSE(QFile::exists(ranMark()));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("does not match"))) << notices[0].toStdString();
    // No checksum at all: not run either.
    core.StartVersionChecker(QString());
    EXPECT_FALSE(QFile::exists(ranMark()));

    // A newer checker waiting in temp/ replaces the installed one, then runs when it matches.
    const QString fresh = programs.path() + QStringLiteral("/temp/versioncheck7");
    WriteChecker(fresh, "fresh");
    {
        QFile f(fresh);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(
            QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
    core.StartVersionChecker(Sha(fresh));
    EXPECT_EQ(Sha(checker()), Sha(fresh));
    VB_EXPECT_EVENTUALLY(QFile::exists(ranMark()), 10000);
    QFile ran(ranMark());
    ran.open(QIODevice::ReadOnly);
    EXPECT_EQ(ran.readAll().trimmed(), QByteArray("fresh"));
}

TEST_F(VersionCheck, CheckNowNeitherWaitsNorRunsTwiceAndNamesAFailure)
{
    // A server that accepts and never answers, then goes away.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    vb::auxiliary::UpdateServerSettings server;
    server.address = QStringLiteral("http://127.0.0.1:%1/latest.txt").arg(silent.serverPort());
    ASSERT_TRUE(server.Save());

    TFormMainJan2012 form(core);
    core.SetView(&form);
    form.FormCreate();
    auto *checkNow = form.findChild<QAbstractButton *>(QStringLiteral("ButtonCheckNow"));
    auto *label = form.findChild<QLabel *>(QStringLiteral("LabelLatestVersion"));
    ASSERT_TRUE(checkNow && label);
    QElapsedTimer t;
    t.start();
    checkNow->click();
    EXPECT_LT(t.elapsed(), 2000); // the window goes on at once
    EXPECT_FALSE(checkNow->isEnabled()); // no second check while one runs
    VB_EXPECT_EVENTUALLY(silent.hasPendingConnections(), 5000);
    delete silent.nextPendingConnection(); // the server hangs up
    silent.close();
    VB_EXPECT_EVENTUALLY(checkNow->isEnabled(), 20000);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("The update check failed")))
        << label->text().toStdString();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_FALSE(notices[0].contains(QStringLiteral("no later version"), Qt::CaseInsensitive));
    core.SetView(nullptr);
}
