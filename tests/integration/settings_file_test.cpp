/*
 * Checks that what a user changes on the main form survives a restart through a FileRegistry kept
 * in a temporary folder. A first form, built inside a block, applies the stored settings, takes
 * the new values, saves twice and is destroyed together with its registry. A second registry and
 * form over the same folder then read everything back, and the written file itself is checked for
 * its section, its values and the absence of the password.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "app/form1.h"
#include "app/text.h"
#include "platform/linux/registry_file.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_services.h"

namespace korvelin {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A user sets a few things, leaves with the exit's two saves, and starts again: everything
// comes back from the settings file, which is readable text with no password in it.
TEST(SettingsFile, WhatTheUserSetComesBackAfterARestart) {
    // mkdtemp fills in the six X's in place, so the pattern has to be a writable array; the folder
    // it makes is removed by the test's last line.
    char pattern[] = "/tmp/korvelin-settings-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    sim::SimSecretStore secrets;
    {
        FileRegistry registry(folder);
        Platform platform{.loop = loop, .serial = serial, .registry = &registry, .secrets = &secrets};
        TForm1 form(platform);
        form.ApplyStoredSettings();
        form.Edit2.setText("*102#");
        form.AdvComboBox1.setText("internet.beeline.ru");
        form.Edit3.setText("beeline");
        form.Edit4.setText(ansi("пароль"));
        form.Edit7.setText("150,25");
        form.Edit8.setText("COM5");
        form.N3.click();
        form.Label11.click();
        // The second save runs over a file the first one already wrote, and the checks below must
        // still find each value once, in readable form.
        form.SaveSettings();
        form.SaveSettings();
    }
    FileRegistry registry(folder);
    Platform platform{.loop = loop, .serial = serial, .registry = &registry, .secrets = &secrets};
    TForm1 form(platform);
    form.ApplyStoredSettings();
    EXPECT_EQ(form.Edit2.text(), "*102#");
    EXPECT_EQ(form.AdvComboBox1.text(), "internet.beeline.ru");
    EXPECT_EQ(form.Edit3.text(), "beeline");
    form.sPageControl1.setActivePage(3); // the password is read when its page opens
    EXPECT_EQ(form.Edit4.text(), ansi("пароль"));
    EXPECT_EQ(form.Edit5.text(), "3");
    EXPECT_EQ(form.Edit7.text(), "150,25");
    EXPECT_EQ(form.Edit8.text(), "COM5");
    EXPECT_TRUE(form.N3.checked());
    EXPECT_TRUE(form.CheckBox2.checked());
    EXPECT_FALSE(form.CheckBox1.checked());

    // The registry's own filePath is read, so the checks look at the exact file the second form
    // loaded.
    std::ifstream in(registry.filePath());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_THAT(text, HasSubstr("[HKEY_CURRENT_USER\\Software\\Korvelin\\StrKey]\n"));
    EXPECT_THAT(text, HasSubstr("\"AutoModem\"=\"On\"\n"));
    EXPECT_THAT(text, HasSubstr("\"Balans\"=\"150,25\"\n"));
    // Both forms share one SimSecretStore; since the file holds neither the password's name nor
    // its text, the password that came back in Edit4 can only have come from that store.
    EXPECT_THAT(text, Not(HasSubstr("Password")));
    EXPECT_THAT(text, Not(HasSubstr("пароль")));
    EXPECT_THAT(text, Not(HasSubstr("[HKEY_CURRENT_USER]")));
    // On any failure the whole file goes to stderr, so the matcher messages can be read against
    // it.
    if (::testing::Test::HasFailure()) std::cerr << text;
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace korvelin
