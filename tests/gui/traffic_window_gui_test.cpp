// The traffic window's Qt view on a virtual display: its look and places, its window kind, its
// opacity, and the drag and Alt+N done with the real mouse and keyboard (xdotool). Screenshots
// are kept in gui-artefacts/ of the test folder.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGui/qguiapplication_platform.h>
#include <cstring>

#include "app/form1.h"
#include "app/text.h"
#include "platform/linux/registry_file.h"
#include "platform/qt/form1_view.h"
#include "platform/qt/form2_view.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/real_clock.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dialup.h"
#include "platform/sim/sim_serial.h"
#include "tests/gui/gui_support.h"

namespace korvelin {
namespace {

using namespace test_support;

void xdotool(const QStringList& arguments) { QProcess::execute("xdotool", arguments); }

// The visible drag outline, if one is shown.
QWidget* shownOutline() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "DragOutline" && w->isVisible()) return w;
    return nullptr;
}

// Whether the window's _NET_WM_STATE holds the hint that keeps it off the taskbar.
bool skipsTaskbar(QWidget& window) {
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return result;
    };
    const xcb_atom_t skip = atom("_NET_WM_STATE_SKIP_TASKBAR");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        found = std::find(atoms, atoms + xcb_get_property_value_length(reply) / 4, skip) != atoms + xcb_get_property_value_length(reply) / 4;
    }
    free(reply);
    return found;
}

// Where a window stands among the screen's windows, bottom first: the place of the root's
// child that holds it (its frame, under a window manager).
int stackingPlace(QWidget& window) {
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto tree = [c](xcb_window_t w) { return xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr); };
    auto w = static_cast<xcb_window_t>(window.winId());
    xcb_window_t root = 0;
    for (;;) {
        xcb_query_tree_reply_t* up = tree(w);
        if (!up) return -1;
        root = up->root;
        const xcb_window_t parent = up->parent;
        free(up);
        if (parent == root) break;
        w = parent;
    }
    xcb_query_tree_reply_t* all = tree(root);
    if (!all) return -1;
    const xcb_window_t* children = xcb_query_tree_children(all);
    const int count = xcb_query_tree_children_length(all);
    const int place = static_cast<int>(std::find(children, children + count, w) - children);
    free(all);
    return place < count ? place : -1;
}

void saveScreen(const QString& name, const QRect& area) {
    QDir().mkpath("gui-artefacts");
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    EXPECT_TRUE(screen.save("gui-artefacts/" + name + ".png"));
}

struct TrafficWindowGuiTest : ::testing::Test {
    QApplication& app = application();
    QtMessageLoop loop;
    RealClock clock{loop};
    sim::SimSerialBus bus{clock};
    sim::SimSerialDevice serial{bus};
    sim::SimLocale locale; // a comma separator
    QTemporaryDir folder;

    // Makes the traffic window with its view, as the program's start-up does.
    static Form2View& createWithView(TForm1& form) {
        Form2View* made = nullptr;
        form.makeForm2View = [&form, &made](TForm2& window) {
            auto view = std::make_shared<Form2View>(window, form.dispatcher);
            made = view.get();
            return view;
        };
        form.CreateForm2();
        form.makeForm2View = nullptr;
        return *made;
    }
};

TEST_F(TrafficWindowGuiTest, TheWindowIsABorderlessToolAboveAllWithItsLabelsInPlace) {
    sim::SimDesktop desktop;
    Platform platform{.loop = loop, .serial = serial, .desktop = &desktop, .locale = &locale};
    TForm1 form(platform);
    Form2View& view = createWithView(form);
    form.N15.click();
    ASSERT_TRUE(waitFor([&] { return view.isVisible(); }));

    const Qt::WindowFlags flags = view.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool); // no taskbar entry
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(view.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(view.geometry(), QRect(678, 70, 270, 31));
    EXPECT_EQ(child(view, "Panel1")->geometry(), QRect(0, 0, 270, 31));
    EXPECT_EQ(child(view, "Image5")->geometry(), QRect(4, 6, 55, 20));

    // Captions from their left edge, values up to their right edge.
    const struct {
        const char* name;
        int left;  // -1: right-aligned, up to `right`
        int right;
        int top;
        const char* text;
    } labels[] = {
        {"Label1", 68, -1, 2, "МБайт:"},   {"Label3", -1, 159, 2, "0,000"}, {"Label2", 68, -1, 14, "КБайт/с:"},
        {"Label4", -1, 159, 14, "0,00"},   {"Label5", 172, -1, 2, "Расход:"}, {"Label6", -1, 263, 2, "0,00"},
        {"Label8", 172, -1, 14, "Баланс:"}, {"Label9", -1, 263, 14, "0,00"},
    };
    for (const auto& l : labels) {
        auto* label = child<QLabel>(view, l.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(l.text)) << l.name;
        EXPECT_EQ(label->y(), l.top) << l.name;
        if (l.left >= 0) {
            EXPECT_EQ(label->x(), l.left) << l.name;
        } else {
            EXPECT_EQ(label->x() + label->width(), l.right) << l.name;
        }
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x66, 0, 0)) << l.name;
    }
    saveArtefact(view, "traffic-window");

    // A longer figure keeps its right edge and grows to the left.
    auto* traffic = child<QLabel>(view, "Label3");
    const int narrowLeft = traffic->x();
    form.Form2->Label3.setText("12345,678");
    EXPECT_EQ(traffic->x() + traffic->width(), 159);
    EXPECT_LT(traffic->x(), narrowLeft);
    EXPECT_GE(traffic->width(), traffic->sizeHint().width());
    form.Form2->Label9.setText("-1234,56");
    saveArtefact(view, "traffic-window-long-figures");

    const QImage look = view.grab().toImage();
    EXPECT_EQ(look.pixelColor(66, 28), QColor(0x88, 0xFF, 0xC4)); // the panel, below the captions

    form.sTrackBar1.setPosition(102);
    EXPECT_NEAR(view.windowOpacity(), 153 / 255.0, 0.01);
    form.sTrackBar1.setPosition(0);
    EXPECT_EQ(view.windowOpacity(), 1.0);

    form.N15.click();
    EXPECT_TRUE(waitFor([&] { return !view.isVisible(); }));
    form.DestroyForm2();
}

// The real mouse: a left drag shows the outline at the target and moves the window by the
// mouse's travel at the release, leaving no outline; a right drag does nothing; the click
// does not take the focus.
TEST_F(TrafficWindowGuiTest, TheMouseDragsTheWindowWithAnOutlineThatLeavesNoTrace) {
    KORVELIN_REQUIRE_X11_AND_XDOTOOL();
    QtDesktop desktop(folder.path().toStdString());
    Platform platform{.loop = loop, .serial = serial, .desktop = &desktop, .locale = &locale};
    TForm1 form(platform);
    Form2View& view = createWithView(form);
    form.N15.click();
    ASSERT_TRUE(waitFor([&] { return view.isVisible() && view.geometry().topLeft() == QPoint(678, 70); }));
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(skipsTaskbar(view));

    // Pressed on "Расход:", then 100 right and 20 down.
    xdotool({"mousemove", "--sync", "853", "77", "mousedown", "1"});
    xdotool({"mousemove", "--sync", "903", "87"});
    xdotool({"mousemove", "--sync", "953", "97"});
    ASSERT_TRUE(waitFor([&] { return shownOutline() && shownOutline()->geometry() == QRect(778, 90, 270, 31); }));
    EXPECT_EQ(view.geometry(), QRect(678, 70, 270, 31)); // the window waits for the release
    EXPECT_TRUE(form.Form2->Dragging);
    waitFor([] { return false; }, 300);
    saveScreen("traffic-window-drag", QRect(600, 40, 500, 120));

    xdotool({"mouseup", "1"});
    ASSERT_TRUE(waitFor([&] { return view.geometry() == QRect(778, 90, 270, 31); }));
    EXPECT_EQ(shownOutline(), nullptr);
    EXPECT_FALSE(form.Form2->Dragging);
    EXPECT_FALSE(view.isActiveWindow());
    waitFor([] { return false; }, 300);
    saveScreen("traffic-window-dropped", QRect(600, 40, 500, 120));

    xdotool({"mousemove", "--sync", "880", "100", "mousedown", "3"});
    xdotool({"mousemove", "--sync", "980", "150"});
    waitFor([] { return false; }, 200);
    EXPECT_EQ(shownOutline(), nullptr);
    xdotool({"mouseup", "3"});
    waitFor([] { return false; }, 200);
    EXPECT_EQ(view.geometry(), QRect(778, 90, 270, 31));
    form.DestroyForm2();
}

// Both windows stay on top of others; the traffic window dropped over the main window stays
// above it when the main window is raised or activated (a click on it, a hotkey).
TEST_F(TrafficWindowGuiTest, ItStaysAboveTheMainWindowWhenThatIsRaised) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no X display";
    sim::SimDesktop desktop;
    Platform platform{.loop = loop, .serial = serial, .desktop = &desktop, .locale = &locale};
    TForm1 form(platform);
    Form1View mainView(form);
    form.Form1.setVisible(true);
    ASSERT_TRUE(waitFor([&] { return mainView.isVisible(); }));
    Form2View& view = createWithView(form);
    const QPoint over = mainView.geometry().topLeft() + QPoint(10, 10);
    form.Form2->Form2.setBounds({over.x(), over.y(), 270, 31});
    form.N15.click();
    ASSERT_TRUE(waitFor([&] { return view.isVisible(); }));
    for (int round = 0; round < 2; ++round) {
        form.Form1.requestFocus();
        mainView.raise();
        EXPECT_TRUE(waitFor([&] { return stackingPlace(view) > stackingPlace(mainView); })) << round;
    }
    EXPECT_GE(stackingPlace(mainView), 0);
    saveScreen("traffic-window-over-main-window", QRect(mainView.geometry().topLeft() - QPoint(10, 10), QSize(300, 170)));
    form.DestroyForm2();
}

// Alt+N shows the window; dragged and made translucent, it comes back there after a restart.
TEST_F(TrafficWindowGuiTest, AltNShowsItAndPlaceAndOpacityOutliveARestart) {
    KORVELIN_REQUIRE_X11_AND_XDOTOOL();
    const std::string settings = folder.filePath("settings").toStdString();
    const auto run = [&](const std::function<void(TForm1&, Form2View&)>& steps) {
        QtDesktop desktop(folder.path().toStdString());
        FileRegistry registry(settings);
        Platform platform{.loop = loop, .serial = serial, .desktop = &desktop, .registry = &registry, .locale = &locale};
        TForm1 form(platform);
        Form1View mainView(form);
        form.dispatcher.run([&] { form.FormCreate(); });
        ASSERT_FALSE(form.secondInstance);
        Form2View& view = createWithView(form);
        steps(form, view);
        form.DestroyForm2();
        form.dispatcher.run([&] { form.FormDestroy(); });
    };
    run([&](TForm1& form, Form2View& view) {
        xdotool({"key", "alt+n"});
        ASSERT_TRUE(waitFor([&] { return view.isVisible(); }));
        EXPECT_TRUE(form.N15.checked());
        TForm2& window = *form.Form2;
        window.Image5.onMouseDown(MouseButton::Left, 10, 10);
        window.Image5.onMouseUp(MouseButton::Left, -590, 310); // 600 left and 300 down: half off the screen
        form.sTrackBar1.setPosition(102);
    });
    run([&](TForm1& form, Form2View& view) {
        EXPECT_EQ(form.Form2->Form2.bounds(), (Bounds{78, 370, 270, 31}));
        EXPECT_NEAR(view.windowOpacity(), 153 / 255.0, 0.01);
        EXPECT_EQ(form.lbl5.text(), "40%");
        // Stored as wanted, but hidden until START: Alt+N first takes the wish back, then shows it.
        xdotool({"key", "alt+n"});
        ASSERT_TRUE(waitFor([&] { return !form.N15.checked(); }));
        xdotool({"key", "alt+n"});
        ASSERT_TRUE(waitFor([&] { return view.isVisible(); }));
        EXPECT_EQ(view.geometry(), QRect(78, 370, 270, 31));
        waitFor([] { return false; }, 300);
        saveScreen("traffic-window-after-restart", QRect(0, 300, 500, 150));
    });
}

} // namespace
} // namespace korvelin
