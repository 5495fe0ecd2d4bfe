#pragma once

// The table that binds a settings page's controls to the shared settings buffer. Each row names
// a control (by object name) and the value it shows; rows over one record read the record from
// the buffer once before loading and write it back once after storing. Loading a page and
// storing it are two loops over its table.

#include "vbbuf/common.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace vb::controller
{

// The value a control of a settings page shows: check boxes and radio buttons give bool, spin
// boxes and index combos an integer, double spin boxes a double, line edits, plain text edits
// and editable combos their text.
QVariant ControlValue(const QWidget *control);
void SetControlValue(QWidget *control, const QVariant &value);
// Calls `changed` whenever the user changes the control.
void OnControlChange(QWidget *control, std::function<void()> changed);

// The range of a spin box (applied when the page loads); empty = as the form says.
struct TRange {
    double min = 0;
    double max = 0;
    double step = 0;
    bool given() const { return max > min; }
};
void ApplyRange(QWidget *control, const TRange &range);

struct TSettingRow {
    QString control;
    TRange range;
};

class TRowGroup
{
public:
    virtual ~TRowGroup() = default;
    virtual void Load(QWidget *page) = 0;
    virtual void Store(QWidget *page) = 0;
    virtual std::vector<QString> Controls() const = 0;
};

QWidget *FindControl(QWidget *page, const QString &name);
// The child of `form` of type T named `name` (null when there is none).
template <typename T> T *Child(QWidget *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

// Rows over one record of the buffer.
template <typename Record> class TRecordRows : public TRowGroup
{
public:
    using Read = std::function<QVariant(const Record &)>;
    using Write = std::function<void(Record &, const QVariant &)>;

    TRecordRows(std::function<Record()> get, std::function<bool(const Record &)> set)
        : m_get(std::move(get))
        , m_set(std::move(set))
    {
    }

    // A control showing one field: integers, bools, floating-point numbers and fixed texts.
    template <typename T>
    TRecordRows &Field(const char *control, T Record::*field, TRange range = {})
    {
        return Row(
            control, [field](const Record &r) { return ToVariant(r.*field); },
            [field](Record &r, const QVariant &v) { FromVariant(r.*field, v); }, range);
    }
    // A check box showing one bit of a flags field.
    template <typename T> TRecordRows &Bit(const char *control, T Record::*field, T bit)
    {
        return Row(
            control, [field, bit](const Record &r) { return QVariant((r.*field & bit) != 0); },
            [field, bit](Record &r, const QVariant &v) {
                r.*field = v.toBool() ? T(r.*field | bit) : T(r.*field & ~bit);
            });
    }
    // A control whose value is computed from the record (array elements, inverted flags …).
    TRecordRows &Row(const char *control, Read read, Write write, TRange range = {})
    {
        m_rows.push_back(
            { { QString::fromLatin1(control), range }, std::move(read), std::move(write) });
        return *this;
    }

    void Load(QWidget *page) override
    {
        const Record r = m_get();
        for (const auto &row : m_rows) {
            if (QWidget *c = FindControl(page, row.row.control)) {
                ApplyRange(c, row.row.range);
                SetControlValue(c, row.read(r));
            }
        }
    }
    void Store(QWidget *page) override
    {
        const Record before = m_get();
        Record r = before;
        for (const auto &row : m_rows)
            if (QWidget *c = FindControl(page, row.row.control))
                row.write(r, ControlValue(c));
        if (!(r == before))
            m_set(r);
    }
    std::vector<QString> Controls() const override
    {
        std::vector<QString> out;
        for (const auto &row : m_rows)
            out.push_back(row.row.control);
        return out;
    }

private:
    struct Bound {
        TSettingRow row;
        Read read;
        Write write;
    };

    template <typename T> static QVariant ToVariant(const T &v)
    {
        if constexpr (std::is_array_v<T>)
            return vbbuf::FromFixed(v);
        else if constexpr (std::is_same_v<T, bool>)
            return v;
        else if constexpr (std::is_floating_point_v<T>)
            return static_cast<double>(v);
        else
            return static_cast<qlonglong>(v);
    }
    template <typename T> static void FromVariant(T &field, const QVariant &v)
    {
        if constexpr (std::is_array_v<T>)
            vbbuf::CopyToFixed(field, v.toString());
        else if constexpr (std::is_same_v<T, bool>)
            field = v.toBool();
        else if constexpr (std::is_floating_point_v<T>)
            field = static_cast<T>(v.toDouble());
        else
            field = static_cast<T>(v.toLongLong());
    }

    std::function<Record()> m_get;
    std::function<bool(const Record &)> m_set;
    std::vector<Bound> m_rows;
};

// Rows of single values, each with its own buffer accessors.
class TValueRows : public TRowGroup
{
public:
    TValueRows &Value(const char *control, std::function<QVariant()> get,
        std::function<void(const QVariant &)> set, TRange range = {});
    void Load(QWidget *page) override;
    void Store(QWidget *page) override;
    std::vector<QString> Controls() const override;

private:
    struct Bound {
        TSettingRow row;
        std::function<QVariant()> get;
        std::function<void(const QVariant &)> set;
    };
    std::vector<Bound> m_rows;
};

// A page's whole table.
class TSettingsTable
{
public:
    // Rows over a record with the buffer's accessors, e.g. Rows(GetCharGramSettings,
    // SetCharGramSettings).
    template <typename R> TRecordRows<R> &Rows(R (*get)(), bool (*set)(const R &))
    {
        auto rows = std::make_unique<TRecordRows<R>>(get, set);
        auto &ref = *rows;
        m_groups.push_back(std::move(rows));
        return ref;
    }
    TValueRows &Values();

    void Load(QWidget *page);
    void Store(QWidget *page);
    // Object names of every bound control, in table order.
    std::vector<QString> Controls() const;

private:
    std::vector<std::unique_ptr<TRowGroup>> m_groups;
};

} // namespace vb::controller
