#pragma once

// "Select Only text files containing...": which texts the tools process at all, by strings
// they must (sets 1 to 3) or must not (set 4) contain. Kept in the shared settings buffer.

#include "controller/ui/section_dialog_base.h"
#include "markup/section_selection.h"

#include <memory>

namespace Ui
{
class TSelectBetweenDlg;
}

class QLineEdit;

namespace vb::controller
{

class TSelectBetweenDlg : public TPlacedDialog
{
public:
    explicit TSelectBetweenDlg(TSectionDialogHooks hooks, QWidget *parent = nullptr);
    ~TSelectBetweenDlg() override;

    // Box `number` (1 to 15).
    QLineEdit *Box(int number) const;
    // Stores the boxes and sets the selecting flag (the OK button, before closing).
    void StoreBoxes();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TSelectBetweenDlg> ui;
    TSectionDialogHooks m_hooks;
};

} // namespace vb::controller
