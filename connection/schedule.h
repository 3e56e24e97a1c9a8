#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/message_loop.h"

namespace korvelin {

// The long time format used when the user's cannot be read.
inline constexpr const char* kUsualLongTimeFormat = "HH:mm:ss";

// A time of day, in seconds since midnight, as a Windows time picture shows it: H and HH the
// 24-hour hour, h and hh the 12-hour one (12 for 0), m and mm, s and ss (one letter without,
// two with a leading zero), t the first letter of "AM" or "PM" and tt the whole mark, text in
// single quotes as it is ('' inside them gives one quote), every other character as it is.
std::string FormatTime(std::string_view format, std::int32_t secondsOfDay);

// Whether the schedule's time `setSeconds` has been reached at the tick `now`: the two times
// look the same in `format` (so a format without seconds matches for a whole minute), or one
// of the set time's moments lies after the previous look and not after this tick. Without a
// previous look, or with a clock set back since, only the first rule holds.
bool ScheduleTimeReached(std::string_view format, std::int32_t setSeconds, std::optional<LocalTime> previous,
                         LocalTime now);

} // namespace korvelin
