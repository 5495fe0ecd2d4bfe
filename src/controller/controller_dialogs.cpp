#include "controller/controller_dialogs.h"

#include "runtime/globals.h"

#include <QMessageBox>

namespace vb::controller
{

QString DisplayText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

TControllerDialogs TControllerDialogs::MessageBoxes()
{
    TControllerDialogs d;
    d.confirm = [](const QString &text, int helpContext) {
        QMessageBox box(QMessageBox::Question, runtime::VerbariumControllerCaption(),
            DisplayText(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Help);
        box.setProperty("helpContext", helpContext);
        box.setDefaultButton(QMessageBox::Yes);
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
    d.fatalError = [](const QString &caption, const QString &text) {
        QMessageBox box(QMessageBox::Warning, caption, DisplayText(text), QMessageBox::Ok);
        box.exec();
    };
    return d;
}

TControllerDialogs &ControllerDialogs()
{
    static TControllerDialogs dialogs = TControllerDialogs::MessageBoxes();
    return dialogs;
}

} // namespace vb::controller
