#include "platform/win32/device_change_watch.h"

#include <dbt.h>

namespace korvelin::win32 {

namespace {
constexpr UINT_PTR kSettleTimer = 1;
}

DeviceChangeWatch::DeviceChangeWatch(int settleMs)
    : settleMs_(settleMs), window_([this](UINT message, WPARAM wParam, LPARAM lParam) {
          return handle(message, wParam, lParam);
      }) {}

DeviceChangeWatch::~DeviceChangeWatch() { KillTimer(window(), kSettleTimer); }

bool DeviceChangeWatch::concernsSerialDevices(WPARAM event, LPARAM data) {
    if (event == DBT_DEVNODES_CHANGED) return true;
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return false;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    return header && header->dbch_devicetype == DBT_DEVTYP_PORT;
}

std::optional<LRESULT> DeviceChangeWatch::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE) {
        // Setting the timer again starts its count afresh: the report waits for the burst's end.
        if (concernsSerialDevices(wParam, lParam)) SetTimer(window(), kSettleTimer, static_cast<UINT>(settleMs_), nullptr);
        return TRUE; // nothing is refused: a query to remove a device is granted
    }
    if (message == WM_TIMER && wParam == kSettleTimer) {
        KillTimer(window(), kSettleTimer);
        if (onChange_) onChange_();
        return 0;
    }
    return std::nullopt;
}

} // namespace korvelin::win32
