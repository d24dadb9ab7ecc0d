// The agent's own needs of the platform (names kept clear of windows.h's A/W macros): tray icon, timers, hotkey, other programs' windows, the popup menu.
// PlatAgentWin.cpp implements them with Win32; tests/fake/FakePlatAgent.cpp records them for the unit tests.
#pragma once

#include <cstdint>
#include <string>

#include "Handle.h"
#include "Plat.h"

namespace plat {

// Window messages and constants the agent's decisions use, with their Win32 values.
constexpr std::uint32_t kWmNull = 0x0000, kWmCreate = 0x0001, kWmDestroy = 0x0002, kWmClose = 0x0010,
                        kWmQuit = 0x0012, kWmCommand = 0x0111, kWmSysCommand = 0x0112, kWmTimer = 0x0113,
                        kWmHotkey = 0x0312, kWmLButtonUp = 0x0202, kWmLButtonDblClk = 0x0203,
                        kWmRButtonUp = 0x0205, kWmUser = 0x0400;
constexpr std::uintptr_t kScMinimize = 0xF020;
constexpr int kSwHide = 0, kSwShowNormal = 1, kSwShowMinimized = 2, kSwShowMaximized = 3, kSwMaximize = 3,
              kSwShow = 5, kSwRestore = 9;
constexpr std::uint32_t kMfString = 0, kMfSeparator = 0x0800, kMfDefault = 0x1000;
constexpr std::uint32_t kTpmRightAlign = 0x0008;
constexpr std::uint32_t kMbOk = 0, kMbIconInformation = 0x40;

// Module handle and class registration stay in the Windows entry point; everything else is here.

// Icons ----------------------------------------------------------------------------------------

struct IconTraits {
    using Handle = void*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept;  // DestroyIcon
};
using Icon = Unique<IconTraits>;

// LoadImageA(program module, name, IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR); empty when it fails.
Icon LoadIcon16(const char* resourceName);

// Notification area --------------------------------------------------------------------------

enum NotifyAction : std::uint32_t { kNimAdd = 0, kNimModify = 1, kNimDelete = 2 };
constexpr std::uint32_t kNifMessage = 1, kNifIcon = 2, kNifTip = 4;

// The portable image of NOTIFYICONDATAA in its first form (the one with a 64-byte tip).
struct TrayIconData {
    Window hWnd = NoWindow;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    void* hIcon = nullptr;
    char szTip[64] = {};
};

// Shell_NotifyIconA with the record in its first, 88-byte (on 32-bit Windows) form.
bool NotifyIcon(NotifyAction action, const TrayIconData& data);

// Messages, timers, hotkey -------------------------------------------------------------------

// RegisterWindowMessageA.
std::uint32_t RegisterMessage(const char* name);
void SetTimer(Window window, std::uintptr_t id, std::uint32_t ms);
void KillTimer(Window window, std::uintptr_t id);
void RegisterHotKey(Window window, int id, std::uint32_t modifiers, std::uint32_t key);
void UnregisterHotKey(Window window, int id);
std::intptr_t SendMsg(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
void PostQuitMessage(int exitCode);
std::intptr_t DefaultProc(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// FindWindowA with both class name and title.
Window FindTopWindow(const char* className, const char* title);

// Other programs' windows ----------------------------------------------------------------------

// GetWindowPlacement with the record's length set; false when the window cannot be read (gone). Its show
// command is never SW_HIDE: a hidden window reads as normal, maximised or minimised, so IsShown tells that.
bool ReadShowCommand(Window window, std::uint32_t& showCmd);
// IsWindowVisible.
bool IsShown(Window window);
void ShowWindow(Window window, int command);
void SetForegroundWindow(Window window);

// ShellExecuteA(no owner, operation, file, parameters, directory, show); parameters may be null.
void ShellExecuteFile(const char* operation, const std::string& file, const char* parameters, const char* directory,
                  int show);

// Popup menu and message box -------------------------------------------------------------------

struct MenuTraits {
    using Handle = void*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept;  // DestroyMenu
};
using Menu = Unique<MenuTraits>;

Menu CreatePopupMenu();
void AppendMenuItem(const Menu& menu, std::uint32_t flags, std::uintptr_t id, const char* text);
// SetMenuDefaultItem by position.
void SetMenuDefaultItemByPosition(const Menu& menu, std::uint32_t position);
struct Point {
    int x = 0, y = 0;
};
Point CursorPos();
// TrackPopupMenu(menu, flags, x, y, 0, owner, no rectangle); returns when the menu has closed.
void TrackPopupMenu(const Menu& menu, std::uint32_t flags, Point at, Window owner);
void ShowMessageBox(Window owner, const std::string& text, const char* caption, std::uint32_t type);

}  // namespace plat
