/*
 * Sets a date for chosen texts at a chosen precision ("delicacy") and starts auto-dating from a
 * file. The delicacy combo index is the window's plot basis; it is saved to the shared settings
 * buffer and decides which of the month, day and hour boxes may be edited. Change and AutoDate
 * only pass results out through OnChangeNotify and OnAutoDate, which the owner connects.
 */
#include "textselection/ui/form_text_file_date_and_time.h"

#include "textselection/choose_texts_logic.h"
#include "ui_form_text_file_date_and_time.h"

#include "runtime/julian.h"
#include "vbbuf/vbbuf.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

namespace vb::textselection
{

namespace
{
// Delicacy positions are time-line bases 0..10 without 9 (minute); 11 (any) is not offered.
const int kBases[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 10 };
constexpr int kHelpContext = 4770;
} // namespace

TFormTextFileDateAndTime::TFormTextFileDateAndTime(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui::TFormTextFileDateAndTime>())
{
    ui->setupUi(this);
    for (int base : kBases)
        ui->ComboBoxDelicacy->addItem(runtime::TimeLinePlotbaseStr(base));
    // The stored base is clamped to the combo's range 0..9, so an out-of-range setting opens at
    // the nearest end.
    const int position
        = std::clamp(vbbuf::GetTimeLinePlotBase(), 0, ui->ComboBoxDelicacy->count() - 1);
    ui->ComboBoxDelicacy->setCurrentIndex(position);
    m_plotbasis = position;
    ui->SpinEditYear->setSingleStep(YearStep(m_plotbasis));
    // Thresholds are combo positions: position 6, say, enables month but not day or hour.
    ui->SpinEditMonth->setEnabled(m_plotbasis >= 5);
    ui->SpinEditDay->setEnabled(m_plotbasis >= 7);
    ui->SpinEditHour->setEnabled(m_plotbasis >= 8);
    connect(ui->ComboBoxDelicacy, &QComboBox::activated, this,
        &TFormTextFileDateAndTime::DelicacyChanged);
    connect(ui->btnChange, &QPushButton::clicked, this, &TFormTextFileDateAndTime::Change);
    connect(ui->btnAutoDate, &QPushButton::clicked, this, &TFormTextFileDateAndTime::AutoDate);
    connect(ui->btnHelp, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(kHelpContext);
    });
    connect(ui->btnBrowseAutoDate, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, ui->GroupBoxAutoDate->title(), ui->EditAutoDateFile->text());
        if (!file.isEmpty())
            ui->EditAutoDateFile->setText(file);
    });
}

TFormTextFileDateAndTime::~TFormTextFileDateAndTime() = default;

void TFormTextFileDateAndTime::DelicacyChanged()
{
    // The index is saved at once, so the next window opened starts at this delicacy.
    m_plotbasis = ui->ComboBoxDelicacy->currentIndex();
    vbbuf::SetTimeLinePlotBase(m_plotbasis);
    // Boxes finer than the delicacy are reset to fixed values and disabled; at position 6 day
    // becomes 1 and hour 12, month stays editable.
    if (m_plotbasis < 5)
        ui->SpinEditMonth->setValue(7);
    if (m_plotbasis < 7)
        ui->SpinEditDay->setValue(1);
    if (m_plotbasis < 8)
        ui->SpinEditHour->setValue(12);
    ui->SpinEditMonth->setEnabled(m_plotbasis >= 5);
    ui->SpinEditDay->setEnabled(m_plotbasis >= 7);
    ui->SpinEditHour->setEnabled(m_plotbasis >= 8);
    // Rounding the year applies only when the rounding setting is on; the step always follows the
    // delicacy.
    if (vbbuf::GetTimeLinePlotBaseRounding())
        ui->SpinEditYear->setValue(RoundedYear(m_plotbasis, ui->SpinEditYear->value()));
    ui->SpinEditYear->setSingleStep(YearStep(m_plotbasis));
}

double TFormTextFileDateAndTime::ComposedDate() const
{
    return textselection::ComposedDate(ui->SpinEditYear->value(), ui->SpinEditMonth->value(),
        ui->SpinEditDay->value(), ui->SpinEditHour->value());
}

void TFormTextFileDateAndTime::Change()
{
    // Reads the combo again in case the index changed without an activated signal.
    m_plotbasis = ui->ComboBoxDelicacy->currentIndex();
    vbbuf::SetTimeLinePlotBase(m_plotbasis);
    if (OnChangeNotify)
        OnChangeNotify(ComposedDate());
}

void TFormTextFileDateAndTime::AutoDate()
{
    const QString file = ui->EditAutoDateFile->text().trimmed();
    // Nothing happens for an empty name, a name that is not an existing file, or when no handler
    // is connected.
    if (OnAutoDate && !file.isEmpty() && QFileInfo(file).isFile())
        OnAutoDate(file);
}

} // namespace vb::textselection
