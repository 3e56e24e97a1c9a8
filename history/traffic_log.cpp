/*
 * Keeps the traffic history in memory, loads it from the data file on first use, turns counter
 * samples into per-day growth, and writes the file back at intervals. Problems with the file are
 * queued as notices, which the caller takes and shows.
 */
#include "history/traffic_log.h"

#include <utility>

#include "app/text.h"
#include "platform/data_files.h"

namespace korvelin {

TrafficHistory& TrafficLog::history() {
    if (!history_) load();
    return *history_;
}

void TrafficLog::load() {
    // The history exists even when there are no files or the read fails, so history() always has
    // something to return.
    history_.emplace();
    if (!files_) return;
    std::string text;
    const DataFiles::Read read = files_->read(kFileName, text);
    if (read == DataFiles::Read::Missing) return;
    if (read == DataFiles::Read::Failed) {
        // readFailed_ stops save, so an unreadable file is never overwritten.
        readFailed_ = true;
        notices_.push_back(ansi("Файл истории трафика traffic-history.csv не читается: история ведётся только в "
                                "памяти, файл не перезаписывается."));
        return;
    }
    int skipped = 0;
    *history_ = TrafficHistory::fromCsv(text, skipped);
    if (skipped > 0)
        notices_.push_back(ansi("В файле истории трафика traffic-history.csv пропущены повреждённые строки: ") +
                           std::to_string(skipped) + ".");
}

void TrafficLog::follow(std::uint64_t sent, std::uint64_t received) {
    lastSent_ = sent;
    lastReceived_ = received;
    startAtNextTotals_ = false;
}

void TrafficLog::followFromNextTotals() { startAtNextTotals_ = true; }

void TrafficLog::count(std::int64_t day, std::uint64_t sent, std::uint64_t received,
                       std::optional<double> pricePerMb) {
    if (startAtNextTotals_) {
        follow(sent, received);
        return;
    }
    // A counter below its last value is taken as restarted, and its whole value is counted.
    const std::uint64_t moreSent = sent >= lastSent_ ? sent - lastSent_ : sent;
    const std::uint64_t moreReceived = received >= lastReceived_ ? received - lastReceived_ : received;
    lastSent_ = sent;
    lastReceived_ = received;
    if (moreSent == 0 && moreReceived == 0) return;
    // The same rule as the connection's spending: the price of 1,024,000 bytes.
    const double money = pricePerMb ? *pricePerMb * static_cast<double>(moreSent + moreReceived) / 1024000.0 : 0.0;
    // For example, a price of 2.5 with 2,048,000 new bytes adds 5.0.
    history().add(day, {moreReceived, moreSent, money});
    changed_ = true;
}

void TrafficLog::saveIfDue(std::uint32_t tick) {
    if (!changed_) return;
    if (!savePending_) {
        // The first change since a write: the next write is due kSaveEveryMs from now.
        savePending_ = true;
        lastSaveTick_ = tick;
        return;
    }
    // Unsigned subtraction still gives the elapsed time when the tick counter wraps around.
    if (tick - lastSaveTick_ >= kSaveEveryMs) save(tick);
}

void TrafficLog::save(std::uint32_t tick) {
    if (!changed_ || !files_ || !history_ || readFailed_) return;
    lastSaveTick_ = tick;
    savePending_ = false;
    // changed_ stays set when the write fails, so the next save tries again.
    if (files_->replace(kFileName, history_->toCsv())) {
        changed_ = false;
        writeFailureTold_ = false;
        return;
    }
    // The failure notice is given only once until a write succeeds.
    if (writeFailureTold_) return;
    writeFailureTold_ = true;
    notices_.push_back(ansi("Историю трафика не удаётся записать в файл traffic-history.csv (папка только для "
                            "чтения или диск полон): счёт идёт в памяти до выхода."));
}

// Hands over the queued notices and leaves the queue empty.
std::vector<std::string> TrafficLog::takeNotices() { return std::exchange(notices_, {}); }

} // namespace korvelin
