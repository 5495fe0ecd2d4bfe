/*
 * Receives the tools' messages and commands and acts on them through the tool registry, the
 * launcher, the view and the LaterWindows() slots. HandleMessage decodes each message and passes
 * it to HandleCommand, HandleExtra, HandleRelay or HandleExternalRequest. External requests from
 * second starts are acknowledged at once, and they are held while HoldExternalRequests(true) is in
 * force. File opening, shutting down the tools and starting the version checker live here as well.
 * The view pointer is never null: a built-in no-op view stands in until SetView is given a real
 * one.
 */
#include "controller/controller_core.h"

#include "auxiliary/languages.h"
#include "auxiliary/progress_window_logic.h"
#include "controller/controller_dialogs.h"
#include "controller/help_routing.h"
#include "controller/later_windows.h"
#include "controller/startup_params.h"
#include "platform/folders.h"
#include "platform/process_start.h"
#include "platform/window_messages.h"
#include "runtime/list_types.h"
#include "runtime/logging.h"
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "settings/settings_file.h"
#include "vbbuf/shell_messages.h"
#include "vbbuf/vbbuf.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace vb::controller
{

using namespace vb::runtime;

// The default hooks ask the platform which application opens a file, and wait by running a local
// event loop.
TControllerCore::Hooks TControllerCore::Hooks::Default()
{
    Hooks h;
    // False when no default application is known for the file.
    h.opensInTextEditor = [](const QString &file) {
        const auto app = platform::DefaultApplicationForFile(file);
        return app && app->isTextEditor;
    };
    // Messages keep being delivered during the wait because the local loop runs them; the timer
    // ends the loop after `ms`.
    h.waitForMessages = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    return h;
}

// A null view is replaced by m_noView, so every m_view-> call is safe to make.
TControllerCore::TControllerCore(TToolWindowRegistry &registry, TToolLauncher &launcher,
    TControllerView *view, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_launcher(launcher)
    , m_view(view ? view : &m_noView)
    , m_hooks(std::move(hooks))
{
}

TControllerCore::~TControllerCore() = default;

// The progress logic is made on first use and kept from then on.
auxiliary::TProgressWindowLogic &TControllerCore::progressLogic()
{
    if (!m_progress)
        m_progress = std::make_unique<auxiliary::TProgressWindowLogic>();
    return *m_progress;
}

void TControllerCore::HandleMessage(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)
{
    switch (msg) {
    case msg_command: {
        const auto c = MessageFromCallingProgram(wParam, lParam);
        HandleCommand(c.command, c.sender_tool, c.lparam);
        break;
    }
    case msg_extra: {
        const auto e = MessageExtraFromCallingProgram(wParam, lParam);
        HandleExtra(e.command, e.value);
        break;
    }
    case msg_tool_active:
        // Ignores reports about the Controller's own window and about invalid tool numbers;
        // otherwise it makes that tool current and activates its window.
        if (lParam != mini_global_own_HWnd && IsValidTool(static_cast<int>(wParam))) {
            current_tool_var = static_cast<mini_tool_type>(wParam);
            m_registry.List(static_cast<int>(wParam)).Activate(lParam);
        }
        break;
    case msg_relay:
        HandleRelay(MessageFromCallingProgram(wParam, lParam).command);
        break;
    case msg_tool_started: {
        const int tool = static_cast<int>(wParam);
        if (!IsValidTool(tool))
            break;
        // The timed entry is written only when logging is on.
        if (global_keeping_log)
            AddToLogFile(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))
                + QStringLiteral(": ") + Msgf(Text::VBStartingATool, Tool_Name(tool)));
        // An lParam of 0 carries no window, so only the view and the launcher are told.
        if (lParam != 0)
            m_registry.List(tool).AddAWindow(lParam);
        m_view->RefreshToolState();
        // Tells the launcher that the tool it started has reported in.
        m_launcher.SetToolStarted();
        break;
    }
    case msg_tool_closed: {
        const int tool = static_cast<int>(wParam);
        if (!IsValidTool(tool))
            break;
        AddToLogFile(Msgf(Text::VBClosedATool, Tool_Name(tool)));
        // A window of 0 leaves the list unchanged.
        if (lParam != 0) {
            auto &list = m_registry.List(tool);
            list.Delete(list.IndexOfAWindow(lParam));
        }
        m_view->RefreshToolState();
        break;
    }
    case msg_external_request:
        HandleExternalRequest(wParam, lParam);
        break;
    default:
        break;
    }
}

// Most commands end by bringing the main window to the front; the cases that clear bringToFront
// leave the window where it is.
void TControllerCore::HandleCommand(
    std::uint16_t command, std::uint8_t senderTool, std::uint32_t lParam)
{
    auto &later = LaterWindows();
    bool bringToFront = true;
    switch (command) {
    // Starts the tool with the short file name of the sending tool as its parameters.
    case cmd_start_dazazevance_with_sender:
        LaunchTool(tool_contexa, GetShortToolFilename(senderTool));
        break;
    case cmd_show_tool_settings:
        switch (current_tool_var) {
        case tool_tallier:
            m_view->ShowPage(MainPage::Tallier);
            break;
        case tool_contexa:
            m_view->ShowPage(MainPage::Contexa);
            break;
        case tool_salient:
            m_view->ShowPage(MainPage::Salient);
            break;
        case tool_chargrams:
            m_view->ShowPage(MainPage::Chargrams);
            break;
        case tool_concgrams:
            m_view->ShowPage(MainPage::Concgrams);
            break;
        default:
            break;
        }
        break;
    case cmd_adv_index_page:
    case cmd_adv_file_dates_page:
    case cmd_adv_colours_page:
    case cmd_adv_lists_page_1330:
    case cmd_adv_lists_page_1460:
    case cmd_adv_tags_page:
    case cmd_adv_lists_page_2795:
    case cmd_adv_index_page_2880:
    case cmd_adv_advanced_page:
        OpenAdvancedSettings(command, senderTool);
        break;
    // These commands need no action of their own; the front-raising at the end is their whole
    // effect.
    case cmd_bring_to_front_110:
    case cmd_bring_to_front_111:
    case cmd_bring_to_front_495:
    case cmd_bring_to_front_5040:
        break;
    // Chooses " -F" when temporary string 2 is empty and " -Y" otherwise.
    case cmd_start_dazazevance_with_switch:
        LaunchTool(tool_contexa,
            vbbuf::GetATempString(2).isEmpty() ? QStringLiteral(" -F") : QStringLiteral(" -Y"));
        break;
    case cmd_reload_languages:
        m_view->ReloadLanguageList();
        m_view->ShowPage(MainPage::Languages);
        break;
    // When the choose-texts window does not exist, nothing is reloaded and the main window is
    // still brought to the front.
    case cmd_new_choice_of_texts:
        if (later.chooseTextsExists && later.chooseTextsExists()) {
            m_view->ShowChosenTextsButton();
            if (later.chooseTextsReloadChosen)
                later.chooseTextsReloadChosen(senderTool);
            bringToFront = false;
        }
        break;
    case cmd_refresh_custom_tags:
        m_view->RefreshCustomTagChoices();
        break;
    case cmd_results_saved: {
        const QString name = vbbuf::GetMyTempFilename();
        m_view->ResultsSaved(name);
        bringToFront = false;
        break;
    }
    case cmd_relay_701:
        TToolWindowHolder(m_registry.List(current_tool_var).FirstWindow(), &m_registry.hooks())
            .TellACommand(cmd_relay_701);
        break;
    case cmd_show_about:
        m_view->ShowPage(MainPage::About);
        break;
    case cmd_terminate:
        m_view->Terminate();
        bringToFront = false;
        break;
    case cmd_show_languages_1130:
    case cmd_show_languages_1140:
    case cmd_choose_language:
        m_view->ShowPage(MainPage::Languages);
        break;
    case cmd_choose_texts:
    case cmd_choose_texts_1241:
        m_view->BringMainToForeground();
        if (later.chooseTextsCommand)
            later.chooseTextsCommand(cmd_choose_texts);
        break;
    case cmd_show_colours:
        m_view->ShowPage(MainPage::Colours);
        break;
    case cmd_reset_colours:
        m_view->ShowPage(MainPage::Colours);
        m_view->ResetColours();
        break;
    case cmd_close:
        m_view->CloseMainWindow();
        break;
    case cmd_show_folders:
        m_view->ShowPage(MainPage::Folders);
        break;
    // The window named in lParam is marked empty or not empty in the current tool's list.
    case cmd_window_empty:
    case cmd_window_not_empty:
        m_registry.List(current_tool_var).SetEmptiness(lParam, command == cmd_window_empty);
        bringToFront = false;
        break;
    // Only senders up to tool_salient can be started this way.
    case cmd_start_sender_tool:
        if (senderTool <= tool_salient)
            StartToolFromButton(senderTool);
        bringToFront = false;
        break;
    case cmd_script_progress:
        if (later.scriptProgress)
            later.scriptProgress();
        break;
    default:
        bringToFront = false;
        // Unknown commands are ignored, except progress commands, which go to the progress
        // window's slot when it is set and to the built-in progress logic otherwise.
        if (IsProgressCommand(command)) {
            const std::uint32_t wParam = MakeCommandWParam(command, senderTool);
            if (later.progressMessage)
                later.progressMessage(command, wParam, lParam);
            else
                progressLogic().HandleOne(command, wParam, lParam);
        }
        break;
    }
    if (bringToFront)
        m_view->BringToFront();
}

void TControllerCore::OpenAdvancedSettings(std::uint16_t command, std::uint8_t senderTool)
{
    AdvancedPage page = AdvancedPage::Advanced;
    int listsTab = 0;
    switch (command) {
    case cmd_adv_lists_page_1330:
    case cmd_adv_lists_page_1460:
    case cmd_adv_lists_page_2795:
        page = AdvancedPage::Lists;
        // The lists page opens on tab 2 for tool_tallier, tab 1 for tool_salient and tab 0 for any
        // other sender.
        listsTab = senderTool == tool_tallier ? 2 : senderTool == tool_salient ? 1 : 0;
        break;
    case cmd_adv_index_page:
    case cmd_adv_index_page_2880:
        page = AdvancedPage::Index;
        break;
    case cmd_adv_file_dates_page:
        page = AdvancedPage::FileDates;
        break;
    case cmd_adv_colours_page:
        page = AdvancedPage::Colours;
        break;
    case cmd_adv_tags_page:
        page = AdvancedPage::Tags;
        break;
    default:
        page = AdvancedPage::Advanced;
        break;
    }
    if (LaterWindows().openAdvancedSettings)
        LaterWindows().openAdvancedSettings(page, listsTab);
    AddToLogFile(QStringLiteral("advanced settings %1").arg(command));
}

void TControllerCore::HandleRelay(std::uint16_t command)
{
    // file_reload[kind] of 1 tells the tools the list was loaded and 2 that it was cleared; any
    // other value sends nothing.
    auto byReload = [this](int kind, std::uint16_t loaded, std::uint16_t cleared) {
        if (file_reload[kind] == 1)
            TellAllTools(loaded);
        else if (file_reload[kind] == 2)
            TellAllTools(cleared);
    };
    switch (command) {
    case cmd_relay_95:
    case cmd_relay_701:
        TellAllTools(command);
        break;
    case cmd_lemma_list_changed:
        byReload(0, cmd_lemma_list_loaded, cmd_lemma_list_cleared);
        break;
    case cmd_match_list_changed:
        byReload(1, cmd_match_list_loaded, cmd_match_list_cleared);
        break;
    case cmd_stop_list_changed:
        byReload(2, cmd_stop_list_loaded, cmd_stop_list_cleared);
        break;
    // Any other relay counts as a settings change: fonts are refreshed first, then every tool is
    // told.
    default:
        if (LaterWindows().chooseTextsRefreshFonts)
            LaterWindows().chooseTextsRefreshFonts();
        TellAllTools(cmd_settings_changed);
        break;
    }
}

void TControllerCore::HandleExtra(std::uint16_t command, std::int32_t value)
{
    if (command != cmd_choose_language)
        return;
    // An index outside the language list is ignored, but the relay and the front-raising below
    // still take place.
    if (value >= 0 && value < auxiliary::ProgramLanguages().Count())
        if (m_view->SelectUserLanguage(value))
            m_view->ShowPage(MainPage::Languages);
    vbbuf::SendRelayToShell(cmd_relay_701);
    m_view->BringToFront();
}

bool TControllerCore::LaunchTool(int tool, const QString &parameters)
{
    return m_launcher.LaunchTool(tool, parameters);
}

void TControllerCore::StartToolFromButton(int tool)
{
    LaunchTool(tool);
    m_view->RefreshToolState();
}

// Handles only .plotdata names (case-insensitive, surrounding quotes removed), and only when the
// plot slot is set; any other name returns false so the caller can try other ways.
bool TControllerCore::OpenPlotDataFile(const QString &file)
{
    QString name = file;
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    if (!name.endsWith(QLatin1String(".plotdata"), Qt::CaseInsensitive) || !LaterWindows().openPlot)
        return false;
    LaterWindows().openPlot(QFileInfo(name).absoluteFilePath());
    return true;
}

void TControllerCore::OpenAFile(const QString &name)
{
    if (OpenPlotDataFile(name))
        return;
    // The name is stored in the buffer before any tool starts, whether or not a tool ends up being
    // launched.
    vbbuf::SetMyTempFilename(name);
    const bool exists = QFileInfo(name).isFile();
    // An existing file is quoted so that a name with blanks travels as one parameter.
    const QString request = exists ? QLatin1Char('"') + name + QLatin1Char('"') : name;
    const QString ext = FileExtension(name);

    // A zip file opens a tool only when it is a batch zip of a list type whose tool lies between
    // tool_tallier and tool_salient; any other zip is ignored.
    if (ext.compare(DefaultExtFromListType(vl_zip), Qt::CaseInsensitive) == 0) {
        int listType = vl_none;
        if (IsABatchZipFileForListType(name, listType)) {
            const int tool = ToolTypeFromListType(listType);
            if (tool >= tool_tallier && tool <= tool_salient)
                LaunchTool(tool, request);
        }
        return;
    }
    // The first list type whose default extension matches decides, and an extension that matches
    // none opens nothing.
    for (int lt = 0; lt < kListTypeCount; ++lt) {
        // The text-editor test runs only when the loop reaches vl_plain_text, so a list type
        // checked earlier whose extension matches still wins.
        if (lt == vl_plain_text && m_hooks.opensInTextEditor && m_hooks.opensInTextEditor(name)) {
            LaunchTool(tool_viewer, request);
            return;
        }
        const QString def = DefaultExtFromListType(lt);
        if (!def.isEmpty() && def.compare(ext, Qt::CaseInsensitive) == 0) {
            const int tool = ToolTypeFromListType(lt);
            if (tool >= tool_tallier && tool <= tool_viewer)
                LaunchTool(tool, request);
            return;
        }
    }
}

// Only the first dropped file is opened.
void TControllerCore::OpenDroppedFiles(const QStringList &files)
{
    if (!files.isEmpty())
        OpenAFile(files.first());
}

void TControllerCore::TellAllTools(std::uint16_t command)
{
    for (int t = 0; t < kToolCount; ++t) {
        // The version checker, the Controller and the no-tool entry have no windows to tell.
        if (t == tool_versioncheck || t == tool_controller || t == tool_none)
            continue;
        auto &list = m_registry.List(t);
        list.TellAllToolWindows(command);
        list.ReportCount();
    }
}

// Gives "" when no tool is open, and CloseQuery relies on that; one copy shows the bare name, and
// more copies use the copies text, such as the name with 3.
QString TControllerCore::OpenToolsList() const
{
    QStringList names;
    for (int t = 0; t < kToolCount; ++t) {
        if (!TToolWindowRegistry::CountsAsOpenTool(t))
            continue;
        const int n = m_registry.CountOf(t);
        if (n == 1)
            names << Tool_Name(t);
        else if (n > 1)
            names << Msgf(Text::VBXNCopies, Tool_Name(t), n);
    }
    return names.join(QStringLiteral(", "));
}

void TControllerCore::HandleExternalRequest(std::uint32_t senderWindow, std::uint32_t token)
{
    // A repeat is the same sender and token as the last one; a sender of 0 never counts as a
    // repeat.
    const bool repeated = senderWindow != 0
        && m_lastSecondStart == std::pair<std::uint32_t, std::uint32_t>(senderWindow, token);
    QString text;
    if (!repeated) {
        // The request is read from the buffer and cleared only once, so a repeated message cannot
        // take a newer request.
        text = vbbuf::GetMyTempFilename();
        vbbuf::SetMyTempFilename(QString());
    }
    // Every message from a known sender is acknowledged, repeats included, so a second start that
    // asks again still hears back.
    if (senderWindow != 0) {
        m_lastSecondStart = { senderWindow, token };
        platform::PostWindowMessage(senderWindow, msg_external_request_taken, token, 0);
    }
    if (repeated)
        return;
    // While requests are held, they queue in arrival order.
    if (m_holdRequests)
        m_heldRequests << text;
    else
        OpenExternalRequest(text);
}

void TControllerCore::HoldExternalRequests(bool hold)
{
    m_holdRequests = hold;
    if (hold)
        return;
    // The queue is emptied before it is processed, so any request arriving during the loop goes
    // straight to OpenExternalRequest and none is handled twice.
    const QStringList held = std::exchange(m_heldRequests, {});
    for (const QString &text : held)
        OpenExternalRequest(text);
}

void TControllerCore::OpenExternalRequest(const QString &text)
{
    // Each request restores the main window and registers this process as the shell before the
    // request is acted on.
    m_view->RestoreMainWindow();
    vbbuf::SetVShellInitialised(true);
    vbbuf::SetShellWnd(mini_global_own_HWnd);
    vbbuf::SetActiveMainToolWindow(tool_controller, mini_global_own_HWnd);

    if (OpenPlotDataFile(text)) {
        AddToLogFile(QStringLiteral("External request: ") + text);
    } else if (!text.isEmpty()) {
        QString file = text;
        // Surrounding quotes are removed only to find the extension.
        if (file.size() >= 2 && file.startsWith(QLatin1Char('"'))
            && file.endsWith(QLatin1Char('"')))
            file = file.mid(1, file.size() - 2);
        const int tool = ToolTypeFromFileExt(FileExtension(file));
        AddToLogFile(QStringLiteral("External request: ") + text);
        // Only tool numbers below tool_controller are launched; any other value just logs the
        // request.
        if (tool < tool_controller) {
            // A file name travels as one parameter even when it holds blanks.
            const QString parameters = QFileInfo(file).isFile() && file == text
                ? QLatin1Char('"') + text + QLatin1Char('"')
                : text;
            LaunchTool(tool, parameters);
            m_view->RefreshToolState();
        }
    } else {
        // An empty request comes from a second start that gave no request of its own.
        AddToLogFile(QStringLiteral("Verbar started again"));
    }
    // Clearing the start-up request keeps it from being opened again.
    StartupParams().request.clear();
    emit externalRequestHandled(text);
}

// Each open tool's windows are sent cmd_close; this returns without waiting for them to close.
void TControllerCore::TellAllToolWindowsToClose()
{
    for (int t = 0; t < kToolCount; ++t) {
        if (!TToolWindowRegistry::CountsAsOpenTool(t))
            continue;
        auto &list = m_registry.List(t);
        for (int i = 0; i < list.Count(); ++i)
            list.at(i).TellACommand(cmd_close);
    }
}

bool TControllerCore::CloseQuery()
{
    QString open = OpenToolsList();
    // With no tool open, closing goes ahead without any question.
    if (open.isEmpty())
        return true;
    const QString text = Msgf(Text::VBXToolsOpen, open);
    AddToLogFile(text);
    const auto &dialogs = ControllerDialogs();
    // With no confirm dialog available, the answer counts as Yes.
    const DialogAnswer answer = dialogs.confirm
        ? dialogs.confirm(text + QStringLiteral("\r") + Msg(Text::VBCloseVerbarium), 1350)
        : DialogAnswer::Yes;
    // Help shows page 1350 and then refuses the close, since only Yes goes on.
    if (answer == DialogAnswer::Help)
        THelpRouter(platform::ProgramDataFolder() + QStringLiteral("/help"))
            .HandleAHelpFileChoice(1350);
    if (answer != DialogAnswer::Yes)
        return false;
    QElapsedTimer since;
    since.start();
    // Tells the tools to close again every 100 ms until none is open or kCloseToolsMs has passed;
    // the close goes ahead even if some tools are still open.
    do {
        TellAllToolWindowsToClose();
        if (m_hooks.waitForMessages)
            m_hooks.waitForMessages(100);
        else
            MyYieldProcess();
        open = OpenToolsList();
    } while (!open.isEmpty() && since.elapsed() <= kCloseToolsMs);
    // Returns true even when some tools are still open after the wait.
    return true;
}

namespace
{

// Gives the lower-case hex digest, or an empty string when the file cannot be opened or read.
QString FileSha256(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// Puts a downloaded checker in place of the installed one: copied beside it first, and only a
// complete copy replaces it (in one rename), so a failed copy leaves the installed one whole.
bool ReplaceChecker(const QString &fresh, const QString &program, QString *error)
{
    // The ".new" file sits in the program's own folder, so the rename below stays within one
    // directory; any earlier ".new" file is removed first.
    const QString part = program + QStringLiteral(".new");
    QFile::remove(part);
    if (!QFile::copy(fresh, part)) {
        *error = QStringLiteral("could not copy %1").arg(fresh);
        QFile::remove(part);
        return false;
    }
    // The copy is compared with the downloaded file by hash before it replaces anything.
    if (FileSha256(part) != FileSha256(fresh)) {
        *error = QStringLiteral("the copy of %1 is incomplete").arg(fresh);
        QFile::remove(part);
        return false;
    }
    // rename() replaces the target in one step, so the installed checker is either the old file or
    // the complete new one.
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(program).constData())
        != 0) {
        *error = QStringLiteral("could not replace %1").arg(program);
        QFile::remove(part);
        return false;
    }
    return true;
}

} // namespace

// Runs the checker only when its hash equals `expectedSha256`; on a successful start, the
// Controller ends.
void TControllerCore::StartVersionChecker(const QString &expectedSha256)
{
    const auto &dialogs = ControllerDialogs();
    // A declined confirmation stops here, while a missing confirm dialog lets the check go ahead.
    if (dialogs.confirm
        && dialogs.confirm(Msg(Text::OKToCloseNowForDownloadCheck), 0) != DialogAnswer::Yes)
        return;
    if (settings::NetworkInstallation() && dialogs.confirm
        && dialogs.confirm(
               Msgf(Text::ConfirmDoThisOnNetworkVersion, Msg(Text::VBCheckForUpdates)), 0)
            != DialogAnswer::Yes)
        return;
    AddToLogFile(QStringLiteral("starting version checker"));
    const QString name = GetShortToolFilename(tool_versioncheck);
    const QString folder = ToolProgramFolder();
    const QString program = folder + QLatin1Char('/') + name;
    const QString fresh = folder + QStringLiteral("/temp/") + name;
    const QFileInfo freshInfo(fresh), programInfo(program);
    // A downloaded checker in the temp folder is used only when no checker is installed or the
    // download is newer than the installed one.
    if (freshInfo.isFile()
        && (!programInfo.exists() || freshInfo.lastModified() > programInfo.lastModified())) {
        QString error;
        // A failed replacement is only reported; the checks below then apply to the checker
        // already installed.
        if (!ReplaceChecker(fresh, program, &error)) {
            AddToLogFile(QStringLiteral("version checker: ") + error, true);
            if (dialogs.notice)
                dialogs.notice(
                    QStringLiteral("The version checker was not replaced: %1.").arg(error));
        }
    }
    // Only the checker the update manifest names is run.
    const QString actual = FileSha256(program);
    // An empty expected hash, an unreadable program or a mismatch all stop the start; letter case
    // does not matter in the comparison.
    if (expectedSha256.isEmpty() || actual.isEmpty()
        || actual.compare(expectedSha256, Qt::CaseInsensitive) != 0) {
        const QString why = expectedSha256.isEmpty()
            ? QStringLiteral("the update manifest names no checksum for it")
            : QStringLiteral("its checksum does not match the update manifest");
        AddToLogFile(QStringLiteral("version checker not started: ") + why, true);
        if (dialogs.notice)
            dialogs.notice(
                QStringLiteral("The version checker %1 was not started: %2.").arg(program, why));
        return;
    }
    // A failed start is reported, and the Controller keeps running.
    if (!platform::ShellExecute(QStringLiteral("runas"), program, QStringLiteral(" "), folder)) {
        if (dialogs.notice)
            dialogs.notice(Msgf(Text::FailedToRead, program));
        return;
    }
    // The Controller ends only after the checker has been started.
    m_view->Terminate();
}

} // namespace vb::controller
