#pragma once

// "Media tags": how the tools find and play a sound or video file named in the mark-up (the
// media markers of the shared settings buffer). OK stores them and tells the shell window,
// which passes the news on to the tools.

#include "controller/ui/section_dialog_base.h"
#include "markup/section_selection.h"

#include <memory>

namespace Ui
{
class TFormSelectMediaTags;
}

class QLineEdit;

namespace vb::controller
{

class TFormSelectMediaTags : public QDialog
{
public:
    explicit TFormSelectMediaTags(TSectionDialogHooks hooks, QWidget *parent = nullptr);
    ~TFormSelectMediaTags() override;

    static constexpr int kHelpContext = 5040;

    // Extension box `number` (1 to 5).
    QLineEdit *ExtensionBox(int number) const;
    // The OK button before closing: stores the markers and posts the media notice.
    void StoreMarkers();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Show(const markup::MediaMarkersView &view);
    markup::MediaMarkersView View() const;

    std::unique_ptr<Ui::TFormSelectMediaTags> ui;
    TSectionDialogHooks m_hooks;
};

} // namespace vb::controller
