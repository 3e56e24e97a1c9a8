#pragma once

#include <functional>
#include <string>

#include "app/dispatch.h"

namespace korvelin::test_support {

// The message of the program error that `operation` raises; "" when it raises none.
inline std::string errorText(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const KorvelinError& error) {
        return error.what();
    }
    return {};
}

} // namespace korvelin::test_support
