/*
 * Runs the Controller process from start to finish. RunController builds the QApplication, parses
 * the arguments and decides whether this is the single instance before changing any settings; a
 * second start hands its request to the first Controller and exits. The first instance sets up the
 * shared buffer, the settings folder, the data module, the core and the main window, holding
 * external requests until the main window has read its own start-up request. After the event loop
 * ends, it releases the view, the data module and the registry, in that order.
 */
#include "controller/controller_app.h"

#include "controller/controller_core.h"
#include "controller/controller_dialogs.h"
#include "controller/instance_handover.h"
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
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "settings/settings_file.h"
#include "settings/settings_persistence.h"
#include "vbbuf/vbbuf.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace vb::controller
{

using namespace vb::runtime;

// Marks this process as the Controller before the buffer is shared.
void InitialiseControllerUnits()
{
    mini_current_tool_var = tool_controller;
    vbbuf::SetupVbbufSharing();
    const WindowId shell = vbbuf::GetShellWnd();
    // Defaults are reset only when no shell window is registered or the registered one is no
    // longer a live window, so a running shell's settings survive.
    if (shell == 0 || !platform::IsWindow(shell))
        vbbuf::SetAllDefaults();
    // The result is discarded; the call is made only for its effect on the registry.
    ToolWindows();
}

namespace
{

// The questions and notices of the settings files' copying and saving, as message boxes.
settings::PersistenceDialogs PersistenceMessageBoxes()
{
    // Each callback turns a persistence question or notice into a Controller dialog or a message
    // box.
    settings::PersistenceDialogs d;
    d.OKtoReplaceWithNewVersion = [](const QString &file, int number) {
        QMessageBox box(QMessageBox::Question, VerbariumControllerCaption(),
            DisplayText(Msgf(Text::OKtoReplaceWithNewVersion, file, number)),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll);
        // The four buttons map to the four replace answers; any other result, such as a box closed
        // without a choice, counts as No.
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
    // With no yes/no dialog available, the answer is No and the operation does not go ahead.
    d.ProceedIfLittleDiskSpace = [](const QString &folder, qint64 bytes) {
        const auto &dialogs = ControllerDialogs();
        return dialogs.askYesNo
            && dialogs.askYesNo(VerbariumControllerCaption(),
                Msgf(Text::ProceedIfLittleDiskSpace, folder, bytes), 0);
    };
    d.SavedOK = [](const QString &text) { ControllerDialogs().notice(Msgf(Text::SavedOK, text)); };
    d.FailedToSave
        = [](const QString &file) { ControllerDialogs().notice(Msgf(Text::FailedToSave, file)); };
    return d;
}

// A socket pair: the signal handler writes to [1], and the event loop watches [0].
int g_signalPair[2] = { -1, -1 };

// Only write() is called here, since a signal handler may use only async-signal-safe calls; the
// real work runs later on the event loop.
void OnTerminationSignal(int)
{
    const char c = 1;
    // The written byte only wakes the notifier; its value and the result of the write are ignored.
    [[maybe_unused]] auto n = ::write(g_signalPair[1], &c, 1);
}

// SIGTERM and SIGINT end the Controller as command 952 does: without questions, but with the
// tools told and the shell registration removed.
void EndOnTerminationSignals(TFormMainJan2012 &form)
{
    // If the pair cannot be made, no handlers are installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPair) != 0)
        return;
    // Parented to the form, so the notifier is deleted along with it.
    auto *notifier = new QSocketNotifier(g_signalPair[0], QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] { form.Terminate(); });
    // The handlers are installed only after the notifier is connected, so a signal always has a
    // reader waiting.
    std::signal(SIGTERM, OnTerminationSignal);
    std::signal(SIGINT, OnTerminationSignal);
}

// The data module: menus, image lists and the customisable menu lists.
struct DataModule {
    // The store is declared before the module, so it is built before it and destroyed after it;
    // the module keeps a reference to it.
    std::unique_ptr<MenuSettingsStore> store = MakeSharedMenuSettingsStore();
    std::unique_ptr<TDataModuleVerbarium> module;

    // Builds the module on the store, then sets up its customisable menus.
    void DataModuleCreate()
    {
        module = std::make_unique<TDataModuleVerbarium>(*store);
        module->SetUpCustomisableMenus();
    }
    void DataModuleDestroy() { module.reset(); }
};

} // namespace

// A second start: hands its request to the first Controller and ends. Exit code 0 when the
// first took it.
int HandOverAndEnd(platform::MessageWindow &own, WindowId first)
{
    // Runs before any settings change, so a second start leaves the buffer and the files
    // untouched.
    AddToLogFile(QStringLiteral("another Controller is running"));
    const HandoverResult handed = HandRequestToFirstController(own, first, StartupParams().request);
    // Exit code 0 means the first Controller took the request.
    if (handed.taken)
        return 0;
    const QString text = QStringLiteral("Verbarium Tools is already running, but the request \"%1\" "
                                        "could not be handed to it: %2.")
                             .arg(StartupParams().request, handed.error);
    AddToLogFile(text, true);
    std::fprintf(stderr, "%s\n", qPrintable(text));
    // The message box appears only on platforms that can display one; the offscreen and minimal
    // platforms get the log entry and stderr only.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")
        && QGuiApplication::platformName() != QLatin1String("minimal"))
        QMessageBox::warning(nullptr, VerbariumControllerCaption(), text);
    return 1;
}

// Exit code 1 means this process could not receive messages, could not settle the single-instance
// question, or handed over a request that was not taken; otherwise the code is the event loop's.
int RunController(int argc, char **argv)
{
    // Unit initialisation.
    QApplication app(argc, argv);
    mini_current_tool_var = tool_controller;
    vbbuf::SetupVbbufSharing();

    // 1
    errno = 0;
    // 2
    QStringList parameters = QCoreApplication::arguments();
    // The first argument is the program path, not a parameter.
    if (!parameters.isEmpty())
        parameters.removeFirst();
    StartupParams() = ParseCommandLine(parameters);

    // The single-instance decision comes before anything that changes the settings or asks a
    // question, so that a second start never resets the buffer or copies settings files; its
    // request goes to the first Controller, which acknowledges it.
    auto messages = std::make_unique<platform::MessageWindow>();
    // The message window has to exist before the instance check, because its id is what the check
    // registers.
    if (!messages->isValid()) {
        QMessageBox::critical(nullptr, VerbariumControllerCaption(),
            QStringLiteral("The Controller cannot receive messages from the tools: %1")
                .arg(messages->errorString()));
        return 1;
    }
    // With one instance allowed, Loaded returns false when another Controller is already
    // registered.
    platform::TadpInstanceControl instance;
    instance.MaxInstances = 1;
    try {
        // A failed instance check is shown as a critical box and ends the process with code 1.
        if (!instance.Loaded(messages->id()))
            return HandOverAndEnd(*messages, instance.previousWindow());
    } catch (const std::system_error &e) {
        QMessageBox::critical(
            nullptr, VerbariumControllerCaption(), QString::fromLocal8Bit(e.what()));
        return 1;
    }
    InitialiseControllerUnits();

    // Second starts' requests are taken (and acknowledged) from now on, and opened once the
    // main window has read its own start-up request (which opening one clears).
    TToolLauncher launcher;
    // The core exists before the main window, so second starts that arrive from here on are
    // acknowledged and their requests held, not lost.
    TControllerCore core(ToolWindows(), launcher);
    core.HoldExternalRequests(true);
    // Until the form exists, only external requests are passed to the core; every other message is
    // dropped.
    const QMetaObject::Connection early = QObject::connect(messages.get(),
        &platform::MessageWindow::messageReceived, &core, [&core](quint32 m, quint32 w, quint32 l) {
            if (m == msg_external_request)
                core.HandleMessage(m, w, l);
        });

    // 4
    QApplication::setApplicationDisplayName(VerbariumControllerCaption());
    QGuiApplication::setDesktopFileName(QStringLiteral("verbarium7"));
    // Both handlers are set before the settings folder is chosen and the files are copied, because
    // that step can ask questions and report failures.
    settings::SetPersistenceDialogs(PersistenceMessageBoxes());
    settings::SetFailedToFindIniHandler([](const QString &path) {
        if (ControllerDialogs().notice)
            ControllerDialogs().notice(Msgf(Text::FailedToFindIni, path));
    });
    // 5
    const QString iniFolder = settings::Get_Ini_Folder();
    // 6
    vbbuf::SetUserReadWriteFolder(platform::UserDocumentsFolder());
    // 7
    if (DriveAndFileExist(platform::SettingsFolderInfoFile()) && !iniFolder.isEmpty()
        && DriveAndFolderExist(iniFolder)) {
        // The saved settings folder is used only when the info file exists and the folder it names
        // is still there.
        vbbuf::SetUserReadWriteFolder(iniFolder);
    } else {
        // Otherwise the user folder is created, recorded, and filled with the program's default
        // settings files.
        const QString folder = vbbuf::GetUserReadWriteFolder();
        QDir().mkpath(folder);
        settings::WriteSettingsFolderInfo(folder);
        settings::CopySettingsFiles(settings::ProgramSettingsFolder(), folder);
    }

    // 8: data module, main window, progress and choose-texts windows.
    DataModule data;
    // The data module is built before the main window, which receives a pointer to it.
    data.DataModuleCreate();
    int code = 0;
    {
        // The early route is cut before the form takes over the message window, so no message
        // reaches the core twice.
        QObject::disconnect(early);
        TFormMainJan2012 form(core, data.module.get(), nullptr, std::move(messages));
        // Held requests are released only after the main window has read its own start-up request.
        QObject::connect(&form, &TFormMainJan2012::startUpRequestRead, &core,
            [&core] { core.HoldExternalRequests(false); });
        // The core reports to the form while it exists and is detached from it before the form
        // goes out of scope.
        core.SetView(&form);
        form.FormCreate();
        // Both slots are optional, and each is tested before it is called.
        if (LaterWindows().createProgress)
            LaterWindows().createProgress();
        if (LaterWindows().createChooseTexts)
            LaterWindows().createChooseTexts();
        // Installed after the form is built, because the notifier is parented to it and calls its
        // Terminate.
        EndOnTerminationSignals(form);
        form.show();
        // 9
        code = QApplication::exec();
        // Detaching the view first keeps late messages from reaching a destroyed form.
        core.SetView(nullptr);
    }
    // The module and the registry are finalised only after the form has gone.
    data.DataModuleDestroy();
    ToolWindows().Finalise();
    // 10
    AddToLogFile(QStringLiteral("Closing Verbarium Tools"));
    // 11
    StartupParams() = TStartupParams();
    // Gives messages already posted a chance to go out, with 1000 as the limit passed.
    platform::FlushPostedMessages(1000);
    return code;
}

} // namespace vb::controller
