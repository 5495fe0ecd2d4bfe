/*
 * Lets the user choose which words the relationship computation of a word-list index takes and
 * which pairs it keeps. It reads and writes the shared index settings record only through the
 * Hooks it was built with. FormShow runs on each show and fills the controls from getSettings and
 * the remembered mode. OKClick reads the controls back into a fresh copy of that same record, so
 * fields the form lacks keep their stored values, and passes it to setSettings. LoadClearClick
 * loads or clears the relation words of the tool given by SetTool and marks runtime::file_reload
 * for list kind 3, and TellWhetherSelection must come before a show to count.
 */
#include "auxiliary/ui/mi_choices_dlg.h"

#include "markup/word_lists.h"
#include "runtime/globals.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "ui_mi_choices_dlg.h"
#include "vbbuf/vbbuf.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

namespace vb::auxiliary
{

using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

namespace
{

constexpr int kRelationWordsKind = 3; // the list kind of relation words
// Must equal the entries fillStopAt adds: one no-limits entry, five break entries and one
// end-of-text entry, 1 + 5 + 1 = 7; FormShow shows a stored stop_at of 7 or more as entry 0.
constexpr int kStopAtItems = 7;

// Upper-cases the first character, or returns `fallback` when there is none: "xyz" gives 'X', an
// empty text gives the fallback.
QChar firstUpperOr(const QString &text, QChar fallback)
{
    return text.isEmpty() ? fallback : text.at(0).toUpper();
}

} // namespace

// Wires the hooks to the shared settings buffer and the program's word lists; edit and openHelp
// stay empty here, so the Edit and Help buttons do nothing unless the caller sets them.
TFormMIChoices::Hooks TFormMIChoices::Hooks::Default()
{
    Hooks h;
    h.getSettings = [] { return vbbuf::GetWordlistIndexSettings(); };
    h.setSettings
        = [](const vbbuf::TWordlistIndexSettingsRec &r) { vbbuf::SetWordlistIndexSettings(r); };
    h.setCollocatesStopAt = [](int index) { vbbuf::SetConcSaveRecCollocatesStopAt(index); };
    h.currentTool = [] { return static_cast<int>(runtime::current_tool_var); };
    // The relation words and the stop list are the program's word lists (the word-list tool's
    // stop list serves its index).
    const auto lists
        = [] { return markup::TWordListsLogic(markup::SettingsBufferWordListEnvironment()); };
    // Each call builds a new TWordListsLogic over the settings-buffer environment, so the hooks
    // hold no list object between calls.
    h.stopListLoaded = [lists] { return lists().StopListLoaded(runtime::tool_tallier); };
    h.loadRelationWords = [lists](const QString &file, int tool,
                              const std::function<void(int)> &wordsSoFar) -> std::optional<int> {
        const int words = lists().LoadRelationWords(tool, file, wordsSoFar);
        // A negative count from LoadRelationWords means failure and becomes an empty optional,
        // which LoadClearClick tests.
        return words < 0 ? std::nullopt : std::optional<int>(words);
    };
    h.clearRelationWords = [lists](int tool) { lists().ClearRelationWords(tool); };
    h.storeListFile = [](int tool, const QString &file, bool) {
        markup::TWordListsLogic::StoreRelationWordsFile(tool, file);
    };
    h.message = [](const QString &text) {
        QMessageBox(
            QMessageBox::Warning, runtime::VerbariumControllerCaption(), text, QMessageBox::Ok)
            .exec();
    };
    return h;
}

TFormMIChoices::TFormMIChoices(Hooks hooks, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormMIChoices>())
    , m_hooks(std::move(hooks))
{
    ui->setupUi(this);
    // Entry i of this array pairs with rec.thresholds[i] in showThresholds and OKClick, so this
    // order must follow the record's threshold order.
    m_thresholds = { ui->AdvSpinEditThresholdDice, ui->AdvSpinEditThresholdMutualInfo,
        ui->AdvSpinEditThresholdMI3, ui->AdvSpinEditThresholdZScore,
        ui->AdvSpinEditThresholdLogLikelihood, ui->AdvSpinEditThresholdTScore,
        ui->AdvSpinEditThresholdLogRatio, ui->AdvSpinEditThresholdCProbA,
        ui->AdvSpinEditThresholdCProbB, ui->AdvSpinEditThresholdDeltaPA,
        ui->AdvSpinEditThresholdDeltaPB };
    ui->LabelN->clear();
    // These starting letters match the fallbacks OKClick uses for empty fields and the initial
    // m_startChar and m_endChar.
    ui->EditStartChar->setText(QStringLiteral("A"));
    ui->EditEndChar->setText(QStringLiteral("B"));
    ui->ButtonSetAllToMinimum->setText(Msg(Text::VBSetAllToMinimum));
    ui->ButtonLoad->setText(Msg(Text::VBLoadCaption));
    fillStopAt();

    // The dialog closes only when OKClick accepts the settings; a refused OK leaves it open with
    // the user's entries intact.
    connect(ui->ButtonOK, &QPushButton::clicked, this, [this] {
        if (OKClick())
            accept();
    });
    connect(ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ButtonHelp, &QPushButton::clicked, this, [this] {
        if (m_hooks.openHelp)
            m_hooks.openHelp(kHelpContext);
    });
    connect(ui->ButtonSetAllToMinimum, &QPushButton::clicked, this,
        &TFormMIChoices::SetAllToMinimumClick);
    connect(ui->ButtonLoad, &QPushButton::clicked, this, &TFormMIChoices::LoadClearClick);
    connect(ui->ButtonEdit, &QPushButton::clicked, this, [this] {
        if (m_hooks.edit)
            m_hooks.edit(ui->EditTextFile->text());
    });
    // Touching a mode's own fields chooses that mode.
    connect(ui->EditTextFile, &QLineEdit::textEdited, this, [this] { selectTextFileMode(); });
    connect(ui->RadioButtonOnlyWordsInList, &QRadioButton::clicked, this,
        [this] { selectTextFileMode(); });
    connect(ui->RadioButtonIgnoreWordsInList, &QRadioButton::clicked, this,
        [this] { selectTextFileMode(); });
    connect(ui->EditStartChar, &QLineEdit::textEdited, this, [this] { selectSpecificCharsMode(); });
    connect(ui->EditEndChar, &QLineEdit::textEdited, this, [this] { selectSpecificCharsMode(); });
}

TFormMIChoices::~TFormMIChoices() = default;

void TFormMIChoices::selectTextFileMode()
{
    ui->RadioButtonTextFile->setChecked(true);
}

void TFormMIChoices::selectSpecificCharsMode()
{
    ui->RadioButtonSpecificChars->setChecked(true);
}

void TFormMIChoices::TellWhetherSelection(bool hasSelection, const QString &selectedText)
{
    m_hasSelection = hasSelection;
    m_selectedText = selectedText;
}

void TFormMIChoices::fillStopAt()
{
    QComboBox *box = ui->ComboBoxIndexStopAt;
    box->clear();
    box->addItem(Msg(Text::VBNoLimits));
    for (int i = 0; i < 5; ++i)
        box->addItem(Msg(Text::VBStopAtXBreak));
    box->addItem(Msg(Text::VBStopAtEndOfText));
}

void TFormMIChoices::showEvent(QShowEvent *event)
{
    // FormShow runs before the base handler, so the controls already hold the stored settings when
    // the dialog appears.
    FormShow();
    QDialog::showEvent(event);
}

void TFormMIChoices::showThresholds(const vbbuf::TWordlistIndexSettingsRec &rec)
{
    for (int i = 0; i < vbbuf::kIndexThresholdCount; ++i)
        m_thresholds[static_cast<size_t>(i)]->setValue(rec.thresholds[i]);
}

void TFormMIChoices::FormShow()
{
    fillStopAt();
    ui->PageControl1->setCurrentIndex(0);
    // Without selected text the button reads the generic selected-words caption; with it, the
    // selection is shown in brackets after the selected caption.
    ui->RadioButtonSelectedWords->setText(m_selectedText.isEmpty()
            ? Msgf(Text::VBSelectedX, Msg(Text::VBWords))
            : QStringLiteral("%1 (%2)").arg(Msg(Text::VBSelected), m_selectedText));
    const vbbuf::TWordlistIndexSettingsRec rec = m_hooks.getSettings();
    // A reported selection overrides the mode remembered from the last accepted OK, and stays in
    // force on every later show until TellWhetherSelection says otherwise.
    if (m_hasSelection)
        m_mode = SelectedWords;
    QRadioButton *modes[] = { ui->RadioButtonAllWords, ui->RadioButtonSelectedWords,
        ui->RadioButtonTextFile, ui->RadioButtonSpecificChars };
    // The clamp keeps the index inside the four-entry array, whatever m_mode holds.
    modes[std::clamp(m_mode, 0, 3)]->setChecked(true);

    ui->ComboBoxIndexStopAt->setCurrentIndex(rec.stop_at < kStopAtItems ? rec.stop_at : 0);
    ui->CheckBoxMergeLR->setChecked(rec.omit_same_pair);
    ui->CheckBoxOmitNumbers->setChecked(rec.omit_numbers);
    ui->ElCheckBoxShowPairsTwice->setChecked(rec.pairs_both_ways);
    ui->ElCheckBoxRecomputeTokens->setChecked(rec.recompute_tokens);
    // The form asks for the right side only, while the record stores both sides, hence the
    // negation here and in OKClick.
    ui->ElCheckBoxToRightOnly->setChecked(!rec.both_sides);
    QRadioButton *stopLists[] = { ui->RadioButtonIgnoreStoplist, ui->RadioButtonStoplistWord1,
        ui->RadioButtonStoplistWord2, ui->RadioButtonStoplistBoth };
    stopLists[rec.stoplist_mode <= 3 ? rec.stoplist_mode : 0]->setChecked(true);
    if (rec.any_threshold) // "require ALL" leaves the choice as it is
        ui->RadioButtonOkIfAny->setChecked(true);
    ui->AdvSpinEditSpan->setValue(rec.span);
    ui->AdvSpinEditMinJointFreq->setValue(rec.min_joint_freq);
    ui->AdvSpinEditMaxPercent->setValue(rec.max_percent);
    showThresholds(rec);
    ui->AdvSpinEditMinTexts->setValue(rec.min_texts);
    ui->AdvSpinEditMinWord2Freq->setValue(rec.min_word2_freq);
}

bool TFormMIChoices::OKClick()
{
    // Starting from the stored record keeps every field this form does not show unchanged when
    // setSettings writes it back.
    vbbuf::TWordlistIndexSettingsRec rec = m_hooks.getSettings();
    // The modes are tested in this order; when none of the other three is checked, the mode falls
    // back to SelectedWords.
    if (ui->RadioButtonSpecificChars->isChecked()) {
        m_mode = SpecificChars;
        m_startChar = firstUpperOr(ui->EditStartChar->text(), QLatin1Char('A'));
        m_endChar = firstUpperOr(ui->EditEndChar->text(), QLatin1Char('B'));
    } else if (ui->RadioButtonTextFile->isChecked()) {
        const QString file = ui->EditTextFile->text();
        // A missing or non-regular file refuses OK with the file name in the message; m_mode keeps
        // its previous value.
        if (file.isEmpty() || !QFileInfo(file).isFile()) {
            if (m_hooks.message)
                m_hooks.message(Msgf(Text::FailedToFind, file));
            return false;
        }
        m_mode = TextFileWords;
    } else if (ui->RadioButtonAllWords->isChecked()) {
        m_mode = AllWords;
    } else {
        m_mode = SelectedWords;
    }
    // m_mode and the start and end characters have already changed when the stop-list check below
    // refuses OK.
    const bool filtering = !ui->RadioButtonIgnoreStoplist->isChecked();
    const int tool = m_hooks.currentTool ? m_hooks.currentTool() : 0;
    // Any stop-list choice but "ignore" needs a loaded stop list unless the current tool is 16. A
    // missing stopListLoaded hook counts as not loaded, and a missing currentTool hook counts as
    // tool 0.
    if (filtering && tool != 16 && !(m_hooks.stopListLoaded && m_hooks.stopListLoaded())) {
        if (m_hooks.message)
            m_hooks.message(Msg(Text::NoStopList));
        return false;
    }
    // currentIndex is -1 for an empty box, and max turns that into 0, the no-limits entry.
    rec.stop_at = static_cast<std::uint8_t>(std::max(0, ui->ComboBoxIndexStopAt->currentIndex()));
    rec.omit_same_pair = ui->CheckBoxMergeLR->isChecked();
    rec.omit_numbers = ui->CheckBoxOmitNumbers->isChecked();
    rec.pairs_both_ways = ui->ElCheckBoxShowPairsTwice->isChecked();
    rec.recompute_tokens = ui->ElCheckBoxRecomputeTokens->isChecked();
    rec.both_sides = !ui->ElCheckBoxToRightOnly->isChecked();
    // Maps the radio buttons back to the same 0 to 3 order FormShow uses: ignore, word 1, word 2,
    // both.
    rec.stoplist_mode = ui->RadioButtonStoplistBoth->isChecked() ? 3
        : ui->RadioButtonStoplistWord2->isChecked()              ? 2
        : ui->RadioButtonStoplistWord1->isChecked()              ? 1
                                                                 : 0;
    rec.any_threshold = ui->RadioButtonOkIfAny->isChecked();
    rec.span = ui->AdvSpinEditSpan->value();
    rec.min_joint_freq = ui->AdvSpinEditMinJointFreq->value();
    rec.max_percent = static_cast<float>(ui->AdvSpinEditMaxPercent->value());
    // The spin edits take numbers only, so every threshold is a valid one.
    for (int i = 0; i < vbbuf::kIndexThresholdCount; ++i)
        rec.thresholds[i] = static_cast<float>(m_thresholds[static_cast<size_t>(i)]->value());
    rec.min_texts = ui->AdvSpinEditMinTexts->value();
    rec.min_word2_freq = ui->AdvSpinEditMinWord2Freq->value();
    // The stop-at index also goes to the collocates settings, before the index record itself is
    // stored.
    if (m_hooks.setCollocatesStopAt)
        m_hooks.setCollocatesStopAt(rec.stop_at);
    m_hooks.setSettings(rec);
    return true;
}

void TFormMIChoices::SetAllToMinimumClick()
{
    // The button's caption holds the toggle state: the first press drops every threshold to its
    // spin box minimum, and the next press restores them.
    if (ui->ButtonSetAllToMinimum->text() == Msg(Text::VBSetAllToMinimum)) {
        for (QDoubleSpinBox *box : m_thresholds)
            box->setValue(box->minimum());
        ui->ButtonSetAllToMinimum->setText(Msg(Text::VBRestore));
    } else {
        // Restores from the stored settings, so values typed before the first press are not
        // brought back.
        showThresholds(m_hooks.getSettings());
        ui->ButtonSetAllToMinimum->setText(Msg(Text::VBSetAllToMinimum));
    }
}

void TFormMIChoices::LoadClearClick()
{
    // Any press, load or clear, switches the words mode to the text file.
    selectTextFileMode();
    QPushButton *button = ui->ButtonLoad;
    // After a successful load the caption contains the clear text, so this press clears the tool's
    // relation words and marks the list as cleared.
    if (button->text().contains(Msg(Text::VBClearCaption))) {
        if (m_hooks.clearRelationWords)
            m_hooks.clearRelationWords(m_tool);
        runtime::file_reload[kRelationWordsKind] = 2; // cleared
        button->setText(Msg(Text::VBLoadCaption));
        return;
    }
    const QString file = ui->EditTextFile->text();
    // A path that is not an existing regular file ends the press with no message and no change.
    if (!QFileInfo(file).isFile())
        return;
    std::optional<int> words;
    if (m_hooks.loadRelationWords) {
        // The wait cursor covers the load; the progress callback writes the running word count
        // into LabelN.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        words = m_hooks.loadRelationWords(
            file, m_tool, [this](int n) { ui->LabelN->setText(QString::number(n)); });
        QApplication::restoreOverrideCursor();
    }
    // On failure only the caption changes; m_wordsLoaded, file_reload and the stored list file
    // stay as they were.
    if (!words) {
        button->setText(Msg(Text::VBClear));
        return;
    }
    m_wordsLoaded = *words;
    runtime::file_reload[kRelationWordsKind] = 1; // loaded
    if (m_hooks.storeListFile)
        m_hooks.storeListFile(m_tool, file, ui->RadioButtonOnlyWordsInList->isChecked());
    // A load of 120 words shows "(120) " followed by the clear caption, which the contains test at
    // the start of the next press recognises.
    button->setText(QStringLiteral("(%1) %2").arg(*words).arg(Msg(Text::VBClear)));
}

} // namespace vb::auxiliary
