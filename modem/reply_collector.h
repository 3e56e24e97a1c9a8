#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin {

// The reply buffer keeps only the latest chunk a receive event read, so a reply that comes in
// several chunks, or late, is gathered here for the one exchange that waits for it.
class ReplyCollector {
public:
    // Forgets what came before and gathers from now on.
    void start() {
        text_.clear();
        active_ = true;
    }
    void stop() { active_ = false; }
    bool active() const { return active_; }
    // Every chunk read from the port; kept only while gathering. A modem that keeps talking
    // while nobody reads an answer leaves at most the newest kLimit bytes behind.
    void add(std::string_view chunk) {
        if (!active_) return;
        text_ += chunk;
        if (text_.size() > kLimit) text_.erase(0, text_.size() - kLimit);
    }
    const std::string& text() const { return text_; }

    static constexpr std::size_t kLimit = 64 * 1024;

private:
    std::string text_;
    bool active_ = false;
};

// The complete lines of a reply, in order: each ended by CR or LF, empty ones left out. A last
// line still without its end is not complete yet and not given.
std::vector<std::string_view> completeLines(std::string_view reply);

// A line that ends a command's reply: OK, ERROR, +CME ERROR: n or +CMS ERROR: n.
bool isFinalResult(std::string_view line);
bool isErrorResult(std::string_view line);

} // namespace korvelin
