#include "controller/controller_app.h"

#include "controller/controller_core.h"
#include "controller/controller_dialogs.h"
#include "controller/later_windows.h"
#include "controller/menu_catalogue.h"
#include "controller/startup_params.h"
#include "controller/tool_launcher.h"
#include "controller/tool_window_list.h"
#include "controller/ui/main_window.h"
#include "platform/folders.h"
#include "platform/single_instance.h"
#include "platform/window_messages.h"
#include "runtime/globals.h"
#include "runtime/logging.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "settings/settings_persistence.h"
#include "vbbuf/vbbuf.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace vb::controller
{

using namespace vb::runtime;

void InitialiseControllerUnits()
{
    mini_current_tool_var = tool_controller;
    vbbuf::SetupVbbufSharing();
    const WindowId shell = vbbuf::GetShellWnd();
    if (shell == 0 || !platform::IsWindow(shell))
        vbbuf::SetAllDefaults();
    ToolWindows();
}

namespace
{

// The questions and notices of the settings files' copying and saving, as message boxes.
settings::PersistenceDialogs PersistenceMessageBoxes()
{
    settings::PersistenceDialogs d;
    d.OKtoReplaceWithNewVersion = [](const QString &file, int number) {
        QMessageBox box(QMessageBox::Question, VerbariumControllerCaption(),
            DisplayText(Msgf(Text::OKtoReplaceWithNewVersion, file, number)),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return settings::ReplaceAnswer::Yes;
        case QMessageBox::YesToAll:
            return settings::ReplaceAnswer::YesToAll;
        case QMessageBox::NoToAll:
            return settings::ReplaceAnswer::NoToAll;
        default:
            return settings::ReplaceAnswer::No;
        }
    };
    d.FailedToRename = [](const QString &oldName, const QString &newName) {
        ControllerDialogs().notice(Msgf(Text::FailedToRename, oldName, newName));
    };
    d.ProceedIfLittleDiskSpace = [](const QString &folder, qint64 bytes) {
        return QMessageBox::question(nullptr, VerbariumControllerCaption(),
                   DisplayText(Msgf(Text::ProceedIfLittleDiskSpace, folder, bytes)))
               == QMessageBox::Yes;
    };
    d.SavedOK = [](const QString &text) { ControllerDialogs().notice(Msgf(Text::SavedOK, text)); };
    d.FailedToSave
        = [](const QString &file) { ControllerDialogs().notice(Msgf(Text::FailedToSave, file)); };
    return d;
}

int g_signalPair[2] = { -1, -1 };

void OnTerminationSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPair[1], &c, 1);
}

// SIGTERM and SIGINT end the Controller as command 952 does: without questions, but with the
// tools told and the shell registration removed.
void EndOnTerminationSignals(TFormMainJan2012 &form)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPair) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPair[0], QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] { form.Terminate(); });
    std::signal(SIGTERM, OnTerminationSignal);
    std::signal(SIGINT, OnTerminationSignal);
}

// The data module: menus, image lists and the customisable menu lists.
struct DataModule {
    std::unique_ptr<MenuSettingsStore> store = MakeSharedMenuSettingsStore();
    std::unique_ptr<TDataModuleVerbarium> module;

    void DataModuleCreate()
    {
        module = std::make_unique<TDataModuleVerbarium>(*store);
        module->SetUpCustomisableMenus();
    }
    void DataModuleDestroy() { module.reset(); }
};

} // namespace

int RunController(int argc, char **argv)
{
    // Unit initialisation.
    QApplication app(argc, argv);
    InitialiseControllerUnits();

    // 1
    errno = 0;
    // 2
    QStringList parameters = QCoreApplication::arguments();
    if (!parameters.isEmpty())
        parameters.removeFirst();
    StartupParams() = ParseCommandLine(parameters);
    // 3: in a second instance this is how its request reaches the first.
    vbbuf::SetMyTempFilename(StartupParams().request, true);
    // 4
    QApplication::setApplicationDisplayName(VerbariumControllerCaption());
    QGuiApplication::setDesktopFileName(QStringLiteral("verbarium7"));
    settings::SetPersistenceDialogs(PersistenceMessageBoxes());
    // 5
    const QString iniFolder = settings::Get_Ini_Folder();
    // 6
    vbbuf::SetUserReadWriteFolder(platform::UserDocumentsFolder());
    // 7
    if (DriveAndFileExist(platform::SettingsFolderInfoFile()) && !iniFolder.isEmpty()
        && DriveAndFolderExist(iniFolder)) {
        vbbuf::SetUserReadWriteFolder(iniFolder);
    } else {
        const QString folder = vbbuf::GetUserReadWriteFolder();
        QDir().mkpath(folder);
        settings::WriteSettingsFolderInfo(folder);
        settings::CopySettingsFiles(settings::ProgramSettingsFolder(), folder);
    }

    // 8: data module, main window (with the single-instance check), progress and
    // choose-texts windows.
    DataModule data;
    data.DataModuleCreate();
    TToolLauncher launcher;
    TControllerCore core(ToolWindows(), launcher);
    int code = 0;
    {
        TFormMainJan2012 form(core, data.module.get());
        if (!form.windowId()) {
            QMessageBox::critical(nullptr, VerbariumControllerCaption(),
                QStringLiteral("The Controller cannot receive messages from the tools."));
            return 1;
        }
        platform::TadpInstanceControl instance;
        instance.MaxInstances = 1;
        bool goOn = true;
        try {
            goOn = instance.Loaded(form.windowId());
        } catch (const std::system_error &e) {
            QMessageBox::critical(
                nullptr, VerbariumControllerCaption(), QString::fromLocal8Bit(e.what()));
            return 1;
        }
        if (!goOn) {
            // Another Controller runs: it has the request and comes to the front itself.
            AddToLogFile(QStringLiteral("another Controller is running"));
            return 0;
        }
        core.SetView(&form);
        form.FormCreate();
        if (LaterWindows().createProgress)
            LaterWindows().createProgress();
        if (LaterWindows().createChooseTexts)
            LaterWindows().createChooseTexts();
        EndOnTerminationSignals(form);
        form.show();
        // 9
        code = QApplication::exec();
        core.SetView(nullptr);
    }
    data.DataModuleDestroy();
    ToolWindows().Finalise();
    // 10
    AddToLogFile(QStringLiteral("Closing Verbarium Tools"));
    // 11
    StartupParams() = TStartupParams();
    platform::FlushPostedMessages(1000);
    return code;
}

} // namespace vb::controller
