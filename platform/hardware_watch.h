#pragma once

#include <functional>

namespace korvelin {

// A burst of device events has settled once this long has passed without another: the system
// has made the new devices' names (links, COM numbers) by then.
constexpr int kHardwareSettleMs = 1000;

// Tells when serial devices came or went (a stick plugged in or pulled out, or switched out
// of its CD mode), so that the program can look at the device classes again.
class HardwareWatch {
public:
    virtual ~HardwareWatch() = default;
    // `onChange` runs on the user-interface thread, while it processes messages, once the
    // system has finished setting the new devices up; a burst of changes may run it once.
    virtual void setChangeHandler(std::function<void()> onChange) = 0;
};

} // namespace korvelin
