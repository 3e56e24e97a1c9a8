#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/form1.h"
#include "app/settings_store.h"
#include "app/text.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_services.h"
#include "tests/error_text.h"

namespace korvelin {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using test_support::errorText;

constexpr auto kUser = RegistryRoot::CurrentUser;
const std::string kStrKey = "Software\\Korvelin\\StrKey";

RegistryValue dword(std::uint32_t v) {
    return {RegistryType::Dword, std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)}};
}

// One machine; the form can be made again on it, as a restart of the program.
struct SettingsFixture : ::testing::Test {
    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    sim::SimRegistry registry;
    sim::SimAutostart autostart;
    sim::SimSecretStore secrets;
    Platform platform{.loop = loop, .serial = serial, .registry = &registry, .autostart = &autostart, .secrets = &secrets};
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(platform);

    TForm1& restart() {
        form.reset();
        form = std::make_unique<TForm1>(platform);
        return *form;
    }
    std::string stored(const std::string& name) const { return registry.text(kUser, kStrKey, name); }
};

TEST_F(SettingsFixture, AUserWithNoSettingsGetsEveryDefault) {
    form->Label4.setText("COM7");
    form->ApplyStoredSettings();
    for (const Control* empty : std::initializer_list<const Control*>{&form->Edit2, &form->AdvComboBox1, &form->Edit3, &form->Edit4})
        EXPECT_EQ(empty->text(), "") << empty->name();
    EXPECT_EQ(form->Edit5.text(), "3");
    EXPECT_EQ(form->Edit7.text(), "0");
    EXPECT_EQ(form->Edit8.text(), "COM7");
    EXPECT_FALSE(form->N3.checked() || form->N15.checked());
    EXPECT_FALSE(form->CheckBox1.checked() || form->CheckBox2.checked() || form->CheckBox3.checked());
    EXPECT_FALSE(form->TimerStart.enabled());
    EXPECT_EQ(form->settingsStore().readNetworkMode(), "AUTO");
    EXPECT_THAT(registry.writes(), IsEmpty());
    EXPECT_TRUE(registry.hasKey(kUser, "Software\\Korvelin")); // the store opens its key creating it
}

TEST_F(SettingsFixture, OnlyOffExactlyIsOff) {
    struct Case {
        const char* stored; // nullptr: missing
        bool on;
    } cases[] = {{"On", true}, {"on", true}, {"", true}, {"OFF", true}, {"off", true}, {"1", true},
                 {"Off", false}, {nullptr, false}};
    for (const auto& c : cases) {
        sim::SimRegistry r;
        if (c.stored) r.putText(kUser, kStrKey, "AutoInet", c.stored);
        SettingsStore store(&r, nullptr);
        EXPECT_EQ(store.readFlag("AutoInet"), c.on) << (c.stored ? c.stored : "missing");
    }
}

TEST_F(SettingsFixture, StoredValuesComeBackAndFlagsOnRunTheirHandlers) {
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"USSD", ""}, {"APN", "internet.mts.ru"}, {"Login", "mts"}, {"Cena", ""}, {"Balans", ""},
             {"COM", "COM5"}, {"AutoModem", "On"}, {"AutoInet", "on"}, {"AutoOff", "Off"}, {"Planner", ""},
             {"PlannerStart", "08:00:00"}, {"PlannerStop", "09:30:00"}, {"Traffic", "On"}})
        registry.putText(kUser, kStrKey, name, text);
    form->Label4.setText("COM9"); // the scan found the stick elsewhere: the stored port wins
    form->ApplyStoredSettings();

    EXPECT_EQ(form->Edit2.text(), "");
    EXPECT_EQ(form->AdvComboBox1.text(), "internet.mts.ru");
    EXPECT_EQ(form->Edit3.text(), "mts");
    EXPECT_EQ(form->Edit5.text(), "3");
    EXPECT_EQ(form->Edit7.text(), "0");
    EXPECT_EQ(form->Edit8.text(), "COM5");
    EXPECT_TRUE(form->N3.checked());
    EXPECT_TRUE(form->CheckBox1.checked());
    EXPECT_FALSE(form->CheckBox2.checked());
    EXPECT_TRUE(form->CheckBox3.checked());
    EXPECT_TRUE(form->N15.checked());
    // "Planner" on resumes the schedule with no click; its disconnect timer waits for the connect.
    EXPECT_TRUE(form->TimerStart.enabled());
    EXPECT_FALSE(form->TimerStop.enabled());
    // The handlers of the boxes that changed wrote their flags back in canonical form.
    EXPECT_EQ(stored("AutoInet"), "On");
    EXPECT_EQ(stored("Planner"), "On");
    EXPECT_EQ(stored("AutoOff"), "Off");
    EXPECT_THAT(registry.writes(), SizeIs(2));
}

TEST_F(SettingsFixture, AValueOfTheWrongTypeStopsTheReadsAfterIt) {
    registry.putText(kUser, kStrKey, "USSD", "*100#");
    registry.put(kUser, kStrKey, "Cena", dword(3));
    registry.putText(kUser, kStrKey, "Balans", "120");
    registry.putText(kUser, kStrKey, "Planner", "On");
    EXPECT_EQ(errorText([&] { form->ApplyStoredSettings(); }), "Invalid data type for 'Cena'");
    EXPECT_EQ(form->Edit2.text(), "*100#");
    EXPECT_EQ(form->Edit7.text(), "");
    EXPECT_FALSE(form->CheckBox3.checked());
    EXPECT_FALSE(form->TimerStart.enabled());
}

TEST_F(SettingsFixture, TraffikIsSixteenBytesAtTheKeyItself) {
    struct Case {
        RegistryValue stored;
        std::size_t bytes; // 99: the read fails
    } cases[] = {{{RegistryType::Binary, std::string(16, '\x01')}, 16},
                 {{RegistryType::Binary, ""}, 0},
                 {{RegistryType::Binary, std::string(17, '\x01')}, 99},
                 {{RegistryType::Sz, std::string("abc\0", 4)}, 99},
                 {dword(5), 99}};
    for (const auto& c : cases) {
        sim::SimRegistry r;
        r.put(kUser, "Software\\Korvelin", "Traffik", c.stored);
        SettingsStore store(&r, nullptr);
        unsigned char buffer[16] = {};
        if (c.bytes == 99) {
            EXPECT_EQ(errorText([&] { store.readBytes("Traffik", buffer, sizeof buffer); }),
                      "Invalid data type for 'Traffik'");
        } else {
            EXPECT_EQ(store.readBytes("Traffik", buffer, sizeof buffer), c.bytes);
        }
    }
    SettingsStore store(&registry, nullptr);
    const unsigned char bounds[16] = {0xA6, 0x02, 0, 0, 0x46, 0, 0, 0, 0x5E, 0x03, 0, 0, 0x96, 0, 0, 0};
    store.writeBytes("Traffik", bounds, sizeof bounds);
    EXPECT_EQ(*registry.value(kUser, "Software\\Korvelin", "Traffik"),
              (RegistryValue{RegistryType::Binary, std::string(reinterpret_cast<const char*>(bounds), 16)}));
    EXPECT_FALSE(registry.hasKey(kUser, kStrKey));
}

TEST_F(SettingsFixture, TheExitWritesTheSevenTextsTwiceWithTheSameValues) {
    form->ApplyStoredSettings();
    form->Edit7.setText("87,50");
    form->Edit8.setText("COM5");
    form->Edit2.setText("*100#");
    form->AdvComboBox1.setText("internet");
    form->Edit3.setText("beeline");
    form->Edit4.setText("secret");
    form->Edit5.setText("2,5");
    form->SaveSettings();
    form->SaveSettings();

    std::vector<std::string> written;
    for (const auto& w : registry.writes()) written.push_back(w.name + "=" + w.value.data);
    const std::vector<std::string> once = {std::string("Balans=87,50\0", 13), std::string("COM=COM5\0", 9),
                                           std::string("USSD=*100#\0", 11), std::string("APN=internet\0", 13),
                                           std::string("Login=beeline\0", 14), std::string("Cena=2,5\0", 9)};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(written, twice);
    // The password, sixth of the seven, is kept by the secret service, and stored once.
    EXPECT_EQ(secrets.secrets["Password"], "secret");
    EXPECT_EQ(stored("Password"), "<missing>");
    EXPECT_EQ(secrets.calls, 1); // one write: nothing is read before the password is wanted

    TForm1& again = restart();
    again.ApplyStoredSettings();
    again.sPageControl1.setActivePage(3);
    EXPECT_EQ(again.Edit4.text(), "secret");
    EXPECT_EQ(again.Edit7.text(), "87,50");
    EXPECT_EQ(again.Edit5.text(), "2,5");
}

TEST_F(SettingsFixture, APasswordLeftInTheSettingsMovesIntoTheSecretService) {
    registry.putText(kUser, kStrKey, "Password", ansi("пароль"));
    form->ApplyStoredSettings();
    EXPECT_EQ(form->Edit4.text(), ansi("пароль"));
    EXPECT_EQ(secrets.secrets["Password"], ansi("пароль"));
    EXPECT_EQ(stored("Password"), "<missing>");
}

TEST_F(SettingsFixture, WithoutASecretServiceThePasswordLivesForTheSessionOnly) {
    secrets.available = false;
    registry.putText(kUser, kStrKey, "Password", "old");
    SettingsStore store(&registry, &secrets);
    // The settings' copy is what the user has: it is used, and left where it is.
    EXPECT_EQ(store.readPassword(), "old");
    EXPECT_EQ(stored("Password"), "old");
    EXPECT_THAT(store.takeNotices(), IsEmpty()); // nothing to say until a password is shown
    store.notePasswordShown("old");
    EXPECT_THAT(store.takeNotices(), ElementsAre(HasSubstr(ansi("только до выхода"))));
    store.notePasswordShown("new");
    store.writePassword("new");
    store.writePassword("new");
    EXPECT_THAT(store.takeNotices(), IsEmpty()); // told once
    EXPECT_EQ(secrets.calls, 2);                // the move at start, then one try at the exit
    EXPECT_EQ(stored("Password"), "old");       // never written into the settings

    secrets.available = true; // the service is back at the next exit: the password moves in
    store.writePassword("newer");
    EXPECT_EQ(secrets.secrets["Password"], "newer");
    EXPECT_EQ(stored("Password"), "<missing>");
}

TEST_F(SettingsFixture, AServiceThatCouldNotBeReadAtStartKeepsItsPasswordAtTheExit) {
    secrets.secrets["Password"] = "kept";
    secrets.available = false; // the keyring is not up yet when the session starts the program
    form->ApplyStoredSettings();
    form->sPageControl1.setActivePage(3);
    EXPECT_EQ(form->Edit4.text(), "");
    secrets.available = true;
    form->SaveSettings();
    EXPECT_EQ(secrets.secrets["Password"], "kept");

    // A password read at start and cleared by the user is removed.
    TForm1& again = restart();
    again.ApplyStoredSettings();
    again.sPageControl1.setActivePage(3);
    EXPECT_EQ(again.Edit4.text(), "kept");
    again.Edit4.setText("");
    again.SaveSettings();
    EXPECT_EQ(secrets.secrets.count("Password"), 0u);
}

// The secret service is asked only once the password is wanted: the page with its field opened
// (by a click or its hotkey), or a dialling step asking for it.
TEST_F(SettingsFixture, ThePasswordIsReadFromTheSecretServiceOnlyWhenWanted) {
    secrets.secrets["Password"] = "kept";
    form->ApplyStoredSettings();
    form->sPageControl1.setActivePage(2);
    EXPECT_EQ(secrets.calls, 0);
    form->SaveSettings(); // never read, never changed: the secret stays
    EXPECT_EQ(secrets.calls, 0);
    EXPECT_EQ(secrets.secrets["Password"], "kept");

    form->HotKey(4);
    EXPECT_EQ(form->Edit4.text(), "kept");
    form->sPageControl1.setActivePage(0);
    form->sPageControl1.setActivePage(3);
    form->loadPassword();
    EXPECT_EQ(secrets.calls, 1);

    // A text put in the field before it was read is the password; the stored one does not
    // replace it.
    TForm1& again = restart();
    again.ApplyStoredSettings();
    again.Edit4.setText("typed");
    again.loadPassword();
    EXPECT_EQ(again.Edit4.text(), "typed");
    again.SaveSettings();
    EXPECT_EQ(secrets.secrets["Password"], "typed");
}

TEST_F(SettingsFixture, AnUnreadableSettingsFileIsToldOnce) {
    registry.setUnreadableKeptAs("/home/u/.config/korvelin/registry.reg.corrupt-20261212-213000");
    SettingsStore store(&registry, &secrets);
    EXPECT_THAT(store.takeNotices(), ElementsAre(HasSubstr("registry.reg.corrupt-20261212-213000")));
    EXPECT_THAT(store.takeNotices(), IsEmpty());
}

TEST_F(SettingsFixture, FlagsAreWrittenTheMomentTheyChange) {
    form->N3.click();
    EXPECT_EQ(stored("AutoModem"), "On");
    form->N3.click();
    EXPECT_EQ(stored("AutoModem"), "Off");

    form->Label8.click(); // flips the box, whose handler writes, then writes again
    EXPECT_TRUE(form->CheckBox1.checked());
    EXPECT_EQ(stored("AutoInet"), "On");
    form->CheckBox2.setChecked(true);
    form->Label11.click();
    EXPECT_EQ(stored("AutoOff"), "Off");

    form->Label14.click();
    EXPECT_TRUE(form->TimerStart.enabled());
    form->TimerStop.setEnabled(true);
    form->Label14.click();
    EXPECT_EQ(stored("Planner"), "Off");
    EXPECT_FALSE(form->TimerStart.enabled() || form->TimerStop.enabled());

    form->N15.click();
    EXPECT_TRUE(form->N15.checked());
    EXPECT_EQ(stored("Traffic"), "On");

    form->settingsStore().writeNetworkMode("3G");
    EXPECT_EQ(form->settingsStore().readNetworkMode(), "3G");
    EXPECT_EQ(stored("Network"), "3G");
}

TEST_F(SettingsFixture, AutostartOnThenOffLeavesNothingBehind) {
    form->N2.click();
    EXPECT_TRUE(form->N2.checked());
    EXPECT_EQ(autostart.entries["Korvelin"], "/opt/korvelin/bin/korvelin");
    EXPECT_TRUE(form->AutostartValueExists("Korvelin"));
    EXPECT_EQ(registry.text(kUser, "Software\\Korvelin\\StartHidden", "StartHidden"), "1");
    // While autostart is on, every start is hidden, also one by hand.
    EXPECT_TRUE(restart().startHiddenFlag());

    form->N2.setChecked(true); // the menu's opening showed the entry
    form->N2.click();
    EXPECT_FALSE(form->N2.checked());
    EXPECT_FALSE(form->AutostartValueExists("Korvelin"));
    EXPECT_FALSE(registry.hasKey(kUser, "Software\\Korvelin\\StartHidden"));
    EXPECT_TRUE(registry.hasKey(kUser, "Software\\Korvelin"));
}

// An older install's entry for the whole machine, which this user may not remove: the item
// stays marked, as the program still starts with the session, and a balloon says why.
TEST_F(SettingsFixture, AnAutostartEntryOnlyAnAdministratorMayRemoveStaysAndSaysSo) {
    autostart.machineEntries["Korvelin"] = autostart.exePath;
    registry.put(kUser, "Software\\Korvelin\\StartHidden", "StartHidden", {RegistryType::Sz, std::string("1\0", 2)});
    form->N2.setChecked(true); // the menu's opening showed the entry
    form->N2.click();
    EXPECT_TRUE(form->N2.checked());
    EXPECT_TRUE(form->AutostartValueExists("Korvelin"));
    EXPECT_TRUE(form->startHiddenFlag()) << "it still starts hidden with the session";
    EXPECT_NE(toUtf8(form->CoolTrayIcon1.balloon().text).find("администратор"), std::string::npos);
}

TEST_F(SettingsFixture, ARefusedAutostartLeavesTheMarkAndNoFlag) {
    autostart.refuse = true;
    EXPECT_EQ(errorText([&] { form->N2.click(); }), "Failed to set data for 'Korvelin'");
    EXPECT_TRUE(form->N2.checked());
    EXPECT_FALSE(registry.hasKey(kUser, "Software\\Korvelin\\StartHidden"));
    EXPECT_FALSE(form->AutostartValueExists("Korvelin")); // what the next opening of the menu shows
}

TEST_F(SettingsFixture, TheStartHiddenFlagReadsIntegersAndCreatesItsKey) {
    EXPECT_FALSE(form->startHiddenFlag());
    EXPECT_TRUE(registry.hasKey(kUser, "Software\\Korvelin\\StartHidden"));
    autostart.entries["Korvelin"] = autostart.exePath;
    struct Case {
        RegistryValue stored;
        bool hidden;
    } cases[] = {{{RegistryType::Sz, std::string("1\0", 2)}, true},   {{RegistryType::Sz, std::string("0\0", 2)}, false},
                 {{RegistryType::Sz, std::string("-3\0", 3)}, true},  {{RegistryType::Sz, std::string("$10\0", 4)}, true},
                 {{RegistryType::Sz, std::string("yes\0", 4)}, false}, {{RegistryType::Sz, std::string("\0", 1)}, false},
                 {dword(1), false}};
    for (const auto& c : cases) {
        registry.put(kUser, "Software\\Korvelin\\StartHidden", "StartHidden", c.stored);
        EXPECT_EQ(form->startHiddenFlag(), c.hidden) << c.stored.data;
    }
}

// An uninstaller, or the user, removed the autostart entry and left the flag: the start is
// shown, and the flag goes.
TEST_F(SettingsFixture, AStartHiddenFlagLeftWithoutItsAutostartEntryIsErased) {
    registry.put(kUser, "Software\\Korvelin\\StartHidden", "StartHidden", {RegistryType::Sz, std::string("1\0", 2)});
    EXPECT_FALSE(form->startHiddenFlag());
    EXPECT_FALSE(registry.hasKey(kUser, "Software\\Korvelin\\StartHidden"));
}

TEST_F(SettingsFixture, ARefusedWriteNamesItsValue) {
    registry.refuseWritesUnder(kUser, "Software\\Korvelin");
    form->Edit7.setText("10");
    EXPECT_EQ(errorText([&] { form->SaveSettings(); }), "Failed to set data for 'Balans'");
    EXPECT_EQ(errorText([&] { form->CheckBox1.setChecked(true); }), "Failed to set data for 'AutoInet'");
}

} // namespace
} // namespace korvelin
