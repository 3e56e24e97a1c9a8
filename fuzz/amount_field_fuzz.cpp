// The price and balance fields: keys typed at any caret, over any selection, go through the
// field's own key filter and land as the line editor puts them. Only digits and one separator
// get in, a digit behind the separator only while the decimals stay two, and a field that
// started empty or as a number without a sign always reads as a number unless it is empty or
// the separator alone. A written amount reads back as its value.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/form1.h"
#include "connection/amount.h"
#include "platform/sim/sim_dialup.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_serial.h"

namespace {

using namespace korvelin;

struct Window {
    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    sim::SimLocale locale;
    Platform platform{.loop = loop, .serial = serial, .locale = &locale};
    TForm1 form{platform};
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Everything after the separator, or nothing when there is none.
std::string::size_type decimals(const std::string& text, char separator) {
    const auto at = text.find(separator);
    return at == std::string::npos ? 0 : text.size() - at - 1;
}

bool digitsAndOneSeparator(const std::string& text, char separator) {
    int separators = 0;
    for (char c : text) {
        if (c == separator) ++separators;
        else if (!isDigit(c)) return false;
    }
    return separators <= 1;
}

// One key as the line editor takes it: the filter sees the selection's start, then a kept
// character replaces the selection and a backspace removes it, or the character before the
// caret when nothing is selected.
char typeAt(Edit& edit, char key, std::size_t caret, std::size_t selected) {
    edit.selStart = static_cast<int>(caret);
    const char accepted = edit.onKeyPress(key);
    if (accepted == 0) return 0;
    std::string text = edit.text();
    if (accepted == '\b') {
        if (selected > 0) text.erase(caret, selected);
        else if (caret > 0) text.erase(caret - 1, 1);
    } else {
        text.replace(caret, selected, 1, accepted);
    }
    edit.setText(text);
    return accepted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Window window;
    FuzzedDataProvider input(data, size);
    const char separator = input.ConsumeBool() ? ',' : '.';
    window.locale.separator = std::string(1, separator);
    Edit& edit = input.ConsumeBool() ? window.form.Edit5 : window.form.Edit7;

    // The field starts empty, as a figure the program wrote (a carried balance can be
    // negative), or as any text the settings held.
    std::string start;
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        break;
    case 1: {
        const int places = input.ConsumeIntegralInRange(0, 4);
        const double value = input.ConsumeFloatingPoint<double>();
        start = FormatAmount(places, value, separator);
        if (std::isfinite(value) && std::fabs(value) < 9.0e14) {
            const std::optional<double> read = parseAmount(start);
            const double tolerance = 0.5 * std::pow(10.0, -places) + 1e-4 + std::fabs(value) * 1e-15;
            if (!read || std::fabs(*read - value) > tolerance) std::abort();
        }
        break;
    }
    default:
        start = input.ConsumeRandomLengthString(16);
    }
    edit.setText(start);
    // Up to 64 keys keep any number-shaped field well inside what a double holds.
    const bool numeric = digitsAndOneSeparator(start, separator) && start.size() <= 32;

    static const char keys[] = "0123456789,.\b";
    for (int n = 0; n < 64 && input.remaining_bytes() > 0; ++n) {
        const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, sizeof keys - 1);
        const char key = pick < sizeof keys - 1 ? keys[pick] : input.ConsumeIntegral<char>();
        const std::string before = edit.text();
        const std::size_t caret = input.ConsumeIntegralInRange<std::size_t>(0, before.size());
        const std::size_t selected = input.ConsumeIntegralInRange<std::size_t>(0, before.size() - caret);
        const char accepted = typeAt(edit, key, caret, selected);
        const std::string& after = edit.text();

        if (accepted != 0) {
            if (isDigit(key) != isDigit(accepted) || (isDigit(key) && key != accepted)) std::abort();
            if ((key == ',' || key == '.') && accepted != separator) std::abort();
            if (key == '\b' && accepted != '\b') std::abort();
            if (!isDigit(key) && key != ',' && key != '.' && key != '\b') std::abort();
        }
        if (accepted == separator && (caret == 0 || before.find(separator) != std::string::npos)) std::abort();
        const auto separatorAt = before.find(separator);
        if (isDigit(accepted) && separatorAt != std::string::npos && caret > separatorAt && decimals(after, separator) > 2)
            std::abort();
        if (numeric) {
            if (!digitsAndOneSeparator(after, separator)) std::abort();
            if (!after.empty() && after != std::string(1, separator) && !parseAmount(after)) std::abort();
        }
    }
    return 0;
}
