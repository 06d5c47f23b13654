/*
 * Checks fw::Date as a count of wall-clock seconds from the start of 1904, along with its calendar
 * fields, its conversion to Unix time and its text forms. Seconds and fields must agree whatever
 * TZ says, while Unix time depends on the zone in force when the conversion runs. Tests that
 * depend on a zone therefore set it through the fixture before they build or convert dates, and
 * work out the expected values by hand.
 */
#include "framework/core/Date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/framework/FrameworkTestSupport.h"

namespace {

// Zones given as POSIX rules, so no zone database is needed.
const char* const kZones[] = {"UTC0", "JST-9", "EST5EDT,M3.2.0,M11.1.0", "NZST-12NZDT,M9.5.0,M4.1.0/3"};

class DateTest : public ::testing::Test {
 protected:
  // The C library may keep the zone it read earlier, so tzset must follow setenv for the next
  // conversion to see the new rules.
  void UseZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  void TearDown() override { tzset(); }
  fwtest::ScopedSetting tz_{"TZ", std::nullopt};
};

// One instant given both ways. dayOfWeek counts from 1 for Sunday, so the Friday of the epoch is
// 6.
struct CalendarCase {
  double seconds;
  int year, month, day, hour, minute, second, dayOfWeek;
};

const CalendarCase kCalendar[] = {
    {0, 1904, 1, 1, 0, 0, 0, 6},                  // the epoch, a Friday
    {86399, 1904, 1, 1, 23, 59, 59, 6},
    {86400.0 * 59, 1904, 2, 29, 0, 0, 0, 2},      // leap day of the first year
    {3415887024.0, 2012, 3, 29, 17, 30, 24, 5},   // the build date, a Thursday
    {4294967295.0, 2040, 2, 6, 6, 28, 15, 2},     // the largest unsigned 32-bit stamp
    {3034627200.0, 2000, 2, 29, 0, 0, 0, 3},      // 2000 is a leap year
    {-1, 1903, 12, 31, 23, 59, 59, 5},
    {-121046400.0, 1900, 3, 1, 0, 0, 0, 5},  // 1900 is not
};

TEST_F(DateTest, TotalSecondsCountWallClockTimeFrom1904InEveryZone) {
  for (const char* zone : kZones) {
    UseZone(zone);
    for (const auto& c : kCalendar) {
      fw::Date d(c.seconds);
      SCOPED_TRACE(testing::Message() << zone << " " << c.seconds);
      EXPECT_EQ(d.Year(), c.year);
      EXPECT_EQ(d.Month(), c.month);
      EXPECT_EQ(d.Day(), c.day);
      EXPECT_EQ(d.Hour(), c.hour);
      EXPECT_EQ(d.Minute(), c.minute);
      EXPECT_EQ(d.Second(), c.second);
      EXPECT_EQ(d.DayOfWeek(), c.dayOfWeek);
      // The way back from fields to seconds. Exact comparison of doubles is fine because whole
      // seconds of this size have an exact representation.
      EXPECT_EQ(fw::Date(c.year, c.month, c.day, c.hour, c.minute, c.second).TotalSeconds(), c.seconds);
    }
  }
}

TEST_F(DateTest, FieldsOutsideTheirRangeCarryOver) {
  struct Case {
    fw::Date given, same;
  };
  // Fields carry in both directions: month 13 of 2011 is January 2012, day 0 of March 2012 is 29
  // February, and second -1 borrows from the day before.
  const Case cases[] = {
      {fw::Date(2011, 13, 1), fw::Date(2012, 1, 1)},
      {fw::Date(2012, 0, 1), fw::Date(2011, 12, 1)},
      {fw::Date(2012, 3, 0), fw::Date(2012, 2, 29)},
      {fw::Date(2012, 3, 29, 24, 0, 0), fw::Date(2012, 3, 30)},
      {fw::Date(2012, 3, 29, 0, 0, -1), fw::Date(2012, 3, 28, 23, 59, 59)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.given.TotalSeconds(), c.same.TotalSeconds());
}

TEST_F(DateTest, FractionsOfASecondDoNotMoveTheFields) {
  fw::Date d(3415887024.75);
  EXPECT_EQ(d.Second(), 24);
  // Half a second before the epoch belongs to the last second of 1903. Rounding toward zero would
  // give second 0 of 1904 instead.
  fw::Date before(-0.5);
  EXPECT_EQ(before.Year(), 1903);
  EXPECT_EQ(before.Second(), 59);
}

TEST_F(DateTest, UnixTimeGoesThroughTheLocalZone) {
  const int64_t utc = 1333042224;  // 2012-03-29 17:30:24 UTC
  struct Case {
    const char* zone;
    int64_t offset;  // seconds the wall clock is ahead of UTC on that day
  };
  // Daylight saving is in force on 29 March in both the New York style and the New Zealand style
  // rules, hence -4 and 13 hours rather than -5 and 12.
  const Case cases[] = {{"UTC0", 0}, {"JST-9", 9 * 3600}, {"EST5EDT,M3.2.0,M11.1.0", -4 * 3600},
                        {"NZST-12NZDT,M9.5.0,M4.1.0/3", 13 * 3600}};
  for (const auto& c : cases) {
    UseZone(c.zone);
    fw::Date wall(2012, 3, 29, 17, 30, 24);
    EXPECT_EQ(wall.ToUnixTime(), utc - c.offset) << c.zone;
    fw::Date back = fw::Date::FromUnixTime(utc);
    // The same instant read on the local clock: with JST-9 it shows 02:30:24 on 30 March, nine
    // hours past wall.
    EXPECT_EQ(back.TotalSeconds(), wall.TotalSeconds() + static_cast<double>(c.offset)) << c.zone;
    EXPECT_EQ(fw::Date::FromUnixTime(wall.ToUnixTime()).TotalSeconds(), wall.TotalSeconds()) << c.zone;
  }
}

TEST_F(DateTest, NowIsTheLocalClock) {
  UseZone("JST-9");
  // The clock is read on both sides of the Date, so the test holds even when a second ticks over
  // in between.
  std::time_t before = std::time(nullptr);
  fw::Date now;
  std::time_t after = std::time(nullptr);
  EXPECT_GE(now.ToUnixTime(), static_cast<int64_t>(before));
  EXPECT_LE(now.ToUnixTime(), static_cast<int64_t>(after));
}

TEST_F(DateTest, TextFormsShowTheDateAndTime) {
  fw::Date d(2012, 3, 29, 17, 30, 24);
  // Only digits are looked for, which leaves the order of the parts and the month names open.
  EXPECT_NE(d.ShortDate().find("29"), std::string::npos) << d.ShortDate();
  EXPECT_NE(d.LongDate().find("2012"), std::string::npos) << d.LongDate();
  EXPECT_NE(d.LongDate().find("29"), std::string::npos) << d.LongDate();
  EXPECT_NE(d.AbbreviatedDate().find("2012"), std::string::npos) << d.AbbreviatedDate();
  EXPECT_LT(d.AbbreviatedDate().size(), d.LongDate().size()) << d.AbbreviatedDate();
  EXPECT_NE(d.ShortTime().find("30"), std::string::npos) << d.ShortTime();
  EXPECT_NE(d.LongTime().find("30:24"), std::string::npos) << d.LongTime();
  // A Date has no zone: the long time names none.
  UseZone("JST-9");
  EXPECT_EQ(d.LongTime().find("JST"), std::string::npos) << d.LongTime();
}

}  // namespace
