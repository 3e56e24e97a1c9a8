#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

#include "platform/win32/device_change_watch.h"
#include "platform/win32/win32_message_loop.h"
#include "tests/win32/pump.h"

namespace korvelin::win32 {
namespace {

// Wine has no plugged-in devices to announce: the tests send the messages Windows would.
LRESULT sendPort(HWND window, WPARAM event) {
    DEV_BROADCAST_PORT_W port{};
    port.dbcp_size = sizeof port;
    port.dbcp_devicetype = DBT_DEVTYP_PORT;
    wcscpy(port.dbcp_name, L"COM7");
    return SendMessageW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&port));
}

TEST(DeviceChangeWatch, OnlyPortsAndTheDeviceTreeConcernSerialDevices) {
    DEV_BROADCAST_HDR volume{sizeof(DEV_BROADCAST_VOLUME), DBT_DEVTYP_VOLUME, 0};
    DEV_BROADCAST_HDR port{sizeof(DEV_BROADCAST_PORT_W), DBT_DEVTYP_PORT, 0};
    const auto data = [](DEV_BROADCAST_HDR& header) { return reinterpret_cast<LPARAM>(&header); };
    const struct {
        WPARAM event;
        LPARAM data;
        bool concerns;
    } cases[] = {
        {DBT_DEVNODES_CHANGED, 0, true},
        {DBT_DEVICEARRIVAL, data(port), true},
        {DBT_DEVICEREMOVECOMPLETE, data(port), true},
        {DBT_DEVICEARRIVAL, data(volume), false},
        {DBT_DEVICEQUERYREMOVE, data(port), false},
        {DBT_DEVICEREMOVEPENDING, data(port), false},
        {DBT_DEVICEARRIVAL, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceChangeWatch::concernsSerialDevices(c.event, c.data), c.concerns) << c.event;
}

// The device tree's change, broadcast to every top-level window, reaches the watch's window; a
// burst of changes is reported once, after it settled and while messages are pumped; a volume
// alone is not reported.
TEST(DeviceChangeWatch, BroadcastsAreReportedOnceABurstSettles) {
    Win32MessageLoop loop;
    DeviceChangeWatch watch(50);
    int changes = 0;
    watch.setChangeHandler([&] { ++changes; });
    const auto settled = [&] {
        loop.sleep(200);
        loop.processMessages();
    };

    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0));
    EXPECT_TRUE(pumpUntil(loop, [&] { return changes == 1; }));

    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    SendMessageW(watch.window(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    settled();
    EXPECT_EQ(changes, 1);

    SendMessageW(watch.window(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(sendPort(watch.window(), DBT_DEVICEARRIVAL), TRUE);
    EXPECT_EQ(sendPort(watch.window(), DBT_DEVICEQUERYREMOVE), TRUE); // granted, not counted
    EXPECT_EQ(sendPort(watch.window(), DBT_DEVICEREMOVECOMPLETE), TRUE);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(pumpUntil(loop, [&] { return changes == 2; }));
    settled();
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace korvelin::win32
