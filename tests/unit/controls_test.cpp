#include <gtest/gtest.h>

#include "app/controls.h"

namespace korvelin {
namespace {

using namespace std::string_literals;

TEST(Controls, ObserversHearRealChangesOnly) {
    Edit edit("Edit1");
    int changes = 0;
    edit.addObserver([&] { ++changes; });
    edit.setText("COM3");
    edit.setText("COM3");
    edit.setEnabled(true); // enabled already
    edit.setVisible(false);
    EXPECT_EQ(changes, 2);
}

TEST(Controls, AStoredTextEndsAtItsFirstNul) {
    Memo memo("Memo3");
    memo.setText("\0\x04\x1f"s);
    EXPECT_EQ(memo.text(), "");
    memo.setText("Баланс\0 хвост"s);
    EXPECT_EQ(memo.text(), "Баланс");
    Label label("Label4");
    label.setText("COM5\0"s);
    EXPECT_EQ(label.text(), "COM5");
}

TEST(Controls, MenuItemsAndCheckBoxesRunTheirHandlersByTheirRules) {
    MenuItem item("N20", "Отключить");
    int itemRuns = 0;
    item.onClick = [&] { ++itemRuns; };
    item.setVisible(false);
    item.click(); // hidden but enabled: runs
    item.setEnabled(false);
    item.click(); // disabled: nothing
    item.setChecked(true); // a mark runs nothing
    EXPECT_EQ(itemRuns, 1);

    CheckBox box("CheckBox1");
    int boxRuns = 0;
    box.onClick = [&] { ++boxRuns; };
    box.setChecked(true); // a change by program runs the handler
    box.setChecked(true); // no change, no run
    box.setChecked(false);
    EXPECT_EQ(boxRuns, 2);
}

} // namespace
} // namespace korvelin
