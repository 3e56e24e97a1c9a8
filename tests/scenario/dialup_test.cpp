/*
 * Drives the main window on virtual time against a simulated dial-up service, secret store and
 * registry: the connect and disconnect items, the status ticks that follow whichever connection
 * the service lists, the traffic, speed, spending and balance figures in the traffic window, the
 * balance saved on exit, dialling from START, APN writes into the Modem class and the key filter
 * of the amount fields. Each test clicks controls on the form, advances the loop with runFor (a
 * second at a time lets one status tick run) and checks the Look of four controls, the traffic
 * labels, the service's records, reports and balloons. Every case builds a fresh rig, so nothing
 * carries between cases.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection/apn.h"
#include "connection/dial_entry.h"
#include "platform/sim/sim_dialup.h"
#include "platform/sim/sim_services.h"
#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using ::testing::ElementsAre;

// The main window on virtual time with the simulated dial-up service, a comma locale and the
// traffic window created, the price and balance fields as a first start leaves them.
struct DialRig : test_support::ConnectionRig {
    // Creates the traffic window whose labels figures() reads, and sets price 3 and balance 0;
    // tests that need a balance set Edit7 themselves.
    DialRig() {
        form.CreateForm2();
        form.Edit5.setText("3");
        form.Edit7.setText("0");
    }

    TForm2& window() { return *form.Form2; }
    // Another program's connection, followed from the next tick; `received` bytes fall into
    // the sample one second later.
    ConnectionHandle followWithTraffic(std::uint64_t received) {
        // The tick at the end of the first second starts following the connection with its
        // counters at zero; the bytes added after it fall into the next tick's sample, e.g. 1 024
        // 000 bytes at price 3 take 3,00 off the balance.
        const ConnectionHandle h = dialup.injectConnection("Other", 0, 0);
        loop.runFor(1000);
        dialup.addBytes(h, 0, received);
        loop.runFor(1000);
        return h;
    }
    // Traffic, speed, spending and balance, in that order, as the expectations in this file read
    // them.
    std::vector<std::string> figures() {
        return {window().Label3.text(), window().Label4.text(), window().Label6.text(), window().Label9.text()};
    }
};

// The connection controls: which of the two items shows and which fields take input.
struct Look {
    bool connectShown;    // N19 "Подключить"
    bool disconnectShown; // N20 "Отключить"
    bool priceEditable;   // Edit5
    bool balanceEditable; // Edit7
    // Defaulted equality lets EXPECT_EQ compare Looks, and operator<< below names each control in
    // a failure message.
    bool operator==(const Look&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Look& l) {
    return out << "{N19 " << l.connectShown << ", N20 " << l.disconnectShown << ", Edit5 " << l.priceEditable
               << ", Edit7 " << l.balanceEditable << "}";
}
constexpr Look kIdle{true, false, true, true};
constexpr Look kConnected{false, true, false, false};
// Differs from kConnected only in the balance field, which stays open until a tick has seen the
// dial.
constexpr Look kDialling{false, true, false, true}; // the dial started, no tick has seen it yet

Look look(const TForm1& f) { return {f.N19.visible(), f.N20.visible(), f.Edit5.enabled(), f.Edit7.enabled()}; }

TEST(Connect, WritesTheEntryWithItsCredentialsAndConnectBpsThenDials) {
    DialRig rig;
    rig.form.Label1.setText("HUAWEI 3G PC UI Interface");
    rig.form.Edit3.setText("mts");
    rig.form.Edit4.setText("secret");
    rig.form.N19.click();

    // The entry must equal what modemDialEntry builds from the device name the shown label maps to
    // and the rig's locale.
    EXPECT_EQ(rig.dialup.entries.at("3G Modem"), modemDialEntry("HUAWEI Mobile Connect - 3G Modem", &rig.locale));
    EXPECT_EQ(rig.dialup.entries.at("3G Modem").countryCode, 7u);
    // The login and password fields are stored as the entry's credentials.
    EXPECT_EQ(rig.dialup.credentials.at("3G Modem"), (sim::SimDialUp::Credentials{"mts", "secret"}));
    EXPECT_EQ(rig.dialup.phonebookValues["3G Modem"]["ConnectBPS"], "3600000");
    ASSERT_EQ(rig.dialup.dials.size(), 1u);
    EXPECT_EQ(rig.dialup.dials[0].entryName, "3G Modem");
    EXPECT_EQ(rig.dialup.dials[0].phoneNumber, "*99***1#");
    // Set straight from the dial, before any tick.
    EXPECT_NE(rig.form.DialHandle, 0u);
    EXPECT_EQ(look(rig.form), kDialling);
}

// Each case breaks one step before the dial; the dial still happens once, with nothing reported
// and no balloon.
TEST(Connect, WhatGoesWrongBeforeTheDialDoesNotStopIt) {
    struct Case {
        const char* name;
        const char* shown;
        const char* password;
        std::uint32_t entryWrite;
        bool phonebookWritable;
        const char* device;
        bool credentialsStored;
    } cases[] = {
        {"unknown modem", "Устройство не найдено", "pw", 0, true, "", true},
        {"no password given", "ZTE NMEA Device", "", 0, true, "ZTE Proprietary USB Modem", true},
        {"entry refused", "ZTE NMEA Device", "pw", 5, true, "", false},
        {"phone book not writable", "ZTE NMEA Device", "pw", 0, false, "ZTE Proprietary USB Modem", true},
    };
    for (const Case& c : cases) {
        DialRig rig;
        rig.dialup.entryWriteResult = c.entryWrite;
        rig.dialup.phonebookWritable = c.phonebookWritable;
        rig.form.Label1.setText(ansi(c.shown));
        rig.form.Edit3.setText("user");
        rig.form.Edit4.setText(c.password);
        rig.form.N19.click();
        EXPECT_EQ(rig.dialup.dials.size(), 1u) << c.name;
        EXPECT_EQ(look(rig.form), kDialling) << c.name;
        // A nonzero entryWrite refuses the entry, so there is no entry to check, and the
        // credentials are not stored either.
        if (c.entryWrite == 0) {
            EXPECT_EQ(rig.dialup.entries.at("3G Modem").deviceName, c.device) << c.name;
        }
        EXPECT_EQ(rig.dialup.credentials.count("3G Modem"), c.credentialsStored ? 1u : 0u) << c.name;
        if (c.credentialsStored) {
            // A case with no password expects std::nullopt, both in the stored credentials and in
            // the dial.
            const std::optional<std::string> password =
                *c.password ? std::optional<std::string>(c.password) : std::nullopt;
            EXPECT_EQ(rig.dialup.credentials.at("3G Modem").password, password) << c.name;
            EXPECT_EQ(rig.dialup.dials[0].password, password) << c.name;
        }
        EXPECT_EQ(rig.dialup.phonebookValues.count("3G Modem"), c.phonebookWritable ? 1u : 0u) << c.name;
        EXPECT_TRUE(rig.reports.empty()) << c.name;
        EXPECT_EQ(rig.balloons(), 0) << c.name;
    }
}

// The secret service is not asked at start; a dial asks it, so the stored password is dialled
// even when the page with the password field was never opened.
TEST(Connect, ADialReadsTheStoredPasswordThatStartUpLeftUnread) {
    test_support::ConnectionRig rig; // the settings store is made at the first use, below
    sim::SimSecretStore secrets;
    secrets.secrets["Password"] = "kept";
    rig.platform.secrets = &secrets;
    rig.form.ApplyStoredSettings();
    // Zero calls show that applying the stored settings did not read the secret; the click below
    // must.
    ASSERT_EQ(secrets.calls, 0);
    rig.form.Label1.setText(ansi("ZTE NMEA Device"));
    rig.form.N19.click();
    ASSERT_EQ(rig.dialup.dials.size(), 1u);
    EXPECT_EQ(rig.dialup.dials[0].password, std::optional<std::string>("kept"));
}

TEST(Connect, EachConnectReplacesAnEntryChangedByOtherTools) {
    DialRig rig;
    rig.form.N19.click();
    rig.dialup.entries["3G Modem"].redialCount = 3;
    rig.dialup.entries["3G Modem"].localPhoneNumber = "#777";
    rig.form.N19.click();
    // After the second connect the entry equals modemDialEntry again, so the redial count and
    // local number set between the clicks are overwritten.
    EXPECT_EQ(rig.dialup.entries.at("3G Modem"), modemDialEntry("", &rig.locale));
}

TEST(Connection, TheLooksFollowTheDialTheTicksAndTheHangUp) {
    DialRig rig;
    TForm1& f = rig.form;
    f.N19.click();
    EXPECT_EQ(look(f), kDialling);

    rig.loop.runFor(1000); // listed, still dialling
    EXPECT_EQ(look(f), kConnected);
    // The first tick follows the dial's own handle even though the service still reports dialling,
    // so dialUpConnected stays false.
    EXPECT_EQ(f.TrackedHandle, f.DialHandle);
    EXPECT_FALSE(f.dialUpConnected());

    rig.loop.runFor(1000); // connected at 1500
    EXPECT_EQ(f.lastConnectionState(), kConnectionConnected);

    f.N20.click(); // the connection ends 200 ms after the hang-up
    EXPECT_EQ(rig.dialup.hangUps, std::vector<ConnectionHandle>{f.DialHandle});
    // The click waits until the service reports the connection gone: the hang-up at 2000 ends at
    // 2200.
    EXPECT_EQ(rig.loop.now(), 2200);
    EXPECT_EQ(f.lastConnectionState(), kConnectionNoState);
    EXPECT_EQ(look(f), (Look{true, false, true, false})); // the balance waits for the tick
    // The tracked handle and the balance field are only reset by the next tick, at 3000, which the
    // 800 ms below reach.
    EXPECT_NE(f.TrackedHandle, 0u);

    rig.loop.runFor(800);
    EXPECT_EQ(look(f), kIdle);
    EXPECT_EQ(f.TrackedHandle, 0u);
}

// The window says when the connection that is up leaves the default route to another network;
// not while it dials, not after it ends, and not where the service cannot tell.
TEST(Connection, TheWindowSaysWhenTheConnectionDoesNotCarryTheDefaultRoute) {
    struct Case {
        std::optional<bool> carries;
        const char* shown;
    } cases[] = {{true, ""}, {false, "Трафик идёт не через модем"}, {std::nullopt, ""}};
    for (const Case& c : cases) {
        DialRig rig;
        TForm1& f = rig.form;
        // std::nullopt stands for a service that cannot tell, and no note shows then.
        rig.dialup.defaultRouteHere = c.carries;
        f.N19.click();
        rig.loop.runFor(1000); // listed, still dialling
        EXPECT_EQ(f.routeNote.text(), "");
        rig.loop.runFor(1000); // connected at 1500
        EXPECT_EQ(f.routeNote.text(), ansi(c.shown));
        f.N20.click();
        rig.loop.runFor(1000);
        EXPECT_EQ(f.routeNote.text(), "");
    }
}

TEST(Connection, AFailedDialEndsInTheIdleLookWithoutAWord) {
    struct Case {
        const char* name;
        std::uint32_t result;
        std::int64_t failAfterMs;
        Look afterFirstTick;
    } cases[] = {
        {"refused", 633, -1, kIdle},
        {"failed before any tick listed it", 0, 300, kIdle},
        {"failed after a tick listed it", 0, 1500, kConnected},
    };
    for (const Case& c : cases) {
        DialRig rig;
        rig.dialup.script.result = c.result;
        rig.dialup.script.failAfterMs = c.failAfterMs;
        // A refused dial makes sure the status tick runs.
        if (c.result != 0) rig.form.TimerStatus.setEnabled(false);
        rig.form.N19.click();
        // The click turns the status tick back on even when the dial is refused.
        EXPECT_TRUE(rig.form.TimerStatus.enabled()) << c.name;
        rig.loop.runFor(1000);
        // The case failing at 1500 was listed at the 1000 tick, so it shows kConnected first; the
        // 2000 tick finds it gone.
        EXPECT_EQ(look(rig.form), c.afterFirstTick) << c.name;
        rig.loop.runFor(1000);
        EXPECT_EQ(look(rig.form), kIdle) << c.name;
        EXPECT_TRUE(rig.reports.empty()) << c.name;
        EXPECT_EQ(rig.balloons(), 0) << c.name;
    }
}

TEST(Connection, WithoutADialUpServiceEveryDialFailsSilently) {
    DialRig rig;
    // With no service the clicks neither dial nor hang up, and the ticks find nothing to follow.
    rig.platform.dialup = nullptr;
    rig.form.N19.click();
    rig.form.N20.click();
    rig.loop.runFor(3000);
    EXPECT_EQ(look(rig.form), kIdle);
    EXPECT_EQ(rig.form.DialHandle, 0u);
    EXPECT_EQ(rig.form.lastConnectionState(), kConnectionNoState);
    EXPECT_TRUE(rig.reports.empty());
}

TEST(Disconnect, WithNothingDialledOrFollowedChangesNothing) {
    DialRig rig;
    rig.form.N20.setVisible(true);
    rig.form.N20.click();
    EXPECT_TRUE(rig.dialup.hangUps.empty());
    EXPECT_TRUE(rig.form.N20.visible());
    // The clock stays at 0: nothing waits when there is no handle to hang up.
    EXPECT_EQ(rig.loop.now(), 0);
}

TEST(Disconnect, BeforeAnyTickHangsUpTheHandleTheDialGave) {
    DialRig rig;
    rig.form.N19.click();
    rig.loop.runFor(300);
    rig.form.N20.click();
    // The handle the dial returned is hung up, and TrackedHandle already equals it though no tick
    // has run.
    EXPECT_EQ(rig.dialup.hangUps, std::vector<ConnectionHandle>{rig.form.DialHandle});
    EXPECT_EQ(rig.form.TrackedHandle, rig.form.DialHandle);
    rig.loop.runFor(1000);
    EXPECT_EQ(look(rig.form), kIdle);
}

TEST(Disconnect, GivesUpAfterThreeSecondsWithoutRunningAnythingElseAndTheConnectionStaysCounted) {
    DialRig rig;
    TForm1& f = rig.form;
    rig.dialup.script.hangUpTakesMs = 10000;
    f.Edit7.setText("100");
    f.N19.click();
    rig.loop.runFor(3000);
    // Kept so the check below proves that the three-second wait processes no messages.
    const std::int64_t pumps = rig.loop.pumpCount();
    f.N20.click();
    // Queries every 50 ms; the first one past 3000 ms ends the wait.
    EXPECT_EQ(rig.loop.now(), 3000 + 3050);
    EXPECT_EQ(rig.loop.pumpCount(), pumps);
    // Connect shows again though the service still lists the connection, and the balance field
    // stays closed.
    EXPECT_EQ(look(f), (Look{true, false, true, false}));
    EXPECT_TRUE(f.dialUpConnected());

    const std::string before = rig.window().Label3.text();
    rig.loop.runFor(3950); // 10 000: still up, still counted
    // 6050 + 3950 = 10 000 ms: the tick still samples the connection, so the traffic label has
    // moved.
    EXPECT_NE(rig.window().Label3.text(), before);
    EXPECT_FALSE(f.Edit7.enabled());
    rig.loop.runFor(4000); // gone at 13 000
    EXPECT_EQ(look(f), kIdle);
    // The tick that finds it gone at 14 000 writes the balance the traffic window showed into
    // Edit7, so the spending is carried over.
    EXPECT_EQ(f.Edit7.text(), rig.window().Label9.text());
    EXPECT_NE(f.Edit7.text(), "100");
}

TEST(Connection, AnotherProgramsConnectionIsFollowedAndHungUp) {
    DialRig rig;
    // Listed without any dial of ours; the first tick follows it and N20 hangs up that handle.
    const ConnectionHandle other = rig.dialup.injectConnection("Office VPN", 100, 1000);
    rig.loop.runFor(1000);
    EXPECT_EQ(look(rig.form), kConnected);
    EXPECT_EQ(rig.form.TrackedHandle, other);
    EXPECT_TRUE(rig.form.dialUpConnected()); // what STOP asks: the tick's query, no dial of ours
    rig.form.N20.click();
    EXPECT_EQ(rig.dialup.hangUps, std::vector<ConnectionHandle>{other});
    rig.loop.runFor(1000);
    EXPECT_EQ(look(rig.form), kIdle);
    EXPECT_TRUE(rig.dialup.dials.empty());
}

TEST(Connection, WithTwoTheFirstIsFollowedAndAChangeOfTheListShowsTheConnectedLookAgain) {
    DialRig rig;
    TForm1& f = rig.form;
    const ConnectionHandle first = rig.dialup.injectConnection("A", 0, 0);
    rig.loop.runFor(1000);
    // A refused dial while connected brings "Подключить" back; the list is unchanged, so the
    // ticks leave it.
    rig.dialup.script.result = 633;
    f.N19.click();
    // Two more ticks see the same list, so the Connect look stays.
    rig.loop.runFor(2000);
    EXPECT_EQ(look(f), (Look{true, false, true, false}));

    const ConnectionHandle second = rig.dialup.injectConnection("B", 0, 0);
    // A new connection changes the list and the look returns to kConnected, while the first
    // connection stays followed.
    rig.loop.runFor(1000);
    EXPECT_EQ(look(f), kConnected);
    EXPECT_EQ(f.TrackedHandle, first);

    // Refused again, since script.result is still 633; dropping B changes the list once more,
    // which brings kConnected back.
    f.N19.click();
    rig.dialup.dropConnection(second);
    rig.loop.runFor(1000);
    EXPECT_EQ(look(f), kConnected);
    EXPECT_EQ(f.TrackedHandle, first);
}

// 24 000 sent plus 1 000 000 received make 1 024 000 bytes: traffic 1 024 000 / 1 000 000 = 1,024,
// speed 1 024 000 / 1000 = 1024,00 for the one second, spending 1 024 000 / 1 024 000 × 3 = 3,00,
// balance 10 − 3,00 = 7,00.
TEST(Traffic, BytesBecomeMegabytesSpeedSpendingAndBalanceInTheLocalesNotation) {
    struct Case {
        const char* separator;
        std::vector<std::string> figures;
    } cases[] = {
        {",", {"1,024", "1024,00", "3,00", "7,00"}},
        {".", {"1.024", "1024.00", "3.00", "7.00"}},
    };
    for (const Case& c : cases) {
        DialRig rig;
        rig.locale.separator = c.separator;
        rig.form.Edit7.setText("10");
        const ConnectionHandle h = rig.dialup.injectConnection("A", 0, 0);
        rig.loop.runFor(1000); // followed from here; the whole traffic falls into the next sample
        rig.dialup.addBytes(h, 24'000, 1'000'000);
        rig.loop.runFor(1000);
        EXPECT_EQ(rig.figures(), c.figures) << c.separator;
        // A second sample in the same millisecond changes nothing.
        rig.dialup.addBytes(h, 1'000'000, 0);
        // Calling the tick handler directly leaves the clock where it was, so no time has passed
        // since the last sample.
        rig.form.TimerStatusTimer();
        EXPECT_EQ(rig.figures(), c.figures) << c.separator;
    }
}

// 5 GiB are 5 368 709 120 bytes: traffic 5368,709, spending 5 368 709 120 / 1 024 000 × 3 =
// 15728,64, balance 100 000 − 15728,64 = 84271,36; one more GiB gives 6 442 450 944 bytes,
// spending 18874,37 and balance 81125,63.
TEST(Traffic, CountersPastFourGibibytesKeepCountingUp) {
    DialRig rig;
    rig.form.Edit7.setText("100000");
    const ConnectionHandle h = rig.dialup.injectConnection("A", 0, 0);
    rig.loop.runFor(1000);
    rig.dialup.addBytes(h, 0, 5ull << 30);
    rig.loop.runFor(1000);
    EXPECT_EQ(rig.figures(), (std::vector<std::string>{"5368,709", "5368709,12", "15728,64", "84271,36"}));
    rig.dialup.addBytes(h, 0, 1ull << 30);
    rig.loop.runFor(1000);
    EXPECT_EQ(rig.figures(), (std::vector<std::string>{"6442,451", "1073741,82", "18874,37", "81125,63"}));
}

TEST(Traffic, ABalanceAtZeroOrBelowIsNotCountedDownNorCarriedOver) {
    for (const char* balance : {"0", "-5"}) {
        DialRig rig;
        rig.form.Edit7.setText(balance);
        const ConnectionHandle h = rig.dialup.injectConnection("A", 0, 1'024'000);
        rig.loop.runFor(3000);
        // The label shows 0,00 while a balance at or below zero is not counted down.
        EXPECT_EQ(rig.window().Label9.text(), "0,00") << balance;
        rig.dialup.dropConnection(h);
        rig.loop.runFor(1000);
        // When the connection ends, Edit7 keeps the user's own text.
        EXPECT_EQ(rig.form.Edit7.text(), balance);
        EXPECT_EQ(look(rig.form), kIdle);
    }
}

TEST(Traffic, TheBalanceLeftIsWhereTheNextConnectionStarts) {
    DialRig rig;
    TForm1& f = rig.form;
    f.Edit7.setText("100");
    const ConnectionHandle a = rig.followWithTraffic(1'024'000);
    rig.dialup.dropConnection(a);
    rig.loop.runFor(1000);
    // The tick that finds a gone writes 100 − 3,00 = 97,00 into Edit7.
    EXPECT_EQ(f.Edit7.text(), "97,00");

    const ConnectionHandle b = rig.dialup.injectConnection("B", 0, 0);
    rig.loop.runFor(1000);
    EXPECT_EQ(rig.window().Label9.text(), "97,00"); // kept until the first sample of B
    rig.dialup.addBytes(b, 0, 2'048'000);
    rig.loop.runFor(1000);
    // B starts from the carried 97,00: 2 048 000 / 1 024 000 × 3 = 6,00 off gives 91,00.
    EXPECT_EQ(rig.figures(), (std::vector<std::string>{"2,048", "2048,00", "6,00", "91,00"}));
}

TEST(Traffic, ANewConnectionInTheFollowedOnesPlaceKeepsWhatTheOldOneSpent) {
    DialRig rig;
    TForm1& f = rig.form;
    f.Edit7.setText("100");
    const ConnectionHandle a = rig.followWithTraffic(1'024'000);
    rig.dialup.dropConnection(a);
    const ConnectionHandle b = rig.dialup.injectConnection("B", 0, 0);
    // a is gone and b is listed by the same tick; a's spending still reaches Edit7, and b's 1 024
    // 000 bytes then take 3,00 off, giving 94,00.
    rig.loop.runFor(1000);
    EXPECT_EQ(f.TrackedHandle, b);
    EXPECT_EQ(f.Edit7.text(), "97,00");
    rig.dialup.addBytes(b, 0, 1'024'000);
    rig.loop.runFor(1000);
    EXPECT_EQ(rig.window().Label9.text(), "94,00");
}

// Another program's connection takes the first place while ours is up, and later leaves.
TEST(Traffic, AConnectionInTheFirstPlaceForAWhileLetsNoByteBeChargedTwiceNorLost) {
    DialRig rig;
    TForm1& f = rig.form;
    f.Edit7.setText("100");
    const ConnectionHandle ours = rig.followWithTraffic(1'024'000);
    ASSERT_EQ(rig.window().Label9.text(), "97,00");

    const ConnectionHandle other = rig.dialup.injectConnection("Other", 0, 0, true);
    rig.loop.runFor(1000);
    EXPECT_EQ(f.TrackedHandle, other);
    rig.dialup.addBytes(other, 0, 1'024'000);
    rig.dialup.addBytes(ours, 0, 1'024'000); // ours goes on meanwhile, unseen
    rig.loop.runFor(1000);
    // Only the followed connection is charged: other's 1 024 000 bytes take 3,00 off 97,00.
    EXPECT_EQ(rig.window().Label9.text(), "94,00");

    rig.dialup.dropConnection(other);
    rig.loop.runFor(1000);
    EXPECT_EQ(f.TrackedHandle, ours);
    // The tick that switches back to ours only takes it up again; its unseen traffic is charged by
    // the next sample.
    EXPECT_EQ(rig.window().Label9.text(), "94,00");
    rig.loop.runFor(1000);
    // Ours shows its whole spending; the balance loses only its unseen megabyte.
    EXPECT_EQ(rig.figures(), (std::vector<std::string>{"2,048", "1024,00", "6,00", "91,00"}));
    rig.loop.runFor(2000);
    EXPECT_EQ(rig.window().Label9.text(), "91,00");
    rig.dialup.dropConnection(ours);
    rig.loop.runFor(1000);
    EXPECT_EQ(f.Edit7.text(), "91,00");
}

// The spending is taken off the balance as the window shows it, to the kopeck: 2,925 shows as
// 2,93, and 10 - 2,925 would show as 7,08.
TEST(Traffic, TheBalanceGoesDownByTheSpendingAsShown) {
    DialRig rig;
    rig.form.Edit5.setText("1");
    rig.form.Edit7.setText("10");
    rig.followWithTraffic(2'995'200);
    EXPECT_EQ(rig.window().Label6.text(), "2,93");
    EXPECT_EQ(rig.window().Label9.text(), "7,07");
}

TEST(Traffic, EmptyPriceAndBalanceFieldsReadAsZero) {
    DialRig rig;
    rig.form.Edit5.setText("");
    rig.form.Edit7.setText("");
    rig.followWithTraffic(1'024'000);
    // Empty fields are rewritten as "0" and read as zero, with no report.
    EXPECT_EQ(rig.form.Edit5.text(), "0");
    EXPECT_EQ(rig.form.Edit7.text(), "0");
    EXPECT_EQ(rig.figures(), (std::vector<std::string>{"1,024", "1024,00", "0,00", "0,00"}));
    EXPECT_TRUE(rig.reports.empty());
}

// A dial still in progress is listed and followed, but its counters are not looked at.
TEST(Traffic, NothingIsCountedWhileTheDialIsInProgress) {
    DialRig rig;
    rig.form.Edit7.setText("100");
    rig.dialup.script.connectAfterMs = 4500;
    rig.dialup.script.sentPerSecond = rig.dialup.script.receivedPerSecond = 0;
    rig.form.N19.click();
    rig.dialup.addBytes(rig.form.DialHandle, 0, 1'024'000); // the stick's own chatter, say
    rig.loop.runFor(4000); // followed from the first tick, three ticks while connecting
    ASSERT_EQ(rig.form.TrackedHandle, rig.form.DialHandle);
    // The three ticks during the dial follow it but leave every figure and TrafficMb at zero.
    EXPECT_EQ(rig.figures(), (std::vector<std::string>{"0,000", "0,00", "0,00", "0,00"}));
    EXPECT_DOUBLE_EQ(rig.form.TrafficMb, 0.0);
    rig.loop.runFor(1000); // connected: counted from here
    // The first sample after connecting counts the bytes already on the counters: 1 024 000 at
    // price 3 give 100 − 3,00 = 97,00.
    EXPECT_EQ(rig.window().Label9.text(), "97,00");
}

TEST(Traffic, AConnectionThatNeverConnectedLeavesTheUsersBalance) {
    DialRig rig;
    rig.form.Edit7.setText("150");
    // A balance label left over; a connection that never connected must not carry it into Edit7.
    rig.window().Label9.setText("12,00");
    rig.dialup.script.failAfterMs = 1500;
    rig.form.N19.click();
    rig.loop.runFor(3000);
    EXPECT_EQ(look(rig.form), kIdle);
    EXPECT_EQ(rig.form.Edit7.text(), "150");
}

TEST(Traffic, APriceOrBalanceInTheOtherNotationReadsAndOneThatIsNoNumberIsToldOnce) {
    DialRig rig;
    TForm1& f = rig.form;
    f.Edit5.setText("2.5");
    f.Edit7.setText("10.5");
    const ConnectionHandle h = rig.followWithTraffic(1'024'000);
    // Dotted numbers read as well: 1 024 000 bytes at 2,5 cost 2,50, and 10,5 − 2,50 = 8,00.
    EXPECT_EQ(rig.figures(), (std::vector<std::string>{"1,024", "1024,00", "2,50", "8,00"}));

    // A price that does not read stops the sample before any label: nothing is counted at a
    // price the user no longer sees.
    f.Edit5.setText(ansi("2,5 руб"));
    rig.dialup.addBytes(h, 0, 1'024'000);
    rig.loop.runFor(3000);
    EXPECT_EQ(rig.figures(), (std::vector<std::string>{"1,024", "1024,00", "2,50", "8,00"}));
    // One report, though three ticks fail to read the price.
    EXPECT_EQ(rig.reports, std::vector<std::string>{"'2,5 " + ansi("руб") + "' is not a valid floating point value."});

    // The traffic is a running count: the first sample that reads the price takes it all up.
    f.Edit5.setText("3");
    rig.loop.runFor(1000);
    // Spending is the whole traffic at the price that now reads: 2 048 000 / 1 024 000 × 3 = 6,00,
    // and 10,5 − 6,00 = 4,50.
    EXPECT_EQ(rig.figures(), (std::vector<std::string>{"2,048", "0,00", "6,00", "4,50"}));
    EXPECT_EQ(rig.reports.size(), 1u);

    // A balance that does not read stops it after the traffic, speed and spending.
    f.Edit7.setText(ansi("много"));
    rig.dialup.addBytes(h, 0, 1'024'000);
    rig.loop.runFor(1000);
    // 3 072 000 / 1 024 000 × 3 = 9,00 is shown while the balance label keeps 4,50; the new
    // unreadable text adds its own report.
    EXPECT_EQ(rig.figures(), (std::vector<std::string>{"3,072", "1024,00", "9,00", "4,50"}));
    EXPECT_EQ(rig.reports.size(), 2u);
}

TEST(Traffic, ABalanceThatNeverReadIsToldOnceAndLeavesTheBalanceLabel) {
    DialRig rig;
    rig.form.Edit7.setText(ansi("много"));
    rig.followWithTraffic(1'024'000);
    rig.loop.runFor(2000);
    // The balance label stays 0,00 and a single report comes over several samples.
    EXPECT_EQ(rig.figures(), (std::vector<std::string>{"1,024", "0,00", "3,00", "0,00"}));
    EXPECT_EQ(rig.reports.size(), 1u);
}

TEST(Traffic, BeforeTheTrafficWindowExistsNothingIsWritten) {
    DialRig rig;
    rig.form.DestroyForm2();
    rig.followWithTraffic(3'000'000);
    // TrafficMb counts even without the window: 3 000 000 bytes make 3.0, and Edit7 keeps "0".
    EXPECT_DOUBLE_EQ(rig.form.TrafficMb, 3.0);
    EXPECT_EQ(rig.form.Edit7.text(), "0");
}

TEST(Exit, WithAutoDisconnectTheBalanceLeftIsSaved) {
    // A 200 ms hang-up ends inside the three-second hang-up wait, while 10 000 ms outlasts it.
    for (const std::int64_t hangUpTakesMs : {200, 10000}) {
        DialRig rig;
        TForm1& f = rig.form;
        rig.dialup.script.hangUpTakesMs = hangUpTakesMs;
        rig.dialup.script.sentPerSecond = rig.dialup.script.receivedPerSecond = 0;
        f.CheckBox2.setChecked(true);
        f.Edit7.setText("100");
        f.N19.click();
        rig.loop.runFor(1000);
        rig.dialup.addBytes(f.DialHandle, 0, 1'024'000);
        rig.loop.runFor(1000);
        f.Exit1.click();
        // A connection that outlives the hang-up is still counted at the next start, so its
        // spending is not taken off twice.
        const std::string saved = hangUpTakesMs < 3000 ? "97,00" : "100";
        // 97,00 is 100 − 1 024 000 / 1 024 000 × 3.
        EXPECT_EQ(rig.registry.text(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "Balans"), saved)
            << hangUpTakesMs;
    }
}

TEST(SessionDialUp, StartConnectsWhenAskedAndStopHangsUp) {
    DialRig rig;
    TForm1& f = rig.form;
    // With this box checked START dials, and STOP then hangs up the dialled handle.
    f.CheckBox1.setChecked(true);
    f.Button1.click();
    ASSERT_EQ(rig.dialup.dials.size(), 1u);
    rig.loop.runFor(3000);
    EXPECT_TRUE(f.dialUpConnected());
    f.Button3.click();
    EXPECT_EQ(rig.dialup.hangUps, std::vector<ConnectionHandle>{f.DialHandle});
}

// The Modem class with two modems that carry the APN, one at a deeper level, and one that
// does not.
struct ModemClass {
    // The Modem device class key under LocalMachine, where the modems' descriptions and UserInit
    // values live.
    static constexpr const char* kPath =
        "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96D-E325-11CE-BFC1-08002BE10318}";
    static void fill(sim::SimRegistry& registry, bool withMatches) {
        const auto put = [&](const std::string& sub, const char* desc) {
            registry.putText(RegistryRoot::LocalMachine, std::string(kPath) + "\\" + sub, "DriverDesc", desc);
        };
        // Without matches the descriptions differ only by a suffix or by letter case, so the
        // writes below require an exact, case-sensitive match.
        put("0000", withMatches ? "ZTE Proprietary USB Modem" : "ZTE Proprietary USB Modem 2");
        put("0001", "Standard 33600 bps Modem");
        // The Settings subkey puts one match a level deeper than the others.
        put("0002\\Settings", withMatches ? "HUAWEI Mobile Connect - Modem" : "huawei mobile connect - modem");
    }
    // Gives "<missing>" when the value is absent, as the tests below expect.
    static std::string userInit(sim::SimRegistry& registry, const std::string& sub) {
        return registry.text(RegistryRoot::LocalMachine, std::string(kPath) + "\\" + sub, "UserInit");
    }
};

TEST(Apn, EveryMatchingModemGetsTheApnAndItsOwnBalloon) {
    DialRig rig;
    ModemClass::fill(rig.registry, true);
    rig.form.AdvComboBox1.setText("internet.mts.ru");
    rig.form.Button5.click();
    // Each match gets UserInit set to an AT+CGDCONT line for context 1 carrying the APN; the
    // non-matching modem is left alone.
    EXPECT_EQ(ModemClass::userInit(rig.registry, "0000"), "AT+CGDCONT=1,\"IP\",\"internet.mts.ru\"");
    EXPECT_EQ(ModemClass::userInit(rig.registry, "0002\\Settings"), "AT+CGDCONT=1,\"IP\",\"internet.mts.ru\"");
    EXPECT_EQ(ModemClass::userInit(rig.registry, "0001"), "<missing>");
    // One balloon per modem written, and the tray balloon has no title.
    EXPECT_EQ(rig.balloons(), 2);
    EXPECT_EQ(rig.balloon(), "APN точка изменена !");
    EXPECT_EQ(rig.form.CoolTrayIcon1.balloon().title, "");
}

TEST(Apn, EveryPresetIsAcceptedAsItStands) {
    DialRig rig;
    // Every preset must pass the same isSafeApn check the click applies.
    for (const std::string& preset : rig.form.AdvComboBox1.items) EXPECT_TRUE(isSafeApn(preset)) << preset;
}

TEST(Apn, NoMatchingModemNoWriteAccessOrAnUnsafeApnWriteNothing) {
    struct Case {
        const char* name;
        bool matches;
        bool writable;
        std::string apn;
        int balloons;
    } cases[] = {
        {"no match", false, true, "internet", 0},
        {"no write access", true, false, "internet", 0},
        {"quote", true, true, "internet\",\"x", 1},
        {"line end", true, true, "internet\r\nATD*99#", 1},
        {"longer than a dial takes", true, true, "internet." + std::string(172, 'x'), 1},
    };
    for (const Case& c : cases) {
        DialRig rig;
        ModemClass::fill(rig.registry, c.matches);
        if (!c.writable) rig.registry.refuseWritesUnder(RegistryRoot::LocalMachine, ModemClass::kPath);
        // Cleared after fill, so writes() holds only what the click wrote.
        rig.registry.clearWrites();
        rig.form.AdvComboBox1.setText(c.apn);
        rig.form.Button5.click();
        EXPECT_EQ(ModemClass::userInit(rig.registry, "0000"), "<missing>") << c.name;
        EXPECT_TRUE(rig.registry.writes().empty()) << c.name;
        // An unsafe APN writes nothing but gets one balloon; no match and no write access are both
        // silent.
        EXPECT_EQ(rig.balloons(), c.balloons) << c.name;
        EXPECT_TRUE(rig.reports.empty()) << c.name;
        if (c.balloons) {
            EXPECT_THAT(rig.balloon(), ::testing::StartsWith("APN не принята")) << c.name;
        }
    }
}

TEST(AmountFields, TheKeyFilterJudgesTheTextAndTheCaret) {
    DialRig rig;
    Edit& price = rig.form.Edit5;
    price.setText("5");
    EXPECT_TRUE(price.typeKey('.'));
    // '.' is taken in as the locale's separator.
    EXPECT_EQ(price.text(), "5,");
    EXPECT_TRUE(price.typeKey('1'));
    EXPECT_TRUE(price.typeKey('2'));
    // A third digit after the separator is refused with the caret at the end: at most two
    // decimals.
    EXPECT_FALSE(price.typeKey('3'));
    price.selStart = 0;
    // With the caret before the text the same digit passes, so the filter judges where the key
    // would go.
    EXPECT_EQ(rig.form.Edit5KeyPress('3'), '3');
    Edit& balance = rig.form.Edit7;
    balance.setText("");
    // An empty balance field takes neither a leading separator nor a minus sign.
    EXPECT_FALSE(balance.typeKey(','));
    EXPECT_FALSE(balance.typeKey('-'));
    rig.locale.separator = ".";
    balance.setText("7");
    EXPECT_TRUE(balance.typeKey(','));
    // With '.' as the separator, a typed ',' becomes '.'.
    EXPECT_EQ(balance.text(), "7.");
}

} // namespace
} // namespace korvelin
