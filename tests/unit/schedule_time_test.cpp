/*
 * Checks the time-of-day pieces of scheduling: TimePicker's parse of its text into seconds since
 * midnight, FormatTime's Windows time pictures, and ScheduleTimeReached. ScheduleTimeReached
 * decides whether the tick at now fires a schedule set for a time of day, given the tick before
 * it. The cases show that the comparison works at the precision of the picture. A second or minute
 * that fell between two ticks still counts if now is no more than a minute past it.
 */
#include <gtest/gtest.h>

#include "app/controls.h"
#include "connection/schedule.h"

namespace korvelin {
namespace {

// Seconds since midnight: hms(12, 34, 56) is 43200 + 2040 + 56 = 45296.
constexpr std::int32_t hms(int h, int m, int s) { return h * 3600 + m * 60 + s; }
// A LocalTime is a day number and milliseconds into that day: at(1, 11, 59, 59, 400) is {1,
// 43199400}.
constexpr LocalTime at(std::int64_t day, int h, int m, int s, int ms = 0) { return {day, hms(h, m, s) * 1000 + ms}; }

TEST(TimePicker, TheTextRule) {
    struct Case {
        const char* text;
        int seconds;
    } cases[] = {
        {"12:34:56", hms(12, 34, 56)}, {"00:00:00", 0},  {"23:59:59", hms(23, 59, 59)},
        {"1:02:03", 0},                {"01:02:03 ", 0}, {"", 0},
        {"24:00:00", 0},               {"12:60:00", 0},  {"12:00:60", 0},
        {"12-34-56", 0},               {"ab:cd:ef", 0},  {"+1:02:03", 0},
    };
    // Only two-digit hours 0 to 23 and minutes and seconds 0 to 59, colon-separated with nothing
    // around them, are read; anything else gives 0, the same as midnight.
    for (const Case& c : cases) EXPECT_EQ(TimePicker::secondsOf(c.text), c.seconds) << c.text;

    TimePicker picker{"picker"};
    // A new picker shows midnight.
    EXPECT_EQ(picker.text(), "00:00:00");
    int changes = 0;
    picker.onChange = [&] { ++changes; };
    picker.setSeconds(hms(7, 5, 9));
    // A value a whole day later shows the same text, so onChange is not called a second time.
    picker.setSeconds(hms(7, 5, 9) + 86400); // the same time of day: no change
    EXPECT_EQ(picker.text(), "07:05:09");
    EXPECT_EQ(changes, 1);
}

TEST(FormatTime, WindowsTimePictures) {
    struct Case {
        const char* format;
        std::int32_t seconds;
        const char* text;
    } cases[] = {
        {"HH:mm:ss", hms(1, 2, 3), "01:02:03"},
        {"H:mm:ss", hms(1, 2, 3), "1:02:03"},
        {"H:mm:ss", hms(21, 2, 3), "21:02:03"},
        {"h:mm:ss tt", hms(13, 0, 5), "1:00:05 PM"},
        {"hh:mm tt", 0, "12:00 AM"},
        {"h:m:s t", hms(9, 5, 7), "9:5:7 A"},
        {"H:mm", hms(12, 0, 45), "12:00"},
        {"HH'h'mm", hms(8, 30, 0), "08h30"},
        {"HH 'o''clock'", hms(8, 0, 0), "08 o'clock"},
        {"HH.mm.ss", hms(23, 59, 59), "23.59.59"},
    };
    // In these pictures H and HH are 24-hour and h and hh 12-hour, with 0 shown as 12. tt and t
    // are the full or one-letter AM/PM mark, and single m and s are unpadded. Quoted text is
    // literal, with '' for a quote, and seconds not in the picture are dropped.
    for (const Case& c : cases) EXPECT_EQ(FormatTime(c.format, c.seconds), c.text) << c.format;
}

TEST(ScheduleTimeReached, TheMatchingSecondAndTheTicksThatMissIt) {
    struct Case {
        const char* why;
        const char* format;
        std::int32_t set;
        // The time of the tick before now, or nullopt on the first tick; without it only an exact
        // match at now fires.
        std::optional<LocalTime> previous;
        LocalTime now;
        bool reached;
    } cases[] = {
        {"the matching second", "HH:mm:ss", hms(12, 0, 0), at(1, 11, 59, 59, 400), at(1, 12, 0, 0, 400), true},
        {"a second before", "HH:mm:ss", hms(12, 0, 0), at(1, 11, 59, 58, 400), at(1, 11, 59, 59, 400), false},
        {"a second after", "HH:mm:ss", hms(12, 0, 0), at(1, 12, 0, 0, 400), at(1, 12, 0, 1, 400), false},
        {"the second skipped by drift", "HH:mm:ss", hms(12, 0, 0), at(1, 11, 59, 59, 990), at(1, 12, 0, 1, 5), true},
        {"three seconds without a tick", "HH:mm:ss", hms(12, 0, 0), at(1, 11, 59, 58, 0), at(1, 12, 0, 2, 0), true},
        {"skipped but nothing to compare with", "HH:mm:ss", hms(12, 0, 0), std::nullopt, at(1, 12, 0, 1, 5), false},
        {"the clock set back over it", "HH:mm:ss", hms(12, 0, 0), at(1, 12, 30, 0), at(1, 11, 0, 0), false},
        {"a skipped second before midnight", "HH:mm:ss", hms(23, 59, 59), at(1, 23, 59, 58, 900),
         at(2, 0, 0, 0, 100), true},
        {"a skipped midnight", "HH:mm:ss", 0, at(1, 23, 59, 59, 900), at(2, 0, 0, 1, 100), true},
        {"a minute late", "HH:mm:ss", hms(12, 0, 0), at(1, 11, 59, 59, 500), at(1, 12, 1, 0, 500), true},
        {"more than a minute late", "HH:mm:ss", hms(12, 0, 0), at(1, 11, 59, 59, 500), at(1, 12, 1, 1, 500), false},
        {"the clock set forward by hours over it", "HH:mm:ss", hms(12, 0, 0), at(1, 9, 0, 0), at(1, 14, 0, 0), false},
        {"a wake from suspend the next day", "HH:mm:ss", hms(12, 0, 0), at(1, 11, 0, 0), at(2, 10, 0, 0), false},
        {"no seconds: a minute past the minute", "H:mm", hms(12, 0, 45), at(1, 11, 59, 59), at(1, 12, 1, 59), true},
        {"no seconds: later still", "H:mm", hms(12, 0, 45), at(1, 11, 59, 59), at(1, 12, 2, 0), false},
        {"not again the next day before its time", "HH:mm:ss", hms(12, 0, 0), at(1, 12, 0, 0), at(2, 11, 59, 59), false},
        {"12-hour with its mark", "h:mm:ss tt", hms(13, 0, 0), std::nullopt, at(1, 13, 0, 0), true},
        {"the other half of the day", "h:mm:ss tt", hms(13, 0, 0), std::nullopt, at(1, 1, 0, 0), false},
        {"no seconds: the whole minute", "H:mm", hms(12, 0, 45), std::nullopt, at(1, 12, 0, 0, 250), true},
        {"no seconds: the minute after", "H:mm", hms(12, 0, 45), std::nullopt, at(1, 12, 1, 0, 250), false},
        {"no seconds: a skipped minute", "H:mm", hms(12, 0, 45), at(1, 11, 59, 59), at(1, 12, 1, 0), true},
        {"no seconds: looked already within it", "H:mm", hms(12, 0, 45), at(1, 12, 0, 59), at(1, 12, 1, 0), false},
    };
    // From the cases: a second or minute strictly between the previous tick and now fires only if
    // now is at most a minute past it at the picture's precision. So 12:01:00 fires for 12:00:00
    // but 12:01:01 does not, and with H:mm 12:01 fires for 12:00 but 12:02 does not. The previous
    // tick's own time never fires again, and a clock going back, or jumping hours or a day, fires
    // nothing.
    for (const Case& c : cases)
        EXPECT_EQ(ScheduleTimeReached(c.format, c.set, c.previous, c.now), c.reached) << c.why;
}

} // namespace
} // namespace korvelin
