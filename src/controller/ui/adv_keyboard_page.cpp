/*
 * Builds the keyboard page and keeps two lists in step with the settings buffer. SetUp reads the
 * installed layouts and the buffer's keyboard choice into a checkable list, where Tick keeps at
 * most one line ticked. It also reads the current dead-key list into m_deadKeys, which the
 * dead-key list box mirrors row for row. Selecting a dead-key row copies its three fields into the
 * edits, ChangeSelected writes them back to that row, and Save writes m_deadKeys, stores the
 * ticked layout's code and tells the tools the settings changed.
 */
#include "controller/ui/adv_keyboard_page.h"

#include "controller/controller_dialogs.h"
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "vbbuf/vbbuf.h"

#include "ui_adv_keyboard_page.h"

#include <QDir>
#include <QSignalBlocker>

namespace vb::controller
{

namespace
{

// Item data role holding a layout's bare name, which Save turns back into a choice code; the shown
// text also carries the description.
constexpr int kLayoutRole = Qt::UserRole + 1;

// With no notice dialog installed the text is dropped.
void Notice(const QString &text)
{
    if (ControllerDialogs().notice)
        ControllerDialogs().notice(DisplayText(text));
}

} // namespace

TAdvKeyboardPage::TAdvKeyboardPage(const TAdvancedSettingsHooks &hooks, QWidget *parent)
    : TAdvancedSelfPage(parent)
    , m_hooks(hooks)
    , m_ui(std::make_unique<Ui::FormAdvKeyboard>())
{
    setObjectName(QStringLiteral("FormAdvKeyboard"));
    m_ui->setupUi(this);
    // Every check-state change goes through Tick, so the list acts like a radio group.
    connect(m_ui->ListBoxKeyboards, &QListWidget::itemChanged, this,
        [this](QListWidgetItem *item) { Tick(item); });
    connect(m_ui->ListBoxDeadKeys, &QListWidget::currentRowChanged, this,
        [this] { ShowSelectedDeadKey(); });
    connect(m_ui->ButtonChange, &QAbstractButton::clicked, this, [this] { ChangeSelected(); });
    connect(m_ui->ButtonSave, &QAbstractButton::clicked, this, [this] { Save(); });
}

TAdvKeyboardPage::~TAdvKeyboardPage() = default;

void TAdvKeyboardPage::SetUp()
{
    m_layouts = InstalledKeyboardLayouts();
    QListWidget *keyboards = m_ui->ListBoxKeyboards;
    {
        // Blocks itemChanged while lines are built, so setting their check states does not run
        // Tick.
        const QSignalBlocker quiet(keyboards);
        keyboards->clear();
        const std::uint32_t chosen = vbbuf::GetKeyboardChoice();
        for (const TKeyboardLayout &layout : m_layouts) {
            auto *line = new QListWidgetItem(
                QStringLiteral("%1 (%2)").arg(layout.description, layout.name), keyboards);
            line->setData(kLayoutRole, layout.name);
            line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
            // A stored choice of 0 ticks no line.
            const bool isChosen = chosen != 0 && KeyboardChoiceCode(layout.name) == chosen;
            line->setCheckState(isChosen ? Qt::Checked : Qt::Unchecked);
            if (isChosen) {
                keyboards->setCurrentItem(line);
                m_ui->CheckAlwaysUseKeyboard->setChecked(true);
            }
        }
    }
    // Row i of the dead-key list box is m_deadKeys[i]; ShowSelectedDeadKey and ChangeSelected rely
    // on this.
    m_deadKeys
        = CurrentDeadKeyList(vbbuf::GetUserReadWriteFolder(), vbbuf::GetDeadKeyListCustomised());
    QListWidget *deadKeys = m_ui->ListBoxDeadKeys;
    deadKeys->clear();
    for (const TDeadKey &entry : m_deadKeys)
        deadKeys->addItem(DeadKeyLine(entry));
}

void TAdvKeyboardPage::Tick(QListWidgetItem *item)
{
    // Only a fresh tick clears the others, so unticking the ticked line leaves none ticked and
    // Save then stores 0.
    if (item->checkState() != Qt::Checked)
        return;
    QListWidget *keyboards = m_ui->ListBoxKeyboards;
    // Stops the setCheckState calls below from re-entering Tick.
    const QSignalBlocker quiet(keyboards);
    for (int i = 0; i < keyboards->count(); ++i)
        if (keyboards->item(i) != item)
            keyboards->item(i)->setCheckState(Qt::Unchecked);
    keyboards->setCurrentItem(item);
}

void TAdvKeyboardPage::ShowSelectedDeadKey()
{
    const int row = m_ui->ListBoxDeadKeys->currentRow();
    // currentRow is -1 when the list is empty or nothing is selected.
    if (row < 0 || row >= int(m_deadKeys.size()))
        return;
    const TDeadKey &entry = m_deadKeys[std::size_t(row)];
    m_ui->EditDeadKey->setText(entry.deadKey);
    m_ui->EditBase->setText(entry.base);
    m_ui->EditResult->setText(entry.result);
}

void TAdvKeyboardPage::ChangeSelected()
{
    const int row = m_ui->ListBoxDeadKeys->currentRow();
    const TDeadKey changed { m_ui->EditDeadKey->text(), m_ui->EditBase->text(),
        m_ui->EditResult->text() };
    // No selected row or any empty edit leaves the entry as it was, without a message.
    if (row < 0 || row >= int(m_deadKeys.size()) || changed.deadKey.isEmpty()
        || changed.base.isEmpty() || changed.result.isEmpty())
        return;
    m_deadKeys[std::size_t(row)] = changed;
    m_ui->ListBoxDeadKeys->item(row)->setText(DeadKeyLine(changed));
}

bool TAdvKeyboardPage::Save()
{
    const QString folder = vbbuf::GetUserReadWriteFolder();
    const QString file = QDir(folder).filePath(QLatin1String(kCustomisedDeadKeysFile));
    // The folder is made first so a new user folder can take the file; if that fails the list is
    // not written and the customised flag is not set.
    const bool saved = QDir().mkpath(folder) && SaveDeadKeyList(file, m_deadKeys);
    if (saved)
        vbbuf::SetDeadKeyListCustomised(true);
    // The keyboard choice is stored even when the list failed to save; with no ticked line it is
    // 0.
    std::uint32_t keyboard = 0;
    QListWidget *keyboards = m_ui->ListBoxKeyboards;
    for (int i = 0; i < keyboards->count(); ++i)
        if (keyboards->item(i)->checkState() == Qt::Checked)
            keyboard = KeyboardChoiceCode(keyboards->item(i)->data(kLayoutRole).toString());
    vbbuf::SetKeyboardChoice(keyboard, m_ui->CheckAlwaysUseKeyboard->isChecked());
    if (m_hooks.tellTools)
        m_hooks.tellTools(runtime::cmd_settings_changed);
    // Both messages name the file path.
    Notice(runtime::Msgf(saved ? runtime::Text::SavedOK : runtime::Text::FailedToSave, file));
    return saved;
}

} // namespace vb::controller
