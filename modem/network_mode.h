#pragma once

#include "app/form1.h"

namespace korvelin {

// One radio mode of the "Тип Сети" menu: the stored "Network" value, the command its item
// sends at once, its part of START's initialisation line, and the item that carries its mark.
struct NetworkMode {
    const char* stored;
    const char* command;
    const char* modePart;
    MenuItem TForm1::*item;
};

// "AUTO" puts the stick back on automatic selection when chosen, but START then sends no
// mode at all: the stick keeps whatever it was last told.
inline constexpr NetworkMode kNetworkModes[] = {
    {"AUTO", "AT+ZSNT=0,0,0\r\n", "", &TForm1::N10},
    {"GPRS", "AT+ZSNT=1,0,0\r\n", "+ZSNT=1,0,0;", &TForm1::N8},
    {"3G", "AT+ZSNT=2,0,0\r\n", "+ZSNT=2,0,0;", &TForm1::N9},
};

} // namespace korvelin
