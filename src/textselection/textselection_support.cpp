#include "textselection/textselection_support.h"

#include "runtime/globals.h"
#include "runtime/julian.h"
#include "runtime/text_format.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <atomic>
#include <cmath>

namespace vb::textselection
{

namespace
{
} // namespace

double DateTimeFromQDateTime(const QDateTime &dt)
{
    return runtime::DateTimeFromQDateTime(dt);
}

QDateTime QDateTimeFromDateTime(double dt)
{
    return runtime::QDateTimeFromDateTime(dt);
}

double FileDateTimeFromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    QDateTime local = dt.toLocalTime();
    QTime t = local.time();
    t = QTime(t.hour(), t.minute(), t.second() - t.second() % 2);
    local.setTime(t);
    return DateTimeFromQDateTime(local);
}

QString JulianToStringRemovingConst(double jd, int time_line_base)
{
    if (jd == 0 || !std::isfinite(jd))
        return {};
    return runtime::JulianToStringRemovingConst(jd, time_line_base);
}

double UserStrDateAndTimeParsed(const QString &text)
{
    return runtime::UserStrDateAndTimeParsed(text.trimmed(), 0.0);
}

void SetCancelFlag(bool raised)
{
    runtime::global_cancel_flag = raised;
}
bool CancelFlagRaised()
{
    return runtime::global_cancel_flag;
}

void YieldToMessageLoop(bool force)
{
    static QElapsedTimer timer;
    if (!QCoreApplication::instance())
        return;
    if (!force && timer.isValid() && timer.elapsed() < 20)
        return;
    timer.start();
    runtime::MyYieldProcess();
}

QString GroupedNumber(int64_t n)
{
    return runtime::IntToDecStr(n);
}

} // namespace vb::textselection
