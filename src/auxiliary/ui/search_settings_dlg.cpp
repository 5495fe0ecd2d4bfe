/*
 * Edits the search settings held in the shared ConcSaveRec record, together with the
 * remove-duplicates flag of tool_contexa. FormShow copies these into the controls on each show,
 * and OKClick writes each one back through its vbbuf setter. tellTools is then called once if any
 * setter reported a change, and the dialog closes.
 */
#include "auxiliary/ui/search_settings_dlg.h"

#include "runtime/messages.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "ui_search_settings_dlg.h"
#include "vbbuf/vbbuf.h"

#include <algorithm>
#include <climits>

namespace vb::auxiliary
{

TSearchSettingsDlg::TSearchSettingsDlg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TSearchSettingsDlg>())
{
    ui->setupUi(this);
    // The default posts cmd_settings_changed to the shell through msg_relay; a caller may replace
    // it, or clear it to tell nobody.
    tellTools = [] { vbbuf::PostToShell(runtime::msg_relay, runtime::cmd_settings_changed, 0); };
    // Keeps the label beside the avoid-hits value in step while the user changes it.
    connect(ui->SpinEditAvoidHits, &QSpinBox::valueChanged, this,
        [this](int words) { ui->LabelAvoidHits->setText(AvoidHitsText(words)); });
    connect(ui->ButtonMaximum, &QPushButton::clicked, this,
        [this] { ui->SpinEditEntriesWanted->setValue(INT_MAX); });
    connect(ui->ButtonOK, &QPushButton::clicked, this, &TSearchSettingsDlg::OKClick);
    connect(ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ButtonHelp, &QPushButton::clicked, this, [this] {
        if (openHelp)
            openHelp(kHelpContext);
    });
}

TSearchSettingsDlg::~TSearchSettingsDlg() = default;

QString TSearchSettingsDlg::AvoidHitsText(int words)
{
    // -1 and 0 have their own captions; any positive count shares the words-past-last-hit caption.
    if (words == -1)
        return runtime::Msg(runtime::Text::VBNoHitsGetSkipped);
    if (words == 0)
        return runtime::Msg(runtime::Text::VBWithinSameWord);
    return runtime::Msg(runtime::Text::VBWordsPastLastHit);
}

void TSearchSettingsDlg::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TSearchSettingsDlg::FormShow()
{
    const vbbuf::TConcSaveRec rec = vbbuf::GetConcSaveRec();
    // No limit (0 or less) shows as the maximum.
    ui->SpinEditEntriesWanted->setValue(
        rec.entries_per_search_word > 0 ? rec.entries_per_search_word : INT_MAX);
    ui->SpinEditAvoidHits->setValue(rec.avoid_hits_within);
    // Sets the label directly, because setValue emits no valueChanged when the value is already
    // shown, and the label would then keep stale text.
    ui->LabelAvoidHits->setText(AvoidHitsText(ui->SpinEditAvoidHits->value()));
    ui->CheckBoxRandomising->setChecked(rec.randomising);
    ui->SpinEditRandomRange->setValue(rec.random_range);
    ui->CheckBoxRemoveDuplicates->setChecked(
        vbbuf::GetRemoveDuplicatesAutomatically(runtime::tool_contexa));
    ui->CheckBoxSkipPunctuation->setChecked(rec.skip_punctuation);
}

void TSearchSettingsDlg::OKClick()
{
    // Each setter's result is or-ed in with |=, which still evaluates the right side, so every
    // setting is written even after an earlier one reported a change.
    bool changed = vbbuf::SetConcSaveRecAvoidHitsWithin(ui->SpinEditAvoidHits->value());
    // The maximum stands for "no limit" when that is what is stored: it stays as it is.
    const int entries = ui->SpinEditEntriesWanted->value();
    // With 0 stored (no limit), the form shows the maximum, and leaving it there writes nothing,
    // so 0 stays. With 50 stored, choosing the maximum writes INT_MAX.
    if (entries != INT_MAX || vbbuf::GetConcSaveRec().entries_per_search_word > 0)
        changed |= vbbuf::SetConcSaveRecEntriesWantedPerSw(entries);
    changed |= vbbuf::SetRandomising(ui->CheckBoxRandomising->isChecked());
    changed |= vbbuf::SetRandomRange(ui->SpinEditRandomRange->value());
    changed |= vbbuf::SetRemoveDuplicatesAutomatically(
        runtime::tool_contexa, ui->CheckBoxRemoveDuplicates->isChecked());
    changed |= vbbuf::SetConcSaveRecSkipPunctuation(ui->CheckBoxSkipPunctuation->isChecked());
    if (changed && tellTools)
        tellTools();
    accept();
}

} // namespace vb::auxiliary
