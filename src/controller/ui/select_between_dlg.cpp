/*
 * Edits the select-between strings. showEvent fills the numbered boxes from the settings buffer,
 * OK stores them through SelectBetweenOK and then accepts, and Cancel closes without storing
 * anything. The place and size are kept in the Between selection dialog's file in the user's
 * read-write folder.
 */
#include "controller/ui/select_between_dlg.h"

#include "vbbuf/vbbuf.h"

#include "ui_select_between_dlg.h"

#include <QShowEvent>

namespace vb::controller
{

using namespace vb::markup;

TSelectBetweenDlg::TSelectBetweenDlg(TSectionDialogHooks hooks, QWidget *parent)
    : TPlacedDialog(parent)
    , ui(std::make_unique<Ui::TSelectBetweenDlg>())
    , m_hooks(std::move(hooks))
{
    ui->setupUi(this);
    iniFile = [] {
        return SelectionDialogIniFile(SelectionDialog::Between, vbbuf::GetUserReadWriteFolder());
    };
    connect(ui->ButtonOK, &QPushButton::clicked, this, [this] {
        StoreBoxes();
        accept();
    });
    connect(ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ButtonHelp, &QPushButton::clicked, this, [this] {
        if (m_hooks.showHelp)
            m_hooks.showHelp(kSelectBetweenHelpContext);
    });
}

TSelectBetweenDlg::~TSelectBetweenDlg() = default;

QLineEdit *TSelectBetweenDlg::Box(int number) const
{
    // Boxes are found by object name, EditBetween1 onward, so the form must keep those names; the
    // loops here look up every number from 1 to kSelectBetweenBoxes.
    return findChild<QLineEdit *>(QStringLiteral("EditBetween%1").arg(number));
}

void TSelectBetweenDlg::StoreBoxes()
{
    SelectBetweenBoxes boxes;
    // Box n goes to slot n-1, so box 1 fills boxes[0].
    for (int n = 1; n <= kSelectBetweenBoxes; ++n)
        boxes[size_t(n - 1)] = Box(n)->text();
    SettingsBufferSelectionStore store;
    SelectBetweenOK(store, boxes);
}

void TSelectBetweenDlg::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        // What was typed and cancelled last time gives way to what is stored.
        SettingsBufferSelectionStore store;
        const SelectBetweenBoxes boxes = SelectBetweenShow(store);
        for (int n = 1; n <= kSelectBetweenBoxes; ++n)
            Box(n)->setText(boxes[size_t(n - 1)]);
    }
    TPlacedDialog::showEvent(event);
}

} // namespace vb::controller
