#pragma once

// What the section-selection and media-tag dialogs share: the questions, warnings, help and
// notices they use (replaceable, message boxes by default), and a dialog that keeps its place
// and size in a settings file of its own.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

namespace vb::controller
{

struct TSectionDialogHooks {
    // Opens help at a context.
    std::function<void(int context)> showHelp;
    // A yes/no question with a Help button; true for yes.
    std::function<bool(const QString &text, int helpContext)> askYesNo;
    // A warning with OK and Help.
    std::function<void(const QString &text, int helpContext)> warn;
    // Posts a notification to the suite's shell window (95: the media settings changed).
    std::function<void(std::uint16_t command)> notifyShell;

    // The program's dialogs, help by `showHelp`, notices relayed by the shell window.
    static TSectionDialogHooks Default(std::function<void(int context)> showHelp);
};

// A dialog whose place and size are read from `iniFile()` when it is shown and written there
// when it closes. An empty name keeps nothing.
class TPlacedDialog : public QDialog
{
public:
    using QDialog::QDialog;
    // Names the settings file anew each time it is shown (the user's folder may change).
    std::function<QString()> iniFile;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

} // namespace vb::controller
