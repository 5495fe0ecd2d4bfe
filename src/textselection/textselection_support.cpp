#include "textselection/textselection_support.h"

#include "runtime/globals.h"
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
const QDate kEpoch(1899, 12, 30);
} // namespace

double DateTimeFromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    const QDateTime local = dt.toLocalTime();
    const double days = double(kEpoch.daysTo(local.date()));
    const double frac = local.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero, as the date-time type does.
    return days < 0 ? days - frac : days + frac;
}

QDateTime QDateTimeFromDateTime(double dt)
{
    if (!std::isfinite(dt) || dt < -700000 || dt > 3000000)
        return {};
    const double whole = std::trunc(dt);
    const double frac = std::fabs(dt - whole);
    const QDate date = kEpoch.addDays(qint64(whole));
    const int ms = int(std::llround(frac * 86400000.0));
    return QDateTime(date, QTime(0, 0)).addMSecs(ms);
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

QString JulianToStringRemovingConst(double jd, double)
{
    if (jd == 0 || !std::isfinite(jd))
        return {};
    const QDateTime dt = QDateTimeFromDateTime(JulianToDateTimeRemovingConst(jd));
    if (!dt.isValid())
        return {};
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

double UserStrDateAndTimeParsed(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{1,2})[/.\-](\d{1,2})[/.\-](-?\d{1,4})|(-?\d{1,4})-(\d{1,2})-(\d{1,2})|(-?\d{1,4}))(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return 0;
    int d = 1, mo = 1, y = 0;
    if (m.capturedLength(1)) {
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = m.captured(3).toInt();
    } else if (m.capturedLength(4)) {
        y = m.captured(4).toInt();
        mo = m.captured(5).toInt();
        d = m.captured(6).toInt();
    } else {
        y = m.captured(7).toInt();
    }
    const QDate date(y, mo, d);
    if (!date.isValid())
        return 0;
    QTime time(0, 0);
    if (m.capturedLength(8)) {
        time = QTime(m.captured(8).toInt(), m.captured(9).toInt(), m.captured(10).toInt());
        if (!time.isValid())
            return 0;
    }
    const double days = double(kEpoch.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
    return DateTimeToJulianAddingConst(days);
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
