#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "app/form1.h"
#include "app/program.h"
#include "app/autostart.h"
#include "app/settings_store.h"
#include "app/text.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_hardware_watch.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_services.h"

namespace korvelin {
namespace {

using Steps = std::vector<std::string>;
constexpr int kAlt = Desktop::kAlt;

// One process of the program on the simulated machine. The step hook records the start-up and
// shutdown steps.
struct Instance {
    explicit Instance(sim::SimLoop& loop, sim::SimSerialBus& bus, sim::SimDesktop& desktop)
        : bus(bus), serial(bus), platform{loop, serial, &desktop, &registry, &autostart} {
        form.stepHook = [this](std::string_view step) {
            steps.emplace_back(step);
            if (onStep) onStep(step);
        };
    }

    // The program starts with the session (its autostart entry exists).
    void startWithSession() { autostart.entries["Korvelin"] = autostart.exePath; }
    // The modem is plugged in: its AT port is COM5, which the device scan finds (no port is stored).
    void plugModem() {
        bus.attach("COM5", modem);
        const std::string key =
            "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E978-E325-11CE-BFC1-08002BE10318}\\0001";
        registry.putText(RegistryRoot::LocalMachine, key, "DriverDesc", "ZTE NMEA Device");
        registry.putText(RegistryRoot::LocalMachine, key, "AssignedPortForQCDevice", "COM5");
    }
    // Every start is hidden, as while the program starts with the session.
    void storeStartHidden() {
        registry.putText(RegistryRoot::CurrentUser, "Software\\Korvelin\\StartHidden", "StartHidden", "1");
    }

    sim::SimSerialBus& bus;
    sim::SimulatedModem modem;
    sim::SimRegistry registry;
    sim::SimAutostart autostart;
    sim::SimSerialDevice serial;
    Platform platform;
    TForm1 form{platform};
    Steps steps;
    std::function<void(std::string_view)> onStep;
};

// A machine of its own for one case of a table: its clock, ports, desktop, device events and
// the program on it.
struct CaseMachine {
    CaseMachine() { instance.platform.hardware = &hardware; }
    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimDesktop desktop;
    sim::SimHardwareWatch hardware;
    Instance instance{loop, bus, desktop};
};

struct ShellTest : ::testing::Test {
    sim::SimLoop loop;
    sim::SimulatedModem modem;
    sim::SimSerialBus bus{loop};
    sim::SimDesktop desktop;
    Instance app{loop, bus, desktop};
    TForm1& form = app.form;

    // Runs the program; `inLoop` is what happens while its message loop runs.
    int run(const std::function<void()>& inLoop) {
        return RunKorvelin(form, [&] {
            loop.runFor(10);
            inLoop();
            loop.runUntilQuit(60000);
        });
    }
    void exit() { form.Exit1.click(); }
};

// The state start-up leaves before the SIM check (or, without one, before the traffic window).
struct StartState {
    int height;
    bool n17;
    bool start;
    int pinControls; // how many of the five PIN controls are enabled
    bool timer2;
    std::string port; // Edit8: the scanned port, with none stored
};

TEST_F(ShellTest, StartUpRunsItsStepsInOrder) {
    const Steps common = {"CoolTrayIcon1Startup", "SingleInstance",   "ScreenFontCheck",  "RegisterHotKeys",
                          "FindDevicePort",       "ApplyStoredSettings", "TimerStatusTimer", "AutostartValueExists"};
    struct Case {
        const char* name;
        bool autostart;
        bool port;
        bool autoModem;
        Steps tail;
        StartState state;
    };
    const Case cases[] = {
        {"by hand, modem present", false, true, false, {"PortExists", "PortExists", "CheckSimState", "CreateForm2"},
         {263, true, true, 5, false, "COM5"}},
        {"by hand, no modem", false, false, false, {"PortExists", "PortExists", "CreateForm2"},
         {263, true, false, 5, false, ""}},
        {"with the session, modem present", true, true, false, {"PortExists", "CheckSimState", "CreateForm2"},
         {143, false, false, 0, false, "COM5"}},
        {"with the session, no modem", true, false, false, {"PortExists", "CreateForm2"},
         {143, false, false, 0, false, ""}},
        {"with the session, АвтоСтарт on", true, true, true, {"CreateForm2"}, {143, false, false, 0, true, "COM5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimLoop caseLoop;
        sim::SimSerialBus caseBus{caseLoop};
        sim::SimDesktop caseDesktop;
        Instance instance(caseLoop, caseBus, caseDesktop);
        TForm1& f = instance.form;
        if (c.autostart) instance.startWithSession();
        if (c.port) instance.plugModem();
        std::optional<StartState> state;
        instance.onStep = [&](std::string_view step) {
            if (step == "AutostartValueExists" && c.autoModem) f.N3.setChecked(true); // as stored
            if (state || (step != "CheckSimState" && step != "CreateForm2")) return;
            int pinControls = 0;
            for (const Control* pin : std::initializer_list<const Control*>{&f.Button4, &f.Edit1, &f.Button6, &f.Button7, &f.Edit6})
                pinControls += pin->enabled();
            state = StartState{f.Form1.clientHeight(), f.N17.checked(), f.Button1.enabled(), pinControls,
                               f.Timer2.enabled(), f.Edit8.text()};
        };
        bool shownInLoop = false;
        RunKorvelin(f, [&] {
            shownInLoop = f.Form1.visible();
            f.Exit1.click();
            caseLoop.runUntilQuit(1000);
        });

        Steps expected = common;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        const Steps started(instance.steps.begin(), instance.steps.begin() + std::min(expected.size(), instance.steps.size()));
        EXPECT_EQ(started, expected);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->height, c.state.height);
        EXPECT_EQ(state->n17, c.state.n17);
        EXPECT_EQ(state->start, c.state.start);
        EXPECT_EQ(state->pinControls, c.state.pinControls);
        EXPECT_EQ(state->timer2, c.state.timer2);
        EXPECT_EQ(state->port, c.state.port) << "the scanned port, once the stored settings are applied";
        EXPECT_TRUE(shownInLoop);
        EXPECT_EQ(caseDesktop.taskbarHides, 1);
        EXPECT_TRUE(f.CoolTrayIcon1.visible());
        EXPECT_EQ(f.Image1.picture(), "OFF");
        EXPECT_EQ(f.Image2.picture(), "OFF");
        EXPECT_EQ(f.ComPort.Port(), f.Edit8.text());
    }
}

TEST_F(ShellTest, ASecondInstanceEndsAtOnceShowingAndWritingNothing) {
    run([&] {
        sim::SimDesktop secondDesktop(desktop);
        Instance second(loop, bus, secondDesktop);
        // What the user has stored, which the second start must leave as it is.
        second.startWithSession();
        second.storeStartHidden();
        bool looped = false;
        EXPECT_EQ(RunKorvelin(second.form, [&] { looped = true; }), 0);

        EXPECT_FALSE(looped);
        EXPECT_EQ(second.steps, (Steps{"CoolTrayIcon1Startup", "SingleInstance"}));
        EXPECT_FALSE(second.form.Form1.visible());
        EXPECT_FALSE(second.form.CoolTrayIcon1.visible());
        EXPECT_TRUE(secondDesktop.registeredHotKeys().empty());
        EXPECT_TRUE(secondDesktop.messageBoxes.empty());
        EXPECT_TRUE(second.registry.writes().empty());
        EXPECT_EQ(second.autostart.entries.size(), 1u);
        EXPECT_TRUE(second.registry.hasKey(RegistryRoot::CurrentUser, "Software\\Korvelin\\StartHidden"));
        // The first instance is not told and keeps its hotkeys.
        EXPECT_EQ(desktop.registeredHotKeys().size(), 12u);
        EXPECT_TRUE(form.Form1.visible());
        exit();
    });
    EXPECT_EQ(desktop.heldLocks(), (std::set<std::string>{"Application.ExeName"}));
}

TEST_F(ShellTest, CloseHidesTheWindowAndOpenBringsItBackCompact) {
    run([&] {
        ASSERT_EQ(form.Form1.clientHeight(), 263);
        form.dispatcher.run([&] { form.SystemCommandClose(); });
        EXPECT_FALSE(form.Form1.visible());
        EXPECT_EQ(form.Form1.clientHeight(), 143);
        EXPECT_FALSE(form.N17.checked());

        const int focus = form.Form1.focusRequests();
        form.e1.click();
        EXPECT_TRUE(form.Form1.visible());
        EXPECT_EQ(form.Form1.clientHeight(), 143);
        EXPECT_EQ(form.Form1.focusRequests(), focus + 1);
        EXPECT_EQ(desktop.taskbarHides, 2);

        form.e1.click(); // already shown: nothing happens
        EXPECT_EQ(form.Form1.focusRequests(), focus + 1);
        exit();
    });
}

TEST_F(ShellTest, OptionsTwiceExpandsAndShowsThenCompactsAndHides) {
    app.startWithSession();
    run([&] {
        ASSERT_TRUE(form.Form1.visible());
        ASSERT_EQ(form.Form1.clientHeight(), 143);
        form.N17.click();
        EXPECT_TRUE(form.Form1.visible());
        EXPECT_EQ(form.Form1.clientHeight(), 263);
        EXPECT_TRUE(form.N17.checked());
        EXPECT_EQ(form.Form1.focusRequests(), 1);
        form.N17.click();
        EXPECT_FALSE(form.Form1.visible());
        EXPECT_EQ(form.Form1.clientHeight(), 143);
        EXPECT_FALSE(form.N17.checked());
        exit();
    });
}

TEST_F(ShellTest, PageHotKeysOpenThePaneAtTheirPage) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool visible;
        bool n17;
    };
    const Case cases[] = {
        {"hidden", [&] { form.SystemCommandClose(); }, true, true},
        {"shown compact", [&] { form.N17.click(); form.e1.click(); }, true, false},
        // The mark out of step with a hidden window: "Опции" hides it again.
        {"hidden with the mark set", [&] { form.Form1.setVisible(false); form.N17.setChecked(true); }, false, false},
    };
    run([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            c.setUp();
            EXPECT_TRUE(desktop.press(kAlt, '3'));
            EXPECT_EQ(form.Form1.visible(), c.visible);
            EXPECT_EQ(form.Form1.clientHeight(), 263);
            EXPECT_EQ(form.sPageControl1.activePage(), 2); // "USSD, APN"
            EXPECT_EQ(form.N17.checked(), c.n17);
        }
        const char keys[] = "12345678";
        for (int page = 0; page < 8; ++page) {
            desktop.press(kAlt, keys[page]);
            EXPECT_EQ(form.sPageControl1.activePage(), page);
        }
        exit();
    });
}

TEST_F(ShellTest, MenuHotKeysClickTheirItemsOnlyWhenEnabled) {
    desktop.holdByAnotherProgram(kAlt, 'G'); // held elsewhere: silently missing
    std::string clicked;
    for (MenuItem* item : {&form.N15, &form.N18, &form.N19, &form.N20})
        item->onClick = [&clicked, item] { clicked += item->name() + " "; };
    run([&] {
        form.N18.setEnabled(false); // a re-registration is running
        for (char key : {'N', '0', 'G', 'J'}) desktop.press(kAlt, key);
        // Alt+J with no connection: "Отключить" is hidden but enabled, so it runs.
        EXPECT_FALSE(form.N20.visible());
        EXPECT_EQ(clicked, "N15 N20 ");
        EXPECT_EQ(desktop.registeredHotKeys().size(), 11u);
        exit();
    });
}

TEST_F(ShellTest, ExitAndTheWindowsDestructionSaveTwiceInOrder) {
    for (bool autoDisconnect : {false, true}) {
        SCOPED_TRACE(autoDisconnect ? "АвтоОткл. on" : "АвтоОткл. off");
        sim::SimLoop caseLoop;
        sim::SimSerialBus caseBus{caseLoop};
        caseBus.attach("COM3", modem);
        sim::SimDesktop caseDesktop;
        Instance instance(caseLoop, caseBus, caseDesktop);
        TForm1& f = instance.form;
        int hangUps = 0;
        f.N20.onClick = [&] { ++hangUps; };
        std::vector<bool> quietAtSave; // port closed and the modem timers off at each save
        instance.onStep = [&](std::string_view step) {
            if (step == "SaveSettings")
                quietAtSave.push_back(!f.ComPort.Connected() && !f.TimerStatus.enabled() && !f.Timer1.enabled() &&
                                      !f.Timer4.enabled());
        };
        RunKorvelin(f, [&] {
            f.CheckBox2.setChecked(autoDisconnect);
            f.ComPort.SetPort("COM3");
            f.ComPort.Open();
            f.Timer1.setEnabled(true);
            f.Timer4.setEnabled(true);
            f.Exit1.click();
            EXPECT_TRUE(caseLoop.runUntilQuit(1000));
        });

        const auto exitAt = std::find(instance.steps.begin(), instance.steps.end(), autoDisconnect ? "N20Click" : "SaveSettings");
        Steps expected = {"SaveSettings", "Quit", "DestroyForm2", "UnregisterHotKeys", "SaveSettings"};
        if (autoDisconnect) expected.insert(expected.begin(), "N20Click");
        EXPECT_EQ(Steps(exitAt, instance.steps.end()), expected);
        EXPECT_EQ(hangUps, autoDisconnect ? 1 : 0);
        EXPECT_EQ(quietAtSave, (std::vector<bool>{true, true}));
        EXPECT_TRUE(caseDesktop.registeredHotKeys().empty());
    }
}

TEST_F(ShellTest, TheSessionsEndClicksExitOnce) {
    int exits = 0;
    form.Exit1.onClick = [&] {
        ++exits;
        form.Exit1Click();
    };
    run([&] {
        form.EndSession(false); // the session goes on
        EXPECT_FALSE(loop.quitRequested());
        // The desktop passes on each request: the session manager's, then SIGTERM.
        desktop.endSession();
        desktop.endSession();
    });
    EXPECT_TRUE(loop.quitRequested());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(std::count(app.steps.begin(), app.steps.end(), "Quit"), 1);
}

// The exit's saves, the traffic window's and the window's own all fail on such a folder: the
// user hears it once, and while the session ends not in a box that holds the logout.
TEST_F(ShellTest, ExitEndsTheProgramEvenWhenTheSettingsCannotBeSavedAndSaysSoOnce) {
    for (const bool sessionEnds : {false, true}) {
        SCOPED_TRACE(sessionEnds ? "the session ends" : "\"Выход\"");
        CaseMachine machine;
        // Plain references: clang 14 lets no lambda capture a structured binding.
        sim::SimLoop& caseLoop = machine.loop;
        sim::SimDesktop& caseDesktop = machine.desktop;
        Instance& instance = machine.instance;
        TForm1& f = instance.form;
        RunKorvelin(f, [&] {
            caseLoop.runFor(10);
            instance.registry.refuseWritesUnder(RegistryRoot::CurrentUser, "Software\\Korvelin");
            f.Edit7.setText("5"); // differs from what is stored, so the save is refused
            f.Form2->Form2.setBounds({40, 40, 120, 60}); // and so do the traffic window's bounds
            const int balloons = f.CoolTrayIcon1.balloon().serial;
            if (sessionEnds) caseDesktop.endSession();
            else f.Exit1.click();
            caseLoop.runUntilQuit(1000);
            EXPECT_EQ(f.CoolTrayIcon1.balloon().serial - balloons, sessionEnds ? 1 : 0);
        });
        EXPECT_TRUE(caseLoop.quitRequested());
        const std::string expected = "Failed to set data for 'Balans'";
        if (sessionEnds) {
            EXPECT_TRUE(caseDesktop.messageBoxes.empty());
            EXPECT_EQ(toUtf8(f.CoolTrayIcon1.balloon().text), expected);
        } else {
            ASSERT_EQ(caseDesktop.messageBoxes.size(), 1u);
            EXPECT_EQ(toUtf8(caseDesktop.messageBoxes.front().text), expected);
        }
        EXPECT_EQ(std::count(instance.steps.begin(), instance.steps.end(), "SaveSettings"), 2) << "both saves tried";
    }
}

TEST_F(ShellTest, TheSessionsEndDuringTheStartUpsWaitsEndsTheProgramUnshown) {
    app.plugModem();
    app.onStep = [&](std::string_view step) {
        if (step == "CheckSimState") desktop.endSession(); // arrives while the SIM check waits
    };
    bool looped = false;
    RunKorvelin(form, [&] { looped = true; });
    EXPECT_FALSE(looped);
    EXPECT_FALSE(form.Form1.visible());
    EXPECT_EQ(std::count(app.steps.begin(), app.steps.end(), "SaveSettings"), 2);
}

TEST_F(ShellTest, AnEscapedErrorIsReportedWithThePeriodRuleAndTheProgramGoesOn) {
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Нет связи", "Нет связи."},
        {"Unable to open com port (win error code: 2)", "Unable to open com port (win error code: 2)"},
        {"Готово.", "Готово."},
        {"", ""},
        // What sorts before "." gets none; digits and "/" sort after it.
        {"Нет ответа !", "Нет ответа !"},
        {"a,", "a,"},
        {"50%", "50%"},
        {"-", "-"},
        {"code 5", "code 5."},
        {"C:/", "C:/."},
    };
    run([&] {
        for (const Case& c : cases) {
            form.N19.onClick = [&c] { throw KorvelinError(ansi(c.message)); };
            desktop.press(kAlt, 'G');
            ASSERT_FALSE(desktop.messageBoxes.empty());
            EXPECT_EQ(desktop.messageBoxes.back().title, "Korvelin");
            EXPECT_EQ(toUtf8(desktop.messageBoxes.back().text), c.shown);
        }
        EXPECT_EQ(desktop.messageBoxes.size(), std::size(cases));
        EXPECT_TRUE(desktop.press(kAlt, '1')); // the program goes on
        exit();
    });
}

TEST_F(ShellTest, ABalloonIsCutAndReplacesTheOneShown) {
    form.ShowTrayBalloon(std::string(70, 'T'), std::string(300, 'x'));
    const TrayIcon::Balloon first = form.CoolTrayIcon1.balloon();
    EXPECT_EQ(first.title, std::string(63, 'T'));
    EXPECT_EQ(first.text, std::string(255, 'x'));
    EXPECT_EQ(first.timeoutMs, 10000);
    form.ShowTrayBalloon("", ansi("Ждите..."));
    EXPECT_EQ(form.CoolTrayIcon1.balloon().title, "");
    EXPECT_EQ(toUtf8(form.CoolTrayIcon1.balloon().text), "Ждите...");
    EXPECT_EQ(form.CoolTrayIcon1.balloon().serial, first.serial + 1);
}

// "Автозагрузка" shows at each opening of the tray menu whether the autostart entry exists,
// whatever the last click on it did.
TEST_F(ShellTest, EachOpeningOfTheTrayMenuMarksAutostartAsTheEntryIs) {
    run([&] {
        app.startWithSession();
        form.PopupMenu1Popup();
        EXPECT_TRUE(form.N2.checked());
        app.autostart.entries.clear(); // removed elsewhere
        form.PopupMenu1Popup();
        EXPECT_FALSE(form.N2.checked());

        app.autostart.refuse = true;
        form.dispatcher.run([&] { form.N2.click(); }); // refused: the mark is set all the same
        ASSERT_TRUE(form.N2.checked());
        form.PopupMenu1Popup();
        EXPECT_FALSE(form.N2.checked());
        exit();
    });
}

// A hotkey inside the start-up's SIM check runs "Опции", whose showing of the window waits for
// the start-up's own decision: a start hidden in the tray stays hidden.
TEST_F(ShellTest, TheWindowIsNotShownWhileItIsBeingCreated) {
    app.startWithSession();
    app.storeStartHidden();
    app.plugModem();
    app.onStep = [&](std::string_view step) {
        if (step == "CheckSimState") loop.at(loop.now() + 100, [&] { desktop.press(kAlt, '3'); });
    };
    bool shownInLoop = true;
    RunKorvelin(form, [&] {
        shownInLoop = form.Form1.visible();
        exit();
        loop.runUntilQuit(1000);
    });
    EXPECT_FALSE(shownInLoop);
    EXPECT_EQ(form.sPageControl1.activePage(), 2) << "the hotkey ran";
    EXPECT_EQ(desktop.taskbarHides, 0);
}

// A desktop without a tray host: the window is never hidden into it, at start or later.
TEST_F(ShellTest, WithoutATrayHostTheWindowStartsShownAndCloseMinimises) {
    struct Case {
        const char* name;
        bool startHidden;
        bool trayHost;
        bool shownAtStart;
        bool shownAfterClose;
        int minimised;
    };
    const Case cases[] = {
        {"tray host, start hidden", true, true, false, false, 0},
        {"tray host, start shown", false, true, true, false, 0},
        {"no tray host, start hidden", true, false, true, true, 1},
        {"no tray host, start shown", false, false, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimLoop caseLoop;
        sim::SimSerialBus caseBus{caseLoop};
        sim::SimDesktop caseDesktop;
        caseDesktop.setTrayHost(c.trayHost);
        Instance instance(caseLoop, caseBus, caseDesktop);
        TForm1& f = instance.form;
        if (c.startHidden) {
            instance.startWithSession();
            WriteRegistryFlag(&instance.registry, kStartHiddenKeyPath, kStartHiddenValue, true);
        }
        // What the window looks like at each change the view is told of.
        std::vector<std::pair<int, int>> heightAndMinimised;
        f.Form1.addObserver([&] { heightAndMinimised.emplace_back(f.Form1.clientHeight(), f.Form1.minimizeRequests()); });
        RunKorvelin(f, [&] {
            caseLoop.runFor(10);
            EXPECT_EQ(f.Form1.visible(), c.shownAtStart);
            EXPECT_EQ(caseDesktop.taskbarHides, c.shownAtStart && c.trayHost ? 1 : 0) << "no tray host: the taskbar keeps it";
            f.Form1.setClientHeight(TForm1::kExpandedHeight);
            heightAndMinimised.clear();
            f.dispatcher.run([&] { f.SystemCommandClose(); });
            EXPECT_EQ(f.Form1.visible(), c.shownAfterClose);
            EXPECT_EQ(f.Form1.minimizeRequests(), c.minimised);
            // One click is enough: the window is not resized once minimised, which would restore it.
            ASSERT_FALSE(heightAndMinimised.empty());
            EXPECT_EQ(heightAndMinimised.front().second, 0) << "compact before minimised";
            EXPECT_EQ(heightAndMinimised.back(), std::make_pair(int{TForm1::kCompactHeight}, c.minimised));
            f.dispatcher.run([&] { f.WindowMinimized(); }); // the title bar's minimise button
            EXPECT_EQ(f.Form1.visible(), c.shownAfterClose);
            const int focus = f.Form1.focusRequests();
            caseDesktop.press(kAlt, '2');
            EXPECT_TRUE(f.Form1.visible());
            EXPECT_EQ(f.Form1.focusRequests(), focus + 1) << "a page hotkey brings the window up";
            f.Exit1.click();
        });
    }
}

TEST_F(ShellTest, ATrayHostGoingAwayBringsTheHiddenWindowBackAndOneComingTakesItsTaskbarEntry) {
    run([&] {
        form.dispatcher.run([&] { form.SystemCommandClose(); });
        ASSERT_FALSE(form.Form1.visible());
        desktop.setTrayHost(false);
        EXPECT_TRUE(form.Form1.visible()) << "reachable again, from the taskbar";
        EXPECT_EQ(form.Form1.minimizeRequests(), 1);
        EXPECT_EQ(desktop.taskbarShows, 1);
        const int hides = desktop.taskbarHides;
        desktop.setTrayHost(true);
        EXPECT_EQ(desktop.taskbarHides, hides + 1);
        form.dispatcher.run([&] { form.SystemCommandClose(); });
        EXPECT_FALSE(form.Form1.visible()) << "the classic close again";
        exit();
    });
}

// A stick plugged in after start-up: the device events run the scan again.
TEST_F(ShellTest, AStickPluggedInLaterFillsAnEmptyPortFieldAndLeavesAStoredOne) {
    const std::string ports = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E978-E325-11CE-BFC1-08002BE10318}\\0001";
    struct Case {
        const char* name;
        const char* stored;
        const char* field;
    };
    const Case cases[] = {{"nothing stored", nullptr, "COM4"}, {"a stored port", "COM9", "COM9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimLoop caseLoop;
        sim::SimSerialBus caseBus{caseLoop};
        sim::SimDesktop caseDesktop;
        sim::SimHardwareWatch hardware;
        Instance instance(caseLoop, caseBus, caseDesktop);
        instance.platform.hardware = &hardware;
        if (c.stored) instance.registry.putText(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "COM", c.stored);
        TForm1& f = instance.form;
        RunKorvelin(f, [&] {
            caseLoop.runFor(10);
            EXPECT_EQ(f.Edit8.text(), c.stored ? c.stored : "");
            instance.registry.putText(RegistryRoot::LocalMachine, ports, "DriverDesc", "ZTE NMEA Device");
            instance.registry.putText(RegistryRoot::LocalMachine, ports, "AssignedPortForQCDevice", "COM4");
            caseBus.attach("COM4", instance.modem);
            hardware.changed();
            EXPECT_EQ(f.Label4.text(), "COM4");
            EXPECT_EQ(f.Edit8.text(), c.field);
            f.Exit1.click();
        });
    }
}

// No stick at start-up; it is plugged in, and later pulled out and plugged in again: each
// arrival gets the SIM check, so START works without a restart (and runs by itself with
// "АвтоСтарт"); an event that brings no new port changes nothing.
TEST_F(ShellTest, AStickPluggedInLaterGetsTheSimCheckAndStartWorks) {
    for (const bool autoModem : {false, true}) {
        SCOPED_TRACE(autoModem ? "АвтоСтарт on" : "АвтоСтарт off");
        CaseMachine machine;
        // Plain references: clang 14 lets no lambda capture a structured binding.
        sim::SimLoop& caseLoop = machine.loop;
        sim::SimDesktop& caseDesktop = machine.desktop;
        sim::SimHardwareWatch& hardware = machine.hardware;
        Instance& instance = machine.instance;
        if (autoModem) instance.registry.putText(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "AutoModem", "On");
        TForm1& f = instance.form;
        const auto sessionRuns = [&] { return f.Button3.visible() && f.ComPort.Connected(); };
        const auto simChecks = [&] {
            const std::vector<std::string>& log = instance.modem.commandLog();
            return std::count(log.begin(), log.end(), "AT+CPIN?");
        };
        RunKorvelin(f, [&] {
            caseLoop.runFor(10);
            ASSERT_FALSE(f.Button1.enabled());
            instance.plugModem();
            hardware.changed();
            EXPECT_EQ(f.Edit8.text(), "COM5");
            if (autoModem) {
                EXPECT_TRUE(sessionRuns()) << "the bring-up pressed START";
                EXPECT_FALSE(f.Timer2.enabled());
            } else {
                ASSERT_TRUE(f.Button1.enabled()) << "the SIM check enabled START";
                EXPECT_FALSE(sessionRuns());
                f.dispatcher.run([&] { f.Button1.click(); });
                EXPECT_TRUE(sessionRuns());
            }
            EXPECT_EQ(simChecks(), 1);
            hardware.changed(); // another device came: the stick's port is no news
            EXPECT_EQ(simChecks(), 1);
            EXPECT_TRUE(sessionRuns());

            instance.modem.unplug();
            hardware.changed();
            caseLoop.runFor(20000); // the signal poll finds the line dead
            ASSERT_EQ(caseDesktop.messageBoxes.size(), 1u);
            EXPECT_FALSE(sessionRuns());
            instance.modem.plugIn();
            hardware.changed();
            EXPECT_EQ(simChecks(), 2);
            EXPECT_EQ(sessionRuns(), autoModem);
            if (!autoModem) {
                EXPECT_TRUE(f.Button1.enabled() && f.Button1.visible());
            }
            EXPECT_EQ(caseDesktop.messageBoxes.size(), 1u);
            f.Exit1.click();
        });
    }
}

} // namespace
} // namespace korvelin
