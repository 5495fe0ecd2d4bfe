/*
 * Edits a list of custom tag sets in a dialog. A list widget shows each set's name, and line edits
 * plus a check box show the fields of the selected set. Selecting a row copies that set from the
 * shared list into m_current and into the controls. While the controls are being filled, m_showing
 * is raised so the change handlers ignore the filling. Saving copies the controls back into the
 * list at the selected row and writes the file, while adding and removing change the list and the
 * widget in step. Closing asks to save when m_modified is set.
 */
#include "controller/ui/custom_tags_window.h"

#include "controller/controller_dialogs.h"
#include "runtime/texts.h"

#include "ui_custom_tags_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace vb::controller
{

using namespace vb::markup;
using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

namespace
{

// The edit of each field (none for the default flag, which is a check box).
constexpr const char *kFieldEdits[kCustomTagFieldCount] = {
    "EditName",
    nullptr,
    "EditTagFile",
    "EditTagExcludeFile",
    "EditTranslateFile",
    "EditIgnoreString",
    "EditHeaderString",
    "EditSentenceBegin",
    "EditSentenceEnd",
    "EditParagraphBegin",
    "EditParagraphEnd",
    "EditHeadingBegin",
    "EditHeadingEnd",
    "EditSectionBegin",
    "EditSectionEnd",
};

// True for the three fields whose text is cut down to a bare file name when the controls are read
// back.
bool IsFileField(int field)
{
    return field == tct_tag_file || field == tct_tag_exclude_file || field == tct_translate_file;
}

bool AskYesNo(const QString &text, int helpContext)
{
    const auto &ask = ControllerDialogs().askYesNo;
    return ask && ask(QString(), text, helpContext);
}

} // namespace

TFormCustomTags::TFormCustomTags(TCustomTagList &sets, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormCustomTags>())
    , m_sets(sets)
{
    // The generated widgets must exist before anything below touches ui.
    ui->setupUi(this);
    ui->ButtonAdd->setText(Msg(Text::VBAdd));
    // Editing stays off until sets are loaded or one is added.
    EnableEditing(false);
    // A read-failure handler is installed only when the list has none, so one set by the caller is
    // kept; this one warns only when a warn dialog exists.
    if (!m_sets.onReadFailure)
        m_sets.onReadFailure = [](const QString &text) {
            if (ControllerDialogs().warn)
                ControllerDialogs().warn(QString(), text);
        };

    // Row changes made by the code while m_showing is set are skipped, because SelectRow shows the
    // set itself; a row the user picks shows at once.
    connect(ui->ListBoxSets, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_showing)
            ShowSet(row);
    });
    ui->ListBoxSets->installEventFilter(this);
    // Typing a name retitles the list item right away; the name stored in the set changes only
    // when it is saved.
    connect(ui->EditName, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_showing)
            return;
        if (QListWidgetItem *item = ui->ListBoxSets->currentItem())
            item->setText(text.trimmed());
    });
    // Only one set is the default: the others lose their flag; the shown set takes the box's
    // state when it is saved.
    connect(ui->CheckDefault, &QCheckBox::toggled, this, [this](bool on) {
        // Only switching the box on clears the others; switching it off touches nothing until save
        // writes the no word for the shown set.
        if (on && !m_showing)
            m_sets.ClearDefaultsExcept(SelectedIndex());
    });
    connect(ui->ButtonAdd, &QPushButton::clicked, this, [this] { AddSet(); });
    connect(ui->ButtonRemove, &QPushButton::clicked, this, [this] { RemoveSet(); });
    connect(ui->ButtonLoad, &QPushButton::clicked, this, [this] { LoadSets(); });
    // Save closes the dialog as accepted. A successful save clears m_modified, so done() does not
    // ask again; after a failed save it still asks.
    connect(ui->ButtonSave, &QPushButton::clicked, this, [this] {
        SaveSets();
        done(QDialog::Accepted);
    });
    connect(ui->ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ButtonHelp, &QPushButton::clicked, this, [this] {
        if (showHelp)
            showHelp(kHelpContext);
    });
    // Each browse button fills its own edit.
    const std::pair<QToolButton *, QLineEdit *> browsers[] = {
        { ui->ButtonBrowseTagFile, ui->EditTagFile },
        { ui->ButtonBrowseTagExcludeFile, ui->EditTagExcludeFile },
        { ui->ButtonBrowseTranslateFile, ui->EditTranslateFile },
    };
    for (const auto &browser : browsers)
        connect(browser.first, &QToolButton::clicked, this,
            [this, edit = browser.second] { BrowseForFile(edit); });
}

TFormCustomTags::~TFormCustomTags() = default;

QLineEdit *TFormCustomTags::FieldEdit(TCustomtagtype field) const
{
    // kFieldEdits is indexed by the field value, so field must lie in 0..kCustomTagFieldCount-1.
    // The default flag maps to null and gets no edit.
    const char *name = kFieldEdits[field];
    return name ? findChild<QLineEdit *>(QLatin1String(name)) : nullptr;
}

int TFormCustomTags::SelectedIndex() const
{
    return ui->ListBoxSets->currentRow();
}

void TFormCustomTags::EnableEditing(bool on)
{
    // The edits of all fields except the default flag, plus the check box and the three browse
    // buttons, share one enabled state.
    for (int f = 0; f < kCustomTagFieldCount; ++f)
        if (QLineEdit *edit = FieldEdit(TCustomtagtype(f)))
            edit->setEnabled(on);
    ui->CheckDefault->setEnabled(on);
    ui->ButtonBrowseTagFile->setEnabled(on);
    ui->ButtonBrowseTagExcludeFile->setEnabled(on);
    ui->ButtonBrowseTranslateFile->setEnabled(on);
}

void TFormCustomTags::ShowSet(int index)
{
    // What was typed for the set shown before stays out of the list until saved.
    m_current = m_sets.Set(index);
    m_showing = true;
    for (int f = 0; f < kCustomTagFieldCount; ++f)
        if (QLineEdit *edit = FieldEdit(TCustomtagtype(f)))
            edit->setText(m_current[size_t(f)]);
    // The box is ticked only when the stored flag equals the yes word exactly; any other text
    // shows as unticked.
    ui->CheckDefault->setChecked(m_current[tct_default] == CustomTagYesWord());
    m_showing = false;
}

// Setting the row under m_showing keeps the row handler quiet. ShowSet is then called directly,
// because setCurrentRow on the row that is already current emits no signal and the set would not
// refresh.
void TFormCustomTags::SelectRow(int row)
{
    m_showing = true;
    ui->ListBoxSets->setCurrentRow(row);
    m_showing = false;
    ShowSet(row);
}

void TFormCustomTags::LoadSets()
{
    // Without a file nothing is cleared or reloaded, and the widget keeps what it showed.
    if (!QFileInfo::exists(m_sets.FileName()))
        return;
    // The default index is taken before the list widget is refilled.
    const int defaultIndex = m_sets.DefaultOfNLoadedCustomTagSets();
    m_showing = true;
    ui->ListBoxSets->clear();
    for (int i = 0; i < m_sets.Count(); ++i)
        ui->ListBoxSets->addItem(m_sets.Set(i)[tct_name]);
    m_showing = false;
    EnableEditing(true);
    // When no set is the default (negative index), the last set is selected instead.
    SelectRow(defaultIndex >= 0 ? defaultIndex : m_sets.Count() - 1);
}

bool TFormCustomTags::AddSet()
{
    // The prompt numbers the new set one past the current count: with 2 sets it asks about set 3.
    const QString prompt = Msgf(Text::VBSetNumber, m_sets.Count() + 1) + QLatin1Char('\r')
        + Msg(Text::VBTagSetNameQ);
    const auto &input = ControllerDialogs().input;
    const std::optional<QString> answer
        = input ? input(prompt, QString(), kHelpContext) : std::nullopt;
    // A cancelled dialog, a missing input dialog or a name of only spaces all give an empty name
    // and leave everything unchanged.
    const QString name = answer ? answer->trimmed() : QString();
    if (name.isEmpty())
        return false;
    m_modified = true;
    EnableEditing(true);
    // The new set carries only its name; its other fields start as the array's defaults.
    TCustomTagArray set;
    set[tct_name] = name;
    m_sets.Add(set);
    m_showing = true;
    ui->ListBoxSets->addItem(name);
    m_showing = false;
    SelectRow(m_sets.Count() - 1);
    return true;
}

void TFormCustomTags::RemoveSet()
{
    const int row = SelectedIndex();
    QListWidgetItem *item = ui->ListBoxSets->currentItem();
    if (row < 0 || !item)
        return;
    // Nothing is removed unless the user answers yes.
    if (!AskYesNo(Msgf(Text::OKtoDelete, item->text()), kHelpContext))
        return;
    m_sets.Delete(row);
    m_showing = true;
    delete ui->ListBoxSets->takeItem(row);
    m_showing = false;
    // Closing without saving would otherwise drop the removal unasked.
    m_modified = true;
    // The same row stays selected, or the new last one: removing row 2 of rows 0..2 selects min(2,
    // 1) = 1. When the last set goes, the row becomes -1 and editing is switched off.
    SelectRow(std::min(row, m_sets.Count() - 1));
    if (m_sets.Count() == 0)
        EnableEditing(false);
}

TCustomTagArray TFormCustomTags::SetFromControls() const
{
    // Every field below is overwritten, one way or another.
    TCustomTagArray set = m_current;
    for (int f = 0; f < kCustomTagFieldCount; ++f) {
        if (f == tct_default) {
            // The check box writes the yes or no word, never an empty flag.
            set[size_t(f)] = ui->CheckDefault->isChecked() ? CustomTagYesWord() : CustomTagNoWord();
            continue;
        }
        // Text is trimmed. For file fields, the path is cut to its name, so "/home/u/tags/a.tag"
        // is stored as "a.tag".
        QString text = FieldEdit(TCustomtagtype(f))->text().trimmed();
        if (IsFileField(f))
            text = QFileInfo(text).fileName(); // the files live in the user's folder
        set[size_t(f)] = text;
    }
    return set;
}

bool TFormCustomTags::SaveSets()
{
    const int row = SelectedIndex();
    // Only the selected set takes the controls' values; with no valid selection, the list is
    // written as it stands.
    if (row >= 0 && row < m_sets.Count()) {
        m_current = SetFromControls();
        m_sets.PutSet(row, m_current);
    }
    // On a failed write, m_modified stays set, so closing will ask again.
    if (!m_sets.SavedToText()) {
        if (ControllerDialogs().warn)
            ControllerDialogs().warn(QString(), Msgf(Text::FailedToSave, m_sets.FileName()));
        return false;
    }
    m_modified = false;
    if (ControllerDialogs().information)
        ControllerDialogs().information(Msgf(Text::SavedOK, m_sets.FileName()));
    return true;
}

void TFormCustomTags::done(int result)
{
    // Save and Close both end here, since reject also calls done. The question is asked only for
    // unsaved changes on a visible dialog, and a failed save does not stop the dialog closing.
    if (m_modified && isVisible()
        && AskYesNo(Msgf(Text::OKtoSaveAgainAs, m_sets.FileName()), kHelpContext))
        SaveSets();
    QDialog::done(result);
}

void TFormCustomTags::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example a restore from minimised;
    // only shows made by the program reload the file.
    if (!event->spontaneous()) // not when the desktop shows it again
        LoadSets();
    QDialog::showEvent(event);
}

bool TFormCustomTags::eventFilter(QObject *watched, QEvent *event)
{
    // Delete on the list removes the selected set. Returning true keeps the key from the list
    // widget.
    if (watched == ui->ListBoxSets && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        RemoveSet();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormCustomTags::BrowseForFile(QLineEdit *edit)
{
    // The dialog opens in the user folder and is titled by the edit's accessible name; cancelling
    // returns an empty string and leaves the edit as it was.
    const QString chosen
        = QFileDialog::getOpenFileName(this, edit->accessibleName(), m_sets.userFolder(),
            QStringLiteral("Tag files (*.tag);;Text files (*.txt);;All files (*)"));
    if (!chosen.isEmpty())
        edit->setText(QFileInfo(chosen).fileName());
}

} // namespace vb::controller
