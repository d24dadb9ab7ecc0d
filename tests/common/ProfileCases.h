// How the platform's profile readers take values, as pinned by the Wine tests against the real
// GetPrivateProfileIntA / GetPrivateProfileStringA. The Linux stand-in is tested against the same table,
// so both readers agree on every case here.
#pragma once

#include <cstdint>

namespace profile_cases {

constexpr std::int32_t kDefault = 77;

struct IntCase {
    const char* line;  // the raw text after "Key=" in the file
    std::uint32_t value;
};

inline constexpr IntCase kIntCases[] = {
    {"12", 12},
    {" 12", 12},
    {"12 ", 12},
    {"0050", 50},
    {"0x10", 16},
    {"0X10", 0},
    {"-0x10", 0xFFFFFFF0u},
    {"0xfG", 15},
    {"0b101", 5},
    {"0o17", 15},
    {"0x", 0},
    {"-5", 0xFFFFFFFBu},
    {"+7", 7},
    {"abc", 0},
    {"12abc", 12},
    {"", static_cast<std::uint32_t>(kDefault)},
    {"   ", static_cast<std::uint32_t>(kDefault)},
    {"\"42\"", 42},
    {"4294967297", 1},
    {"99999999999999999999999999999999999", 2684354559u},  // only the first 29 characters are read
};

struct StringCase {
    const char* line;
    const char* value;
};

inline constexpr StringCase kStringCases[] = {
    {"plain", "plain"},
    {"  padded  ", "padded"},
    {"\"quoted with blanks \"", "quoted with blanks "},
    {"'single'", "single"},
    {"\"unbalanced", "\"unbalanced"},
    {"a=b", "a=b"},
    {"", ""},
};

}  // namespace profile_cases
