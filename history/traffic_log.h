#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/traffic_history.h"

namespace korvelin {

class DataFiles;

// The history as the running program keeps it: read from its file at the first use, counted
// into from the followed connection's byte counters, and written back whole at most
// kSaveEveryMs after a change and whenever the program asks (a connection's end, the exit).
// Without a place for files, or where the file cannot be written, it is kept in memory.
class TrafficLog {
public:
    static constexpr const char* kFileName = "traffic-history.csv";
    // Well within the minute a crash or a pulled plug may cost.
    static constexpr std::uint32_t kSaveEveryMs = 30000;

    explicit TrafficLog(DataFiles* files) : files_(files) {}

    TrafficHistory& history();

    // The followed connection's counting starts over: its next totals measure from these.
    void follow(std::uint64_t sent, std::uint64_t received);
    // The followed connection was up before the program started: the file holds its bytes up
    // to the last write, so its first totals are where the counting starts.
    void followFromNextTotals();
    // The followed connection's totals since it began, read on `day`: the growth since the
    // totals before goes into the day, with its money at `pricePerMb` (none when nothing).
    // A total below the one before belongs to counters that started over (a new pppd, a
    // reset interface): it counts from 0, as a new segment, rather than being subtracted.
    void count(std::int64_t day, std::uint64_t sent, std::uint64_t received, std::optional<double> pricePerMb);

    // Writes the file when something changed since the last write and kSaveEveryMs have
    // passed by `tick` since then.
    void saveIfDue(std::uint32_t tick);
    // Writes the file now when something changed since the last write.
    void save(std::uint32_t tick);

    // What the user should learn (Windows-1251), each given out once: rows of the file that
    // were skipped, a file that cannot be written.
    std::vector<std::string> takeNotices();

private:
    void load();

    DataFiles* files_;
    std::optional<TrafficHistory> history_;
    std::uint64_t lastSent_ = 0;
    std::uint64_t lastReceived_ = 0;
    bool startAtNextTotals_ = false;
    bool changed_ = false;
    std::uint32_t lastSaveTick_ = 0;
    bool savePending_ = false;       // changed_ with lastSaveTick_ set when the change came
    bool writeFailureTold_ = false;  // until a write succeeds again
    bool readFailed_ = false;        // a file that is there but could not be read is not written over
    std::vector<std::string> notices_;
};

} // namespace korvelin
