#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace korvelin {

// An error the program reports to the user; its message is Windows-1251 text.
class KorvelinError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The default error report's text: "." is appended when the last character sorts after ".".
std::string withReportPeriod(const std::string& message);

// The single entry point from the toolkit into the core. Every click, key, timer tick,
// receive event, hotkey and menu command runs through run(): an error escaping the handler
// abandons it and is shown by the default error report, and the program goes on.
class Dispatcher {
public:
    // Shows the report (a modal message box titled "Korvelin" with a stop icon).
    using Reporter = std::function<void(const std::string& text)>;

    void setReporter(Reporter reporter) { reporter_ = std::move(reporter); }
    void run(const std::function<void()>& handler) const;

private:
    Reporter reporter_;
};

} // namespace korvelin
