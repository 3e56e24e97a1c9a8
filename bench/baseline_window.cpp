// The yardstick of the whole-process budgets: a bare Qt 6 window the size of the expanded main
// window (256x263) with the same nine-page tab widget and a tray icon, and nothing else. With
// KORVELIN_EXIT_AFTER_FIRST_PAINT=1 it ends once its window has first been painted, as the
// program does.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QWidget>

#include "programs/first_paint_exit.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.setFixedSize(256, 263);
    auto* pages = new QTabWidget(&window);
    pages->setGeometry(4, 143, 248, 116);
    for (const char* caption : {"COM порт", "PIN код", "USSD, APN", "Подключение", "Стоимость", "Расписание", "Разное",
                                "Девайс", "О Программе"})
        pages->addTab(new QWidget, QString::fromUtf8(caption));

    QPixmap picture(16, 16);
    picture.fill(Qt::darkGreen);
    QSystemTrayIcon tray{QIcon(picture)};
    tray.setToolTip(QStringLiteral("Baseline"));
    tray.show();

    korvelin::exitAfterFirstPaintWhenAsked(app, [] { QCoreApplication::exit(0); });
    window.show();
    return QApplication::exec();
}
