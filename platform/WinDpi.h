// The DPI look-ups both programs make, in one place. The per-monitor functions exist from Windows 10 1607 (and
// 1703) only, so they are looked up by name: a static import would stop the program from loading on anything
// older, where the system DPI is the only one. Windows-only: include after windows.h.
#pragma once

#include "WinHandles.h"

namespace plat {

// A function of user32 by name; null where this Windows lacks it.
template <class Function>
Function User32Function(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

// GetDpiForWindow; 0 where it is missing or the window is none.
inline UINT DpiOfWindow(HWND window) {
    static const auto forWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    return forWindow && window ? forWindow(window) : 0;
}

// The screen's DPI as the system gives it to programs that are not per-monitor aware.
inline int SystemDpi() {
    const WindowDc screen(nullptr);
    return screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
}

// The window's DPI, else the system's.
inline int WindowDpi(HWND window) {
    const UINT dpi = DpiOfWindow(window);
    return dpi ? static_cast<int>(dpi) : SystemDpi();
}

// Whether GetSystemMetricsForDpi exists.
inline bool HasMetricsForDpi() {
    static const auto forDpi = User32Function<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    return forDpi != nullptr;
}

// GetSystemMetricsForDpi; GetSystemMetrics (the system DPI's value) where it is missing or dpi is 0.
inline int MetricAtDpi(int index, UINT dpi) {
    static const auto forDpi = User32Function<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    return forDpi && dpi ? forDpi(index, dpi) : GetSystemMetrics(index);
}

}  // namespace plat
