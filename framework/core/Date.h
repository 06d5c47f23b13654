#pragma once
// A local wall-clock date. TotalSeconds counts from 1904-01-01 00:00:00 in
// local time, so a date stamped on one machine reads the same clock time on another.
#include <cstdint>
#include <string>

namespace fw {

class Date {
 public:
  Date();  // now
  explicit Date(double totalSeconds);
  Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  double TotalSeconds() const { return totalSeconds_; }
  void SetTotalSeconds(double s) { totalSeconds_ = s; }

  int Year() const;
  int Month() const;   // 1..12
  int Day() const;     // 1..31
  int Hour() const;
  int Minute() const;
  int Second() const;
  int DayOfWeek() const;  // 1 = Sunday .. 7 = Saturday

  // The locale's short, long and abbreviated date forms, and the time.
  std::string ShortDate() const;
  std::string LongDate() const;
  std::string AbbreviatedDate() const;
  std::string ShortTime() const;
  std::string LongTime() const;

  // Seconds since the Unix epoch of this local wall-clock time on this machine.
  int64_t ToUnixTime() const;
  static Date FromUnixTime(int64_t unixSeconds);

 private:
  double totalSeconds_ = 0;
};

}  // namespace fw
