/*
 * Calendar dates and clock times kept as a single number, the seconds since 1904-01-01 00:00 on
 * the local clock, with no time zone attached. The constructors turn fields into that number
 * through a day count, and the getters split it back into fields on each call. Day counts are
 * worked out relative to 1970 and shifted by kEpochDays. Text forms go through Qt's default
 * locale, and Unix times through the C library's local time zone.
 */
#include "framework/core/Date.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cmath>
#include <ctime>

#include "framework/core/QtBridge_p.h"

namespace fw {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Rounds down where C++ division rounds towards zero, so times before 1904 land on the right day:
// -1 second is day -1 with 86399 seconds left, 23:59:59 on 1903-12-31.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March, so that a leap day falls at the very end of a year; January and
  // February belong to the year before.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month, day;
};

// The inverse of DaysFromCivil, again with years that start in March.
Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On the last day of a 400-year era, doe is
  // 146096 and gives 145999 / 365 = 399; without the last term it would be 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

// Comes to -24107, the days from 1970 back to 1904.
const int64_t kEpochDays = DaysFromCivil(1904, 1, 1);

struct Fields {
  int64_t year;
  int month, day, hour, minute, second;
  int64_t days;  // since 1904-01-01
};

Fields Split(double totalSeconds) {
  double whole = std::floor(totalSeconds);
  // Dates this far out have no calendar meaning; keep the arithmetic defined.
  if (!(whole > -1e17 && whole < 1e17)) whole = 0;
  // The test above also catches NaN, which fails both comparisons; such values read as 1904-01-01
  // 00:00:00.
  const int64_t s = static_cast<int64_t>(whole);
  const int64_t days = FloorDiv(s, kSecondsPerDay);
  const int64_t rem = s - days * kSecondsPerDay;
  Civil c = CivilFromDays(days + kEpochDays);
  return {c.year, c.month, c.day, static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60), static_cast<int>(rem % 60),
          days};
}

QDate ToQDate(const Date& d) { return QDate(d.Year(), d.Month(), d.Day()); }
QTime ToQTime(const Date& d) { return QTime(d.Hour(), d.Minute(), d.Second()); }

// Drops the time-zone words ("t" .. "tttt") from a locale's time pattern.
QString WithoutZone(const QString& pattern) {
  QStringList kept;
  for (const QString& word : pattern.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // A word is dropped only if it is all "t": "HH:mm:ss t" becomes "HH:mm:ss".
    bool zone = true;
    for (QChar c : word) zone = zone && c == QLatin1Char('t');
    if (!zone) kept << word;
  }
  return kept.join(QLatin1Char(' '));
}

}  // namespace

Date::Date() {
  std::time_t now = std::time(nullptr);
  *this = FromUnixTime(static_cast<int64_t>(now));
}

Date::Date(double totalSeconds) : totalSeconds_(totalSeconds) {}

Date::Date(int year, int month, int day, int hour, int minute, int second) {
  // Months outside 1..12 carry into the year; days, hours and so on carry on
  // linearly, as a calendar does.
  int64_t m0 = static_cast<int64_t>(month) - 1;
  // Month 0 of 2024 gives m0 = -1, so year 2023 and month 12.
  int64_t y = year + FloorDiv(m0, 12);
  int64_t m = m0 - FloorDiv(m0, 12) * 12 + 1;
  // Adding the day to the first of the month lets it run over: day 0 is the last day of the month
  // before.
  int64_t days = DaysFromCivil(y, m, 1) + (static_cast<int64_t>(day) - 1) - kEpochDays;
  totalSeconds_ = static_cast<double>(days * kSecondsPerDay + static_cast<int64_t>(hour) * 3600 +
                                      static_cast<int64_t>(minute) * 60 + second);
}

int Date::Year() const { return static_cast<int>(Split(totalSeconds_).year); }
int Date::Month() const { return Split(totalSeconds_).month; }
int Date::Day() const { return Split(totalSeconds_).day; }
int Date::Hour() const { return Split(totalSeconds_).hour; }
int Date::Minute() const { return Split(totalSeconds_).minute; }
int Date::Second() const { return Split(totalSeconds_).second; }

int Date::DayOfWeek() const {
  // 1904-01-01 was a Friday (6 when Sunday is 1).
  int64_t days = Split(totalSeconds_).days;
  // Day 0 gives 0 - 0 + 5 + 1 = 6, and day 2, a Sunday, gives 2 - 7 + 5 + 1 = 1.
  return static_cast<int>(days - FloorDiv(days + 5, 7) * 7 + 5) + 1;
}

std::string Date::ShortDate() const { return internal::FromQ(QLocale().toString(ToQDate(*this), QLocale::ShortFormat)); }

std::string Date::LongDate() const { return internal::FromQ(QLocale().toString(ToQDate(*this), QLocale::LongFormat)); }

std::string Date::AbbreviatedDate() const {
  // The long form with the day and month names shortened ("Thu, Mar 29, 2012").
  QLocale loc;
  QString pattern = loc.dateFormat(QLocale::LongFormat);
  pattern.replace(QLatin1String("dddd"), QLatin1String("ddd"));
  pattern.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
  return internal::FromQ(loc.toString(ToQDate(*this), pattern));
}

std::string Date::ShortTime() const { return internal::FromQ(QLocale().toString(ToQTime(*this), QLocale::ShortFormat)); }

std::string Date::LongTime() const {
  // The clock time with seconds; a Date has no time zone to name.
  QLocale loc;
  QString pattern = WithoutZone(loc.timeFormat(QLocale::LongFormat));
  return internal::FromQ(loc.toString(ToQTime(*this), pattern));
}

// Reads the fields as local time; fractions of a second are dropped by Split.
int64_t Date::ToUnixTime() const {
  Fields f = Split(totalSeconds_);
  std::tm tm{};
  tm.tm_year = static_cast<int>(f.year - 1900);
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  tm.tm_isdst = -1;  // let the zone's rules decide
  return static_cast<int64_t>(std::mktime(&tm));
}

// Keeps the local clock reading only, so the two passes through an hour repeated when summer time
// ends give equal Dates, and ToUnixTime cannot tell them apart.
Date Date::FromUnixTime(int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  // A time that cannot be converted becomes the start of 1904.
  if (!localtime_r(&t, &tm)) return Date(0.0);
  return Date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace fw
