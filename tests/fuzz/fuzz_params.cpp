// Any settings file content: loading gives defaults or conversions, never a crash or a bad read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FakePlat.h"
#include "uParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fake::Reset();
    fake::world().AddFile("C:\\MPerch\\MPerch.ini", std::string(reinterpret_cast<const char*>(data), size));
    TParams p;
    p.Load();
    // Conversions that must hold whatever the file says.
    if (p.HotkeyMod != 1 && p.HotkeyMod != 2 && p.HotkeyMod != 4 && p.HotkeyMod != 8) __builtin_trap();
    if (!((p.HotkeyKey >= 0x30 && p.HotkeyKey <= 0x3F) || (p.HotkeyKey >= 0x41 && p.HotkeyKey <= 0x5A))) __builtin_trap();
    if (p.TBStartDelay > 0xFFFF || p.Language.size() >= kLongTextBuffer) __builtin_trap();
    if (!p.ThunderbirdPath.empty() && p.ThunderbirdPath.back() != '\\') __builtin_trap();
    return 0;
}
