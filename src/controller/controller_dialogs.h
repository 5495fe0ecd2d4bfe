#pragma once

// The questions and notices the Controller's life cycle shows. Each is a replaceable function
// so that a test (or a script driving the program) answers them; by default they are message
// boxes. Texts keep "\r" as the line break of the suite's messages; the boxes show it as one.

#include <QString>

#include <functional>

class QWidget;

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

    static TControllerDialogs MessageBoxes();
};

// The program's dialogs (message boxes unless replaced).
TControllerDialogs &ControllerDialogs();

// "\r" and "\r\n" as line breaks for display.
QString DisplayText(const QString &text);

} // namespace vb::controller
