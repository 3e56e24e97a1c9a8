/*
 * Checks the modem discovery and SIM start-up steps of the main form against a simulated registry,
 * drives, serial ports and event loop. FindDevicePort walks the Ports class key for known modem
 * descriptions. PortExists tests a device path with an exclusive open. The mode switch ejects the
 * modem's CD volume so that its port appears. CheckSimState reads the SIM state, sets buttons and
 * balloons, and can run START. The timer cases show the order the automatic bring-up needs: eject
 * first, then wait for the port, then check the SIM once, then stop looking.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modem/at_exchange.h"
#include "platform/sim/sim_drives.h"
#include "tests/error_text.h"
#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using test_support::errorText;
using test_support::ModemRig;
using ::testing::ElementsAre;
using DriveType = Drives::DriveType;

// The Ports class key under LocalMachine that every FindDevicePort case fills and then walks.
const std::string kPorts = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E978-E325-11CE-BFC1-08002BE10318}";

// One interface subkey to create below kPorts.
struct Interface {
    const char* key; // below the Ports class
    const char* driverDesc;
    const char* port; // nullptr: no "AssignedPortForQCDevice"
};

// Writes the values as text under kPorts plus a backslash plus the key, so a key such as
// "0000\\Child" becomes a subkey nested below "0000".
void addInterface(sim::SimRegistry& r, const Interface& i) {
    const std::string path = kPorts + "\\" + i.key;
    r.putText(RegistryRoot::LocalMachine, path, "DriverDesc", i.driverDesc);
    if (i.port) r.putText(RegistryRoot::LocalMachine, path, "AssignedPortForQCDevice", i.port);
}

TEST(FindDevicePort, TheWalkKeepsTheLastKnownInterfaceMet) {
    using Fill = std::function<void(sim::SimRegistry&)>;
    // Turns a list of interfaces into a registry filler; the list is captured by value so the
    // filler outlives the call that built it.
    const auto interfaces = [](std::vector<Interface> list) -> Fill {
        return [list](sim::SimRegistry& r) {
            for (const Interface& i : list) addInterface(r, i);
        };
    };
    // Two bytes of binary data, used where text is required so the wrong-type paths can be
    // checked.
    const RegistryValue binary{RegistryType::Binary, "\x01\x02"};
    // One case: a label for the failure message, the registry setup, the expected Label1 and
    // Label4, and the expected error text, or nullptr for none.
    struct Case {
        const char* what;
        Fill fill;
        const char* label1;
        const char* label4;
        const char* error;
    } cases[] = {
        {"no device class at all", [](sim::SimRegistry&) {}, "Устройство не найдено", "", nullptr},
        {"one modem among other ports",
         interfaces({{"0000", "ZTE Diagnostics Interface", "COM4"},
                     {"0001", "ZTE NMEA Device", "COM5"},
                     {"0002", "Communications Port", "COM1"}}),
         "ZTE NMEA Device", "COM5", nullptr},
        {"two modems: the one listed last",
         interfaces({{"0001", "ZTE NMEA Device", "COM5"},
                     {"0004", "HUAWEI Mobile Connect - 3G PC UI Interface", "COM9"}}),
         "HUAWEI 3G PC UI Interface", "COM9", nullptr},
        {"a key before its subkeys",
         interfaces({{"0000", "HUAWEI Mobile Connect - PC UI Interface", "COM7"},
                     {"0000\\Child", "ZTE HS-USB NMEA Device", "COM8"}}),
         "ZTE HS-USB NMEA Device", "COM8", nullptr},
        {"a later match without a port empties the port",
         interfaces({{"0001", "ZTE NMEA Device", "COM5"}, {"0002", "ZTE HS-USB NMEA Device", nullptr}}),
         "ZTE HS-USB NMEA Device", "", nullptr},
        {"descriptions match exactly", interfaces({{"0001", "zte nmea device", "COM5"}}),
         "Устройство не найдено", "", nullptr},
        {"an expandable text is text",
         [](sim::SimRegistry& r) {
             // The length 16 keeps the terminating NUL inside the value; the expected label has no
             // NUL, so an expandable string is read as text and its trailing NUL dropped.
             r.put(RegistryRoot::LocalMachine, kPorts + "\\0001", "DriverDesc", {RegistryType::ExpandSz, std::string("ZTE NMEA Device\0", 16)});
             r.putText(RegistryRoot::LocalMachine, kPorts + "\\0001", "AssignedPortForQCDevice", "COM5");
         },
         "ZTE NMEA Device", "COM5", nullptr},
        {"a class key without write rights is not looked at",
         [&](sim::SimRegistry& r) {
             interfaces({{"0001", "ZTE NMEA Device", "COM5"}})(r);
             // The values are written first and the refusal added after, so the data is there but
             // the class key cannot be opened for writing and the walk finds nothing.
             r.refuseWritesUnder(RegistryRoot::LocalMachine, kPorts);
         },
         "Устройство не найдено", "", nullptr},
        {"a subkey without write rights is skipped with all below it",
         [&](sim::SimRegistry& r) {
             interfaces({{"0001", "ZTE NMEA Device", "COM5"},
                         {"0002", "ZTE Diagnostics Interface", "COM4"},
                         {"0002\\Child", "ZTE HS-USB NMEA Device", "COM8"}})(r);
             // The refusal covers 0002 and everything below it, so the match under 0002\\Child is
             // never reached and the earlier 0001 result stands.
             r.refuseWritesUnder(RegistryRoot::LocalMachine, kPorts + "\\0002");
         },
         "ZTE NMEA Device", "COM5", nullptr},
        {"a port value of another type is not read when the key does not match",
         [&](sim::SimRegistry& r) {
             r.putText(RegistryRoot::LocalMachine, kPorts + "\\0001", "DriverDesc", "Communications Port");
             r.put(RegistryRoot::LocalMachine, kPorts + "\\0001", "AssignedPortForQCDevice", binary);
         },
         "Устройство не найдено", "", nullptr},
        {"a description that is not text ends the scan",
         [&](sim::SimRegistry& r) {
             interfaces({{"0001", "ZTE NMEA Device", "COM5"},
                         {"0003", "HUAWEI Mobile Connect - 3G PC UI Interface", "COM9"}})(r);
             // 0002 sits between the two matches; the walk stops at its binary description, so
             // 0003 never replaces 0001 and the error is reported alongside the kept result.
             r.put(RegistryRoot::LocalMachine, kPorts + "\\0002", "DriverDesc", binary);
         },
         "ZTE NMEA Device", "COM5", "Invalid data type for 'DriverDesc'"},
        {"a matching key's port that is not text ends the scan",
         [&](sim::SimRegistry& r) {
             r.putText(RegistryRoot::LocalMachine, kPorts + "\\0001", "DriverDesc", "ZTE NMEA Device");
             // The description matches, so Label1 is set before the port is read; the DWORD port
             // then ends the scan, leaving Label4 empty and reporting the error.
             r.put(RegistryRoot::LocalMachine, kPorts + "\\0001", "AssignedPortForQCDevice", {RegistryType::Dword, std::string("\x05\0\0\0", 4)});
         },
         "ZTE NMEA Device", "", "Invalid data type for 'AssignedPortForQCDevice'"},
    };
    // Each case gets a fresh rig, so no registry data or label text carries over between cases.
    for (const Case& c : cases) {
        ModemRig rig;
        c.fill(rig.registry);
        // errorText runs the call and returns the text of the error it raised; a case with no
        // expected error compares against the empty string.
        const std::string error =
            errorText([&] { rig.form.FindDevicePort(kPorts, RegistryRoot::LocalMachine, "DriverDesc"); });
        // Label1 is converted with toUtf8 before it is compared with the UTF-8 literals; Label4
        // holds port names and is compared as it is.
        EXPECT_EQ(toUtf8(rig.form.Label1.text()), c.label1) << c.what;
        EXPECT_EQ(rig.form.Label4.text(), c.label4) << c.what;
        EXPECT_EQ(error, c.error ? c.error : "") << c.what;
    }
}

TEST(PortExists, AnExclusiveOpenOfTheDevicePath) {
    ModemRig rig;
    // 3 letters plus 73 sevens make 76 characters, and the four-character device prefix brings the
    // path to exactly 80.
    const std::string at80 = "COM" + std::string(73, '7'); // "\\.\" and the name: 80 characters
    const std::string at81 = at80 + "8";
    rig.modem.ports = {"COM5", at80, at81};
    TForm1& f = rig.form;
    EXPECT_TRUE(f.PortExists(devicePathOf("COM5")));
    EXPECT_FALSE(f.PortExists(devicePathOf("COM6")));
    EXPECT_TRUE(f.PortExists(devicePathOf(at80)));
    EXPECT_FALSE(f.PortExists(devicePathOf(at81))) << "longer than 80";
    // Only COM5, COM6 and at80 reached the simulated open; at81 is rejected by its length before
    // any open is tried.
    EXPECT_EQ(rig.modem.probed.size(), 3u) << "a path that is too long is not opened";
    // Once the form holds COM5 itself, the exclusive open fails, so its own port counts as absent.
    f.ComPort.Open();
    EXPECT_FALSE(f.PortExists(devicePathOf("COM5"))) << "held by Korvelin";
}

TEST(Edit8KeyPress, TakesTheLettersOfComDigitsAndBackspace) {
    struct Case {
        char key;
        bool accepted;
    } cases[] = {{'x', false}, {'/', false}, {'\x16', false}, {' ', false}, {'c', true},
                 {'O', true},  {'m', true},  {'7', true},     {'0', true},  {'\b', true}};
    // One rig serves every key, so the text is reset before each key to undo what an accepted key
    // changed.
    ModemRig rig;
    for (const Case& c : cases) {
        rig.form.Edit8.setText("COM5");
        // typeKey reports whether the key press was let through to the edit box.
        EXPECT_EQ(rig.form.Edit8.typeKey(c.key), c.accepted) << int(c.key);
        if (c.key == '\b') {
            // Backspace is accepted and also edits the text: "COM5" loses its last character.
            EXPECT_EQ(rig.form.Edit8.text(), "COM");
        }
    }
}

// A ModemRig with simulated drives plugged into the platform; ModeSwitch adds the gtest base so
// TEST_F bodies reach drives, form, loop and modem directly.
struct ModeSwitchRig : ModemRig {
    sim::SimDrives drives;
    ModeSwitchRig() { platform.drives = &drives; }
};
struct ModeSwitch : ModeSwitchRig, ::testing::Test {};

TEST_F(ModeSwitch, TheModeSwitchOpensTheDoorOfEveryCdRomWithAModemVolume) {
    drives.add("C:", DriveType::Fixed, "ZTEMODEM");
    drives.add("D:", DriveType::CdRom, "DATA");
    drives.add("G:", DriveType::CdRom, "Beeline");
    drives.add("F:", DriveType::CdRom, "ZTEMODEM").doorOpens = false;
    drives.add("H:", DriveType::CdRom, std::nullopt);
    drives.add("E:", DriveType::Removable, "Beeline");
    drives.add("K:", DriveType::CdRom, "ztemodem");
    form.N1.click();
    // Only CD-ROM drives whose label exactly matches a modem volume get a door request: fixed C:,
    // removable E:, unlabelled H:, D: and lowercase K: are passed over. F: comes before G:
    // although G: was added first.
    EXPECT_THAT(drives.doorRequests(), ElementsAre("F:", "G:"));
    // Timer5 is started once a request was made, whether or not the door actually opened.
    EXPECT_TRUE(form.Timer5.enabled()) << "even where the door did not open";
}

TEST_F(ModeSwitch, WithoutAModemVolumeTheModeSwitchDoesNothing) {
    drives.add("D:", DriveType::CdRom, "DATA");
    form.N1.click();
    EXPECT_TRUE(drives.doorRequests().empty());
    EXPECT_FALSE(form.Timer5.enabled());
    EXPECT_EQ(balloons(), 0);
}

TEST_F(ModeSwitch, TheAutomaticBringUpSwitchesTheStickAndPressesStart) {
    modem.ports.clear();
    // The eject hook makes the port appear 3 s after the door request, as a switched stick would.
    drives.add("F:", DriveType::CdRom, "ZTEMODEM").onEject = [this] {
        loop.at(loop.now() + 3000, [this] { modem.ports.insert("COM5"); });
    };
    form.Timer2.setEnabled(true);
    loop.runFor(5000); // no port yet: the CD volume is ejected, the port comes at 8 s
    EXPECT_THAT(drives.doorRequests(), ElementsAre("F:"));
    EXPECT_EQ(modem.count("AT+CPIN?"), 0);
    loop.runFor(5000); // 10 s: the SIM check, then START inside it
    EXPECT_EQ(modem.count("AT+CPIN?"), 1);
    EXPECT_TRUE(form.Button3.visible()) << "START ran";
    EXPECT_FALSE(form.Timer2.enabled()) << "switched off after the check and START returned";
    // Timer5 stays enabled, but the port is now held by the session, so its ticks neither eject
    // again nor repeat the check.
    EXPECT_TRUE(form.Timer5.enabled()) << "its ticks find the port held and do nothing";
    loop.runFor(20000);
    EXPECT_EQ(modem.count("AT+CPIN?"), 1);
    EXPECT_THAT(drives.doorRequests(), ElementsAre("F:"));
}

TEST_F(ModeSwitch, AfterTheModeSwitchTheSimIsCheckedOnceThePortIsThere) {
    modem.ports.clear();
    // Here the port appears 7 s after the eject, so it is not yet there at the 5 s check.
    drives.add("F:", DriveType::CdRom, "Beeline").onEject = [this] {
        loop.at(loop.now() + 7000, [this] { modem.ports.insert("COM5"); });
    };
    form.N1.click();
    loop.runFor(5000);
    EXPECT_EQ(modem.count("AT+CPIN?"), 0);
    loop.runFor(5000);
    EXPECT_EQ(modem.count("AT+CPIN?"), 1);
    // The mode switch path only checks the SIM: Timer5 is stopped, Button1 is enabled, and START
    // is left to the user.
    EXPECT_FALSE(form.Timer5.enabled());
    EXPECT_TRUE(form.Button1.enabled());
    EXPECT_FALSE(form.Button3.visible()) << "the user presses START";
}

// A first start with the stick still in its CD mode: no port was found and none is stored, so
// the waiting timers look for the switched stick's port themselves.
TEST(ModeSwitchFirstStart, WithAnEmptyPortFieldTheSwitchedSticksPortIsFoundByTheWaitingTimer) {
    struct Case {
        const char* timer;
        bool startRuns;
    };
    // Timer2 is the automatic bring-up that also runs START; clicking N1 starts the mode switch,
    // whose waiting timer only checks the SIM.
    for (const Case& c : {Case{"Timer2", true}, Case{"Timer5", false}}) {
        SCOPED_TRACE(c.timer);
        ModeSwitchRig rig;
        rig.form.Edit8.setText("");
        rig.form.ComPort.SetPort("");
        rig.modem.ports.clear();
        rig.drives.add("F:", DriveType::CdRom, "ZTEMODEM").onEject = [&rig] {
            rig.loop.at(rig.loop.now() + 3000, [&rig] {
                // The port appears both in the registry, where the waiting timer's lookup finds
                // its name, and as an openable device.
                addInterface(rig.registry, {"0001", "ZTE NMEA Device", "COM4"});
                rig.modem.ports.insert("COM4");
            });
        };
        if (c.startRuns) rig.form.Timer2.setEnabled(true);
        else rig.form.N1.click();
        rig.loop.runFor(10000);
        EXPECT_EQ(rig.form.Edit8.text(), "COM4");
        EXPECT_EQ(rig.modem.count("AT+CPIN?"), 1);
        EXPECT_EQ(rig.form.Button3.visible(), c.startRuns) << "START ran";
    }
}

// The SIM is ready only when it says so: READY, or a SIM that wants only its PIN2 or PUK2.
// Any other state is named in a balloon and asked for again for the query's tries, with START
// off; a state "of the right length" is no state.
TEST(CheckSimState, TheStateDecidesBetweenStartTheCodeEntryAndWaiting) {
    // Ready covers READY, PIN2 and PUK2; AskPin and AskPuk ask for a code; NotReady is every state
    // that is asked for again.
    enum Outcome { Ready, AskPin, AskPuk, NotReady };
    struct Case {
        const char* answer;
        Outcome outcome;
        const char* balloon;
    } cases[] = {
        {"+CPIN: READY", Ready, ""},
        {"+CPIN: SIM PIN", AskPin, "Введите PIN код !"},
        {"+CPIN: SIM PUK", AskPuk, "Введите PUK код !"},
        {"+CPIN: SIM PIN2", Ready, "SIM-карта просит PIN2 код !"},
        {"+CPIN: SIM PUK2", Ready, "SIM-карта просит PUK2 код !"},
        {"+CPIN: PH-SIM PIN", NotReady, "Модем просит код привязки к SIM-карте (PH-SIM PIN) !"},
        {"+CPIN: ERROR", NotReady, "SIM-карта не готова !"},
        {"+CPIN: NOT RDY", NotReady, "SIM-карта не готова !"},
        {"+CME ERROR: 10", NotReady, "SIM-карта не вставлена !"},
        {"+CME ERROR: SIM not inserted", NotReady, "SIM-карта не вставлена !"},
        {"+CME ERROR: 13", NotReady, "Ошибка SIM-карты !"},
        {"+CME ERROR: 14", NotReady, "SIM-карта занята !"},
    };
    for (const Case& c : cases) {
        ModemRig rig;
        TForm1& f = rig.form;
        // The start height differs by outcome, and the end heights 143 and 263 are checked below,
        // so the check must set the height itself.
        f.Form1.setClientHeight(c.outcome == Ready ? TForm1::kExpandedHeight : TForm1::kCompactHeight);
        rig.modem.answers["AT+CPIN?"] = c.answer;
        f.CheckSimState();
        const bool ready = c.outcome == Ready;
        const bool askCode = c.outcome == AskPin || c.outcome == AskPuk;
        // A not-ready state is queried kPatientTries times; every other state is settled by the
        // first answer.
        EXPECT_EQ(rig.modem.count("AT+CPIN?"), c.outcome == NotReady ? kPatientTries : 1) << c.answer;
        EXPECT_EQ(f.Button1.enabled(), ready) << c.answer;
        EXPECT_EQ(f.Button4.enabled(), askCode) << c.answer;
        EXPECT_EQ(f.Edit1.enabled(), askCode) << c.answer;
        // Button6, Button7 and Edit6 end up disabled in every outcome.
        EXPECT_FALSE(f.Button6.enabled() || f.Button7.enabled() || f.Edit6.enabled()) << c.answer;
        EXPECT_EQ(rig.balloon(), c.balloon) << c.answer;
        EXPECT_FALSE(f.Button3.visible()) << c.answer;
        // A not-ready SIM gets one balloon despite the repeated queries, the port is closed, and
        // the layout checks below do not apply.
        if (c.outcome == NotReady) {
            EXPECT_EQ(rig.balloons(), 1) << "said once: " << c.answer;
            EXPECT_FALSE(f.ComPort.Connected()) << "the port is let go: " << c.answer;
            continue;
        }
        // Code entry shows Button6 and checks N17; a ready SIM shows Button7. In both, the window
        // stays hidden and the port stays open for START.
        EXPECT_EQ(f.Button6.visible(), !ready) << c.answer;
        EXPECT_EQ(f.Button7.visible(), ready) << c.answer;
        EXPECT_EQ(f.Form1.clientHeight(), ready ? 143 : 263) << c.answer;
        EXPECT_EQ(f.N17.checked(), !ready) << c.answer;
        EXPECT_FALSE(f.Form1.visible()) << "the window is not shown";
        EXPECT_TRUE(f.ComPort.Connected()) << "START finds the port open";
    }
}

TEST(CheckSimState, ASimThatIsNotReadyYetIsAskedAgainUntilItIs) {
    for (const char* first : {"+CPIN: BUSY", "+CME ERROR: 14", "+CPIN: NOT READY"}) {
        ModemRig rig;
        int asked = 0;
        // The first query gets the not-ready state and every later one READY.
        rig.modem.answerFor = [&](const std::string&) { return ++asked == 1 ? first : "+CPIN: READY"; };
        rig.form.CheckSimState();
        EXPECT_THAT(rig.modem.lines, ::testing::SizeIs(2)) << first;
        // The second query is sent at 510 ms, so one 510 ms wait separates two tries.
        EXPECT_EQ(rig.modem.lines[1].at, 510) << first;
        EXPECT_TRUE(rig.form.Button1.enabled()) << first;
        // Only the first, not-ready state raised a balloon.
        EXPECT_EQ(rig.balloons(), 1) << first;
    }
}

TEST(CheckSimState, WithStartTheReadySimStartsTheSessionInsideTheCheck) {
    ModemRig rig;
    rig.form.CheckSimStateAndStart();
    EXPECT_TRUE(rig.form.Button3.visible());
    // ATI is the last command sent, so START's commands follow the SIM check within the same call.
    EXPECT_EQ(rig.modem.commands().back(), "ATI");
}

TEST(CheckSimState, APortThatCannotBeOpenedEndsTheCheckSilently) {
    ModemRig rig;
    rig.modem.ports.clear();
    rig.form.Button6.setEnabled(true);
    rig.form.CheckSimState();
    EXPECT_TRUE(rig.modem.lines.empty());
    // With no port to open, Button6 keeps the state it had before the check.
    EXPECT_TRUE(rig.form.Button6.enabled());
    EXPECT_EQ(rig.balloons(), 0);
    EXPECT_TRUE(rig.reports.empty());
}

TEST(CheckSimState, ASimThatNeverAnswersEndsTheCheckAfterItsTries) {
    ModemRig rig;
    rig.modem.answers["AT+CPIN?"] = "ERROR";
    rig.form.CheckSimState();
    EXPECT_EQ(rig.modem.count("AT+CPIN?"), kPatientTries);
    // Each try waits 510 ms, so the whole check takes kPatientTries times 510 ms of loop time.
    EXPECT_EQ(rig.loop.now(), kPatientTries * 510);
    EXPECT_EQ(rig.balloon(), "SIM карта не отвечает !");
    EXPECT_FALSE(rig.form.Button1.enabled());
    EXPECT_FALSE(rig.form.ComPort.Connected());
    // After the check gives up, COM5 can be opened exclusively again, so the form has released it.
    EXPECT_TRUE(rig.form.PortExists(devicePathOf("COM5"))) << "the port is let go";
}

// START pressed while the automatic bring-up's check waits for a SIM that is not there: the
// session runs, and the bring-up looks no more.
TEST(AutomaticBringUp, LooksNoMoreOnceASessionRuns) {
    ModemRig rig;
    // The SIM always reports that it is not inserted; other commands are answered from the rig's
    // table, and unknown ones get an empty answer.
    rig.modem.answerFor = [&](const std::string& command) {
        if (command == "AT+CPIN?") return std::string("+CME ERROR: 10");
        const auto it = rig.modem.answers.find(command);
        return it == rig.modem.answers.end() ? std::string() : it->second;
    };
    // Button1 is enabled by hand because a SIM that is never inserted never enables it.
    rig.form.Button1.setEnabled(true);
    // START is pressed at 7 s, while the bring-up's check is still waiting on the SIM.
    rig.loop.at(7000, [&] { rig.form.Button1.click(); });
    rig.form.Timer2.setEnabled(true);
    rig.loop.runFor(60000);
    EXPECT_TRUE(rig.form.Button3.visible());
    EXPECT_FALSE(rig.form.Timer2.enabled());
    // No reports are raised even though the check gave up on the SIM after the session had
    // started.
    EXPECT_TRUE(rig.reports.empty());
}

TEST(CheckSimState, TheProgramAskedToEndLeavesTheLoopAfterTheCurrentWait) {
    ModemRig rig;
    rig.modem.answerFor = [](const std::string&) { return std::string(); }; // silent
    rig.loop.at(2000, [&] { rig.loop.quit(); });
    rig.form.CheckSimState();
    // Queries go out at 0, 510, 1020 and 1530 ms. The quit at 2000 ms falls inside the fourth
    // wait, which runs to 2040 ms before the loop is left.
    EXPECT_EQ(rig.modem.count("AT+CPIN?"), 4);
    EXPECT_EQ(rig.loop.now(), 4 * 510);
    // Leaving because of the quit raises no balloon, unlike running out of tries.
    EXPECT_EQ(rig.balloons(), 0);
}

} // namespace
} // namespace korvelin
