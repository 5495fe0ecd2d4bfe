/*
 * Builds the default, message-box form of the Controller's replaceable dialog functions, keeps one
 * shared instance of it, and adapts that instance into the hooks and environment used by the
 * tag-list and tags-page logic. Every text shown passes through DisplayText first, so messages
 * that use "\r" as a line break appear as separate lines. The adapters look up ControllerDialogs()
 * on each call, so a function replaced after they were built still takes effect. The Help buttons
 * of the input and report dialogs open help through a THelpRouter on the "help" subfolder of the
 * program data folder.
 */
#include "controller/controller_dialogs.h"

#include "auxiliary/ui/general_input_dlg.h"
#include "auxiliary/ui/message_dialogue.h"
#include "controller/help_routing.h"
#include "markup/colour_string_list.h"
#include "markup/tag_page_logic.h"
#include "markup/tag_swap_lists.h"
#include "platform/folders.h"
#include "runtime/globals.h"
#include "runtime/texts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace vb::controller
{

QString DisplayText(const QString &text)
{
    // "\r\n" must be replaced before a lone "\r"; in the other order it would become two breaks.
    // For example, "a\r\nb\rc" becomes "a\nb\nc".
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

namespace
{

void openHelp(int context)
{
    // A new router is built for each request, with its default web address and help mode, so the
    // mode current at that moment decides between local and web help.
    THelpRouter(platform::ProgramDataFolder() + QStringLiteral("/help"))
        .HandleAHelpFileChoice(context);
}

// Yes and No as the two alternatives of the input dialog, the caption as its topic.
bool askYesNoInInputDialog(const QString &caption, const QString &text, int helpContext)
{
    auxiliary::TGeneralInputDlg dialog;
    dialog.openHelp = openHelp;
    // An empty caption falls back to the Controller caption for the title only; the topic still
    // receives the caption as given.
    dialog.setWindowTitle(caption.isEmpty() ? runtime::VerbariumControllerCaption() : caption);
    dialog.SetTopic(caption);
    dialog.SetAlternatives(runtime::Msg(runtime::Text::VBYes), runtime::Msg(runtime::Text::VBNo));
    // The answer is yes only when GetAlternative returns true and BotaoPressed is 1; every other
    // outcome counts as no.
    return dialog.GetAlternative(DisplayText(text), helpContext) && dialog.BotaoPressed == 1;
}

std::optional<QString> inputInDialog(const QString &prompt, const QString &value, int helpContext)
{
    auxiliary::TGeneralInputDlg dialog;
    dialog.openHelp = openHelp;
    // Cancelling gives no value, which callers can tell apart from an accepted empty text.
    if (!dialog.Execute(DisplayText(prompt), value, helpContext))
        return std::nullopt;
    return dialog.Text();
}

void reportInMessageDialogue(const QString &caption, const QString &message,
    const markup::TColourWideStringList &lines, int helpContext, const QString &linesFont)
{
    auxiliary::TWMessageDialogue dialogue;
    dialogue.openHelp = openHelp;
    dialogue.SetParams(helpContext, lines.Count() > 0, false,
        caption.isEmpty() ? runtime::VerbariumControllerCaption() : caption);
    dialogue.SetMessage(DisplayText(message));
    dialogue.AddLines(lines);
    dialogue.SetLinesFont(linesFont);
    dialogue.exec();
}

} // namespace

TControllerDialogs TControllerDialogs::MessageBoxes()
{
    TControllerDialogs d;
    d.confirm = [](const QString &text, int helpContext) {
        QMessageBox box(QMessageBox::Question, runtime::VerbariumControllerCaption(),
            DisplayText(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Help);
        // The context is stored under the same property name that HelpContextOf reads.
        box.setProperty("helpContext", helpContext);
        box.setDefaultButton(QMessageBox::Yes);
        // Help is reported as its own answer so the caller can show help and ask again; any other
        // result except Yes, including closing the box, becomes No.
        switch (box.exec()) {
        case QMessageBox::Yes:
            return DialogAnswer::Yes;
        case QMessageBox::Help:
            return DialogAnswer::Help;
        default:
            return DialogAnswer::No;
        }
    };
    d.errorOkCancel = [](const QString &text) {
        QMessageBox box(QMessageBox::Critical, runtime::VerbariumControllerCaption(),
            DisplayText(text), QMessageBox::Ok | QMessageBox::Cancel);
        // Anything but OK, including closing the box, counts as Cancel.
        return box.exec() == QMessageBox::Ok ? DialogAnswer::Ok : DialogAnswer::Cancel;
    };
    d.information = [](const QString &text) {
        QMessageBox box(QMessageBox::Information, runtime::VerbariumControllerCaption(),
            DisplayText(text), QMessageBox::Ok);
        box.exec();
    };
    d.notice = [](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, runtime::VerbariumControllerCaption(),
            DisplayText(text), QMessageBox::Ok);
        box.exec();
    };
    // Unlike warn, the caption is used as given, with no fallback when it is empty.
    d.fatalError = [](const QString &caption, const QString &text) {
        QMessageBox box(QMessageBox::Warning, caption, DisplayText(text), QMessageBox::Ok);
        box.exec();
    };
    d.askYesNo = askYesNoInInputDialog;
    d.warn = [](const QString &caption, const QString &text) {
        QMessageBox box(QMessageBox::Warning,
            caption.isEmpty() ? runtime::VerbariumControllerCaption() : caption, DisplayText(text),
            QMessageBox::Ok);
        box.exec();
    };
    d.input = inputInDialog;
    d.report = reportInMessageDialogue;
    d.chooseFile = [](const QString &caption, const QString &folder, const QString &filter) {
        // The active window may be null, and then the file dialog has no parent.
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
    };
    return d;
}

TControllerDialogs &ControllerDialogs()
{
    // Built on the first call and shared afterwards; replacing one of its members changes the
    // answer for every later caller.
    static TControllerDialogs dialogs = TControllerDialogs::MessageBoxes();
    return dialogs;
}

markup::TagListHooks DialogTagListHooks()
{
    markup::TagListHooks hooks;
    hooks.askYesNo = [](const QString &caption, const QString &text, int helpContext) {
        // A missing askYesNo answers no instead of calling an empty std::function, which would
        // throw.
        const auto &ask = ControllerDialogs().askYesNo;
        return ask && ask(caption, text, helpContext);
    };
    hooks.warn = [](const QString &caption, const QString &text) {
        // A missing warn is skipped silently.
        if (ControllerDialogs().warn)
            ControllerDialogs().warn(caption, text);
    };
    hooks.yield = [] { runtime::MyYieldProcess(); };
    return hooks;
}

void ShowTagLoadReport(const markup::TagLoadReport &report)
{
    // The empty caption and font make the dialogue use the Controller caption and its own
    // typeface.
    if (ControllerDialogs().report)
        ControllerDialogs().report(
            QString(), report.message, report.lines, report.helpContext, QString());
}

markup::TagPageEnvironment DialogTagPageEnvironment()
{
    // The environment starts from the shared settings buffer; only the hooks and the report
    // display are replaced.
    markup::TagPageEnvironment env = markup::SettingsBufferTagPageEnvironment();
    env.hooks = DialogTagListHooks();
    env.showReport = ShowTagLoadReport;
    return env;
}

} // namespace vb::controller
