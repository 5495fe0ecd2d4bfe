/*
 * Lets the user pick which of the suite's file extensions to register or unregister, then reports
 * the result. The list is rebuilt with every kind checked at construction and on each show, so
 * each opening starts from a full selection. Ok gathers the checked extensions and, by the radio
 * buttons, calls SetFileAssociations or ClearFileAssociations with the environment given at
 * construction. The outcome goes through the replaceable notice/error callbacks, and the dialog is
 * accepted on success and rejected on failure.
 */
#include "textselection/ui/form_file_associations.h"

#include "runtime/list_types.h"
#include "runtime/texts.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vb::textselection
{

namespace
{
constexpr int kHelpContext = 4770;
}

TFormFileAssociations::TFormFileAssociations(AssociationEnvironment env, QWidget *parent)
    : QDialog(parent)
    , m_env(std::move(env))
{
    // Object names match the control names the rest of the program and tests use to find these
    // widgets.
    setObjectName(QStringLiteral("FormFileAssociations"));
    setWindowTitle(QStringLiteral("File Associations"));
    setAccessibleName(windowTitle());
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Kinds of file that open with Verbarium Tools:"), this);
    m_kinds = new QListWidget(this);
    m_kinds->setObjectName(QStringLiteral("CheckGroupExtensions"));
    m_kinds->setAccessibleName(QStringLiteral("Kinds of file"));
    label->setBuddy(m_kinds);
    auto *mode = new QGroupBox(QStringLiteral("Action"), this);
    mode->setObjectName(QStringLiteral("RadioGroupMode"));
    auto *mode_layout = new QVBoxLayout(mode);
    m_set = new QRadioButton(QStringLiteral("Set any checked"), mode);
    m_set->setObjectName(QStringLiteral("RadioSet"));
    m_clear = new QRadioButton(QStringLiteral("Clear any checked"), mode);
    m_clear->setObjectName(QStringLiteral("RadioClear"));
    m_set->setChecked(true);
    mode_layout->addWidget(m_set);
    mode_layout->addWidget(m_clear);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("btnHelp"));
    layout->addWidget(label);
    layout->addWidget(m_kinds, 1);
    layout->addWidget(mode);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormFileAssociations::Ok);
    // Help does nothing unless a caller has set the help callback.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (help)
            help(kHelpContext);
    });
    // Default message boxes, set after the connections; a caller may overwrite notice and error
    // after construction.
    notice = [this](const QString &t) { QMessageBox::information(this, windowTitle(), t); };
    error = [this](const QString &t) { QMessageBox::warning(this, windowTitle(), t); };
    FillKinds();
}

void TFormFileAssociations::showEvent(QShowEvent *event)
{
    FillKinds();
    QDialog::showEvent(event);
}

void TFormFileAssociations::FillKinds()
{
    m_kinds->clear();
    // Each item shows ".ext  description" but keeps the bare extension (no dot) in Qt::UserRole,
    // which Ok reads back.
    for (const QString &ext : SuiteFileExtensions()) {
        const QString description = runtime::ListTypeDescription(runtime::ListTypeFromFileExt(ext));
        auto *item = new QListWidgetItem(QStringLiteral(".%1  %2").arg(ext, description), m_kinds);
        item->setData(Qt::UserRole, ext);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every kind starts checked; calling this again discards any unchecks the user made.
        item->setCheckState(Qt::Checked);
    }
}

void TFormFileAssociations::Ok()
{
    // Only items left checked are passed on; an empty list is still passed to the set or clear
    // call.
    QStringList chosen;
    for (int i = 0; i < m_kinds->count(); ++i)
        if (m_kinds->item(i)->checkState() == Qt::Checked)
            chosen << m_kinds->item(i)->data(Qt::UserRole).toString();
    const bool set_mode = m_set->isChecked();
    const AssociationOutcome outcome
        = set_mode ? SetFileAssociations(chosen, m_env) : ClearFileAssociations(chosen, m_env);
    using runtime::Text;
    if (outcome.ok) {
        // The message names the extensions the outcome reports, joined with ';', which may differ
        // from those chosen.
        notice(runtime::Msgf(set_mode ? Text::RegistryAltered : Text::RegistryCleared,
            outcome.extensions.join(u';')));
        // accept/reject close the dialog either way; the result code tells the caller whether the
        // registry changed.
        accept();
    } else {
        error(runtime::Msg(Text::FailedToAlterRegistry));
        reject();
    }
}

} // namespace vb::textselection
