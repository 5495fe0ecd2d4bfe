/*
 * Binds the controls of a settings page to values in the settings buffer. ControlValue,
 * SetControlValue and OnControlChange each choose what to do from the widget's Qt class, so a
 * control of any other class reads as an invalid QVariant, and writes to it and change wiring are
 * ignored. A TSettingsTable owns groups of rows, and its Load and Store walk the groups in the
 * order they were added. Each group finds its controls by object name anywhere under the page and
 * skips any name that matches nothing.
 */
#include "controller/ui/settings_table.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

namespace vb::controller
{

QWidget *FindControl(QWidget *page, const QString &name)
{
    return page->findChild<QWidget *>(name);
}

QVariant ControlValue(const QWidget *control)
{
    // QAbstractButton covers both check boxes and radio buttons, so both give bool.
    if (auto *b = qobject_cast<const QAbstractButton *>(control))
        return b->isChecked();
    // Widened to qlonglong, the same integer type that record rows produce for integer fields.
    if (auto *s = qobject_cast<const QSpinBox *>(control))
        return static_cast<qlonglong>(s->value());
    if (auto *d = qobject_cast<const QDoubleSpinBox *>(control))
        return d->value();
    // An editable combo is bound by its text, any other combo by its index, so the same control
    // kind can hold either a string or a number.
    if (auto *c = qobject_cast<const QComboBox *>(control))
        return c->isEditable() ? QVariant(c->currentText())
                               : QVariant(static_cast<qlonglong>(c->currentIndex()));
    if (auto *e = qobject_cast<const QLineEdit *>(control))
        return e->text();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(control))
        return t->toPlainText();
    // Any other widget class gives an invalid QVariant.
    return {};
}

void SetControlValue(QWidget *control, const QVariant &value)
{
    if (auto *b = qobject_cast<QAbstractButton *>(control))
        b->setChecked(value.toBool());
    else if (auto *s = qobject_cast<QSpinBox *>(control))
        s->setValue(static_cast<int>(
            std::clamp<qlonglong>(value.toLongLong(), s->minimum(), s->maximum())));
    else if (auto *d = qobject_cast<QDoubleSpinBox *>(control))
        d->setValue(value.toDouble());
    else if (auto *c = qobject_cast<QComboBox *>(control)) {
        if (c->isEditable())
            c->setCurrentText(value.toString());
        else
            c->setCurrentIndex(static_cast<int>(value.toLongLong()));
    } else if (auto *e = qobject_cast<QLineEdit *>(control))
        e->setText(value.toString());
    else if (auto *t = qobject_cast<QPlainTextEdit *>(control))
        t->setPlainText(value.toString());
}

// `changed` is copied into each lambda. The control is the connection's context, so the connection
// ends when the control is destroyed.
void OnControlChange(QWidget *control, std::function<void()> changed)
{
    if (auto *b = qobject_cast<QAbstractButton *>(control))
        QObject::connect(b, &QAbstractButton::toggled, control, [changed] { changed(); });
    else if (auto *s = qobject_cast<QSpinBox *>(control))
        QObject::connect(s, &QSpinBox::valueChanged, control, [changed] { changed(); });
    else if (auto *d = qobject_cast<QDoubleSpinBox *>(control))
        QObject::connect(d, &QDoubleSpinBox::valueChanged, control, [changed] { changed(); });
    else if (auto *c = qobject_cast<QComboBox *>(control)) {
        if (c->isEditable())
            QObject::connect(c, &QComboBox::currentTextChanged, control, [changed] { changed(); });
        else
            QObject::connect(c, &QComboBox::currentIndexChanged, control, [changed] { changed(); });
    } else if (auto *e = qobject_cast<QLineEdit *>(control))
        // Text fields store when the user leaves them (or presses Enter), not at every key.
        QObject::connect(e, &QLineEdit::editingFinished, control, [changed] { changed(); });
    else if (auto *t = qobject_cast<QPlainTextEdit *>(control))
        QObject::connect(t, &QPlainTextEdit::textChanged, control, [changed] { changed(); });
}

void ApplyRange(QWidget *control, const TRange &range)
{
    // A range with max not above min, such as the default one, leaves the form's own range and
    // step.
    if (!range.given())
        return;
    if (auto *s = qobject_cast<QSpinBox *>(control)) {
        s->setRange(static_cast<int>(range.min), static_cast<int>(range.max));
        // A step of zero or less keeps the form's step.
        if (range.step > 0)
            s->setSingleStep(static_cast<int>(range.step));
    } else if (auto *d = qobject_cast<QDoubleSpinBox *>(control)) {
        d->setRange(range.min, range.max);
        if (range.step > 0)
            d->setSingleStep(range.step);
    }
}

TValueRows &TValueRows::Value(const char *control, std::function<QVariant()> get,
    std::function<void(const QVariant &)> set, TRange range)
{
    // The control name is taken as Latin-1 text.
    m_rows.push_back({ { QString::fromLatin1(control), range }, std::move(get), std::move(set) });
    return *this;
}

void TValueRows::Load(QWidget *page)
{
    for (const auto &row : m_rows) {
        if (QWidget *c = FindControl(page, row.row.control)) {
            ApplyRange(c, row.row.range);
            SetControlValue(c, row.get());
        }
    }
}

void TValueRows::Store(QWidget *page)
{
    for (const auto &row : m_rows) {
        if (QWidget *c = FindControl(page, row.row.control)) {
            const QVariant v = ControlValue(c);
            // The setter runs only when the control differs from the buffer's current value, so an
            // untouched control writes nothing.
            if (v != row.get())
                row.set(v);
        }
    }
}

std::vector<QString> TValueRows::Controls() const
{
    std::vector<QString> out;
    for (const auto &row : m_rows)
        out.push_back(row.row.control);
    return out;
}

TValueRows &TSettingsTable::Values()
{
    // Each group is held by unique_ptr, so the returned reference stays valid when m_groups grows.
    auto rows = std::make_unique<TValueRows>();
    auto &ref = *rows;
    m_groups.push_back(std::move(rows));
    return ref;
}

void TSettingsTable::Load(QWidget *page)
{
    for (auto &g : m_groups)
        g->Load(page);
}

void TSettingsTable::Store(QWidget *page)
{
    for (auto &g : m_groups)
        g->Store(page);
}

// Names are concatenated group by group. A control bound in two rows is listed twice.
std::vector<QString> TSettingsTable::Controls() const
{
    std::vector<QString> out;
    for (const auto &g : m_groups) {
        const auto names = g->Controls();
        out.insert(out.end(), names.begin(), names.end());
    }
    return out;
}

} // namespace vb::controller
