/*
 * Turns civil dates into day numbers counted from 2024-01-01 and back, and decides which of those
 * numbers count as days. Both directions pass through a count from 1970 in 400-year eras whose
 * years begin in March, which puts the leap day last. parseDate relies on the two being exact
 * inverses to tell real dates from impossible ones. The override is the one piece of changing
 * state, and today() looks at it before the clock.
 */
#include "daily/calendar.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace handhold::daily {

namespace {

// Days from 1970-01-01 (the civil-from-days method: eras of 400 years).
int64_t daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // gives -400 / 400 = era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year: 1 March gives 2 / 5 + 0 = 0, and 1 January gives 1532 / 5 + 0 =
  // 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

const int64_t kEpochFrom1970 = daysFromCivil(2024, 1, 1);

std::optional<int32_t> todayOverride;

}  // namespace

bool inCalendar(int32_t day, int32_t today) {
  // With today = 100 this passes days 71 to 100, thirty in all; hasWall trims the window further
  // near day 0.
  return hasWall(day) && day <= today && day > today - kDaysKept;
}

bool linkDayAccepted(int32_t day, int32_t today) {
  return hasWall(day) && day <= today + 1 && day > today - kDaysKept;
}

bool hasWall(int32_t day) {
  return day >= kFirstDay && day <= kLastDay;
}

int32_t dayNumber(const Date& d) {
  return static_cast<int32_t>(daysFromCivil(d.year, d.month, d.day) - kEpochFrom1970);
}

Date dateOf(int32_t day) {
  int64_t z = day + kEpochFrom1970 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

int weekday(int32_t day) {
  // The remainder of a negative day is negative, hence the second step: -1 gives -1 + 7 = 6, the
  // Sunday before day 0.
  return static_cast<int>(((day % 7) + 7) % 7);
}

std::string dateText(int32_t day) {
  const Date d = dateOf(day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::optional<int32_t> parseDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  Date d;
  auto part = [&](size_t at, size_t n, int& out) {
    auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + n, out);
    // The end check refuses a part that stops early, such as "1x" for a month.
    return ec == std::errc() && end == text.data() + at + n;
  };
  if (!part(0, 4, d.year) || !part(5, 2, d.month) || !part(8, 2, d.day)) return std::nullopt;
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return std::nullopt;
  const int32_t n = dayNumber(d);
  const Date back = dateOf(n);  // 2027-02-30 comes back as March
  if (back.month != d.month || back.day != d.day) return std::nullopt;
  return n;
}

int32_t today() {
  if (todayOverride) return *todayOverride;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return dayNumber({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

void setTodayOverride(std::optional<int32_t> day) {
  todayOverride = day;
}

}  // namespace handhold::daily
