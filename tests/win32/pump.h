#pragma once

#include <windows.h>

#include "platform/message_loop.h"

namespace korvelin::win32 {

// Pumps until `done` or a generous bound: the bound only keeps a broken realisation from
// hanging the run, nothing here measures time.
template <typename Done>
bool pumpUntil(MessageLoop& loop, Done done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > 10000) return false;
        loop.processMessages();
        loop.sleep(1);
    }
    return true;
}

} // namespace korvelin::win32
