// UTF-8 to UTF-16 and back for the Win32 side of the platform layer (Windows only).
#pragma once

#include <windows.h>

#include <string>

namespace plat {

inline std::wstring Wide(const std::string& utf8, UINT codePage = CP_UTF8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(codePage, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

inline std::string Narrow(const wchar_t* text, std::size_t length, UINT codePage = CP_UTF8) {
    if (length == 0) return {};
    const int n = WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

inline std::string Narrow(const std::wstring& text, UINT codePage = CP_UTF8) {
    return Narrow(text.data(), text.size(), codePage);
}

// A NUL-terminated wide text, as the W functions fill their buffers.
inline std::string NarrowZ(const wchar_t* text) { return Narrow(text, wcslen(text)); }

}  // namespace plat
