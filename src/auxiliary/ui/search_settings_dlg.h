#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui
{
class TSearchSettingsDlg;
}

namespace vb::auxiliary
{

// "Search Settings": how many dazazevance entries are wanted and how they are picked, read
// from the shared settings when shown and stored there on OK; open tools are told of a change.
class TSearchSettingsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSearchSettingsDlg(QWidget *parent = nullptr);
    ~TSearchSettingsDlg() override;

    void FormShow();
    void OKClick();
    // The label beside the avoid-hits value.
    static QString AvoidHitsText(int words);

    std::function<void(int context)> openHelp;
    // Command 233 to every open tool window; by default relayed by the Controller.
    std::function<void()> tellTools;
    static constexpr int kHelpContext = 2180; // dazazevance settings

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TSearchSettingsDlg> ui;
};

} // namespace vb::auxiliary
