/*
 * A modal dialog that either asks for one value in an editable combo box or offers two alternative
 * buttons, depending on offering_alternatives at the time it is shown. The caller sets the
 * captions and prompt, calls Execute or GetAlternative, and afterwards reads Text, ValueAsInteger
 * or BotaoPressed. showEvent picks which widgets are visible.
 */
#include "auxiliary/ui/general_input_dlg.h"

#include "ui_general_input_dlg.h"

#include <QLineEdit>

namespace vb::auxiliary
{

TGeneralInputDlg::TGeneralInputDlg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TGeneralInputDlg>())
{
    ui->setupUi(this);
    ui->ElComboBox1->setEditText(QString());
    connect(ui->ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(
        ui->AdvGlowButtonOption1, &QPushButton::clicked, this, [this] { alternativePressed(1); });
    connect(
        ui->AdvGlowButtonOption2, &QPushButton::clicked, this, [this] { alternativePressed(2); });
    connect(ui->ButtonHelp, &QPushButton::clicked, this, [this] {
        if (openHelp)
            openHelp(m_helpContext);
    });
}

TGeneralInputDlg::~TGeneralInputDlg() = default;

// The choice (1 or 2) is stored before the dialog closes as accepted, so GetAlternative returns
// true.
void TGeneralInputDlg::alternativePressed(int which)
{
    BotaoPressed = which;
    accept();
}

bool TGeneralInputDlg::Execute(const QString &prompt, const QString &value, int helpContext)
{
    SetPrompt(prompt);
    ui->ElComboBox1->setEditText(value);
    m_helpContext = helpContext;
    return exec() == QDialog::Accepted;
}

bool TGeneralInputDlg::Execute(const QString &prompt, int value, int helpContext)
{
    return Execute(prompt, QString::number(value), helpContext);
}

bool TGeneralInputDlg::GetAlternative(const QString &prompt, int helpContext)
{
    // BotaoPressed is reset so that a dialog closed without a choice reports 0. After
    // SetAlternatives, showEvent hides OK, so only an alternative button accepts.
    BotaoPressed = 0;
    SetPrompt(prompt);
    m_helpContext = helpContext;
    return exec() == QDialog::Accepted;
}

QString TGeneralInputDlg::Text() const
{
    return ui->ElComboBox1->currentText();
}

void TGeneralInputDlg::SetTopic(const QString &topic)
{
    ui->LabelTopic->setText(topic);
}

void TGeneralInputDlg::SetPrompt(const QString &prompt)
{
    ui->LabelPrompt->setText(prompt);
}

void TGeneralInputDlg::SetAlternatives(const QString &one, const QString &two)
{
    offering_alternatives = true;
    ui->AdvGlowButtonOption1->setText(one);
    ui->AdvGlowButtonOption1->setAccessibleName(one);
    ui->AdvGlowButtonOption2->setText(two);
    ui->AdvGlowButtonOption2->setAccessibleName(two);
}

int TGeneralInputDlg::ValueAsInteger() const
{
    bool ok = false;
    // Leading and trailing blanks are ignored. Example: " 42 " gives 42, while "4x" or empty text
    // gives -1, as does an entered -1.
    const int value = Text().trimmed().toInt(&ok, 10);
    return ok ? value : -1;
}

void TGeneralInputDlg::showEvent(QShowEvent *event)
{
    // Visibility is set on every show rather than at construction, because offering_alternatives
    // is a public field the caller may change until the dialog is shown.
    ui->LabelTopic->setVisible(offering_alternatives);
    ui->AdvGlowButtonOption1->setVisible(offering_alternatives);
    ui->AdvGlowButtonOption2->setVisible(offering_alternatives);
    ui->ElComboBox1->setVisible(!offering_alternatives);
    ui->ButtonOK->setVisible(!offering_alternatives);
    ui->ButtonOK->setDefault(!offering_alternatives);
    // In choice mode the first alternative becomes the default button; otherwise OK is the default
    // and the edit takes focus.
    if (offering_alternatives)
        ui->AdvGlowButtonOption1->setDefault(true);
    else
        ui->ElComboBox1->setFocus();
    QDialog::showEvent(event);
}

} // namespace vb::auxiliary
