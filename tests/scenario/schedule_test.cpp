#include <gtest/gtest.h>

#include "platform/sim/sim_services.h"
#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using test_support::ConnectionRig;

constexpr std::int32_t hms(int h, int m, int s) { return h * 3600 + m * 60 + s; }

// The window with its schedule page, on a wall clock that starts on day 1 at `clock`, plus
// 250 ms, so that the 1-second ticks fall in the middle of their seconds.
struct ScheduleRig : ConnectionRig {
    explicit ScheduleRig(std::int32_t clock) { loop.setLocalTime({1, clock * 1000 + 250}); }
    // Runs the program until the wall clock shows `time` of `day` (and its 250 ms).
    void runUntil(std::int64_t day, std::int32_t time) {
        const LocalTime now = loop.localTime();
        loop.runFor((day - now.day) * 86'400'000 + time * 1000 + 250 - now.msOfDay);
    }
    void setTimes(std::int32_t start, std::int32_t stop) {
        form.sTimeStart.setSeconds(start);
        form.sTimeStop.setSeconds(stop);
    }
    std::string stored(const char* name) const {
        return registry.text(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", name);
    }
    bool waitingForStart() const { return form.TimerStart.enabled() && !form.TimerStop.enabled(); }
    bool waitingForStop() const { return !form.TimerStart.enabled() && form.TimerStop.enabled(); }
    bool off() const { return !form.TimerStart.enabled() && !form.TimerStop.enabled() && !form.CheckBox3.checked(); }
    std::size_t dials() const { return dialup.dials.size(); }
    std::size_t hangUps() const { return dialup.hangUps.size(); }
};

TEST(Schedule, AMinuteAheadItConnectsThenDisconnectsAndSwitchesItselfOff) {
    ScheduleRig rig(hms(11, 59, 30));
    rig.setTimes(hms(12, 0, 0), hms(12, 1, 0));
    ASSERT_TRUE(rig.form.CheckBox3.enabled());
    rig.form.Label14.click();
    EXPECT_EQ(rig.stored("Planner"), "On");

    rig.runUntil(1, hms(11, 59, 59));
    EXPECT_TRUE(rig.waitingForStart());
    EXPECT_EQ(rig.dials(), 0u);
    rig.runUntil(1, hms(12, 0, 0));
    EXPECT_TRUE(rig.waitingForStop());
    EXPECT_EQ(rig.dials(), 1u);
    rig.runUntil(1, hms(12, 0, 59));
    EXPECT_TRUE(rig.waitingForStop());
    EXPECT_TRUE(rig.form.dialUpConnected());
    EXPECT_EQ(rig.hangUps(), 0u);
    rig.runUntil(1, hms(12, 1, 0));
    EXPECT_TRUE(rig.off());
    EXPECT_EQ(rig.hangUps(), 1u);
    EXPECT_FALSE(rig.form.dialUpConnected());
    EXPECT_EQ(rig.stored("Planner"), "Off");
    EXPECT_TRUE(rig.form.CheckBox3.enabled()); // ready to be armed again
}

TEST(Schedule, AStopTimeBeforeTheStartTimeWaitsForTheNextDay) {
    ScheduleRig rig(hms(0, 30, 0));
    rig.setTimes(hms(23, 0, 0), hms(1, 0, 0));
    rig.form.CheckBox3.setChecked(true);
    rig.runUntil(1, hms(1, 0, 5)); // the stop time passes while only the start is watched
    EXPECT_TRUE(rig.waitingForStart());
    rig.runUntil(1, hms(23, 0, 0));
    EXPECT_TRUE(rig.waitingForStop());
    rig.runUntil(2, hms(0, 59, 59));
    EXPECT_TRUE(rig.waitingForStop());
    rig.runUntil(2, hms(1, 0, 0));
    EXPECT_TRUE(rig.off());
}

// A handler that keeps the thread for two seconds without processing messages (as the
// hang-up wait does) swallows the tick of the matching second; the next tick still fires.
TEST(Schedule, ATickThatMissesTheMatchingSecondStillFires) {
    ScheduleRig rig(hms(11, 59, 50));
    rig.setTimes(hms(12, 0, 0), hms(13, 0, 0));
    rig.form.CheckBox3.setChecked(true);
    rig.runUntil(1, hms(11, 59, 59));
    rig.loop.at(rig.loop.now() + 500, [&] { rig.loop.sleep(2000); });
    rig.runUntil(1, hms(12, 0, 1));
    EXPECT_TRUE(rig.waitingForStop());
    EXPECT_EQ(rig.dials(), 1u);
}

TEST(Schedule, AFormatWithoutSecondsMatchesForTheWholeMinute) {
    ScheduleRig rig(hms(11, 59, 30));
    rig.locale.timeFormat = "H:mm";
    rig.setTimes(hms(12, 0, 45), hms(12, 5, 0));
    rig.form.CheckBox3.setChecked(true);
    rig.runUntil(1, hms(12, 0, 0)); // the first tick of the minute, 45 s before the time set
    EXPECT_TRUE(rig.waitingForStop());

    // Seconds that the format does not show make no difference between the two times.
    rig.setTimes(hms(12, 0, 10), hms(12, 0, 50));
    EXPECT_FALSE(rig.form.CheckBox3.enabled());
}

TEST(Schedule, EqualTimesDisableTheSwitchButLeaveAnArmedScheduleArmed) {
    ScheduleRig rig(hms(8, 0, 0));
    TForm1& f = rig.form;
    EXPECT_FALSE(f.CheckBox3.enabled()); // both at 00:00:00 at start
    rig.setTimes(hms(9, 0, 0), hms(10, 0, 0));
    EXPECT_TRUE(f.CheckBox3.enabled());
    EXPECT_TRUE(f.Label14.enabled());
    f.CheckBox3.setChecked(true);

    f.sTimeStop.setSeconds(hms(9, 0, 0));
    EXPECT_FALSE(f.CheckBox3.enabled());
    EXPECT_FALSE(f.Label14.enabled());
    EXPECT_TRUE(f.CheckBox3.checked());
    EXPECT_TRUE(rig.waitingForStart());
    f.sTimeStop.setText("garbage"); // counts as 00:00:00: different again
    EXPECT_TRUE(f.CheckBox3.enabled());
}

// Armed again later, the schedule looks at the clock from the arming on: a start time that
// passed while it was off dials nothing.
TEST(Schedule, ArmedAgainItDoesNotDialForAStartThatPassedWhileItWasOff) {
    ScheduleRig rig(hms(11, 59, 0));
    rig.setTimes(hms(12, 0, 0), hms(14, 0, 0));
    rig.form.Label14.click();
    rig.runUntil(1, hms(11, 59, 50));
    rig.form.Label14.click();
    ASSERT_TRUE(rig.off());
    rig.runUntil(1, hms(12, 0, 20)); // within a tick's lateness of the start time
    rig.form.Label14.click();
    rig.runUntil(1, hms(12, 0, 30));
    EXPECT_EQ(rig.dials(), 0u);
    EXPECT_TRUE(rig.waitingForStart());
}

TEST(Schedule, UncheckingWhileWaitingForTheStopLeavesTheConnectionUp) {
    ScheduleRig rig(hms(11, 59, 58));
    rig.setTimes(hms(12, 0, 0), hms(12, 1, 0));
    rig.form.Label14.click();
    rig.runUntil(1, hms(12, 0, 0));
    ASSERT_TRUE(rig.waitingForStop());
    rig.form.Label14.click();
    EXPECT_TRUE(rig.off());
    EXPECT_EQ(rig.stored("Planner"), "Off");
    rig.runUntil(1, hms(12, 1, 5));
    EXPECT_TRUE(rig.off());
    EXPECT_TRUE(rig.form.dialUpConnected());
    EXPECT_EQ(rig.hangUps(), 0u);
}

// What a restart finds: the two times are stored as they change, beside "Planner", and armed
// again only when both are there and differ.
TEST(Schedule, TheTimesSurviveARestartAndAScheduleWithoutThemIsNotArmed) {
    {
        ScheduleRig before(hms(8, 0, 0));
        before.setTimes(hms(9, 15, 0), hms(17, 45, 30));
        before.form.CheckBox3.setChecked(true);
        EXPECT_EQ(before.stored("PlannerStart"), "09:15:00");
        EXPECT_EQ(before.stored("PlannerStop"), "17:45:30");
    }
    struct Case {
        const char* why;
        const char* planner;
        const char* start; // nullptr: not stored (a file of an older version)
        const char* stop;
        bool armed;
        bool switchUsable;
        const char* shownStart;
        const char* plannerAfter; // what the file says once the switch is restored
    } cases[] = {
        {"both times stored", "On", "09:15:00", "17:45:30", true, true, "09:15:00", "On"},
        {"an older file", "On", nullptr, nullptr, false, false, "00:00:00", "Off"},
        {"the stop time missing", "On", "09:15:00", nullptr, false, true, "09:15:00", "Off"},
        {"equal times", "On", "09:15:00", "09:15:00", false, false, "09:15:00", "Off"},
        {"switched off", "Off", "09:15:00", "17:45:30", false, true, "09:15:00", "Off"},
        {"a start that is no time counts as missing", "On", "9:15", "17:45:30", false, true, "00:00:00", "Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScheduleRig rig(hms(8, 0, 0));
        rig.storeSetting("Planner", c.planner);
        if (c.start) rig.storeSetting("PlannerStart", c.start);
        if (c.stop) rig.storeSetting("PlannerStop", c.stop);
        rig.form.ApplyStoredSettings();
        EXPECT_EQ(rig.form.CheckBox3.checked(), c.armed);
        EXPECT_EQ(rig.form.TimerStart.enabled(), c.armed);
        EXPECT_EQ(rig.form.CheckBox3.enabled(), c.switchUsable);
        EXPECT_EQ(rig.form.Label14.enabled(), c.switchUsable);
        EXPECT_EQ(rig.form.sTimeStart.text(), c.shownStart);
        EXPECT_EQ(rig.stored("Planner"), c.plannerAfter);
    }
}

// A secret service that answers slowly runs messages while the dial waits for the password;
// the minute of a format without seconds goes on matching meanwhile.
TEST(Schedule, TheStartDialsOnceWhateverTicksRunInsideTheDial) {
    struct SlowSecrets : sim::SimSecretStore {
        explicit SlowSecrets(sim::SimLoop& loop) : loop(loop) {}
        SecretStatus read(const std::string& key, std::string& secret) override {
            for (int waited = 0; waited < 5000; waited += 100) {
                loop.sleep(100);
                loop.processMessages();
            }
            return SimSecretStore::read(key, secret);
        }
        sim::SimLoop& loop;
    };
    ScheduleRig rig(hms(11, 59, 58));
    SlowSecrets secrets(rig.loop);
    secrets.secrets["Password"] = "kept";
    rig.platform.secrets = &secrets;
    rig.form.ApplyStoredSettings(); // the password is left for the dial to read
    rig.locale.timeFormat = "H:mm";
    rig.setTimes(hms(12, 0, 0), hms(12, 30, 0));
    rig.form.CheckBox3.setChecked(true);
    rig.runUntil(1, hms(12, 1, 30));
    EXPECT_EQ(rig.dials(), 1u);
    EXPECT_TRUE(rig.waitingForStop());
}

} // namespace
} // namespace korvelin
