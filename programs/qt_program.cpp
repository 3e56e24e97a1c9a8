#include "programs/qt_program.h"

#include <QApplication>
#include <QTimer>

#include "app/program.h"
#include "platform/qt/form1_view.h"
#include "platform/qt/pictures.h"
#include "platform/qt/tray_view.h"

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
    return RunKorvelin(form, [&] {
        if (atLoopStart) QTimer::singleShot(0, &app, [&] { atLoopStart(form); });
        app.exec();
    });
}

} // namespace korvelin
