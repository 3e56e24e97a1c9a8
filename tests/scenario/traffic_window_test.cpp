/*
 * Scenario tests of the small traffic window (TForm2) that the main window (TForm1) owns. A
 * fixture builds TForm1 on a simulated loop, serial bus, desktop, registry and locale, makes the
 * traffic window the way start-up does, and collects every error report. The tests cover opacity
 * read from the registry and passed through the trackbar, dragging by an outline, stored bounds
 * brought back onto a screen, damaged stored values, what creation fills in, the Alt+N toggle, and
 * a full restart of the program. The window's bounds are stored as binary under Software\Korvelin,
 * and its flags and opacity as text under the StrKey subkey.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/form1.h"
#include "app/program.h"
#include "app/text.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dialup.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"

namespace korvelin {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr auto kUser = RegistryRoot::CurrentUser;
const std::string kKey = "Software\\Korvelin";
const std::string kStrKey = "Software\\Korvelin\\StrKey";

// Packs left, top, right and bottom as four 32-bit little-endian numbers, 16 bytes in all; going
// through uint32 makes a negative edge keep its two's-complement bytes, so -1 becomes FF FF FF FF.
RegistryValue storedBounds(int left, int top, int right, int bottom) {
    std::string bytes;
    for (int edge : {left, top, right, bottom})
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>(static_cast<std::uint32_t>(edge) >> (8 * b) & 0xFF);
    return {RegistryType::Binary, bytes};
}

// Turns edges into a Bounds with width and height, so edges(10, 20, 280, 51) is {10, 20, 270, 31}.
Bounds edges(int left, int top, int right, int bottom) { return {left, top, right - left, bottom - top}; }

// The main window on one simulated machine, its errors collected as the default error report
// would show them; the traffic window is made as the start-up makes it.
struct TrafficWindowTest : ::testing::Test {
    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    sim::SimDesktop desktop;
    sim::SimRegistry registry;
    sim::SimLocale locale; // a comma separator
    // The desktop, registry and locale are passed as pointers to the fixture's own members, so the
    // tests can inspect them directly.
    Platform platform{.loop = loop, .serial = serial, .desktop = &desktop, .registry = &registry, .locale = &locale};
    std::unique_ptr<TForm1> form;
    std::vector<std::string> reports;

    TForm2& create() {
        // Replacing the unique_ptr destroys any earlier main window, so every call starts a fresh
        // program on the same machine state.
        form = std::make_unique<TForm1>(platform);
        // The reporter is set before CreateForm2, so reports raised while the stored values are
        // read are caught.
        form->dispatcher.setReporter([this](const std::string& text) { reports.push_back(text); });
        form->CreateForm2();
        return *form->Form2;
    }
    // Stores and drops the traffic window, then makes the program again on the same machine.
    TForm2& restart() {
        // Destroying the window writes its bounds and opacity, which the next create() reads back.
        form->DestroyForm2();
        return create();
    }
    void storeOpacity(const std::string& text) { registry.putText(kUser, kStrKey, "Transparency", text); }
};

TEST_F(TrafficWindowTest, StoredOpacityGoesThroughTheTrackbarAndIsStoredAsItEndedUp) {
    struct Case {
        const char* stored; // nullptr: missing
        int opacity;
        int position;
        const char* perCent;
    } cases[] = {
        {nullptr, 255, 0, "0%"}, {"255", 255, 0, "0%"},  {"128", 128, 127, "50%"}, {"51", 51, 204, "80%"},
        {"20", 51, 204, "80%"},  {"0", 51, 204, "80%"},  {"300", 51, 204, "80%"},  // low 8 bits: 44
        {"-1", 255, 0, "0%"},    {"511", 255, 0, "0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        // A fresh registry for each case, so no case sees the value left by the one before.
        registry = sim::SimRegistry();
        if (c.stored) storeOpacity(c.stored);
        TForm2& window = create();
        EXPECT_EQ(window.Form2.opacity(), c.opacity);
        EXPECT_EQ(form->sTrackBar1.position(), c.position);
        EXPECT_EQ(form->lbl5.text(), c.perCent);
        form->DestroyForm2();
        // Destroying the window stores the opacity as it ended up, so an out-of-range value is
        // replaced by its clamped value.
        EXPECT_EQ(registry.text(kUser, kStrKey, "Transparency"), std::to_string(c.opacity));
    }
    // Out-of-range numbers are clamped silently; only text that is not a number is reported.
    EXPECT_THAT(reports, IsEmpty());
}

TEST_F(TrafficWindowTest, TheTrackbarSetsOpacityAndTransparencyInPerCent) {
    TForm2& window = create();
    struct Case {
        int position;
        const char* perCent;
    } cases[] = {{0, "0%"}, {51, "20%"}, {102, "40%"}, {127, "50%"}, {153, "60%"}, {204, "80%"}, {1, "0%"}, {203, "80%"}};
    for (const Case& c : cases) {
        form->sTrackBar1.setPosition(c.position);
        EXPECT_EQ(window.Form2.opacity(), 255 - c.position) << c.position;
        EXPECT_EQ(form->lbl5.text(), c.perCent) << c.position;
    }
    // The trackbar only goes up to 204, so 300 lands there and opacity is 255 - 204 = 51.
    form->sTrackBar1.setPosition(300); // the trackbar keeps to its range
    EXPECT_EQ(window.Form2.opacity(), 51);
    form->sTrackBar1.setPosition(40);
    // Opacity 255 - 40 = 215 is written only when the window is destroyed, and is read back by the
    // new one.
    EXPECT_EQ(restart().Form2.opacity(), 215); // stored only when the window goes
}

TEST_F(TrafficWindowTest, ALeftDragOnAnyControlMovesTheWindowByTheMousesTravel) {
    TForm2& window = create();
    // Sets a known 270 by 31 place, so every control's drag can be checked from it.
    window.Form2.setBounds(edges(100, 100, 370, 131));
    for (Control* control : window.controls()) {
        SCOPED_TRACE(control->name());
        const Bounds before = window.Form2.bounds();
        // The press holds screen drawing and outlines the window where it stands.
        control->onMouseDown(MouseButton::Left, 5, 7);
        EXPECT_EQ(desktop.screenDrawingsHeld, 1);
        EXPECT_THAT(desktop.outlines, ElementsAre(window.boundsRect()));
        control->onMouseMove(60, 17);
        // The mouse has moved (100, 20) from the press at (5, 7), so the outline is shifted by
        // that amount.
        control->onMouseMove(105, 27);
        // The outline shows the target; the window waits for the release.
        const ScreenRect target{before.left + 100, before.top + 20, before.left + 370, before.top + 51};
        EXPECT_THAT(desktop.outlines, ElementsAre(target));
        EXPECT_EQ(window.DragRect, target);
        EXPECT_EQ(window.Form2.bounds(), before);
        control->onMouseUp(MouseButton::Left, 105, 27);
        // The window moves by the mouse's travel and keeps its 270 by 31 size.
        EXPECT_EQ(window.Form2.bounds(), (Bounds{before.left + 100, before.top + 20, 270, 31}));
        EXPECT_THAT(desktop.outlines, IsEmpty()); // no trace
        EXPECT_EQ(desktop.screenDrawingsHeld, 0);
        EXPECT_FALSE(window.Dragging);
    }
}

TEST_F(TrafficWindowTest, OnlyTheLeftButtonDragsAndOnlyDuringADrag) {
    TForm2& window = create();
    const Bounds design = window.Form2.bounds();
    // With no press before it, neither a move nor a release starts or ends a drag.
    window.Label3.onMouseMove(50, 50); // no press: nothing
    window.Label3.onMouseUp(MouseButton::Left, 50, 50);
    window.Panel1.onMouseDown(MouseButton::Right, 5, 5);
    window.Panel1.onMouseMove(105, 25);
    window.Panel1.onMouseUp(MouseButton::Right, 105, 25);
    EXPECT_EQ(window.Form2.bounds(), design);
    // A right-button drag never draws an outline.
    EXPECT_EQ(desktop.outlineDraws, 0);

    window.Panel1.onMouseDown(MouseButton::Left, 5, 5);
    window.Panel1.onMouseMove(105, 25);
    window.Panel1.onMouseUp(MouseButton::Right, 105, 25); // another button's release: the drag goes on
    EXPECT_TRUE(window.Dragging);
    EXPECT_EQ(desktop.outlines.size(), 1u);
    // A press while the last release never came ends that drag without a trace first.
    window.Panel1.onMouseDown(MouseButton::Left, 10, 10);
    // The stale outline is taken away and a new one drawn at the window's unchanged place.
    EXPECT_THAT(desktop.outlines, ElementsAre(window.boundsRect()));
    window.Panel1.onMouseUp(MouseButton::Left, 10, 10);
    // The release comes where the press was, so the window stays at its design place.
    EXPECT_EQ(window.Form2.bounds(), design);
    EXPECT_THAT(desktop.outlines, IsEmpty());

    // Hidden by Alt+N in the middle of a drag: the outline goes, the window stays.
    form->N15.click();
    window.Label4.onMouseDown(MouseButton::Left, 5, 5);
    window.Label4.onMouseMove(55, 5);
    // Hiding the window during the drag ends it, so the release that follows moves nothing.
    form->N15.click();
    EXPECT_THAT(desktop.outlines, IsEmpty());
    EXPECT_EQ(desktop.screenDrawingsHeld, 0);
    window.Label4.onMouseUp(MouseButton::Left, 55, 5);
    EXPECT_EQ(window.Form2.bounds(), design);
}

TEST_F(TrafficWindowTest, BoundsAreStoredAtTheKeyAndComeBackUnlessNoScreenShowsThem) {
    // Two screens: 1024 by 768 at the origin, and a second from x 1024 to 2304 that is 1024 pixels
    // tall.
    desktop.screens = {{0, 0, 1024, 768}, {1024, 0, 2304, 1024}};
    struct Case {
        const char* what;
        RegistryValue stored;
        Bounds restored;
    } cases[] = {
        {"missing", {RegistryType::Binary, ""}, TForm2::kDesignBounds},
        {"as stored", storedBounds(10, 20, 280, 51), edges(10, 20, 280, 51)},
        {"half off the left edge", storedBounds(-135, 70, 135, 101), edges(-135, 70, 135, 101)},
        {"on the second screen", storedBounds(2100, 900, 2370, 931), edges(2100, 900, 2370, 931)},
        {"right of every screen", storedBounds(3000, 500, 3270, 531), edges(2034, 500, 2304, 531)},
        {"below the first screen", storedBounds(100, 900, 370, 931), edges(100, 737, 370, 768)},
        {"above and left of all", storedBounds(-900, -400, -630, -369), edges(0, 0, 270, 31)},
        // No window could have these: the design's place instead, and that is what is stored.
        {"cut short", {RegistryType::Binary, storedBounds(10, 20, 280, 51).data.substr(0, 9)}, TForm2::kDesignBounds},
        {"right before left", storedBounds(280, 20, 10, 51), TForm2::kDesignBounds},
        {"no height", storedBounds(10, 20, 280, 20), TForm2::kDesignBounds},
        {"smaller than the design", storedBounds(10, 20, 200, 51), TForm2::kDesignBounds},
        {"wider than every screen", storedBounds(0, 20, 1300, 51), TForm2::kDesignBounds},
        {"edges far apart", storedBounds(-2147483647 - 1, 0, 2147483647, 31), TForm2::kDesignBounds},
    };
    // Whatever place was restored is stored again on destroy, so a rejected value is replaced by
    // the design's place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry = sim::SimRegistry();
        registry.put(kUser, kKey, "Traffik", c.stored);
        EXPECT_EQ(create().Form2.bounds(), c.restored);
        form->DestroyForm2();
        const Bounds& r = c.restored;
        EXPECT_EQ(*registry.value(kUser, kKey, "Traffik"),
                  storedBounds(r.left, r.top, r.left + r.width, r.top + r.height));
    }
    // On a screen too small for the design's place, that place comes inside it.
    desktop.screens = {{0, 0, 640, 480}};
    // The design's place is pulled inside the 640-pixel screen, so its left edge becomes 640 - 270
    // = 370, both for a missing value and for one wider than the screen.
    for (const RegistryValue& stored : {RegistryValue{RegistryType::Binary, ""}, storedBounds(0, 0, 900, 31)}) {
        registry = sim::SimRegistry();
        registry.put(kUser, kKey, "Traffik", stored);
        EXPECT_EQ(create().Form2.bounds(), edges(370, 70, 640, 101));
        form->DestroyForm2();
    }
    EXPECT_THAT(reports, IsEmpty());
}

TEST_F(TrafficWindowTest, ADamagedStoredValueIsReportedAndTheWindowGoesOnWithItsDefaults) {
    struct Case {
        const char* what;
        RegistryValue bounds; // type None: missing
        const char* opacity;  // nullptr: missing
        const char* report;
        Bounds place;
        int opacityAfter;
    } cases[] = {
        {"bounds as text", {RegistryType::Sz, std::string("1,2,3,4\0", 8)}, "128",
         "Invalid data type for 'Traffik'", TForm2::kDesignBounds, 128},
        {"bounds too long", {RegistryType::Binary, std::string(17, '\x01')}, "128",
         "Invalid data type for 'Traffik'", TForm2::kDesignBounds, 128},
        {"opacity no number", storedBounds(10, 20, 280, 51), "abc", "'abc' is not a valid integer value.",
         edges(10, 20, 280, 51), 255},
        {"opacity empty", storedBounds(10, 20, 280, 51), "", "'' is not a valid integer value.", edges(10, 20, 280, 51), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry = sim::SimRegistry();
        reports.clear();
        registry.put(kUser, kKey, "Traffik", c.bounds);
        storeOpacity(c.opacity);
        TForm2& window = create();
        EXPECT_THAT(reports, ElementsAre(c.report));
        EXPECT_EQ(window.Form2.bounds(), c.place);
        EXPECT_EQ(window.Form2.opacity(), c.opacityAfter);
        EXPECT_EQ(form->sTrackBar1.position(), 255 - c.opacityAfter);
        // The figures are written into the window all the same.
        EXPECT_EQ(form->lbl6.text(), "1");
        EXPECT_EQ(window.Label3.text(), "0,000");
        EXPECT_EQ(window.Label9.text(), "0,00");
    }
}

TEST_F(TrafficWindowTest, CreationFillsTheWindowAndSetsTheReadyFlagLast) {
    form = std::make_unique<TForm1>(platform);
    EXPECT_EQ(form->lbl6.text(), "0");
    std::vector<std::string> flagAtOpacity;
    // Records the flag each time the trackbar changes, to show that the opacity is applied while
    // the flag is still 0.
    form->sTrackBar1.addObserver([&] { flagAtOpacity.push_back(form->lbl6.text()); });
    storeOpacity("128");
    form->CreateForm2();
    const TForm2& window = *form->Form2;
    EXPECT_EQ(flagAtOpacity, std::vector<std::string>{"0"});
    EXPECT_EQ(form->lbl6.text(), "1");
    EXPECT_FALSE(window.Form2.visible());
    EXPECT_EQ(window.Form2.text(), "Traffic");
    const std::pair<const Control*, const char*> texts[] = {
        {&window.Label1, "МБайт:"}, {&window.Label3, "0,000"},  {&window.Label2, "КБайт/с:"}, {&window.Label4, "0,00"},
        {&window.Label5, "Расход:"}, {&window.Label6, "0,00"}, {&window.Label8, "Баланс:"},  {&window.Label9, "0,00"},
    };
    for (const auto& [label, text] : texts) EXPECT_EQ(toUtf8(label->text()), text) << label->name();
    // The window starts with the main window's current signal picture.
    EXPECT_EQ(window.Image5.picture(), form->Image6.picture());
    form->DestroyForm2();
    // Destroying the window clears the flag back to 0.
    EXPECT_EQ(form->lbl6.text(), "0"); // nothing writes into a window that is gone
}

TEST_F(TrafficWindowTest, TrafficTwiceShowsAndHidesAndStoresTheFlagLeavingThePlace) {
    TForm2& window = create();
    // A place partly off the screen must survive every show and hide unchanged.
    window.Form2.setBounds(edges(-100, 700, 170, 731));
    const Bounds place = window.Form2.bounds();
    for (bool shown : {true, false, true, false}) {
        form->N15.click();
        EXPECT_EQ(form->N15.checked(), shown);
        EXPECT_EQ(window.Form2.visible(), shown);
        // Each click stores the new state at once, as On or Off.
        EXPECT_EQ(registry.text(kUser, kStrKey, "Traffic"), shown ? "On" : "Off");
        EXPECT_EQ(window.Form2.bounds(), place);
    }
    // Only the two showings touch the taskbar; the hides do not.
    EXPECT_EQ(desktop.taskbarHides, 2); // each showing keeps it off the taskbar
    EXPECT_EQ(form->Form1.focusRequests(), 0); // and takes no focus
}

TEST_F(TrafficWindowTest, StartShowsTheWindowWhenWantedAndGivesTheFocusBackToTheMainWindow) {
    TForm2& window = create();
    struct Case {
        bool wanted;
        bool mainVisible;
        bool shown;
        int focusRequests;
    } cases[] = {{true, true, true, 1}, {true, false, true, 0}, {false, true, false, 0}};
    for (const Case& c : cases) {
        form->N15.setChecked(c.wanted);
        form->Form1.setVisible(c.mainVisible);
        window.show(); // the opposite of what START leaves, where it hides
        const int focusBefore = form->Form1.focusRequests();
        form->showTrafficWindowForSession();
        EXPECT_EQ(window.Form2.visible(), c.shown);
        EXPECT_EQ(form->Form1.focusRequests() - focusBefore, c.focusRequests);
    }
    // The signal picture reaches the window's own image.
    form->setTrafficWindowSignal("SIGNAL4");
    EXPECT_EQ(window.Image5.picture(), "SIGNAL4");
}

TEST_F(TrafficWindowTest, AltNBeforeTheWindowExistsOnlyMarksTheWish) {
    form = std::make_unique<TForm1>(platform);
    // With no traffic window yet, Alt+N still checks the item and stores the wish; the calls after
    // it do nothing and create no window.
    form->N15.click();
    form->showTrafficWindowForSession();
    form->setTrafficWindowSignal("SIGNAL3");
    EXPECT_TRUE(form->N15.checked());
    EXPECT_EQ(registry.text(kUser, kStrKey, "Traffic"), "On");
    EXPECT_FALSE(form->Form2);
}

// Dragged half off the screen and made translucent, the window comes back there after a
// restart of the whole program.
TEST_F(TrafficWindowTest, PlaceAndOpacityOutliveARestart) {
    // Each run builds a whole program on its own desktop but shares the loop and registry, so
    // anything stored by the first run is read by the second; after inLoop, Exit1 asks to quit and
    // the loop is allowed up to 1000 ms.
    const auto runProgram = [&](sim::SimDesktop& machine, const std::function<void(TForm1&)>& inLoop) {
        Platform services{.loop = loop, .serial = serial, .desktop = &machine, .registry = &registry, .locale = &locale};
        TForm1 f(services);
        RunKorvelin(f, [&] {
            inLoop(f);
            f.Exit1.click();
            loop.runUntilQuit(1000);
        });
    };
    sim::SimDesktop first;
    runProgram(first, [](TForm1& f) {
        f.HotKey(9); // Alt+N
        TForm2& window = *f.Form2;
        window.Label8.onMouseDown(MouseButton::Left, 3, 3);
        window.Label8.onMouseMove(203, 3);
        window.Label8.onMouseUp(MouseButton::Left, 203, 3); // 200 right: part of it leaves the screen
        // Position 102 gives opacity 255 - 102 = 153, shown as 40 %.
        f.sTrackBar1.setPosition(102);
    });
    sim::SimDesktop second;
    runProgram(second, [](TForm1& f) {
        // 878 is the design's left of 678 plus the 200 dragged; the place is kept because part of
        // the window is still on a screen.
        EXPECT_EQ(f.Form2->Form2.bounds(), (Bounds{878, 70, 270, 31}));
        EXPECT_EQ(f.Form2->Form2.opacity(), 153);
        EXPECT_EQ(f.lbl5.text(), "40%");
        EXPECT_TRUE(f.N15.checked());
    });
    // Neither run showed a message box, so nothing was reported while the values were stored or
    // read back.
    EXPECT_THAT(first.messageBoxes, IsEmpty());
    EXPECT_THAT(second.messageBoxes, IsEmpty());
}

} // namespace
} // namespace korvelin
