// Day numbers from dates and back, the weekday, dates refused, and which days the calendar
// offers and a link may name, each edge from both sides.
#include "daily/calendar.h"

#include <gtest/gtest.h>

namespace handhold::daily {
namespace {

struct DateCase {
  const char* text;
  int32_t day;
  int weekday;  // 0 Monday
};

TEST(Calendar, DatesToDayNumbersAndBack) {
  const DateCase cases[] = {
      {"2024-01-01", 0, 0},     {"2023-12-31", -1, 6},     {"2024-02-28", 58, 2},
      {"2024-02-29", 59, 3},    {"2024-03-01", 60, 4},     {"2024-12-31", 365, 1},
      {"2025-01-01", 366, 2},   {"2027-01-05", 1100, 1},   {"2028-02-29", 1520, 1},
      {"2100-03-01", 27818, 0}, {"2400-02-29", 137390, 1},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseDate(c.text), c.day);
    EXPECT_EQ(dateText(c.day), c.text);
    EXPECT_EQ(weekday(c.day), c.weekday);
  }
}

TEST(Calendar, RefusesWhatIsNoDate) {
  for (const char* text : {"2023-02-29", "2100-02-29", "2024-02-30", "2024-13-01", "2024-00-10",
                           "2024-01-00", "2024-1-01", "2024-01-011", "20240101", "abcd-ef-gh", ""})
    EXPECT_FALSE(parseDate(text).has_value()) << text;
}

TEST(Calendar, OffersTodayAndTheTwentyNineDaysBeforeNoFutureDay) {
  const int32_t today = 1100;
  EXPECT_TRUE(inCalendar(1100, today));
  EXPECT_FALSE(inCalendar(1101, today));
  EXPECT_TRUE(inCalendar(1071, today));
  EXPECT_FALSE(inCalendar(1070, today));
}

TEST(Calendar, LinksMayNameOneDayAheadAndThirtyDaysBackNoMore) {
  const int32_t today = 1100;
  EXPECT_TRUE(linkDayAccepted(1101, today));
  EXPECT_FALSE(linkDayAccepted(1102, today));
  EXPECT_TRUE(linkDayAccepted(1071, today));
  EXPECT_FALSE(linkDayAccepted(1070, today));
  // A far future day, and days outside the walls' years.
  EXPECT_FALSE(linkDayAccepted(40000, today));
  EXPECT_FALSE(linkDayAccepted(-1, 0));
  EXPECT_TRUE(linkDayAccepted(0, 0));
  EXPECT_FALSE(hasWall(kLastDay + 1));
  EXPECT_TRUE(hasWall(kLastDay));
}

}  // namespace
}  // namespace handhold::daily
