// korvelin.exe: the program on Windows, with its native windows on the Windows realisation.
#include <windows.h>

#include <memory>

#include "app/form1.h"
#include "app/program.h"
#include "platform/platform.h"
#include "platform/win32/app_data_files.h"
#include "platform/win32/credential_store.h"
#include "platform/win32/device_change_watch.h"
#include "platform/win32/form1_window.h"
#include "platform/win32/form2_window.h"
#include "platform/win32/messages_view.h"
#include "platform/win32/ras_dialup.h"
#include "platform/win32/run_key_autostart.h"
#include "platform/win32/statistics_window.h"
#include "platform/win32/tray_view.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_drives.h"
#include "platform/win32/win32_locale.h"
#include "platform/win32/win32_message_loop.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_serial_device.h"

// Each service below is a local whose address or reference goes into Platform, so they are
// declared first. Being destroyed in reverse order, they outlive platform, the form and every view
// made over it.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { // the program takes no arguments
    using namespace korvelin;
    win32::Win32MessageLoop loop;
    win32::Win32SerialDevice serial(loop);
    win32::Win32Registry registry;
    win32::RunKeyAutostart autostart(registry);
    win32::Win32Desktop desktop;
    win32::CredentialStore secrets;
    win32::Win32Drives drives;
    win32::RasDialUp dialup;
    win32::Win32Locale locale;
    win32::DeviceChangeWatch hardware;
    Platform platform{loop, serial, &desktop, &registry, &autostart, &secrets, &drives, &dialup, &locale};
    platform.hardware = &hardware;
    // The traffic history in %APPDATA%\Korvelin, kept across runs.
    win32::AppDataFiles files;
    platform.files = &files;

    // The form is made before its window and tray views and is destroyed after them, so those
    // views never outlive the model they show.
    TForm1 form(platform);
    win32::Form1Window window(form);
    win32::TrayView tray(form);
    // The form calls this for each traffic window it opens; each native window gets the form's
    // dispatcher along with its model.
    form.makeForm2View = [&form](TForm2& traffic) {
        return std::make_shared<win32::Form2Window>(traffic, form.dispatcher);
    };
    // The statistics window is made at the first showStatistics and reused after that. It is
    // declared after the form, so it goes before the form does.
    std::unique_ptr<win32::StatisticsWindow> statistics;
    form.showStatistics = [&form, &statistics] {
        if (!statistics) statistics = std::make_unique<win32::StatisticsWindow>(form);
        statistics->open();
    };
    form.setMessagesViewMaker([&form](MessagesWindow& messages) {
        return std::make_shared<win32::MessagesView>(messages, form.dispatcher);
    });
    // RunKorvelin gets the form and a function that runs the Win32 message loop. Its result is the
    // process's exit code.
    return RunKorvelin(form, [&] { loop.run(); });
}
