/*
 * Connects the tags page's buttons to their dialogs and keeps the two selection buttons' captions
 * in step with the buffer's selecting flags. PageDialog reuses a dialog found as a direct child of
 * the form under the given object name, and otherwise makes one parented to the form. After either
 * selection dialog closes, ShowSelectionMarks reads the flags again.
 */
#include "controller/ui/tags_page_dialogs.h"

#include "controller/ui/custom_tags_window.h"
#include "controller/ui/select_between_dlg.h"
#include "controller/ui/select_media_tags.h"
#include "controller/ui/select_within_dlg.h"
#include "markup/custom_tags.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QWidget>

namespace vb::controller
{

namespace
{

// The bare captions. Every refresh rebuilds the caption from these, so the mark is never added
// twice.
constexpr const char *kOnlyIfContaining = "Only if containing ...";
constexpr const char *kOnlyPartOfFile = "Only Part of File";

QAbstractButton *Button(QWidget *form, const char *name)
{
    return form->findChild<QAbstractButton *>(QLatin1String(name));
}

// The page's dialog of type `Dialog` (its form's object name `name`), made on first use.
template <typename Dialog>
Dialog *PageDialog(QWidget *form, const char *name, const TTagsPageDialogHooks &hooks)
{
    // Only direct children are searched. If a same-named dialog is of another type, dynamic_cast
    // gives null and a new dialog is made.
    QDialog *made = form->findChild<QDialog *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (auto *dialog = dynamic_cast<Dialog *>(made))
        return dialog;
    // Parented to the form, so Qt deletes it with the form.
    return new Dialog(TSectionDialogHooks::Default(hooks.showHelp), form);
}

} // namespace

QString WithSelectionMark(const QString &caption, bool on)
{
    return on ? caption + QStringLiteral(" ✓") : caption;
}

void ShowSelectionMarks(QWidget *form)
{
    if (QAbstractButton *between = Button(form, "ButtonOnlyIfContaining"))
        between->setText(
            WithSelectionMark(QLatin1String(kOnlyIfContaining), vbbuf::GetTextSelectingAtAll()));
    if (QAbstractButton *within = Button(form, "ButtonOnlyPartOfFile"))
        within->setText(
            WithSelectionMark(QLatin1String(kOnlyPartOfFile), vbbuf::GetTextSelectingWithin()));
}

void WireTagsPageDialogs(QWidget *form, TTagsPageDialogHooks hooks)
{
    if (QAbstractButton *edit = Button(form, "ButtonEditCustomTags")) {
        QObject::connect(edit, &QAbstractButton::clicked, form, [form, hooks] {
            // The shared tag list is pointed at the buffer's current user folder each time, before
            // the window opens.
            markup::ProgramCustomTagList().setUserFolder(vbbuf::GetUserReadWriteFolder());
            // A modal window on the stack, parented to the top-level window, which exists only
            // while exec runs.
            TFormCustomTags window(markup::ProgramCustomTagList(), form->window());
            window.showHelp = hooks.showHelp;
            // The hook runs only when the window was accepted and a hook was given.
            if (window.exec() == QDialog::Accepted && hooks.customTagsSaved)
                hooks.customTagsSaved();
        });
    }
    if (QAbstractButton *between = Button(form, "ButtonOnlyIfContaining"))
        QObject::connect(between, &QAbstractButton::clicked, form, [form, hooks] {
            PageDialog<TSelectBetweenDlg>(form, "TSelectBetweenDlg", hooks)->exec();
            // Refreshed however the dialog was closed, since the flags may or may not have
            // changed.
            ShowSelectionMarks(form);
        });
    if (QAbstractButton *within = Button(form, "ButtonOnlyPartOfFile"))
        QObject::connect(within, &QAbstractButton::clicked, form, [form, hooks] {
            PageDialog<TSelectWithinDlg>(form, "TSelectWithinDlg", hooks)->exec();
            ShowSelectionMarks(form);
        });
    if (QAbstractButton *media = Button(form, "ButtonMediaTags"))
        QObject::connect(media, &QAbstractButton::clicked, form, [form, hooks] {
            PageDialog<TFormSelectMediaTags>(form, "TFormSelectMediaTags", hooks)->exec();
        });
}

} // namespace vb::controller
