#include <gtest/gtest.h>

#include "connection/amount.h"
#include "platform/sim/sim_dialup.h"

namespace korvelin {
namespace {

TEST(FormatAmount, HoldsFourDecimalsThenRoundsHalfUpWithTheLocaleSeparator) {
    struct Case {
        int decimals;
        double value;
        const char* comma;
    } cases[] = {
        {2, 2.675, "2,68"},      // binary 2.67499999..., held to 2.6750 first
        {3, 1.23456, "1,235"},
        {2, 0, "0,00"},
        {3, 0, "0,000"},
        {3, 1.024, "1,024"},
        {2, 3.0, "3,00"},
        {2, 0.125, "0,13"},
        {2, 0.124951, "0,13"},   // held 0.1250: the cut sees the 5 the first rounding made
        {2, 0.0049999, "0,01"},  // held 0.0050, the cut rounds up
        {2, -1.005, "-1,01"},    // magnitude rounded up, sign kept
        {2, -0.0001, "0,00"},    // nothing left to sign
        {2, 1234567.891, "1234567,89"},
        {3, 5368.709120, "5368,709"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatAmount(c.decimals, c.value, ','), c.comma) << c.value;
        std::string point = c.comma;
        if (const auto at = point.find(','); at != std::string::npos) point[at] = '.';
        EXPECT_EQ(FormatAmount(c.decimals, c.value, '.'), point) << c.value;
    }
}

TEST(ParseAmount, TakesEitherSeparatorAndRefusesWhatIsNoNumber) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"3", 3.0},   {"2,5", 2.5}, {"2.5", 2.5},  {" 12,75 ", 12.75}, {"-1,50", -1.5}, {"+4", 4.0},
        {"1e2", 100.0}, {"0", 0.0},
        {"", std::nullopt},  {"abc", std::nullopt}, {"2,5,1", std::nullopt}, {"1.234,5", std::nullopt},
        {"2,5р", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"--1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseAmount(c.text), c.value) << c.text;
}

TEST(AmountKeyFilter, DigitsWithOneSeparatorNeverFirstAndTwoDecimals) {
    struct Case {
        const char* text;
        int caret;
        char key;
        char result; // 0: swallowed
    } cases[] = {
        {"", 0, ',', 0},       {"", 0, '.', 0},        // nothing to put a separator behind
        {"5", 1, '.', ','},    {"5", 1, ',', ','},     // becomes the locale's separator
        {"5", 0, ',', 0},                              // never first
        {"5,1", 3, '.', 0},                            // only one
        {"5,1", 3, '2', '2'},  {"5,12", 4, '3', 0},    // two decimals
        {"5,12", 0, '3', '3'}, {"5,12", 1, '3', '3'},  // before the separator: any number of digits
        {"5,12", 2, '3', 0},                           // right after it, the decimals are full
        {"512", 3, '7', '7'},
        {"5", 1, '\b', '\b'},  {"", 0, '\b', '\b'},
        {"5", 1, '-', 0},      {"5", 1, 'a', 0},       {"5", 1, '\r', 0}, {"5", 1, '\x16', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(amountKeyFilter(c.text, c.caret, c.key, ',', 1), c.result) << c.text << " key " << int(c.key);
    // Only the locale's own separator counts as one: with a point locale "5,1" has none.
    EXPECT_EQ(amountKeyFilter("5,1", 3, ',', '.', 1), '.');
    EXPECT_EQ(amountKeyFilter("5.12", 4, '3', '.', 1), 0);
}

TEST(DecimalSeparatorChar, FirstCharacterOfTheSettingOrAPoint) {
    sim::SimLocale locale;
    EXPECT_EQ(DecimalSeparatorChar(&locale), ',');
    locale.separator = ".";
    EXPECT_EQ(DecimalSeparatorChar(&locale), '.');
    locale.separator = "";
    EXPECT_EQ(DecimalSeparatorChar(&locale), '.');
    EXPECT_EQ(DecimalSeparatorChar(nullptr), '.');
}

} // namespace
} // namespace korvelin
