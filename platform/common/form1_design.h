#pragma once

#include <string_view>

#include "app/controls.h"

namespace korvelin {

// Places of the options pane's controls on their pages, in the page's coordinates: the design
// gives only the pane, so the views of every toolkit lay its pages out from this one table.
struct PanePlace {
    std::string_view control;
    Bounds bounds;
};

inline constexpr PanePlace kOptionsPanePlaces[] = {
    // "COM порт"
    {"Label10", {8, 12, 130, 16}}, {"Edit8", {148, 10, 81, 21}},
    // "PIN код": the lock buttons share one place
    {"Button6", {8, 8, 105, 23}}, {"Button7", {8, 8, 105, 23}}, {"Edit6", {121, 9, 108, 21}},
    {"Button4", {8, 40, 105, 23}}, {"Edit1", {121, 41, 108, 21}},
    // "USSD, APN"
    {"Button2", {8, 8, 105, 23}}, {"Edit2", {121, 9, 108, 21}}, {"Button5", {8, 40, 105, 23}},
    {"AdvComboBox1", {121, 41, 108, 21}},
    // "USSD, APN": the notice box, and "Отмена" of an operator's menu beside it while one is open
    {"smsNotify", {8, 70, 166, 17}}, {"ussdCancel", {176, 67, 53, 23}},
    // "Подключение"
    {"Label5", {8, 9, 50, 16}}, {"Edit3", {60, 7, 169, 21}}, {"Label6", {8, 35, 50, 16}},
    {"Edit4", {60, 33, 169, 21}}, {"CheckBox1", {8, 62, 16, 16}}, {"Label8", {26, 62, 80, 16}},
    {"CheckBox2", {121, 62, 16, 16}}, {"Label11", {139, 62, 80, 16}},
    // "Стоимость"
    {"Label7", {8, 12, 150, 16}}, {"Edit5", {160, 10, 69, 21}}, {"Label9", {8, 42, 150, 16}},
    {"Edit7", {160, 40, 69, 21}}, {"dayLineCheck", {8, 68, 16, 16}}, {"dayLineLabel", {26, 68, 203, 16}},
    // "Расписание"
    {"Label12", {8, 12, 50, 16}}, {"sTimeStart", {60, 10, 80, 21}}, {"Label13", {8, 42, 50, 16}},
    {"sTimeStop", {60, 40, 80, 21}}, {"CheckBox3", {160, 12, 16, 16}}, {"Label14", {178, 12, 40, 16}},
    // "Разное"
    {"lbl1", {8, 6, 221, 16}}, {"sTrackBar1", {8, 26, 221, 26}}, {"lbl5", {8, 56, 221, 16}},
    // "Девайс"
    {"mmo1", {4, 4, 229, 81}},
    // "О Программе"
    {"lbl2", {8, 4, 221, 16}}, {"lbl3", {8, 22, 221, 42}}, {"lbl4", {8, 66, 221, 16}},
    // "Тариф"
    {"planAllowanceLabel", {8, 8, 150, 16}}, {"planAllowanceEdit", {160, 6, 69, 21}},
    {"planRenewalLabel", {8, 34, 112, 16}}, {"planRenewalEdit", {122, 32, 26, 21}},
    {"statisticsButton", {152, 31, 77, 23}},
    {"planHangUpCheck", {8, 60, 16, 16}}, {"planHangUpLabel", {26, 60, 203, 16}},
};

// The window's fonts at their design pixel heights: Tahoma 8 pt at 96 pixels per inch for the
// window and every control, except those named here.
inline constexpr int kForm1FontPixels = 11;
struct FontChoice {
    std::string_view control;
    const char* family;
    int pixels;
    bool bold;
};
inline constexpr FontChoice kForm1Fonts[] = {
    {"Label2", "Verdana", 13, false}, // operator
    {"Label3", "Verdana", 13, false}, // network type
    {"Label1", "Arial", 11, false},
    {"lbl2", "Tahoma", 11, true},
    {"lbl4", "Tahoma", 10, true},
    {"routeNote", "Tahoma", 10, false},
};

// The place of a control of the options pane; empty bounds for a control not there.
constexpr Bounds optionsPanePlace(std::string_view control) {
    for (const PanePlace& place : kOptionsPanePlaces)
        if (place.control == control) return place.bounds;
    return {};
}

} // namespace korvelin
