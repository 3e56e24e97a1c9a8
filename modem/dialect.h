#pragma once

#include <string>
#include <string_view>

#include "modem/at_exchange.h"
#include "modem/network_mode.h"

namespace korvelin {

// One step of the radio cycle of a re-registration: the line written, then the wait (0: none).
struct RadioStep {
    const char* command;
    int waitMs;
};

// How a maker's sticks are spoken to. The exchanges read the stick's row; a new stick is a
// new row, not new code.
struct Dialect {
    std::string_view maker;      // as the device scan names the stick's port ("ZTE", "HUAWEI")
    std::string_view startHead;  // the start line up to the mode part
    std::string_view startTail;  // the start line after it, without CR LF
    AtQuery operatorQuery;
    AtQuery networkTypeQuery;
    // The radio modes in the order of kNetworkModes: the command each item sends and its part
    // of the start line; none when the stick has no mode switch the program knows.
    const NetworkMode* modes;
    RadioStep radioCycle[2];     // off the air long enough to drop the registration, then on
    const char* operatorRefresh; // written every minute of the session; none when empty
    // How the stick's ATI answer names its maker ("Manufacturer: huawei"), in any case; the
    // row of a port the scan did not name. Empty: the row of every other maker.
    std::string_view manufacturer = {};
    // The line the stick reports its signal with of its own accord, as +CSQ's first field;
    // none when empty.
    std::string_view signalNotice = {};
    // Text mode is read back after the start, and set again when it did not take: the row of
    // a stick whose start line may have met a refusal that dropped its +CMGF=1.
    bool checksTextMode = false;
};

// The dialect of the stick whose port the device scan named (`Label1`). A port typed by hand
// is spoken to in the dialect of the maker its ATI answer on the device page names, once a
// START has read it, and before that as the ZTE sticks the program was made for.
const Dialect& dialectOf(const TForm1& form);

// After START's queries: a stick that turned out to speak another dialect than START spoke
// (a port typed by hand) gets its own start line and its operator and network type asked
// again; then text mode is checked where the dialect asks for it.
void settleDialect(TForm1& form, const Dialect& spoken);

// The start line with the mode part in its place.
std::string startLine(const Dialect& dialect, const std::string& modePart);

} // namespace korvelin
