#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui
{
class TClusterDlg;
}

namespace vb::auxiliary
{

// "Cluster Settings": cluster size, frequency and horizons of dazazevance clusters, read from
// the shared settings when shown and stored there on OK.
class TClusterDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TClusterDlg(QWidget *parent = nullptr);
    ~TClusterDlg() override;

    // Every control from its setting.
    void FormShow();
    // Stores the settings and closes with OK.
    void OKClick();

    std::function<void(int context)> openHelp;
    static constexpr int kHelpContext = 2180; // dazazevance settings

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TClusterDlg> ui;
};

} // namespace vb::auxiliary
