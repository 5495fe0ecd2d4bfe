#pragma once

// The questions and notices the Controller's life cycle shows. Each is a replaceable function
// so that a test (or a script driving the program) answers them; by default they are message
// boxes. Texts keep "\r" as the line break of the suite's messages; the boxes show it as one.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vb::markup
{
class TColourWideStringList;
struct TagListHooks;
struct TagLoadReport;
struct TagPageEnvironment;
}

namespace vb::controller
{

enum class DialogAnswer { Yes, No, Ok, Cancel, Help };

struct TControllerDialogs {
    // Yes/No/Help question (closing with tools open); `helpContext` for the Help button.
    std::function<DialogAnswer(const QString &text, int helpContext)> confirm;
    // Error with OK and Cancel (the network-settings warning).
    std::function<DialogAnswer(const QString &text)> errorOkCancel;
    // Information with OK only.
    std::function<void(const QString &text)> information;
    // A plain notice with OK (runtime notices, "no later version").
    std::function<void(const QString &text)> notice;
    // A message box without owner, exclamation icon, the given caption.
    std::function<void(const QString &caption, const QString &text)> fatalError;
    // A yes/no question of the program's logic (tag lists, entity formats, settings-file
    // copies, folder stores): caption, text, help context; true for yes.
    std::function<bool(const QString &caption, const QString &text, int helpContext)> askYesNo;
    // A warning with OK (caption, text).
    std::function<void(const QString &caption, const QString &text)> warn;
    // One value typed by the user, starting from `value`; nothing when cancelled.
    std::function<std::optional<QString>(
        const QString &prompt, const QString &value, int helpContext)>
        input;
    // A report longer than a message box: a message above lines in their own colours, in the
    // typeface `linesFont` (empty: the dialogue's own).
    std::function<void(const QString &caption, const QString &message,
        const markup::TColourWideStringList &lines, int helpContext, const QString &linesFont)>
        report;
    // A file to open, chosen from `folder` with a Qt filter ("Text files (*.txt);;All files
    // (*)"); empty when cancelled.
    std::function<QString(const QString &caption, const QString &folder, const QString &filter)>
        chooseFile;

    static TControllerDialogs MessageBoxes();
};

// The program's dialogs (message boxes unless replaced).
TControllerDialogs &ControllerDialogs();

// The questions and warnings of the tag, entity and standard lists, asked through the
// program's dialogs.
markup::TagListHooks DialogTagListHooks();
// The report of a loaded tag list, shown in the message dialogue.
void ShowTagLoadReport(const markup::TagLoadReport &report);
// The tags page's environment on the shared settings, asking and reporting through the
// program's dialogs.
markup::TagPageEnvironment DialogTagPageEnvironment();

// "\r" and "\r\n" as line breaks for display.
QString DisplayText(const QString &text);

} // namespace vb::controller
