// The daily schedule: the connection opened at one time of day and closed at a second one,
// once; closing it switches the schedule off.
#include "connection/schedule.h"

#include "app/form1.h"
#include "app/settings_store.h"
#include "platform/locale.h"

namespace korvelin {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// A tick later than this past the set time's last matching second is no late tick but a clock
// set forward or a wake from suspend: the time is skipped rather than dialled at once.
constexpr std::int64_t kMostLateSeconds = 60;

// The two times live beside "Planner", so that a schedule restored at start-up keeps the
// times it was armed with instead of firing at midnight.
constexpr const char* kStartTimeValue = "PlannerStart";
constexpr const char* kStopTimeValue = "PlannerStop";

// The run of one letter starting at `i`; at most two count, as the picture knows no longer fields.
std::size_t runLength(std::string_view format, std::size_t i) {
    std::size_t n = 1;
    while (i + n < format.size() && format[i + n] == format[i]) ++n;
    return n;
}

// How finely a picture tells times apart, in seconds: the smallest field it shows.
std::int64_t resolutionOf(std::string_view format) {
    bool quoted = false;
    std::int64_t finest = kSecondsPerDay;
    for (char c : format) {
        if (c == '\'') quoted = !quoted;
        if (quoted) continue;
        if (c == 's') return 1;
        if (c == 'm') finest = 60;
        if ((c == 'h' || c == 'H') && finest > 3600) finest = 3600;
    }
    return finest;
}

std::int64_t wholeSeconds(LocalTime t) { return t.day * kSecondsPerDay + t.msOfDay / 1000; }

std::string userTimeFormat(const TForm1& f) {
    std::string format = f.platform.locale ? f.platform.locale->longTimeFormat() : std::string();
    return format.empty() ? kUsualLongTimeFormat : format;
}

// Looks at the wall clock for `picker`'s time; each look is the previous one of the next.
bool reached(TForm1& f, const TimePicker& picker) {
    const LocalTime now = f.platform.loop.localTime();
    const std::optional<LocalTime> previous = f.scheduleLastLook;
    f.scheduleLastLook = now;
    return ScheduleTimeReached(userTimeFormat(f), picker.seconds(), previous, now);
}

// The switch may be used only while the two times differ as the user sees them. The switch's
// state and the timers are left alone.
void timesChanged(TForm1& f, const TimePicker& picker, const char* valueName) {
    SettingsStore& store = f.settingsStore();
    const std::string time = TimePicker::textOf(picker.seconds());
    if (store.readText(kSettingsSection, valueName, "") != time) store.writeText(kSettingsSection, valueName, time);
    const std::string format = userTimeFormat(f);
    const bool differ = FormatTime(format, f.sTimeStart.seconds()) != FormatTime(format, f.sTimeStop.seconds());
    setEnabled({&f.CheckBox3, &f.Label14}, differ);
}

} // namespace

std::string FormatTime(std::string_view format, std::int32_t secondsOfDay) {
    const int hours = secondsOfDay / 3600 % 24;
    const int minutes = secondsOfDay / 60 % 60;
    const int seconds = secondsOfDay % 60;
    const int hours12 = hours % 12 == 0 ? 12 : hours % 12;
    const char* mark = hours < 12 ? "AM" : "PM";
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            for (++i; i < format.size(); ++i) {
                if (format[i] != '\'') {
                    out += format[i];
                    continue;
                }
                if (i + 1 < format.size() && format[i + 1] == '\'') {
                    out += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            ++i;
            continue;
        }
        const std::size_t n = runLength(format, i);
        const bool padded = n >= 2;
        const auto field = [&](int value) { out += (padded && value < 10 ? "0" : "") + std::to_string(value); };
        switch (c) {
        case 'H': field(hours); break;
        case 'h': field(hours12); break;
        case 'm': field(minutes); break;
        case 's': field(seconds); break;
        case 't': out += padded ? std::string(mark) : std::string(1, mark[0]); break;
        default: out.append(n, c);
        }
        i += n;
    }
    return out;
}

bool ScheduleTimeReached(std::string_view format, std::int32_t setSeconds, std::optional<LocalTime> previous,
                         LocalTime now) {
    if (FormatTime(format, setSeconds) == FormatTime(format, now.msOfDay / 1000)) return true;
    if (!previous) return false;
    // The moments that look like the set time form one window a day; the first window that
    // ends after the previous look must have begun by now.
    const std::int64_t resolution = resolutionOf(format);
    const std::int64_t before = wholeSeconds(*previous);
    std::int64_t window = previous->day * kSecondsPerDay + setSeconds / resolution * resolution;
    if (window + resolution - 1 <= before) window += kSecondsPerDay;
    const std::int64_t at = wholeSeconds(now);
    return window <= at && at > before && at - (window + resolution - 1) <= kMostLateSeconds;
}

// The switch: on arms the schedule (watching for the start time from now on); off disarms
// it and leaves the connection as it is.
void TForm1::CheckBox3Click() {
    const bool on = CheckBox3.checked();
    settingsStore().writeFlag("Planner", on);
    if (on) scheduleLastLook = platform.loop.localTime();
    TimerStart.setEnabled(on);
    if (!on) TimerStop.setEnabled(false);
}

// "Вкл." flips the switch (whose handler does the work) and does that work once more.
void TForm1::Label14Click() {
    CheckBox3.setChecked(!CheckBox3.checked());
    CheckBox3Click();
}

// Disarmed before the dial: the dial may wait on the secret service with messages running,
// and the start's ticks inside it must not dial again. The stop is watched only when the
// switch is still on after the dial.
void TForm1::TimerStartTimer() {
    if (!reached(*this, sTimeStart)) return;
    TimerStart.setEnabled(false);
    N19Click();
    if (CheckBox3.checked()) TimerStop.setEnabled(true);
}

void TForm1::TimerStopTimer() {
    if (!reached(*this, sTimeStop)) return;
    N20Click();
    TimerStop.setEnabled(false);
    CheckBox3.setChecked(false);
}

void TForm1::sTimeStartChange() { timesChanged(*this, sTimeStart, kStartTimeValue); }
void TForm1::sTimeStopChange() { timesChanged(*this, sTimeStop, kStopTimeValue); }

// The times first, so that the switch is usable exactly when they differ. A stored "On" arms
// the schedule only with both times stored and different: a schedule without its times would
// otherwise connect at midnight for a whole day nobody asked for.
void TForm1::restoreSchedule() {
    SettingsStore& store = settingsStore();
    // A stored text that is no picker time is as good as missing.
    const auto restore = [&store](TimePicker& picker, const char* valueName) {
        const std::string time = store.readText(kSettingsSection, valueName, "");
        if (TimePicker::textOf(TimePicker::secondsOf(time)) != time) return false;
        picker.setText(time);
        return true;
    };
    const bool startStored = restore(sTimeStart, kStartTimeValue);
    const bool stopStored = restore(sTimeStop, kStopTimeValue);
    const bool complete = startStored && stopStored && CheckBox3.enabled();
    const bool storedOn = store.readFlag("Planner");
    CheckBox3.setChecked(complete && storedOn);
    // The file says what the switch shows, so that a schedule left unarmed here does not arm
    // itself at some later start.
    if (storedOn && !CheckBox3.checked()) store.writeFlag("Planner", false);
}

} // namespace korvelin
