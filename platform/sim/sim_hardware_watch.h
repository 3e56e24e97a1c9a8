#pragma once

#include <functional>

#include "platform/hardware_watch.h"

namespace korvelin::sim {

// The simulated machine's device events: the test says when devices came or went.
class SimHardwareWatch : public HardwareWatch {
public:
    void setChangeHandler(std::function<void()> onChange) override { onChange_ = std::move(onChange); }
    // Serial devices came or went; the program is told at once.
    void changed() {
        if (onChange_) onChange_();
    }

private:
    std::function<void()> onChange_;
};

} // namespace korvelin::sim
