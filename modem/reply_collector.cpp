#include "modem/reply_collector.h"

namespace korvelin {

std::vector<std::string_view> completeLines(std::string_view reply) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        if (reply[i] != '\r' && reply[i] != '\n') continue;
        if (i > start) lines.push_back(reply.substr(start, i - start));
        start = i + 1;
    }
    return lines;
}

bool isErrorResult(std::string_view line) {
    return line == "ERROR" || line.starts_with("+CME ERROR:") || line.starts_with("+CMS ERROR:");
}

bool isFinalResult(std::string_view line) { return line == "OK" || isErrorResult(line); }

} // namespace korvelin
