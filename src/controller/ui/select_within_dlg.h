#pragma once

// "Select Only sections of text files": which sections of each text the tools keep or cut,
// by start and end markers (seven pairs to keep, seven to cut), and how many characters they
// cut at the start of each line. Kept in the shared settings buffer.

#include "controller/ui/section_dialog_base.h"
#include "markup/section_selection.h"

#include <array>
#include <memory>

namespace Ui
{
class TSelectWithinDlg;
}

class QLineEdit;

namespace vb::controller
{

class TSelectWithinDlg : public TPlacedDialog
{
public:
    explicit TSelectWithinDlg(TSectionDialogHooks hooks, QWidget *parent = nullptr);
    ~TSelectWithinDlg() override;

    // Marker box `number` (1 to 28): odd numbers start a section, even numbers end it.
    QLineEdit *Box(int number) const { return m_boxes[size_t(number - 1)]; }
    // The OK button: stores the markers; true when they were accepted (the dialog closes),
    // false after the warning (the dialog stays open).
    bool StoreMarkers();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildRows();

    std::unique_ptr<Ui::TSelectWithinDlg> ui;
    TSectionDialogHooks m_hooks;
    std::array<QLineEdit *, markup::kSelectSlots> m_boxes {};
};

} // namespace vb::controller
