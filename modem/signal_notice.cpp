#include "modem/signal_notice.h"

#include "app/form1.h"
#include "app/text.h"
#include "modem/at_exchange.h"
#include "modem/dialect.h"
#include "modem/reply_collector.h"

namespace korvelin {

void takeSignalNotices(TForm1& f, std::string_view received, std::size_t newFrom) {
    const std::string_view notice = dialectOf(f).signalNotice;
    if (notice.empty() || !sessionRunning(f)) return;
    bool shown = false;
    for (std::string_view line : completeLines(received)) {
        // Its line end came now: a line that ended before was taken when it came.
        const auto end = static_cast<std::size_t>(line.data() - received.data()) + line.size();
        if (end < newFrom || !line.starts_with(notice)) continue;
        std::int32_t level = 0;
        if (!IsInteger(answerRest(line), &level)) continue;
        showSignalLevel(f, level);
        shown = true;
    }
    if (shown) f.setTrafficWindowSignal(f.Image5.picture());
}

} // namespace korvelin
