#pragma once

namespace korvelin {

class MessageLoop;
class SerialDevice;
class Desktop;
class Registry;
class Autostart;
class SecretStore;
class Drives;
class DialUp;
class Locale;
class HardwareWatch;
class DataFiles;

// The services of the operating system and the toolkit handed to the core at construction.
// A realisation (sim, linux/qt) fills in every one; a test may leave out what it does not use.
struct Platform {
    MessageLoop& loop;
    SerialDevice& serial;
    Desktop* desktop = nullptr;      // message boxes, screen, single instance, hotkeys, session end
    Registry* registry = nullptr;    // settings store and the device classes (Ports, Modem)
    Autostart* autostart = nullptr;  // start with the desktop session
    SecretStore* secrets = nullptr;  // the dial-up password at rest
    Drives* drives = nullptr;        // CD-ROM drives: volume labels and eject
    DialUp* dialup = nullptr;        // dial-up entry, connections, byte counters; none: every dial fails
    Locale* locale = nullptr;        // decimal separator, default country
    HardwareWatch* hardware = nullptr; // serial devices coming and going
    DataFiles* files = nullptr;      // files beside the settings (the traffic history); none: kept in memory
};

} // namespace korvelin
