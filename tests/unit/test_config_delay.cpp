// The delay edit's conversion to a 32-bit number before saving.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "uMainLogic.h"

namespace {

// The table pins both ends of the 32-bit range: 2147483647 and -2147483648 convert, and one step
// further in either direction is refused. $80000000 is refused as well, so hexadecimal digits do
// not wrap into a negative number. The sign stands before the prefix, which is why -$10 gives -16.
TEST(ConvertDelay, AcceptsDecimalAndHexadecimalWithBlanksAndSignOnlyInFront) {
    struct Case {
        const char* text;
        bool converts;
        std::int32_t value;
    } cases[] = {
        {"abc", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"0050", true, 50},
        {" 12", true, 12},
        {"12 ", false, 0},
        {"-5", true, -5},
        {"+7", true, 7},
        {"-", false, 0},
        {"$10", true, 16},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"x1F", true, 31},
        {"X10", true, 16},
        {"-$10", true, -16},
        {"$", false, 0},
        {"0x", false, 0},
        {"$1G", false, 0},
        {"1F", false, 0},  // hexadecimal digits need their prefix
        {"5 0", false, 0},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, INT32_MIN},
        {"-2147483649", false, 0},
        {"$7FFFFFFF", true, 2147483647},
        {"$80000000", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t value = 12345;
        EXPECT_EQ(ConvertDelay(c.text, value), c.converts) << '"' << c.text << '"';
        // The number is compared after a successful conversion only; for a refused text the test
        // demands nothing of what value holds.
        if (c.converts) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

}  // namespace
