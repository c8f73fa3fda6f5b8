// Day numbers: whole days since the first day of 2024 (a Monday), from the player's local
// date. Integer arithmetic only, so every build names a date by the same number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace handhold::daily {

struct Date {
  int year = 2024;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
};

// The first day with a climb, and the last: past it a date is a typing error, not a day.
inline constexpr int32_t kFirstDay = 0;
inline constexpr int32_t kLastDay = 365 * 200;

// The days a player keeps a best time for, today included.
inline constexpr int32_t kDaysKept = 30;
// The calendar's days: today and the 29 before it, never a future one.
bool inCalendar(int32_t day, int32_t today);
// A day a link may name: the calendar's, or one day ahead (a friend further east is already
// there). Anything else is refused.
bool linkDayAccepted(int32_t day, int32_t today);
// Whether a day has a wall at all.
bool hasWall(int32_t day);

// Days since 2024-01-01 for a proleptic Gregorian date (negative before it).
int32_t dayNumber(const Date& d);
Date dateOf(int32_t day);
// 0 Monday to 6 Sunday.
int weekday(int32_t day);
// "2027-01-05".
std::string dateText(int32_t day);
// "YYYY-MM-DD" as a real date, else nothing.
std::optional<int32_t> parseDate(const std::string& text);
// The player's date in the local time zone, or the --today override.
int32_t today();
void setTodayOverride(std::optional<int32_t> day);

}  // namespace handhold::daily
