// korvelin-demo: the program on simulated hardware, on the real clock: a ZTE stick with a SIM
// that asks for no PIN sits on COM3, answers *100#, *102# and other USSD codes in Russian and
// holds three SMS, so every feature can be tried without a modem. Its
// instance lock, settings, autostart and password are kept apart from the real program's.
#include <QApplication>
#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "app/form1.h"
#include "app/text.h"
#include "platform/common/device_classes_view.h"
#include "platform/linux/folder_data_files.h"
#include "platform/linux/registry_file.h"
#include "platform/linux/user_locale.h"
#include "platform/linux/user_dirs.h"
#include "platform/platform.h"
#include "platform/qt/keychain_secret_store.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/real_clock.h"
#include "platform/sim/sim_dialup.h"
#include "platform/sim/sim_drives.h"
#include "platform/sim/sim_hardware_watch.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_services.h"
#include "platform/sim/simulated_modem.h"
#include "programs/qt_program.h"

int main(int argc, char** argv) {
    using namespace korvelin;
    QApplication app(argc, argv); // Qt's own options only: the program takes no arguments
    prepareApplication(app);
    QtMessageLoop loop;
    RealClock clock(loop);

    sim::SimulatedModem stick;
    stick.setSimState(sim::SimulatedModem::SimState::Ready);
    stick.setPinLock(false);
    // KORVELIN_DEMO_STICK=zte|huawei|standard: the stick talks as real sticks of that maker do.
    if (const char* name = std::getenv("KORVELIN_DEMO_STICK"))
        if (const auto personality = sim::SimulatedModem::personalityNamed(name)) stick.setPersonality(*personality, 7);
    sim::SimSerialBus bus(clock);
    // KORVELIN_DEMO_PLUG_IN_AFTER=N: no stick at the start; it is plugged in N seconds later and
    // found as a stick plugged in after start-up is.
    const char* plugInAfter = std::getenv("KORVELIN_DEMO_PLUG_IN_AFTER");
    bool plugged = !plugInAfter;
    if (plugged) bus.attach("COM3", stick);
    sim::SimSerialDevice serial(bus);

    const std::string runtime = userRuntimeDir();
    QtDesktop desktop(runtime.empty() ? runtime : runtime + "/korvelin-demo");
    FileRegistry registry(FileRegistry::defaultFolder("korvelin-demo"));
    // The stick's interfaces as the device scan finds them on a real machine.
    registry.mount(RegistryRoot::LocalMachine, DeviceClassesView::kMountPoint,
                   std::make_shared<DeviceClassesView>([&plugged] {
                       if (!plugged) return std::vector<DeviceClassesView::Interface>{};
                       return std::vector<DeviceClassesView::Interface>{
                           {false, "ZTE Diagnostics Interface", "COM4"},
                           {false, "ZTE NMEA Device", "COM3"},
                           {true, "ZTE Proprietary USB Modem", "COM5"},
                       };
                   }));
    sim::SimAutostart autostart;
    KeychainSecretStore secrets(QStringLiteral("Korvelin demo"));
    sim::SimDrives drives;
    // "Подключить" dials a simulated connection that counts traffic on the real clock.
    sim::SimDialUp dialup(clock);
    UserLocale locale;
    Platform platform{loop, serial, &desktop, &registry, &autostart, &secrets, &drives, &dialup, &locale};
    sim::SimHardwareWatch hardware;
    platform.hardware = &hardware;
    if (plugInAfter) {
        QTimer::singleShot(std::max(0, std::atoi(plugInAfter)) * 1000, [&] {
            plugged = true;
            bus.attach("COM3", stick);
            hardware.changed();
        });
    }
    // KORVELIN_DEMO_SMS_AFTER=N: a new message reaches the stick N seconds after the start, for
    // the new-message notice ("Уведомлять о новых SMS" ticked, and START done by then).
    if (const char* smsAfter = std::getenv("KORVELIN_DEMO_SMS_AFTER")) {
        QTimer::singleShot(std::max(0, std::atoi(smsAfter)) * 1000, [&] {
            const QString sent = QDateTime::currentDateTime().toString(QStringLiteral("yy/MM/dd,HH:mm:ss+12"));
            stick.receiveSms("+79035556677", sent.toStdString(), "Привет! Это новое сообщение", clock.now());
        });
    }
    // The traffic history beside the settings.
    FolderDataFiles files(FileRegistry::defaultFolder("korvelin-demo"));
    platform.files = &files;
    return runWithQtViews(app, platform, [](TForm1& form) {
        form.ShowTrayBalloon("", ansi("Демо: модем ZTE на COM3 — симуляция, без оборудования"));
    });
}
