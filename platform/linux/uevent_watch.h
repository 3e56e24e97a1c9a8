#pragma once

#include <QObject>
#include <functional>
#include <string_view>

#include "platform/hardware_watch.h"

class QSocketNotifier;
class QTimer;

namespace korvelin {

// Serial devices coming and going, from the kernel's device events (a netlink socket, no root
// needed): udev's events after it has made the device's links, and the kernel's own where no
// udev runs. A change is reported a moment after the last event of a burst, so that the
// /dev/serial/by-id links the COM names point at are there when the program looks. Without
// the socket (a sandbox) nothing is ever reported.
class UeventWatch : public QObject, public HardwareWatch {
public:
    UeventWatch();
    ~UeventWatch() override;

    void setChangeHandler(std::function<void()> onChange) override { onChange_ = std::move(onChange); }

    // Whether one event message (the kernel's "ACTION@path\0KEY=value\0..." or udev's, with
    // its binary header) concerns a tty or a USB device.
    static bool concernsSerialDevices(std::string_view message);

private:
    void readEvents();

    int socket_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* settle_ = nullptr;
    std::function<void()> onChange_;
};

} // namespace korvelin
