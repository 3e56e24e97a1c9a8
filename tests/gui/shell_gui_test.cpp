// The Qt views of the main window and the tray, the Qt desktop and the X11 hotkeys, on a
// virtual display (scripts/test.sh runs them under Xvfb; without a display they run offscreen
// and the hotkey test is skipped). Screenshots are kept in gui-artefacts/ of the test folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstring>

#include "app/form1.h"
#include "app/program.h"
#include "app/text.h"
#include "platform/linux/x11_hotkeys.h"
#include "platform/qt/form1_view.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/real_clock.h"
#include "platform/qt/tray_view.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_serial.h"
#include "tests/gui/gui_support.h"

namespace korvelin {
namespace {

using test_support::application;
using test_support::child;
using test_support::saveArtefact;
using test_support::waitFor;

// A label's or a button's caption; empty for other widgets (fields are empty at design).
QString captionOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return {};
}

// What a window manager sends when the title bar's close button is pressed: WM_DELETE_WINDOW.
bool askWindowSystemToClose(QWidget& window) {
    // The offscreen platform may offer the X11 interface too, with no connection behind it.
    if (QGuiApplication::platformName() != "xcb") return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply->atom;
        free(reply);
        return result;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}

struct GuiTest : ::testing::Test {
    QApplication& app = application();
    QtMessageLoop loop;
    RealClock clock{loop};
    sim::SimSerialBus bus{clock};
    sim::SimSerialDevice serial{bus};
    sim::SimDesktop desktop;
    Platform platform{loop, serial, &desktop};
    TForm1 form{platform};

};

TEST_F(GuiTest, TheWindowKeepsItsClientSizeAndTheStatusFramesTheirPlaces) {
    Form1View view(form);
    form.Form1.setVisible(true);
    ASSERT_TRUE(waitFor([&] { return view.isVisible(); }));
    EXPECT_EQ(view.size(), QSize(256, 143));
    EXPECT_EQ(view.windowTitle(), "Korvelin v2.2.3");
    const Qt::WindowFlags flags = view.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool); // no taskbar entry
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    const struct {
        const char* name;
        QRect place;
        const char* caption;
    } frames[] = {
        {"Bevel3", {8, 8, 241, 49}, nullptr},         {"Image5", {18, 22, 55, 20}, nullptr},
        {"Label2", {80, 14, 161, 16}, ""},            {"Label3", {80, 32, 161, 16}, ""},
        {"Bevel2", {8, 64, 241, 73}, nullptr},        {"Label1", {24, 75, 209, 14}, "Устройство не найдено"},
        {"Image2", {56, 108, 16, 10}, nullptr},       {"Image1", {184, 108, 16, 10}, nullptr},
        {"Button1", {96, 101, 65, 23}, "СТАРТ"},      {"Button3", {96, 101, 65, 23}, "СТОП"},
        {"sPageControl1", {8, 144, 241, 113}, nullptr},
    };
    for (const auto& frame : frames) {
        QWidget* widget = child(view, frame.name);
        if (!widget) continue;
        EXPECT_EQ(widget->geometry(), frame.place) << frame.name;
        if (frame.caption) {
            EXPECT_EQ(captionOf(widget), QString::fromUtf8(frame.caption)) << frame.name;
        }
    }
    EXPECT_FALSE(child(view, "Button1")->isEnabled());
    EXPECT_FALSE(child(view, "Button3")->isVisible());
    form.Image1.setPicture("OFF");
    EXPECT_EQ(child<QLabel>(view, "Image1")->pixmap().size(), QSize(16, 10));
    form.Image5.setPicture("SIGNAL3");
    EXPECT_EQ(child<QLabel>(view, "Image5")->pixmap().size(), QSize(55, 20));
    saveArtefact(view, "window-compact");

    form.Form1.setClientHeight(263);
    EXPECT_EQ(view.size(), QSize(256, 263));
    saveArtefact(view, "window-expanded");

    // The close button is the close command: the window hides and folds up.
    if (!askWindowSystemToClose(view)) GTEST_SKIP() << "no X display for the close request";
    ASSERT_TRUE(waitFor([&] { return !form.Form1.visible(); }));
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(form.Form1.clientHeight(), 143);
}

// A balloon of Qt's own is on screen.
bool balloonShown() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWidget* w) { return w->inherits("QBalloonTip") && w->isVisible(); });
}

// The icon sits in the tray host's panel. A balloon shown before that is taken away when the
// icon moves into the panel.
bool docked(const TrayView& tray) { return tray.icon()->geometry().topLeft() != QPoint(0, 0); }

// A panel's tray, as a desktop has one, for the tests that need the icon docked on screen.
class TrayHost {
public:
    ~TrayHost() {
        process_.kill();
        process_.waitForFinished();
    }
    // Empty when the tray is up; otherwise why there is none.
    std::string start() {
        if (QGuiApplication::platformName() != "xcb") return "no X display";
        if (QStandardPaths::findExecutable("trayer").isEmpty()) return "trayer missing";
        process_.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24"});
        if (!waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); })) return "the tray did not come up";
        return {};
    }

private:
    QProcess process_;
};

// Starts the tray host, or fails (on CI, which installs every tool, and where trayer is there
// but its tray did not come up) or skips the test; the test returns when it is not up.
void startTrayHost(TrayHost& host) {
    const std::string whyNot = host.start();
    if (whyNot.empty()) return;
    if (qEnvironmentVariableIsSet("CI") || whyNot == "the tray did not come up") FAIL() << whyNot;
    GTEST_SKIP() << whyNot;
}

// The operator and network type labels hold the longest texts a stick gives them, whole, inside
// their frame and clear of each other and of the signal picture.
TEST_F(GuiTest, TheLongestOperatorAndEveryNetworkTypeShowWhole) {
    Form1View view(form);
    form.Form1.setVisible(true);
    ASSERT_TRUE(waitFor([&] { return view.isVisible(); }));
    QLabel* op = child<QLabel>(view, "Label2");
    QLabel* type = child<QLabel>(view, "Label3");
    QWidget* frame = child(view, "Bevel3");
    QWidget* signal = child(view, "Image5");
    ASSERT_TRUE(op && type && frame && signal);

    // Operators as +ZDON and +COPS name them, 16 characters being the longest seen; network
    // types as +ZPAS gives them on ZTE sticks and "-----" after no answer.
    const char* operators[] = {"T-Mobile Austria", "Orange Austria", "MegaFon", "3"};
    const char* types[] = {"GPRS/EDGE", "Limited Service", "No Service", "HSDPA", "HSUPA", "HSPA", "WCDMA", "GSM/GPRS", "UMTS", "3G", "-----"};
    for (const char* name : operators) {
        form.Label2.setText(name);
        for (const char* networkType : types) {
            form.Label3.setText(networkType);
            QApplication::processEvents();
            EXPECT_LE(op->sizeHint().width(), op->width()) << name;
            EXPECT_LE(type->sizeHint().width(), type->width()) << networkType;
        }
    }
    EXPECT_TRUE(frame->geometry().contains(op->geometry()));
    EXPECT_TRUE(frame->geometry().contains(type->geometry()));
    EXPECT_FALSE(op->geometry().intersects(type->geometry()));
    EXPECT_FALSE(op->geometry().intersects(signal->geometry()));
    EXPECT_FALSE(type->geometry().intersects(signal->geometry()));
    form.Label2.setText("T-Mobile Austria");
    form.Label3.setText("GPRS/EDGE");
    QApplication::processEvents();
    saveArtefact(view, "status-labels");
}

// Whichever page is open, every tab in view shows whole, between the bar's left edge and its
// arrows: nine tabs do not fit the pane, and the bar scrolls by whole tabs.
TEST_F(GuiTest, NoPageShowsATabCut) {
    Form1View view(form);
    form.Form1.setClientHeight(263);
    form.Form1.setVisible(true);
    ASSERT_TRUE(waitFor([&] { return view.isVisible(); }));
    auto* pages = child<QTabWidget>(view, "sPageControl1");
    ASSERT_TRUE(pages);
    QTabBar* bar = pages->tabBar();
    for (int page = 0; page < pages->count(); ++page) {
        form.sPageControl1.setActivePage(page);
        QApplication::processEvents();
        int arrows = bar->width();
        for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
            if (arrow->isVisible()) arrows = std::min(arrows, arrow->x());
        int shown = 0;
        for (int tab = 0; tab < bar->count(); ++tab) {
            const QRect r = bar->tabRect(tab);
            if (r.right() < 0 || r.left() >= arrows) continue;
            ++shown;
            EXPECT_GE(r.left(), 0) << "page " << page << ", tab " << tab << " " << r.left() << ".." << r.right() << " arrows " << arrows;
            EXPECT_LT(r.right(), arrows) << "page " << page << ", tab " << tab << " " << r.left() << ".." << r.right() << " arrows " << arrows;
        }
        EXPECT_GE(shown, 2) << page;
        EXPECT_GE(bar->tabRect(page).left(), 0) << page;
        EXPECT_LT(bar->tabRect(page).right(), arrows) << page;
    }
}

// SIGTERM (the session's end) runs the program's exit, which ends the application; its window,
// its tray icon docked in a tray host and its balloon do not hold it up.
TEST_F(GuiTest, SigtermEndsTheApplicationThroughItsExitWithItsWindowTrayIconAndBalloonUp) {
    TrayHost trayHost;
    startTrayHost(trayHost);
    if (HasFatalFailure() || IsSkipped()) return;
    QTemporaryDir folder;
    QtDesktop qtDesktop(folder.path().toStdString());
    Platform desktopPlatform{loop, serial, &qtDesktop};
    TForm1 program(desktopPlatform);
    std::vector<std::string> steps;
    program.stepHook = [&](std::string_view step) { steps.emplace_back(step); };
    Form1View view(program);
    TrayView tray(program);
    int exitCode = -1;
    RunKorvelin(program, [&] {
        ASSERT_TRUE(waitFor([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }));
        ASSERT_TRUE(waitFor([&] { return docked(tray); }));
        program.ShowTrayBalloon("", ansi("Ждите..."));
        ASSERT_TRUE(waitFor(balloonShown));
        QTimer::singleShot(0, [] { raise(SIGTERM); });
        QTimer::singleShot(3000, [] { QCoreApplication::exit(1); }); // the loop did not end
        exitCode = loop.run();
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "Quit"), 1) << "through the program's exit";
}

// An empty text takes the balloon that is showing away, whatever comes next.
TEST_F(GuiTest, ABalloonWithAnEmptyTextTakesTheOneShowingAway) {
    TrayHost trayHost;
    startTrayHost(trayHost);
    if (HasFatalFailure() || IsSkipped()) return;
    TrayView tray(form);
    form.CoolTrayIcon1.setVisible(true);
    ASSERT_TRUE(waitFor([&] { return docked(tray); }));
    form.ShowTrayBalloon("", ansi("Ждите..."));
    ASSERT_TRUE(waitFor(balloonShown));
    form.ShowTrayBalloon("", "");
    EXPECT_TRUE(waitFor([] { return !balloonShown(); }, 2000)) << "its own timeout is 10 s";
}

// The session manager's "die" reaches the application as Qt's Quit event: the session's end,
// each time it comes (the program acts on the first), and never the window-closing quit of Qt
// itself.
TEST_F(GuiTest, ThePlatformsRequestToTerminateEndsTheSession) {
    QTemporaryDir lockFolder;
    int ends = 0;
    QtDesktop qtDesktop(lockFolder.path().toStdString());
    qtDesktop.setSessionEndHandler([&] { ++ends; });
    for (int i = 0; i < 2; ++i) {
        QEvent quit(QEvent::Quit);
        EXPECT_TRUE(QCoreApplication::sendEvent(qApp, &quit));
    }
    EXPECT_EQ(ends, 2);
}

TEST_F(GuiTest, EveryPageShowsItsCaptionAndItsControls) {
    Form1View view(form);
    form.Form1.setClientHeight(263);
    form.Form1.setVisible(true);
    auto* pages = child<QTabWidget>(view, "sPageControl1");
    ASSERT_TRUE(pages);
    const char* captions[] = {"COM порт", "PIN код",  "USSD, APN", "Подключение", "Стоимость",
                              "Расписание", "Разное", "Девайс",    "О Программе", "Тариф"};
    ASSERT_EQ(pages->count(), 10);
    EXPECT_EQ(pages->currentIndex(), 1); // "PIN код" first
    // Each page's controls with their captions ("" for fields), the hidden ones left out.
    const std::vector<std::vector<std::pair<const char*, const char*>>> content = {
        {{"Label10", "COM порт для NMEA"}, {"Edit8", ""}},
        {{"Button6", "PIN  (Выкл.)"}, {"Edit6", ""}, {"Button4", "Принять PIN"}, {"Edit1", ""}},
        {{"Button2", "USSD-запрос"}, {"Edit2", ""}, {"Button5", "Принять APN"}, {"AdvComboBox1", ""}},
        {{"Label5", "Логин"}, {"Edit3", ""}, {"Label6", "Пароль"}, {"Edit4", ""}, {"CheckBox1", ""},
         {"Label8", "АвтоПодкл."}, {"CheckBox2", ""}, {"Label11", "АвтоОткл."}},
        {{"Label7", "Цена за 1 Мбайт (руб.)"}, {"Edit5", ""}, {"Label9", "Текущий баланс (руб.)"}, {"Edit7", ""},
         {"dayLineCheck", ""}, {"dayLineLabel", "Трафик за день в окне \"Трафик\""}},
        {{"Label12", "Начало"}, {"sTimeStart", ""}, {"Label13", "Конец"}, {"sTimeStop", ""}, {"CheckBox3", ""},
         {"Label14", "Вкл."}},
        {{"lbl1", "Прозрачность окна \"Трафик\""}, {"sTrackBar1", ""}, {"lbl5", "0%"}},
        {{"mmo1", ""}},
        {{"lbl2", "Korvelin v2.2.3"},
         {"lbl3", "Программа предназначена для работы с девайсом ZTE-MF626 и ему подобным."},
         {"lbl4", "Korvelin developers"}},
        {{"planAllowanceLabel", "Трафик в месяц, МБайт"}, {"planAllowanceEdit", ""},
         {"planRenewalLabel", "День обновления"}, {"planRenewalEdit", ""}, {"statisticsButton", "Статистика"},
         {"planHangUpCheck", ""}, {"planHangUpLabel", "Отключать при 100%"}},
    };
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(captions[i]);
        form.sPageControl1.setActivePage(i);
        EXPECT_EQ(pages->currentIndex(), i);
        EXPECT_EQ(pages->tabText(i), QString::fromUtf8(captions[i]));
        QWidget* page = pages->widget(i);
        EXPECT_EQ(page->objectName(), i < 9 ? QString("sTabSheet%1").arg(i + 1) : QString("planPage"));
        for (const auto& [name, caption] : content[i]) {
            QWidget* widget = child(*page, name);
            if (!widget) continue;
            EXPECT_TRUE(widget->isVisible()) << name;
            EXPECT_TRUE(page->rect().contains(widget->geometry())) << name;
            EXPECT_EQ(captionOf(widget), QString::fromUtf8(caption)) << name;
        }
        saveArtefact(view, QString("page%1").arg(i + 1));
    }
    EXPECT_EQ(child<QComboBox>(view, "AdvComboBox1")->count(), 18);
    EXPECT_FALSE(child(view, "Button7")->isVisible());

    // The user's choice of page reaches the model; a click on a check box runs its handler.
    pages->setCurrentIndex(4);
    EXPECT_EQ(form.sPageControl1.activePage(), 4);
    int clicks = 0;
    form.CheckBox2.onClick = [&] { ++clicks; };
    child<QCheckBox>(view, "CheckBox2")->click();
    EXPECT_TRUE(form.CheckBox2.checked());
    EXPECT_EQ(clicks, 1);
}

// A page's controls are made when it is first shown, already in step with the model; the
// page the window starts on has its own from the start.
TEST_F(GuiTest, APageGetsItsControlsWhenFirstShown) {
    form.Edit8.setText("COM7");
    Form1View view(form);
    ASSERT_EQ(form.sPageControl1.activePage(), 1);
    EXPECT_NE(view.findChild<QWidget*>("Edit1"), nullptr);
    EXPECT_EQ(view.findChild<QWidget*>("Edit8"), nullptr);
    form.sPageControl1.setActivePage(0);
    auto* port = view.findChild<QLineEdit*>("Edit8");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->text(), "COM7");
    // A page first shown after the window takes the design font its controls ask for.
    form.Form1.setVisible(true);
    form.sPageControl1.setActivePage(8);
    auto* title = view.findChild<QLabel*>("lbl2");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->font().bold());
}

// The device information is shown in the colours of a field that can be typed into, as the
// desktop's theme has them: a dark theme's light text stays readable on its dark field.
TEST_F(GuiTest, TheDevicePageTakesTheThemesFieldColours) {
    // The theme goes back for the tests after this one, however this one ends.
    struct DarkTheme {
        const QPalette before = QApplication::palette();
        DarkTheme() {
            QPalette dark = before;
            dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
            dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
            QApplication::setPalette(dark);
        }
        ~DarkTheme() { QApplication::setPalette(before); }
    } theme;
    Form1View view(form);
    form.Form1.setVisible(true);
    form.sPageControl1.setActivePage(7);
    auto* device = child<QPlainTextEdit>(view, "mmo1");
    ASSERT_TRUE(device);
    const QImage sheet = device->viewport()->grab().toImage();
    EXPECT_EQ(sheet.pixelColor(sheet.width() / 2, sheet.height() - 2).name(), "#202020");
}

// The PIN fields and the password field never show what was typed; the other fields do.
TEST_F(GuiTest, TheSecretFieldsShowNoText) {
    Form1View view(form);
    for (const char* name : {"Edit1", "Edit4", "Edit6"})
        EXPECT_EQ(child<QLineEdit>(view, name)->echoMode(), QLineEdit::Password) << name;
    for (const char* name : {"Edit2", "Edit3", "Edit8"})
        EXPECT_EQ(child<QLineEdit>(view, name)->echoMode(), QLineEdit::Normal) << name;
}

// The port field takes typed "COM" letters and digits only; Ctrl+V is such a typed character
// and is dropped, while the keys that type nothing (Delete, Tab) keep their use.
TEST_F(GuiTest, ThePortFieldFiltersTypedCharactersOnly) {
    Form1View view(form);
    form.Form1.setClientHeight(263);
    form.sPageControl1.setActivePage(0);
    form.Form1.setVisible(true);
    auto* edit = child<QLineEdit>(view, "Edit8");
    ASSERT_TRUE(edit);
    const auto press = [edit](int key, const QString& text, Qt::KeyboardModifiers held = Qt::NoModifier) {
        test_support::pressKey(edit, key, text, held);
    };
    QApplication::clipboard()->setText("COM77");
    press(Qt::Key_C, "C");
    press(Qt::Key_X, "x");
    press(Qt::Key_5, "5");
    press(Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    EXPECT_EQ(form.Edit8.text(), "C5");
    press(Qt::Key_Backspace, "\b");
    EXPECT_EQ(form.Edit8.text(), "C");
    edit->setCursorPosition(0);
    press(Qt::Key_Delete, QString(QChar(0x7F)));
    EXPECT_EQ(form.Edit8.text(), "");

    edit->setFocus();
    ASSERT_EQ(view.focusWidget(), edit);
    press(Qt::Key_Tab, "\t");
    EXPECT_NE(view.focusWidget(), edit);
}

// The schedule's pickers: hours, minutes and seconds typed or stepped with the arrows, each
// change reaching the model (whose handler decides about the switch) and back.
TEST_F(GuiTest, TheTimePickersEditHoursMinutesAndSecondsWithKeysAndArrows) {
    Form1View view(form);
    form.Form1.setClientHeight(263);
    form.sPageControl1.setActivePage(5);
    form.Form1.setVisible(true);
    auto* picker = child<QTimeEdit>(view, "sTimeStart");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->text(), "00:00:00");
    EXPECT_FALSE(child(view, "CheckBox3")->isEnabled());
    const auto press = [picker](int key, const QString& text = {}) { test_support::pressKey(picker, key, text); };
    picker->setFocus();
    picker->setSelectedSection(QDateTimeEdit::HourSection);
    press(Qt::Key_1, "1");
    press(Qt::Key_4, "4");
    EXPECT_EQ(form.sTimeStart.text(), "14:00:00");
    EXPECT_TRUE(child(view, "CheckBox3")->isEnabled());
    picker->setCurrentSection(QDateTimeEdit::MinuteSection);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(form.sTimeStart.text(), "14:02:00");
    picker->setCurrentSection(QDateTimeEdit::SecondSection);
    press(Qt::Key_Down); // wraps round to the section's end
    EXPECT_EQ(form.sTimeStart.text(), "14:02:59");

    // A click selects the section under the mouse; typing replaces it.
    auto* line = picker->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    const QPoint inMinutes(line->fontMetrics().horizontalAdvance("14:0") + 2, line->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, inMinutes, line->mapToGlobal(inMinutes), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &click);
    }
    QApplication::processEvents();
    press(Qt::Key_3, "3");
    press(Qt::Key_7, "7");
    EXPECT_EQ(form.sTimeStart.text(), "14:37:59");

    form.sTimeStart.setSeconds(0);
    EXPECT_EQ(picker->text(), "00:00:00");
    EXPECT_FALSE(child(view, "CheckBox3")->isEnabled());
    saveArtefact(view, "schedule-pickers");
}

TEST_F(GuiTest, TheTrayMenuHoldsThePopupMenuInStepWithIt) {
    TrayView tray(form);
    QMenu* menu = tray.menu();
    const struct {
        const char* name;
        const char* caption; // "-" for a separator
        bool visible;
    } top[] = {
        {"e1", "Открыть", true},          {"N17", "Опции", true},
        {"N14", "-", true},               {"N1", "Вкл. Модем", true},
        {"N21", "-", true},               {"N19", "Подключить", true},
        {"N20", "Отключить", false},      {"N15", "Трафик", true},
        {"statisticsItem", "Статистика", true},
        {"N18", "ПереРегистрация", true}, {"N4", "Баланс", true},
        {"SMS1", "SMS", true},
        {"messagesItem", "Сообщения", false}, // shown by a program with a messages window
        {"N7", "Тип Сети", true},
        {"N16", "-", true},               {"N3", "АвтоСтарт", true},
        {"N2", "Автозагрузка", true},     {"N13", "-", true},
        {"Exit1", "Выход", true},
    };
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), static_cast<int>(std::size(top)));
    for (int i = 0; i < static_cast<int>(std::size(top)); ++i) {
        SCOPED_TRACE(top[i].name);
        QAction* action = actions[i];
        const bool separator = std::string(top[i].caption) == "-";
        EXPECT_EQ(action->isSeparator(), separator);
        if (!separator) {
            EXPECT_EQ(action->text(), QString::fromUtf8(top[i].caption));
        }
        EXPECT_EQ(action->isVisible(), top[i].visible);
        if (top[i].visible) {
            EXPECT_TRUE(action->isEnabled()); // Qt reports a hidden action as disabled
        }
        const QObject* named = action->menu() ? static_cast<QObject*>(action->menu()) : action;
        EXPECT_EQ(named->objectName(), top[i].name);
    }
    const struct {
        const char* menu;
        std::vector<const char*> items;
    } submenus[] = {{"N4", {"*100#", "*102#"}},
                    {"SMS1", {"Прочитать входящие", "Удалить прочитанные"}},
                    {"N7", {"AUTO", "GPRS/EDGE", "UMTS/HSDPA"}}};
    for (const auto& submenu : submenus) {
        auto* widget = menu->findChild<QMenu*>(submenu.menu);
        ASSERT_TRUE(widget) << submenu.menu;
        ASSERT_EQ(widget->actions().size(), static_cast<qsizetype>(submenu.items.size()));
        for (std::size_t i = 0; i < submenu.items.size(); ++i) {
            EXPECT_EQ(widget->actions()[i]->text(), QString::fromUtf8(submenu.items[i]));
            EXPECT_FALSE(widget->actions()[i]->isEnabled());
        }
    }

    // States follow the model; a check mark shows only while the item is checked.
    auto* n5 = menu->findChild<QAction*>("N5");
    auto* n3 = menu->findChild<QAction*>("N3");
    auto* n20 = menu->findChild<QAction*>("N20");
    EXPECT_FALSE(n3->isChecked());
    form.N5.setEnabled(true);
    form.N3.setChecked(true);
    form.N20.setVisible(true);
    EXPECT_TRUE(n5->isEnabled());
    EXPECT_TRUE(n3->isCheckable() && n3->isChecked());
    EXPECT_TRUE(n20->isVisible());

    // The tray icon: hidden until start-up puts it in place, hint "Korvelin", its own picture.
    EXPECT_FALSE(tray.icon()->isVisible());
    form.CoolTrayIcon1.setVisible(true);
    EXPECT_TRUE(tray.icon()->isVisible());
    EXPECT_EQ(tray.icon()->toolTip(), "Korvelin");
    EXPECT_FALSE(tray.icon()->icon().isNull());

    // "Открыть" and a double-click on the icon both open the hidden window.
    form.Form1.setClientHeight(143);
    menu->findChild<QAction*>("e1")->trigger();
    EXPECT_TRUE(form.Form1.visible());
    form.Form1.setVisible(false);
    if (!QDBusConnection::sessionBus().interface() ||
        !QDBusConnection::sessionBus().interface()->isServiceRegistered("org.kde.StatusNotifierWatcher")) {
        emit tray.icon()->activated(QSystemTrayIcon::Trigger); // a single click on a classic tray: nothing
        EXPECT_FALSE(form.Form1.visible());
    }
    emit tray.icon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(form.Form1.visible());

    // Each opening marks "Автозагрузка" from the autostart entry (there is none here).
    form.N2.setChecked(true);
    menu->popup({100, 100});
    EXPECT_FALSE(form.N2.checked());
    EXPECT_FALSE(menu->findChild<QAction*>("N2")->isChecked());
    if (waitFor([&] { return menu->isVisible(); })) saveArtefact(*menu, "tray-menu");
    menu->hide();
}

// A StatusNotifierItem host reports no double click: its single activation opens the window.
TEST_F(GuiTest, OnAStatusNotifierTrayASingleActivationOpensTheWindow) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    // On a desktop's own bus the tray host's watcher may already run; otherwise we play it.
    const bool played = !bus.interface()->isServiceRegistered(watcher) && bus.registerService(watcher);
    ASSERT_TRUE(played || bus.interface()->isServiceRegistered(watcher));
    TrayView tray(form);
    form.Form1.setVisible(false);
    // The host's kind is asked at the first activation.
    emit tray.icon()->activated(QSystemTrayIcon::Trigger);
    if (played) bus.unregisterService(watcher);
    EXPECT_TRUE(form.Form1.visible());
}

TEST_F(GuiTest, TheErrorBoxIsModalWhileTimersKeepRunning) {
    QTemporaryDir lockFolder;
    QtDesktop qtDesktop(lockFolder.path().toStdString());
    int ticks = 0;
    auto timer = loop.createTimer([&] { ++ticks; });
    timer->start(20);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int ticksWhenShown = -1;
    // Looks at the box until the timer has ticked five times under it; after ten seconds the
    // box is closed all the same, so a timer that stopped fails the test instead of hanging it.
    QTimer watch;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (ticksWhenShown < 0) ticksWhenShown = ticks;
        if (ticks - ticksWhenShown < 5 && waited.elapsed() < 10000) return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        saveArtefact(*box, "error-box");
        box->accept();
    });
    watch.start(50);
    const int ticksBefore = ticks;
    qtDesktop.showErrorBox(kApplicationTitle, ansi("Нет связи."));
    EXPECT_EQ(title, "Korvelin");
    EXPECT_EQ(text, QString::fromUtf8("Нет связи."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_GE(ticks - ticksBefore, 5); // the timer ticked all the while the box was up
}

// A key pressed while keys are being grabbed (the start-up grabs them) runs its action from the
// message loop, never inside the grab.
TEST_F(GuiTest, AHotKeyPressedWhileKeysAreGrabbedWaitsForTheMessageLoop) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no X display";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) {
        if (qEnvironmentVariableIsSet("CI")) FAIL() << "xdotool missing";
        GTEST_SKIP() << "xdotool missing";
    }
    X11HotKeys keys;
    int presses = 0;
    ASSERT_TRUE(keys.grab(5, Desktop::kAlt, '5', [&] { ++presses; }));
    QProcess::execute("xdotool", {"key", "alt+5"}); // no message is processed meanwhile
    ASSERT_TRUE(keys.grab(6, Desktop::kAlt, '6', [] {}));
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(waitFor([&] { return presses == 1; }));
}

TEST_F(GuiTest, AnX11HotKeyReachesItsAction) {
    KORVELIN_REQUIRE_X11_AND_XDOTOOL();
    // Another program holds Alt+G first: that key stays with it, the other eleven are ours.
    X11HotKeys otherProgram;
    int othersAltG = 0;
    ASSERT_TRUE(otherProgram.grab(99, Desktop::kAlt, 'G', [&] { ++othersAltG; }));

    QTemporaryDir lockFolder;
    QtDesktop qtDesktop(lockFolder.path().toStdString());
    Platform x11Platform{loop, serial, &qtDesktop};
    TForm1 x11Form(x11Platform);
    Form1View view(x11Form);
    int connects = 0;
    x11Form.N19.onClick = [&] { ++connects; };
    x11Form.dispatcher.run([&] { x11Form.FormCreate(); });
    ASSERT_FALSE(x11Form.secondInstance);
    x11Form.Form1.setClientHeight(143);
    x11Form.N17.setChecked(false);

    QProcess::execute("xdotool", {"key", "alt+3"});
    ASSERT_TRUE(waitFor([&] { return x11Form.Form1.visible(); }));
    EXPECT_EQ(x11Form.Form1.clientHeight(), 263);
    EXPECT_EQ(x11Form.sPageControl1.activePage(), 2);
    EXPECT_TRUE(x11Form.N17.checked());
    waitFor([&] { return view.isVisible(); });
    saveArtefact(view, "hotkey-alt3");

    // With NumLock on the key still works: every lock combination is grabbed.
    QProcess::execute("xdotool", {"key", "Num_Lock"});
    QProcess::execute("xdotool", {"key", "alt+8"});
    const bool numLockVariant = waitFor([&] { return x11Form.sPageControl1.activePage() == 7; });
    QProcess::execute("xdotool", {"key", "Num_Lock"});
    EXPECT_TRUE(numLockVariant);

    QProcess::execute("xdotool", {"key", "alt+g"});
    EXPECT_TRUE(waitFor([&] { return othersAltG == 1; }));
    EXPECT_EQ(connects, 0);
    x11Form.dispatcher.run([&] { x11Form.FormDestroy(); });
}

} // namespace
} // namespace korvelin
