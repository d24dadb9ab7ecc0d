// Any delay text: the conversion never crashes, and what it accepts reads back as the same number.
#include <cstddef>
#include <cstdint>
#include <string>

#include "uMainLogic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::int32_t value = 0;
    if (!ConvertDelay(text, value)) return 0;
    std::int32_t again = 0;
    if (!ConvertDelay(std::to_string(value), again) || again != value) __builtin_trap();
    return 0;
}
