// Win32 side of the agent's platform needs.
#include "PlatAgent.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace plat {

namespace {

HWND AsHwnd(Window window) { return reinterpret_cast<HWND>(window); }
HMENU AsMenu(const Menu& menu) { return static_cast<HMENU>(menu.get()); }

}  // namespace

void IconTraits::Close(Handle h) noexcept { DestroyIcon(static_cast<HICON>(h)); }

Icon LoadIcon16(const char* resourceName) {
    return Icon(LoadImageA(GetModuleHandleA(nullptr), resourceName, IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
}

bool NotifyIcon(NotifyAction action, const TrayIconData& data) {
    NOTIFYICONDATAA record{};
    // The first form of the record: every shell since Windows 95 takes it, and it needs no version call.
    record.cbSize = NOTIFYICONDATAA_V1_SIZE;
    record.hWnd = AsHwnd(data.hWnd);
    record.uID = data.uID;
    record.uFlags = data.uFlags;
    record.uCallbackMessage = data.uCallbackMessage;
    record.hIcon = static_cast<HICON>(data.hIcon);
    static_assert(sizeof data.szTip == 64, "the first form's tip has 64 bytes");
    std::memcpy(record.szTip, data.szTip, sizeof data.szTip);
    return Shell_NotifyIconA(static_cast<DWORD>(action), &record) != FALSE;
}

std::uint32_t RegisterMessage(const char* name) { return RegisterWindowMessageA(name); }

void SetTimer(Window window, std::uintptr_t id, std::uint32_t ms) { ::SetTimer(AsHwnd(window), id, ms, nullptr); }

void KillTimer(Window window, std::uintptr_t id) { ::KillTimer(AsHwnd(window), id); }

void RegisterHotKey(Window window, int id, std::uint32_t modifiers, std::uint32_t key) {
    ::RegisterHotKey(AsHwnd(window), id, modifiers, key);
}

void UnregisterHotKey(Window window, int id) { ::UnregisterHotKey(AsHwnd(window), id); }

std::intptr_t SendMsg(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return SendMessageA(AsHwnd(window), msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

std::intptr_t DefaultProc(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return DefWindowProcA(AsHwnd(window), msg, wParam, lParam);
}

Window FindTopWindow(const char* className, const char* title) {
    return reinterpret_cast<Window>(FindWindowA(className, title));
}

bool ReadShowCommand(Window window, std::uint32_t& showCmd) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(AsHwnd(window), &placement)) return false;
    showCmd = placement.showCmd;
    return true;
}

bool IsShown(Window window) { return IsWindowVisible(AsHwnd(window)) != FALSE; }

void ShowWindow(Window window, int command) { ::ShowWindow(AsHwnd(window), command); }

void SetForegroundWindow(Window window) { ::SetForegroundWindow(AsHwnd(window)); }

void ShellExecuteFile(const char* operation, const std::string& file, const char* parameters, const char* directory,
                      int show) {
    ShellExecuteA(nullptr, operation, file.c_str(), parameters, directory, show);
}

void MenuTraits::Close(Handle h) noexcept { DestroyMenu(static_cast<HMENU>(h)); }

Menu CreatePopupMenu() { return Menu(::CreatePopupMenu()); }

void AppendMenuItem(const Menu& menu, std::uint32_t flags, std::uintptr_t id, const char* text) {
    AppendMenuA(AsMenu(menu), flags, id, text);
}

void SetMenuDefaultItemByPosition(const Menu& menu, std::uint32_t position) {
    SetMenuDefaultItem(AsMenu(menu), position, TRUE);
}

Point CursorPos() {
    POINT p{};
    GetCursorPos(&p);
    return {static_cast<int>(p.x), static_cast<int>(p.y)};
}

void TrackPopupMenu(const Menu& menu, std::uint32_t flags, Point at, Window owner) {
    ::TrackPopupMenu(AsMenu(menu), flags, at.x, at.y, 0, AsHwnd(owner), nullptr);
    // The usual remedy for a tray menu that would otherwise stay open, or not open again, after the user
    // clicks elsewhere: give the owner's thread a message once tracking has ended.
    PostMessageA(AsHwnd(owner), WM_NULL, 0, 0);
}

void ShowMessageBox(Window owner, const std::string& text, const char* caption, std::uint32_t type) {
    MessageBoxA(AsHwnd(owner), text.c_str(), caption, type);
}

}  // namespace plat
