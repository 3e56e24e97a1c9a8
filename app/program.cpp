#include "app/program.h"

#include "platform/desktop.h"
#include "platform/message_loop.h"

namespace korvelin {

int RunKorvelin(TForm1& form, const std::function<void()>& runMessageLoop) {
    Desktop* desktop = form.platform.desktop;
    if (desktop) {
        form.dispatcher.setReporter([&form](const std::string& text) { form.ReportError(text); });
        // The session's end (or SIGTERM) comes as a handled window message.
        desktop->setSessionEndHandler([&form] { form.dispatcher.run([&form] { form.EndSession(true); }); });
    }

    form.creating = true;
    form.dispatcher.run([&form] {
        traceStep(form, "CoolTrayIcon1Startup");
        bool show = true;
        form.CoolTrayIcon1Startup(show);
        form.showAtStart = show;
    });
    form.dispatcher.run([&form] { form.FormCreate(); });
    form.creating = false;
    if (form.secondInstance) return 0;

    traceStep(form, "CreateForm2");
    form.dispatcher.run([&form] { form.CreateForm2(); });
    // "Выход" (or the session's end) may already have run inside a wait of the start-up: then
    // the loop has nothing left to do and the window is not shown.
    if (!form.platform.loop.quitRequested()) {
        if (form.showAtStart) form.dispatcher.run([&form] { form.ShowWindow1Click(); });
        runMessageLoop();
    }

    form.exiting = true; // the loop may also have ended without "Выход"
    traceStep(form, "DestroyForm2");
    form.dispatcher.run([&form] { form.DestroyForm2(); });
    form.dispatcher.run([&form] { form.dropMessagesWindow(); });
    form.dispatcher.run([&form] { form.FormDestroy(); });
    return 0;
}

} // namespace korvelin
