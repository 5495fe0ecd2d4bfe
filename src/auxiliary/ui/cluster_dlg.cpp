/*
 * A dialog that loads the cluster settings from the shared concordance record each time it is
 * shown and writes them back only on OK; Cancel changes nothing. The left and right horizons are
 * combo boxes whose item index equals the distance in words, from 0 to kMaxHorizon.
 */
#include "auxiliary/ui/cluster_dlg.h"

#include "ui_cluster_dlg.h"
#include "vbbuf/vbbuf.h"

#include <algorithm>

namespace vb::auxiliary
{

namespace
{

constexpr int kMaxHorizon = 25;

} // namespace

TClusterDlg::TClusterDlg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TClusterDlg>())
{
    ui->setupUi(this);
    // The item index is the distance in words.
    for (int words = 0; words <= kMaxHorizon; ++words) {
        ui->ComboBoxToLeft->addItem(QStringLiteral("%1L").arg(words));
        ui->ComboBoxToRight->addItem(QStringLiteral("%1R").arg(words));
    }
    connect(ui->ButtonOK, &QPushButton::clicked, this, &TClusterDlg::OKClick);
    connect(ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The help button does nothing unless openHelp has been set.
    connect(ui->ButtonHelp, &QPushButton::clicked, this, [this] {
        if (openHelp)
            openHelp(kHelpContext);
    });
}

TClusterDlg::~TClusterDlg() = default;

void TClusterDlg::showEvent(QShowEvent *event)
{
    // Runs before the base show, so the controls already hold the stored values when first
    // painted.
    FormShow();
    QDialog::showEvent(event);
}

void TClusterDlg::FormShow()
{
    const vbbuf::TConcSaveRec rec = vbbuf::GetConcSaveRec();
    // A stored horizon outside 0..25 selects index -1, leaving the box empty rather than showing a
    // wrong distance.
    const auto horizon = [](int words) { return words >= 0 && words <= kMaxHorizon ? words : -1; };
    ui->ComboBoxToLeft->setCurrentIndex(horizon(rec.cluster_to_left));
    ui->ComboBoxToRight->setCurrentIndex(horizon(rec.cluster_to_right));
    ui->SpinEditMinFreq->setValue(rec.cluster_min_freq);
    ui->SpinEditMinWords->setValue(rec.cluster_n_min);
    ui->SpinEditMaxWords->setValue(rec.cluster_n_max);
    // The box stores the collocates' case setting (the one the clusters are counted with), so
    // it shows that one.
    ui->CheckBoxCaseSensitive->setChecked(rec.collocates_case_sensitive);
}

void TClusterDlg::OKClick()
{
    const int nMin = ui->SpinEditMinWords->value();
    // The maximum cluster size never falls below the minimum: a minimum of 3 and a maximum of 2
    // stores 3 for both, and the box is updated to show it.
    const int nMax = std::max(ui->SpinEditMaxWords->value(), nMin);
    ui->SpinEditMaxWords->setValue(nMax);
    // An empty box (see FormShow) keeps the stored horizon unchanged.
    if (ui->ComboBoxToLeft->currentIndex() >= 0)
        vbbuf::SetConcSaveRecClusterSettingsToLeft(ui->ComboBoxToLeft->currentIndex());
    if (ui->ComboBoxToRight->currentIndex() >= 0)
        vbbuf::SetConcSaveRecClusterSettingsToRight(ui->ComboBoxToRight->currentIndex());
    vbbuf::SetConcSaveRecCollocatesCaseSensitive(ui->CheckBoxCaseSensitive->isChecked());
    vbbuf::SetConcSaveRecClusterSettingsMinFreq(ui->SpinEditMinFreq->value());
    vbbuf::SetConcSaveRecClusterNMIn(nMin);
    vbbuf::SetConcSaveRecClusterNMax(nMax);
    accept();
}

} // namespace vb::auxiliary
