#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/form1.h"
#include "app/text.h"
#include "modem/reply_collector.h"
#include "platform/serial_device.h"
#include "platform/sim/sim_dialup.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_services.h"
#include "platform/sim/simulated_modem.h"

namespace korvelin::test_support {

// A serial line to a scripted modem on virtual time: each command line gets the answer the
// test wrote for it, echoed and framed as a stick frames it, `latencyMs` later. A command
// without an answer gets none at all.
class ScriptedModem : public SerialDevice {
public:
    explicit ScriptedModem(sim::SimLoop& loop) : loop_(loop) {}

    std::set<std::string> ports{"COM5"};        // the port names that exist
    std::map<std::string, std::string> answers; // command -> answer line(s), or an error result
    // Decides the answer per command when set (the map is not used then).
    std::function<std::string(const std::string& command)> answerFor;
    int latencyMs = 20;
    // Replies as a stick's bytes, each chunk its own read `afterMs` after the command; a
    // command it gives chunks for is answered by them alone.
    struct Chunk {
        int afterMs;
        std::string bytes;
    };
    std::function<std::vector<Chunk>(const std::string& command)> rawReply;
    bool unplugged = false;                     // present but gone: writes and purges fail
    // The device opens but refuses this setting; the open fails with 31 (device failed).
    std::optional<OpenStage> refusesSetting;

    struct Line {
        std::int64_t at;
        std::string command;
    };
    std::vector<Line> lines;                    // every command line written, with its time
    std::string written;                        // every byte written
    std::vector<std::string> probed;            // device paths probed
    int purges = 0;

    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const Line& l : lines) out.push_back(l.command);
        return out;
    }
    int count(const std::string& command) const {
        int n = 0;
        for (const Line& l : lines) n += l.command == command;
        return n;
    }
    // Pulled out under the open port, as a port whose line is watched tells it: the failure
    // comes through the message loop, and every write and purge fails from then on.
    void pullOut() {
        unplugged = true;
        if (open_) loop_.at(loop_.now(), [this] { notifyLineFailure(); });
    }

    int open(const std::string& portName) override {
        if (open_) return 0;
        stage_ = OpenStage::Device;
        if (!ports.count(portName) || unplugged) return 2;
        if (refusesSetting) {
            stage_ = *refusesSetting;
            return 31;
        }
        open_ = true;
        name_ = portName;
        return 0;
    }
    OpenStage failedOpenStage() const override { return stage_; }
    void close() override {
        if (!open_) return;
        open_ = false;
        ++session_;
        input_.clear();
    }
    bool isOpen() const override { return open_; }
    int write(const std::string& bytes) override {
        if (!open_) return 6;
        if (unplugged) return 31;
        written += bytes;
        for (char c : bytes) {
            if (c == '\n') continue;
            if (c != '\r') {
                pending_ += c;
                continue;
            }
            answer(pending_);
            pending_.clear();
        }
        return 0;
    }
    std::string read(int maxCount) override {
        std::string out = input_.substr(0, static_cast<std::size_t>(maxCount));
        input_.erase(0, out.size());
        return out;
    }
    int bytesWaiting() const override { return static_cast<int>(input_.size()); }
    int purge(bool input, bool) override {
        if (!open_) return 0;
        if (unplugged) return 31;
        ++purges;
        if (input) input_.clear();
        return 0;
    }
    bool probe(const std::string& devicePath) override {
        probed.push_back(devicePath);
        const std::string name = devicePath.substr(4);
        return !unplugged && ports.count(name) && !(open_ && name_ == name);
    }

private:
    void answer(const std::string& command) {
        lines.push_back({loop_.now(), command});
        if (rawReply) {
            const std::vector<Chunk> chunks = rawReply(command);
            for (const Chunk& chunk : chunks) deliver(chunk.afterMs, chunk.bytes);
            if (!chunks.empty()) return;
        }
        std::string body;
        if (answerFor) {
            body = answerFor(command);
        } else if (const auto it = answers.find(command); it != answers.end()) {
            body = it->second;
        }
        if (body.empty()) return;
        const std::string framed = isErrorResult(body) ? "\r\n" + body + "\r\n" : "\r\n" + body + "\r\n\r\nOK\r\n";
        deliver(latencyMs, command + "\r" + framed);
    }

    void deliver(int afterMs, std::string bytes) {
        const std::uint64_t session = session_;
        loop_.at(loop_.now() + afterMs, [this, session, bytes = std::move(bytes)] {
            if (session != session_ || !open_) return;
            input_ += bytes;
            notifyReceive(static_cast<int>(input_.size()));
        });
    }

    sim::SimLoop& loop_;
    bool open_ = false;
    OpenStage stage_ = OpenStage::Device;
    std::string name_;
    std::uint64_t session_ = 0;
    std::string pending_;
    std::string input_;
};

// The answers of a healthy ZTE stick with its SIM ready.
inline std::map<std::string, std::string> healthyStick() {
    return {
        {"AT+CPIN?", "+CPIN: READY"},
        {"AT+CSQ", "+CSQ: 17,99"},
        {"AT+ZDON?", "+ZDON: \"Beeline\",\"Beeline\",\"250\",\"99\""},
        {"AT+ZPAS?", "+ZPAS: \"GPRS/EDGE\",\"CS_PS\""},
        {"ATI", "Manufacturer: ZTE INCORPORATED\r\nModel: MF626\r\nRevision: BD_MF626V1.0.0B05\r\n"
                "IMEI: 351234567890123\r\n+GCAP: +CGSM,+DS,+ES"},
    };
}

// The main window on virtual time with a scripted modem on COM5.
struct ModemRig {
    sim::SimLoop loop;
    ScriptedModem modem{loop};
    sim::SimRegistry registry;
    Platform platform{loop, modem, nullptr, &registry};
    TForm1 form{platform};
    std::vector<std::string> reports; // texts of the default error report

    ModemRig() {
        form.dispatcher.setReporter([this](const std::string& text) { reports.push_back(text); });
        form.Edit8.setText("COM5");
        form.ComPort.SetPort("COM5");
        modem.answers = healthyStick();
    }

    // The balloon shown last, in UTF-8; "" when none was shown.
    std::string balloon() const { return toUtf8(form.CoolTrayIcon1.balloon().text); }
    int balloons() const { return form.CoolTrayIcon1.balloon().serial; }

    void storeSetting(const std::string& name, const std::string& text) {
        registry.putText(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", name, text);
    }
};

// The main window with the scripted modem, the simulated dial-up service and a Russian
// locale: connections dialled and hung up on virtual time.
struct ConnectionRig : ModemRig {
    sim::SimDialUp dialup{loop};
    sim::SimLocale locale;

    ConnectionRig() {
        platform.dialup = &dialup;
        platform.locale = &locale;
    }
};

// The main window on virtual time with the simulated stick on COM3: real framing, delays,
// SIM, USSD answers and SMS store. Records every balloon, in order, in UTF-8.
struct StickRig {
    sim::SimLoop loop;
    sim::SimulatedModem stick;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    sim::SimRegistry registry;
    sim::SimAutostart autostart;
    Platform platform{loop, serial, nullptr, &registry, &autostart};
    TForm1 form{platform};
    std::vector<std::string> reports;  // texts of the default error report
    std::vector<std::string> balloons; // every balloon's text
    std::vector<std::string> titles;   // and its title

    StickRig() {
        bus.attach("COM3", stick);
        form.dispatcher.setReporter([this](const std::string& text) { reports.push_back(text); });
        form.Edit8.setText("COM3");
        form.ComPort.SetPort("COM3");
        form.CoolTrayIcon1.addObserver([this] {
            const TrayIcon::Balloon& b = form.CoolTrayIcon1.balloon();
            if (b.serial == seen_) return;
            seen_ = b.serial;
            balloons.push_back(toUtf8(b.text));
            titles.push_back(toUtf8(b.title));
        });
    }

    // START as a click runs it, then the 3 s until the SMS items come.
    void startSession() {
        form.Button1.click();
        loop.runFor(3100);
    }
    // The command lines the stick received from the `from`-th on.
    std::vector<std::string> commandsSince(std::size_t from) const {
        const auto& log = stick.commandLog();
        return {log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end()};
    }
    std::string lastBalloon() const { return balloons.empty() ? std::string() : balloons.back(); }
    // The balloons shown from the `from`-th on.
    std::vector<std::string> balloonsSince(std::size_t from) const {
        return {balloons.begin() + static_cast<std::ptrdiff_t>(std::min(from, balloons.size())), balloons.end()};
    }

private:
    int seen_ = 0;
};

// The session as STOP leaves it, with the lamps red: the stick was pulled out.
inline void expectSessionEndedByAVanishedStick(const TForm1& f) {
    EXPECT_EQ(f.Image1.picture(), "ER");
    EXPECT_EQ(f.Image2.picture(), "ER");
    EXPECT_TRUE(f.Button1.visible());
    EXPECT_FALSE(f.Button3.visible());
    EXPECT_TRUE(f.Edit8.enabled());
    EXPECT_FALSE(f.Timer1.enabled() || f.Timer4.enabled());
    EXPECT_FALSE(f.N5.enabled() || f.Button2.enabled());
    EXPECT_EQ(f.CoolTrayIcon1.icon(), "TRAY");
    EXPECT_FALSE(f.ComPort.Connected());
}

// The stick pulled out `unpluggedAfter` ms after the menu item's click in a running session
// (before the click when negative), then five minutes: one report, the session ended as STOP
// ends it, and "Выход" still ends the program with the settings saved and nothing more said.
// `check` looks at what the item's own exchange left between the two.
inline void pullOutAroundAClick(std::int64_t unpluggedAfter, MenuItem TForm1::*item,
                                const std::function<void(const TForm1&)>& check) {
    SCOPED_TRACE(unpluggedAfter);
    StickRig rig;
    rig.startSession();
    rig.stick.setUssdDelay(5000);
    if (unpluggedAfter < 0) rig.stick.unplug();
    else rig.loop.at(rig.loop.now() + unpluggedAfter, [&] { rig.stick.unplug(); });
    rig.form.dispatcher.run([&] { (rig.form.*item).click(); }); // as the menu's click runs it
    rig.loop.runFor(5 * 60000);
    EXPECT_EQ(rig.reports, std::vector<std::string>{"WriteFile function failed (win error code: 31)"});
    expectSessionEndedByAVanishedStick(rig.form);
    check(rig.form);

    rig.form.Exit1.click();
    EXPECT_TRUE(rig.loop.quitRequested());
    EXPECT_EQ(rig.registry.text(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "COM"), "COM3");
    EXPECT_EQ(rig.reports.size(), 1u);
}

} // namespace korvelin::test_support
