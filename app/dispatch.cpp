/*
 * Runs toolkit handlers under one catch that reports any std::exception's message, ending it with
 * a period.
 */
#include "app/dispatch.h"

namespace korvelin {

std::string withReportPeriod(const std::string& message) {
    // The compare is unsigned, so Cyrillic letters get the period while "Failed!" keeps its '!'.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

void Dispatcher::run(const std::function<void()>& handler) const {
    try {
        handler();
    } catch (const std::exception& error) {
        if (reporter_) reporter_(withReportPeriod(error.what()));
    }
}

} // namespace korvelin
