// The frame the rest of the program lives in: the start-up sequence, the window's states, the
// tray menu's own commands, the hotkeys, the balloons and the two shutdown paths.
#include "app/form1.h"

#include "app/program.h"
#include "app/text.h"
#include "platform/desktop.h"
#include "platform/hardware_watch.h"

namespace korvelin {
namespace {

// The single-instance lock keeps the fixed name the first releases gave their mutex: those 19
// characters, not the program's path, so every copy of the program shares one lock.
constexpr const char* kInstanceLockName = "Application.ExeName";
// The Ports device class, where the device scan looks for the modem's AT port.
constexpr const char* kPortsClassKey =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E978-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kDevicePathPrefix = "\\\\.\\";

// The window's design font is 11 pixels high; the font check scales by its height over that.
constexpr int kDesignFontHeight = -11;
constexpr int kDesignPixelsPerInch = 96;
constexpr int kDesignScreenWidth = 1024;

constexpr int kBalloonTimeoutMs = 10000;
constexpr int kBalloonTextLimit = 255;
constexpr int kBalloonTitleLimit = 63;

struct HotKeyEntry {
    int id;
    char key;
};
// All with Alt alone. 1 to 8 open the options pane at that page; 9 to 12 click a menu item.
constexpr HotKeyEntry kHotKeys[] = {{1, '1'}, {2, '2'}, {3, '3'},  {4, '4'},  {5, '5'},  {6, '6'},
                                    {7, '7'}, {8, '8'}, {9, 'N'}, {10, '0'}, {11, 'G'}, {12, 'J'}};

bool modemPortExists(TForm1& form) {
    traceStep(form, "PortExists");
    return form.PortExists(kDevicePathPrefix + form.Edit8.text());
}

// A screen of other pixels per inch, and again one of another width, scales the fonts of the
// window's direct children by the window's font height over -11 (truncated). With the design
// font the factor is 1 and the fonts stay as designed.
void screenFontCheck(TForm1& form, const Desktop& desktop) {
    const int factor = kDesignFontHeight / -11;
    if (desktop.screenPixelsPerInch() != kDesignPixelsPerInch) form.fontScale *= factor;
    if (desktop.screenWidth() != kDesignScreenWidth) form.fontScale *= factor;
}

// A key that another program holds is simply missing; the others work.
void registerHotKeys(TForm1& form, Desktop& desktop) {
    for (const HotKeyEntry& hotKey : kHotKeys) {
        desktop.registerHotKey(hotKey.id, Desktop::kAlt, hotKey.key, [&form, id = hotKey.id] {
            form.dispatcher.run([&form, id] { form.HotKey(id); });
        });
    }
}

void stopModemTimers(TForm1& form) {
    form.TimerStatus.setEnabled(false);
    form.Timer1.setEnabled(false);
    form.Timer4.setEnabled(false);
}

} // namespace

void traceStep(TForm1& form, std::string_view step) {
    if (form.stepHook) form.stepHook(step);
}

// The tray icon's start-up event, raised while the main window is being created: the window
// stays hidden at start when the start-hidden flag is set.
// Without a tray host a hidden window could never be reached, so it starts shown.
void TForm1::CoolTrayIcon1Startup(bool& showMainForm) { showMainForm = !startHiddenFlag() || !trayHostPresent(); }

void TForm1::ScanPortsClass() { FindDevicePort(kPortsClassKey, RegistryRoot::LocalMachine, "DriverDesc"); }

// The start-up sequence. The device scan and the SIM check answer through the modem, with
// messages processed while they wait, so timers and hotkeys already run in here.
void TForm1::FormCreate() {
    Desktop* desktop = platform.desktop;
    traceStep(*this, "SingleInstance");
    if (desktop && !desktop->acquireInstanceLock(kInstanceLockName)) {
        // Another instance runs: nothing more happens here, nothing is shown or written, and
        // the program entry ends this process.
        secondInstance = true;
        return;
    }
    CoolTrayIcon1.setVisible(true);

    traceStep(*this, "ScreenFontCheck");
    if (desktop) screenFontCheck(*this, *desktop);
    traceStep(*this, "RegisterHotKeys");
    if (desktop) registerHotKeys(*this, *desktop);

    traceStep(*this, "FindDevicePort");
    ScanPortsClass();
    traceStep(*this, "ApplyStoredSettings");
    ApplyStoredSettings();
    Image1.setPicture("OFF");
    Image2.setPicture("OFF");
    ComPort.SetPort(Edit8.text());
    traceStep(*this, "TimerStatusTimer");
    TimerStatusTimer();
    TimerStatus.setEnabled(true);

    traceStep(*this, "AutostartValueExists");
    if (!AutostartValueExists(kAutostartName)) {
        // Started by hand: the window comes up expanded on the PIN page, ready for START.
        if (modemPortExists(*this)) Button1.setEnabled(true);
        Form1.setClientHeight(kExpandedHeight);
        N17.setChecked(true);
        for (Control* c : std::initializer_list<Control*>{&Button4, &Edit1, &Button6, &Button7, &Edit6})
            c->setEnabled(true);
    }

    if (platform.hardware) {
        modemPortPresent = platform.serial.present(kDevicePathPrefix + Edit8.text());
        platform.hardware->setChangeHandler([this] { dispatcher.run([this] { DevicesChanged(); }); });
    }
    if (desktop) desktop->setTrayHostHandler([this] { dispatcher.run([this] { TrayHostChanged(); }); });

    if (N3.checked()) {
        Timer2.setEnabled(true); // the automatic bring-up waits for the port
        return;
    }
    if (!modemPortExists(*this)) return;
    traceStep(*this, "CheckSimState");
    CheckSimState();
}

// Each time the window is shown: the program has no taskbar entry, only its tray icon.
void TForm1::FormShow() {
    if (platform.desktop && trayHostPresent()) platform.desktop->hideTaskbarEntry();
}

void TForm1::FormDestroy() {
    traceStep(*this, "UnregisterHotKeys");
    if (platform.desktop)
        for (const HotKeyEntry& hotKey : kHotKeys) platform.desktop->unregisterHotKey(hotKey.id);
    stopModemTimers(*this);
    ComPort.Close();
    traceStep(*this, "SaveSettings");
    SaveSettings();
}

// "Открыть" and the tray icon's double-click: a hidden window comes back at the height it had.
void TForm1::e1Click() {
    if (Form1.visible()) return;
    ShowWindow1Click();
    Form1.requestFocus();
}

// "Опции": from expanded and shown to compact and hidden, or the other way.
void TForm1::N17Click() {
    if (N17.checked()) {
        Form1.setClientHeight(kCompactHeight);
        N17.setChecked(false);
        HideWindow1Click();
        return;
    }
    Form1.setClientHeight(kExpandedHeight);
    N17.setChecked(true);
    ShowWindow1Click();
    Form1.requestFocus();
}

// The tray menu opens: "Автозагрузка" shows whether the program really starts with the session.
void TForm1::PopupMenu1Popup() { N2.setChecked(AutostartValueExists(kAutostartName)); }

// "Выход". The message loop stops once control is back in it; FormDestroy follows.
void TForm1::Exit1Click() {
    exiting = true;
    if (CheckBox2.checked()) {
        traceStep(*this, "N20Click");
        N20.click();
        carryBalanceAtExit();
    }
    stopModemTimers(*this);
    ComPort.Close();
    traceStep(*this, "SaveSettings");
    // A settings file that cannot be written is reported, but must not keep the program from
    // ending: the timers are off and the port is closed already.
    dispatcher.run([this] { SaveSettings(); });
    traceStep(*this, "Quit");
    platform.loop.quit();
}

void TForm1::HotKey(int id) {
    if (id >= 1 && id <= 8) {
        // A hidden window comes up through "Опции"; when its mark was set, that click hides it
        // again and the window stays hidden at the new page.
        if (!Form1.visible()) N17.click();
        Form1.setClientHeight(kExpandedHeight);
        sPageControl1.setActivePage(id - 1);
        // Without a tray host the window may sit minimised on the taskbar: it comes up.
        if (!trayHostPresent()) Form1.requestFocus();
        return;
    }
    if (id == 9) N15.click();
    if (id == 10) N18.click();
    if (id == 11) N19.click();
    if (id == 12) N20.click(); // runs while the item is hidden: it is enabled
}

// The title bar's close button, Alt+F4 and the window menu's close item hide the window.
// Compact first: a window manager takes a resize of a minimised window as a reason to restore
// it, so that the close would only fold the window.
void TForm1::SystemCommandClose() {
    Form1.setClientHeight(kCompactHeight);
    HideWindow1Click();
}

// The session's end runs the exit once: a request that comes again while the program is
// already ending (SIGTERM after the session manager's) is not a second exit.
void TForm1::EndSession(bool ending) {
    if (!ending) return;
    sessionEnding = true;
    if (!platform.loop.quitRequested()) Exit1.click();
}

// The saves of an ending program fail together, for one reason (a settings folder that cannot
// be written): the user hears it once. A box would hold a logout until it is clicked.
void TForm1::ReportError(const std::string& text) {
    if (exiting) {
        if (exitErrorReported) return;
        exitErrorReported = true;
        if (sessionEnding) {
            ShowTrayBalloon("", text);
            return;
        }
    }
    if (platform.desktop) platform.desktop->showErrorBox(kApplicationTitle, text);
}

// A new balloon replaces the one shown at once; balloons are not queued.
void TForm1::ShowTrayBalloon(const std::string& title, const std::string& text) {
    CoolTrayIcon1.showBalloon(copy(title, 1, kBalloonTitleLimit), copy(text, 1, kBalloonTextLimit),
                              kBalloonTimeoutMs);
}

// Shows the window; nothing while it is being created (the start-up decides then).
void TForm1::ShowWindow1Click() {
    if (creating) return;
    const bool wasHidden = !Form1.visible();
    Form1.setVisible(true);
    if (wasHidden) FormShow();
}

// Without a tray host the window is minimised instead, so that the taskbar can bring it back.
void TForm1::HideWindow1Click() {
    if (trayHostPresent()) Form1.setVisible(false);
    else Form1.requestMinimize();
    N17.setChecked(false);
}

bool TForm1::trayHostPresent() const { return !platform.desktop || platform.desktop->trayHostPresent(); }

// A tray host that goes away leaves a hidden window unreachable: it comes back minimised, with
// its taskbar entry. One that appears takes the window's taskbar entry again.
void TForm1::TrayHostChanged() {
    if (!platform.desktop) return;
    if (trayHostPresent()) {
        if (Form1.visible()) platform.desktop->hideTaskbarEntry();
        return;
    }
    platform.desktop->showTaskbarEntry();
    if (Form1.visible()) return;
    ShowWindow1Click();
    Form1.requestMinimize();
}

// Minimising hides the window into the tray, where there is one.
void TForm1::WindowMinimized() {
    if (trayHostPresent()) Form1.setVisible(false);
}

} // namespace korvelin
