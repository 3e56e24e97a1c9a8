// korvelin: the program on the machine's own hardware.
#include <QApplication>

#include "platform/linux/linux_drives.h"
#include "platform/linux/ppp_dialup.h"
#include "platform/linux/folder_data_files.h"
#include "platform/linux/registry_file.h"
#include "platform/linux/sysfs_device_classes.h"
#include "platform/linux/user_locale.h"
#include "platform/linux/uevent_watch.h"
#include "platform/linux/user_dirs.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/platform.h"
#include "platform/qt/keychain_secret_store.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_serial_device.h"
#include "platform/qt/udisks_eject.h"
#include "programs/qt_program.h"

int main(int argc, char** argv) {
    using namespace korvelin;
    QApplication app(argc, argv); // Qt's own options only: the program takes no arguments
    prepareApplication(app);
    QtMessageLoop loop;
    // COM names resolve through a folder of links in the user's settings folder.
    QtSerialDevice serial(PortsFolder::defaultPath().string());
    QtDesktop desktop(userRuntimeDir());
    FileRegistry registry(FileRegistry::defaultFolder());
    registry.mount(RegistryRoot::LocalMachine, DeviceClassesView::kMountPoint, SysfsDeviceClasses().view());
    XdgAutostart autostart;
    KeychainSecretStore secrets;
    // A CD the desktop mounted is ejected through UDisks2, as the file manager does.
    LinuxDrives drives({}, [eject = UDisksEject()](const std::filesystem::path& device) { return eject.eject(device); });
    UserLocale locale;
    // pppd on the stick's modem port; its UserInit and port come from the registry's Modem class.
    PppDialUp dialup(registry);
    UeventWatch hardware;
    Platform platform{loop, serial, &desktop, &registry, &autostart, &secrets, &drives, &dialup, &locale};
    // The traffic history beside the settings.
    FolderDataFiles files(FileRegistry::defaultFolder());
    platform.files = &files;
    platform.hardware = &hardware;
    return runWithQtViews(app, platform);
}
