/*
 * Builds the default hooks that the section dialogs share, and gives TPlacedDialog its place
 * keeping. The show event reads a stored geometry from the file that iniFile names at that moment,
 * and the hide event writes the current geometry back to it.
 */
#include "controller/ui/section_dialog_base.h"

#include "controller/controller_dialogs.h"
#include "markup/section_selection.h"
#include "runtime/globals.h"
#include "runtime/texts.h"
#include "vbbuf/shell_messages.h"

#include <QMessageBox>
#include <QShowEvent>

namespace vb::controller
{

TSectionDialogHooks TSectionDialogHooks::Default(std::function<void(int context)> showHelp)
{
    TSectionDialogHooks hooks;
    hooks.showHelp = showHelp;
    // If ControllerDialogs has no askYesNo registered, the question counts as answered no, so
    // callers take the "no" branch.
    hooks.askYesNo = [](const QString &text, int helpContext) {
        const auto &ask = ControllerDialogs().askYesNo;
        return ask && ask(QString(), text, helpContext);
    };
    hooks.warn = [showHelp](const QString &text, int helpContext) {
        QMessageBox box(QMessageBox::Warning, runtime::VerbariumControllerCaption(),
            DisplayText(text), QMessageBox::Ok | QMessageBox::Help);
        // The box blocks until it is closed, and help opens only when Help was pressed and a
        // showHelp was given.
        if (box.exec() == QMessageBox::Help && showHelp)
            showHelp(helpContext);
    };
    hooks.notifyShell = [](std::uint16_t command) { vbbuf::SendRelayToShell(command); };
    return hooks;
}

void TPlacedDialog::showEvent(QShowEvent *event)
{
    // Only shows that the application itself makes restore the geometry; spontaneous shows keep
    // the current place. A missing iniFile, an empty name or no stored placement leaves the
    // geometry as it is.
    if (!event->spontaneous() && iniFile) {
        const QString file = iniFile();
        if (!file.isEmpty())
            if (const auto placement = markup::ReadDialogPlacement(file))
                setGeometry(*placement);
    }
    QDialog::showEvent(event);
}

void TPlacedDialog::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous() && iniFile) {
        const QString file = iniFile();
        if (!file.isEmpty())
            markup::WriteDialogPlacement(file, geometry());
    }
    QDialog::hideEvent(event);
}

} // namespace vb::controller
