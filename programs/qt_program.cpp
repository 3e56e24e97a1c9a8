/*
 * Sets up the Qt application and runs the main window's model with its Qt views.
 * prepareApplication is called before runWithQtViews in both mains. runWithQtViews builds the
 * model, its window and tray views, and the makers the model calls for traffic windows, the
 * statistics view and the messages view. It then hands RunKorvelin a function that runs Qt's event
 * loop, and returns RunKorvelin's result. Every view lives on runWithQtViews' stack, so each is
 * gone once the loop has returned.
 */
#include "programs/qt_program.h"

#include <QApplication>
#include <QTimer>

#include "app/program.h"
#include "platform/message_loop.h"
#include "platform/platform.h"
#include "platform/qt/form1_view.h"
#include "platform/qt/form2_view.h"
#include "platform/qt/messages_view.h"
#include "platform/qt/pictures.h"
#include "platform/qt/statistics_view.h"
#include "platform/qt/tray_view.h"
#include "programs/first_paint_exit.h"

namespace korvelin {

void prepareApplication(QApplication& app) {
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setWindowIcon(windowIcon());
    app.setQuitOnLastWindowClosed(false);
}

int runWithQtViews(QApplication& app, Platform& platform, const std::function<void(TForm1&)>& atLoopStart) {
    TForm1 form(platform);
    Form1View window(form);
    TrayView tray(form);
    form.makeForm2View = [&form](TForm2& window) { return std::make_shared<Form2View>(window, form.dispatcher); };
    std::unique_ptr<StatisticsView> statistics;
    form.showStatistics = [&form, &statistics] {
        if (!statistics) statistics = std::make_unique<StatisticsView>(form);
        statistics->open();
    };
    form.setMessagesViewMaker([&form](MessagesWindow& window) {
        return std::make_shared<MessagesView>(window, form.dispatcher);
    });
    // The first-paint hook ends the run by asking platform.loop to quit. The lambda holds platform
    // by reference, and platform outlives app.exec().
    exitAfterFirstPaintWhenAsked(app, [&platform] { platform.loop.quit(); });
    return RunKorvelin(form, [&] {
        // The zero timer is queued before exec() starts, so atLoopStart runs on the loop's first
        // pass. Its reference captures of form and atLoopStart stay valid because both outlive
        // exec().
        if (atLoopStart) QTimer::singleShot(0, &app, [&] { atLoopStart(form); });
        app.exec();
    });
}

} // namespace korvelin
