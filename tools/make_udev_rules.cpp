// Writes the udev rule installed with Korvelin: ModemManager leaves the known sticks alone, so
// that the program can open their AT port. Made at build time from the hardware table, so a
// stick added there is covered without a second list.
#include <cstdio>

#include "platform/linux/sysfs_device_classes.h"

int main() {
    std::puts("# Korvelin talks to these USB 3G sticks itself: ModemManager leaves them alone.\n"
              "# Generated from the table of known sticks at build time.\n"
              "ACTION==\"remove\", GOTO=\"korvelin_end\"");
    for (const korvelin::SysfsDeviceClasses::UsbId& id : korvelin::SysfsDeviceClasses::knownSticks()) {
        // Set on the USB device and, by ATTRS, on every port below it: ModemManager looks at
        // the port and at the device it belongs to.
        std::printf("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"%04x\", "
                    "ATTR{idProduct}==\"%04x\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n",
                    id.vendor, id.product);
        std::printf("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", "
                    "ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n",
                    id.vendor, id.product);
    }
    std::puts("LABEL=\"korvelin_end\"");
    return 0;
}
