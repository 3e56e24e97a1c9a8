// Discovery of the modem: the device scan, the port test, the mode switch out of the CD
// mode, and the SIM check that decides whether START may run.
#include <string_view>

#include "app/form1.h"
#include "app/text.h"
#include "modem/at_exchange.h"
#include "app/registry_access.h"
#include "platform/drives.h"

namespace korvelin {
namespace {

// The modem interfaces the scan knows, by their exact "DriverDesc", and the name shown for
// each (the dial-up entry later chooses its modem device by that name).
struct KnownInterface {
    std::string_view driverDesc;
    const char* shownName;
};
constexpr KnownInterface kKnownInterfaces[] = {
    {"ZTE NMEA Device", "ZTE NMEA Device"},
    {"ZTE HS-USB NMEA Device", "ZTE HS-USB NMEA Device"},
    {"HUAWEI Mobile Connect - 3G PC UI Interface", "HUAWEI 3G PC UI Interface"},
    {"HUAWEI Mobile Connect - PC UI Interface", "HUAWEI PC UI Interface"},
};


// The path of a device given to the port test holds at most this many characters.
constexpr std::size_t kMaxDevicePath = 80;

// Modem CD volumes: ejecting one switches the stick into modem mode.
constexpr std::string_view kModemVolumes[] = {"Beeline", "ZTEMODEM"};
constexpr std::size_t kMaxVolumeLabel = 255;

// The SIM is ready: the PIN lock is offered for switching on, the window is compact, START
// may run (and is pressed at once by the automatic bring-up).
void simReady(TForm1& f, bool pressStart) {
    f.Button6.setVisible(false);
    f.Button7.setVisible(true);
    f.Form1.setClientHeight(TForm1::kCompactHeight);
    f.N17.setChecked(false);
    f.Button1.setEnabled(true);
    if (pressStart) f.Button1.click();
}

// The SIM asks for its PIN or PUK: START waits, the code entry opens, and the balloon tells
// the user (the window itself is not shown).
void askForCode(TForm1& f, const char* balloon) {
    f.Button6.setVisible(true);
    f.Button7.setVisible(false);
    f.Button1.setEnabled(false);
    setEnabled({&f.Button4, &f.Edit1}, true);
    f.ShowTrayBalloon("", ansi(balloon));
    f.Form1.setClientHeight(TForm1::kExpandedHeight);
    f.N17.setChecked(true);
}

// What the SIM says besides READY, SIM PIN and SIM PUK, in the user's words. The SIM is
// ready with the PIN2 or PUK2 wanted; with any other state it is not.
struct SimStateText {
    std::string_view state; // the text after "+CPIN:", or the error line
    const char* balloon;
};
constexpr SimStateText kSimStateTexts[] = {
    {"SIM PIN2", "SIM-карта просит PIN2 код !"},
    {"SIM PUK2", "SIM-карта просит PUK2 код !"},
    {"PH-SIM PIN", "Модем просит код привязки к SIM-карте (PH-SIM PIN) !"},
    // 3GPP 27.007 error codes, as numbers and as the verbose text of AT+CMEE=2.
    {"+CME ERROR: 10", "SIM-карта не вставлена !"},
    {"+CME ERROR: SIM not inserted", "SIM-карта не вставлена !"},
    {"+CME ERROR: 13", "Ошибка SIM-карты !"},
    {"+CME ERROR: SIM failure", "Ошибка SIM-карты !"},
    {"+CME ERROR: 14", "SIM-карта занята !"},
    {"+CME ERROR: SIM busy", "SIM-карта занята !"},
    {"+CME ERROR: 15", "Неверная SIM-карта !"},
    {"+CME ERROR: SIM wrong", "Неверная SIM-карта !"},
};
constexpr const char* kSimNotReady = "SIM-карта не готова !";

const char* simStateText(const std::string& state) {
    for (const SimStateText& known : kSimStateTexts)
        if (state == known.state) return known.balloon;
    return kSimNotReady;
}

// Asks for the SIM state until the SIM is ready or wants a code. A state that is neither (no
// SIM, a busy SIM, an answer that is no state at all) is said once in a balloon, and asked
// for again as long as the query's tries last: a busy SIM becomes ready within seconds.
std::optional<std::string> readSimState(TForm1& f, const ExchangeGuard& guard) {
    const char* said = nullptr;
    for (int tries = 0; tries < kSimStateQuery.maxTries && guard.holds(); ++tries) {
        const std::string state = askOnce(f, kSimStateQuery);
        if (!guard.holds()) return std::nullopt;
        f.Memo2.setText(state);
        if (isSimState(state)) return state;
        if (state.empty() || simStateText(state) == said) continue;
        said = simStateText(state);
        f.ShowTrayBalloon("", ansi(said));
    }
    if (!said && guard.holds()) f.ShowTrayBalloon("", ansi(kSimSilent));
    return std::nullopt;
}

// Answers whether the SIM's state was read; false when the port could not be opened or the
// SIM was not ready within the tries.
bool checkSim(TForm1& f, bool pressStart) {
    if (!openQuietly(f.ComPort)) return false;
    setEnabled({&f.Button4, &f.Edit1, &f.Button6, &f.Button7, &f.Edit6}, false);
    const ExchangeGuard guard(f);
    const std::optional<std::string> state = readSimState(f, guard);
    if (!state) {
        // Ended by the exit, or by a session or re-registration that took the port over.
        if (!guard.holds()) return false;
        if (!sessionShown(f)) f.Button1.setEnabled(false); // START waits for a ready SIM
        // Nothing holds a modem whose SIM is not ready, so that a later look finds the port
        // free; but a session started meanwhile, or an exchange this check runs inside,
        // keeps it.
        letPortGoUnlessInUse(f);
        return false;
    }
    if (*state == "SIM PIN" || *state == "SIM PUK") {
        askForCode(f, *state == "SIM PIN" ? "Введите PIN код !" : "Введите PUK код !");
        return true;
    }
    if (*state != "READY") f.ShowTrayBalloon("", ansi(simStateText(*state)));
    simReady(f, pressStart);
    return true;
}

} // namespace

// The device scan: walks the key and everything below it, a key before its subkeys; every
// known interface met overwrites the name and port found before it.
void TForm1::FindDevicePort(const std::string& path, RegistryRoot root, const std::string& name) {
    if (!platform.registry) return;
    const std::unique_ptr<RegistryKey> key = platform.registry->openKey(root, path, kKeyReadWrite, false);
    if (!key) return;
    // A value of another type than text is a read error that ends the scan.
    if (const std::optional<std::string> description = readTextValue(*key, name)) {
        for (const KnownInterface& known : kKnownInterfaces) {
            if (*description != known.driverDesc) continue;
            Label1.setText(known.shownName);
            Label4.setText(readTextValue(*key, "AssignedPortForQCDevice").value_or(""));
            break;
        }
    }
    for (const std::string& subkey : subkeyNames(*key))
        FindDevicePort(path.empty() ? subkey : path + "\\" + subkey, root, name);
}

// Whether the port can be opened now: an exclusive open and close, so a port that anyone,
// this program included, holds open answers false.
bool TForm1::PortExists(const std::string& devicePath) {
    if (devicePath.size() > kMaxDevicePath) return false;
    return platform.serial.probe(devicePath);
}

bool TForm1::CheckSimState() { return checkSim(*this, false); }

bool TForm1::CheckSimStateAndStart() { return checkSim(*this, true); }

// "Вкл. Модем": opens the door of every CD-ROM drive that holds a modem CD volume, which
// switches the stick into modem mode, and waits for its port.
void TForm1::N1Click() {
    if (!platform.drives) return;
    const std::uint32_t present = platform.drives->presentDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (!(present & (1u << (letter - 'A')))) continue;
        const std::string drive{letter, ':'};
        if (platform.drives->driveType(drive) != Drives::DriveType::CdRom) continue;
        const std::string label = ReadVolumeLabel(drive);
        for (std::string_view volume : kModemVolumes) {
            if (label != volume) continue;
            EjectCdDrive(drive);
            Timer5.setEnabled(true);
        }
    }
}

std::string TForm1::ReadVolumeLabel(const std::string& drive) {
    if (!platform.drives) return "";
    return platform.drives->volumeLabel(drive).value_or("").substr(0, kMaxVolumeLabel);
}

// The door opens or not; the waiting for the port goes on either way.
void TForm1::EjectCdDrive(const std::string& drive) {
    if (platform.drives) platform.drives->openDoor(drive);
}

// Automatic bring-up, every 5 s: the SIM check with START once the port is there, else
// another look for the modem CD volume. A SIM that gave no state may still become ready, so
// the bring-up goes on looking until the check has read it or a session runs.
void TForm1::Timer2Timer() {
    if (!ModemPortArrived()) {
        N1.click();
        return;
    }
    if (CheckSimStateAndStart() || sessionShown(*this)) Timer2.setEnabled(false);
}

// After the mode switch, every 5 s: the SIM check once the port is there.
void TForm1::Timer5Timer() {
    if (!ModemPortArrived()) return;
    CheckSimState();
    Timer5.setEnabled(false);
}

// A stored or typed port is kept; only an empty field takes the port of a stick found now.
void TForm1::LookForArrivedPort() {
    ScanPortsClass();
    if (!Edit8.text().empty() || Label4.text().empty()) return;
    Edit8.setText(Label4.text());
    ComPort.SetPort(Edit8.text());
}

// A device event: the scan runs again, and a stick whose port has come since the last look
// (plugged in, out of its CD mode, or back after being pulled out) gets what a start with it
// gets: the SIM check that enables START, or with "АвтоСтарт" the check that presses it.
void TForm1::DevicesChanged() {
    LookForArrivedPort();
    const bool wasPresent = modemPortPresent;
    modemPortPresent = !Edit8.text().empty() && platform.serial.present(devicePathOf(Edit8.text()));
    if (!modemPortPresent || wasPresent || sessionShown(*this)) return;
    if (N3.checked()) {
        // Until the SIM's state has been read, the bring-up goes on looking every 5 s.
        Timer2.setEnabled(!CheckSimStateAndStart() && !sessionShown(*this));
        return;
    }
    if (PortExists(devicePathOf(Edit8.text()))) CheckSimState();
}

// A first start with the stick still in its CD mode has no port to wait for: the scan is
// made again until the switched stick's port shows up.
bool TForm1::ModemPortArrived() {
    if (Edit8.text().empty()) LookForArrivedPort();
    return PortExists(devicePathOf(Edit8.text()));
}

// The port name field takes COM names only: the letters of "COM" either way and digits.
char TForm1::Edit8KeyPress(char key) {
    return filterKey(key, "COMcom0123456789");
}

} // namespace korvelin
