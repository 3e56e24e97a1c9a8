#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "platform/hardware_watch.h"
#include "platform/win32/hidden_window.h"

namespace korvelin::win32 {

// Serial devices coming and going, from what Windows broadcasts to every top-level window
// (WM_DEVICECHANGE): a COM port arriving or removed, and the device tree changing at all, which
// is how a stick switched out of its CD mode shows first. No registration is needed for these,
// but a message-only window would miss them, hence a hidden top-level window of its own. A
// change is reported once the burst has settled, when the new port's COM name is in the
// registry. Made and used on the user-interface thread; reports run while it pumps messages.
class DeviceChangeWatch : public HardwareWatch {
public:
    explicit DeviceChangeWatch(int settleMs = kHardwareSettleMs);
    ~DeviceChangeWatch() override;

    void setChangeHandler(std::function<void()> onChange) override { onChange_ = std::move(onChange); }

    // Whether one WM_DEVICECHANGE (its wParam and lParam) concerns serial devices.
    static bool concernsSerialDevices(WPARAM event, LPARAM data);

    HWND window() const { return window_.handle(); }

private:
    std::optional<LRESULT> handle(UINT message, WPARAM wParam, LPARAM lParam);

    int settleMs_;
    std::function<void()> onChange_;
    HiddenWindow window_;
};

} // namespace korvelin::win32
