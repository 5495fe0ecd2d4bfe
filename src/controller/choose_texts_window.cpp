/*
 * Builds the Controller's single choose-texts window and connects it to the rest of the program.
 * ControllerChooseTextsHooks supplies the window's callbacks: tool lookups in the registry, the
 * Controller's dialogs, help pages and one shared progress window. CreateChooseTextsWindow makes
 * the form once, keeps it in a guarded pointer, and fills the LaterWindows() slots through which
 * the Controller reaches it. The slots are emptied again when the form is destroyed, and the form
 * is deleted when the application is about to quit.
 */
#include "controller/choose_texts_window.h"

#include "auxiliary/progress.h"
#include "controller/controller_dialogs.h"
#include "controller/help_routing.h"
#include "controller/later_windows.h"
#include "controller/tool_window_list.h"
#include "platform/folders.h"
#include "runtime/messages.h"
#include "textselection/ui/form_choose_texts.h"
#include "vbbuf/vbbuf.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <memory>

namespace vb::controller
{

namespace
{

constexpr const char *kCaption = "Choose Texts";

// The QPointer sets itself to null when the form is deleted, so every check of window() sees
// whether the form still exists.
QPointer<textselection::TFormChooseTexts> &window()
{
    static QPointer<textselection::TFormChooseTexts> w;
    return w;
}

// Empties the slots CreateChooseTextsWindow fills, so callers that test a slot before calling it
// find nothing to call.
void clearSlots()
{
    auto &later = LaterWindows();
    later.chooseTextsExists = nullptr;
    later.chooseTextsReloadChosen = nullptr;
    later.chooseTextsCommand = nullptr;
    later.chooseTextsRefreshFonts = nullptr;
}

} // namespace

textselection::ChooseTextsHooks ControllerChooseTextsHooks()
{
    // Starts from the default hooks and replaces only the ones set here.
    auto hooks = textselection::ChooseTextsHooks::Default();
    hooks.anyToolOpen = [] {
        // Tool numbers 0..16 are checked; only tools that count as open tools and have at least
        // one window make this true.
        for (int tool = 0; tool < 17; ++tool)
            if (TToolWindowRegistry::CountsAsOpenTool(tool) && ToolWindows().CountOf(tool) > 0)
                return true;
        return false;
    };
    hooks.toolTakesTexts = [](int tool) {
        // Uses the tool's active child window when there is one, and otherwise falls back to the
        // first window in its list.
        WindowId target = vbbuf::GetActiveChildToolWindow(tool);
        if (target == 0)
            target = ToolWindows().List(tool).FirstWindow();
        TToolWindowHolder(target, &ToolWindows().hooks())
            .TellACommand(runtime::cmd_choose_texts_1241);
    };
    hooks.choosingTextsFor = [](const QString &question) {
        const auto &dialogs = ControllerDialogs();
        // Gives 1 only when a confirm dialog exists and the answer is Yes; a missing dialog and
        // any other answer both give 0.
        return dialogs.confirm && dialogs.confirm(question, 1240) == DialogAnswer::Yes ? 1 : 0;
    };
    hooks.okCancel = [](const QString &question) {
        const auto &dialogs = ControllerDialogs();
        return dialogs.askYesNo && dialogs.askYesNo(QString::fromLatin1(kCaption), question, 1240);
    };
    hooks.yesNo = [](const QString &question, int help) {
        const auto &dialogs = ControllerDialogs();
        return dialogs.askYesNo && dialogs.askYesNo(QString::fromLatin1(kCaption), question, help);
    };
    hooks.notice = [](const QString &text) {
        if (ControllerDialogs().notice)
            ControllerDialogs().notice(text);
    };
    hooks.error = [](const QString &text) {
        if (ControllerDialogs().warn)
            ControllerDialogs().warn(QString::fromLatin1(kCaption), text);
    };
    hooks.input = [](const QString &, const QString &prompt,
                      const QString &value) -> std::optional<QString> {
        // With no input dialog the hook returns no value, just as a cancelled input would.
        if (!ControllerDialogs().input)
            return std::nullopt;
        return ControllerDialogs().input(prompt, value, 1240);
    };
    hooks.help = [](int context) {
        THelpRouter(platform::ProgramDataFolder() + QStringLiteral("/help"))
            .HandleAHelpFileChoice(context);
    };
    // Long stores and tests are shown in the progress window.
    auto progress = std::make_shared<auxiliary::TProgressClass>(ControllerProgressEnvironment());
    // Every progress hook captures the same shared TProgressClass, so start, percent and end all
    // act on one window, which lives as long as any copy of the hooks.
    hooks.progressStart = [progress](const QString &message) {
        QPoint centre;
        if (const auto *screen = QGuiApplication::primaryScreen())
            centre = screen->availableGeometry().center();
        progress->ClearAllAndShow(centre, auxiliary::AtShell);
        progress->ProgressLongMessage(message);
    };
    // Percent updates go straight to the progress window.
    hooks.progressPercent = [progress](int percent) { progress->ThisPercent(percent); };
    hooks.progressEnd = [progress] { progress->Hide(); };
    return hooks;
}

void CreateChooseTextsWindow()
{
    // A second call does nothing while the form still exists.
    if (window())
        return;
    auto *form = new textselection::TFormChooseTexts(ControllerChooseTextsHooks());
    form->setObjectName(QStringLiteral("FormChooseTexts"));
    window() = form;
    auto &later = LaterWindows();
    // Each slot looks up window() again when it is called, because the form may be gone by then.
    later.chooseTextsExists = [] { return !window().isNull(); };
    later.chooseTextsReloadChosen = [](int tool) {
        if (window())
            window()->ReloadChosenFiles(tool);
    };
    later.chooseTextsCommand = [](std::uint16_t) {
        if (window())
            window()->ShowForCurrentTool();
    };
    later.chooseTextsRefreshFonts = [] {
        if (window())
            window()->UpdateFonts();
    };
    // Clearing the slots on destruction keeps them from outliving the form.
    QObject::connect(form, &QObject::destroyed, [] { clearSlots(); });
    // The form is the connection's context, so the connection is dropped if the form is destroyed
    // first; with no application instance, nothing deletes the form at quit.
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, form, [] { delete window().data(); });
}

textselection::TFormChooseTexts *ChooseTextsWindow()
{
    return window().data();
}

} // namespace vb::controller
