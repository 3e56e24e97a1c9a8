// korvelin: the program on the machine's own hardware.
#include <QApplication>

#include "platform/linux/user_dirs.h"
#include "platform/platform.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_message_loop.h"
#include "programs/qt_program.h"

#if __has_include("platform/qt/qt_serial_device.h")
#include "platform/qt/qt_serial_device.h"
#else
#include "platform/serial_device.h"

namespace korvelin {
// Until the serial port realisation is in the tree: a machine without serial ports.
class QtSerialDevice : public SerialDevice {
public:
    explicit QtSerialDevice(std::string) {}
    int open(const std::string&) override { return 2; }
    void close() override {}
    bool isOpen() const override { return false; }
    int write(const std::string&) override { return 6; }
    std::string read(int) override { return {}; }
    int bytesWaiting() const override { return 0; }
    int purge(bool, bool) override { return 0; }
    bool probe(const std::string&) override { return false; }
};
} // namespace korvelin
#endif

int main(int argc, char** argv) {
    using namespace korvelin;
    QApplication app(argc, argv); // Qt's own options only: the program takes no arguments
    prepareApplication(app);
    QtMessageLoop loop;
    // COM names resolve through a folder of links in the user's settings folder.
    QtSerialDevice serial(userConfigDir() + "/korvelin/ports");
    QtDesktop desktop(userRuntimeDir());
    Platform platform{loop, serial, &desktop};
    return runWithQtViews(app, platform);
}
