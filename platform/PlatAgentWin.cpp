// Win32 side of the agent's platform needs: messages, timers, the hotkey, other programs' windows, the menu.
// The icons, the folder watches and the desktop shell have files of their own (PlatAgent*Win.cpp).
#include "PlatAgent.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "PlatText.h"
#include "PlatWinText.h"
#include "WinHandles.h"

namespace plat {

namespace {

HWND AsHwnd(Window window) { return reinterpret_cast<HWND>(window); }
HMENU AsMenu(const Menu& menu) { return static_cast<HMENU>(menu.get()); }

}  // namespace

std::uint32_t RegisterMessage(const char* name) { return RegisterWindowMessageA(name); }

void SetTimer(Window window, std::uintptr_t id, std::uint32_t ms) { ::SetTimer(AsHwnd(window), id, ms, nullptr); }

void KillTimer(Window window, std::uintptr_t id) { ::KillTimer(AsHwnd(window), id); }

bool RegisterHotKey(Window window, int id, std::uint32_t modifiers, std::uint32_t key) {
    return ::RegisterHotKey(AsHwnd(window), id, modifiers, key) != FALSE;
}

void UnregisterHotKey(Window window, int id) { ::UnregisterHotKey(AsHwnd(window), id); }

std::intptr_t SendMsg(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return SendMessageA(AsHwnd(window), msg, wParam, lParam);
}

void PostMsg(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    if (window != NoWindow) PostMessageA(AsHwnd(window), msg, wParam, lParam);
}

void SendMsgBounded(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
                    std::uint32_t timeoutMs) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(AsHwnd(window), msg, wParam, lParam, SMTO_ABORTIFHUNG, timeoutMs, &result);
}

void AllowMessageFromLowerIntegrity(Window window, std::uint32_t msg) {
    using FilterEx = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    const auto filterEx = reinterpret_cast<FilterEx>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "ChangeWindowMessageFilterEx")));
    constexpr DWORD kMsgFltAllow = 1;  // MSGFLT_ALLOW
    if (filterEx) filterEx(AsHwnd(window), msg, kMsgFltAllow, nullptr);
}

void AllowForegroundFor(Window window) {
    DWORD pid = 0;
    if (GetWindowThreadProcessId(AsHwnd(window), &pid) != 0 && pid != 0) AllowSetForegroundWindow(pid);
}

void Pause(std::uint32_t ms) { Sleep(ms); }

void MutexTraits::Close(Handle h) noexcept { CloseHandle(h); }

Mutex CreateNamedMutex(const char* name, bool& taken) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    const DWORD error = GetLastError();
    // An agent of another integrity level in this session owns a mutex we may not open: it is taken all the same.
    taken = mutex ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED;
    return Mutex(mutex);
}

void PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

std::intptr_t DefaultProc(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return DefWindowProcA(AsHwnd(window), msg, wParam, lParam);
}

Window FindTopWindow(const char* className, const char* title) {
    return reinterpret_cast<Window>(FindWindowA(className, title));
}

bool ReadShowState(Window window, ShowState& state) {
    // A style of 0 is a valid answer; only the error tells a window that is gone.
    SetLastError(ERROR_SUCCESS);
    const LONG_PTR style = GetWindowLongPtrW(AsHwnd(window), GWL_STYLE);
    if (style == 0 && GetLastError() != ERROR_SUCCESS) return false;
    state.minimized = (style & WS_MINIMIZE) != 0;
    state.visible = (style & WS_VISIBLE) != 0;
    return true;
}

bool IsEnabled(Window window) { return IsWindowEnabled(AsHwnd(window)) != FALSE; }

bool IsHung(Window window) { return IsHungAppWindow(AsHwnd(window)) != FALSE; }

namespace {
// dwmapi.dll from the system folder, looked up once and kept for the program's life: Windows before Vista has no
// desktop window manager, so it is not imported.
struct Dwm {
    using GetAttribute = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);
    HMODULE module = LoadLibraryExW(L"dwmapi.dll", nullptr, 0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */);
    GetAttribute getAttribute =
        module ? reinterpret_cast<GetAttribute>(reinterpret_cast<void*>(GetProcAddress(module, "DwmGetWindowAttribute")))
               : nullptr;
    Dwm() = default;
    Dwm(const Dwm&) = delete;
    Dwm& operator=(const Dwm&) = delete;
    ~Dwm() {
        if (module) FreeLibrary(module);
    }
};
}  // namespace

bool IsCloaked(Window window) {
    static const Dwm dwm;
    constexpr DWORD kCloaked = 14;  // DWMWA_CLOAKED, Windows 8 and later
    DWORD cloaked = 0;
    return dwm.getAttribute && SUCCEEDED(dwm.getAttribute(AsHwnd(window), kCloaked, &cloaked, sizeof cloaked)) && cloaked != 0;
}

namespace {
// The callback gets one pointer-sized value: the window to answer goes there, the answer's message here. The
// agent has one use for it, so one value serves every call.
std::uint32_t g_answerMsg = 0;

// Runs on the sender's thread while it retrieves messages; sent to our own window, so handled at once and
// never behind a queue of posted messages.
void CALLBACK SendAnswer(HWND window, UINT, ULONG_PTR answerTo, LRESULT result) {
    SendMessageA(reinterpret_cast<HWND>(answerTo), g_answerMsg, reinterpret_cast<WPARAM>(window), result);
}
}  // namespace

bool SendMsgWithAnswer(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam, Window answerTo,
                       std::uint32_t answerMsg) {
    g_answerMsg = answerMsg;
    return SendMessageCallbackA(AsHwnd(window), msg, wParam, lParam, SendAnswer, answerTo) != FALSE;
}

void ShowWindowAsync(Window window, int command) { ::ShowWindowAsync(AsHwnd(window), command); }

void SetForegroundWindow(Window window) { ::SetForegroundWindow(AsHwnd(window)); }

FileStamp LookAtFile(const std::string& path) {
    FileStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return stamp;
    stamp.exists = true;
    stamp.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.lastWrite = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                      data.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

// The names are the program's own ASCII constants, so the A functions take them as they are.
std::uint32_t ReadUserNumber(const char* subKey, const char* name, std::uint32_t def) {
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return def;
    const UniqueKey key(raw);
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return def;
    return value;
}

bool WriteUserNumber(const char* subKey, const char* name, std::uint32_t value) {
    HKEY raw = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) != ERROR_SUCCESS)
        return false;
    const UniqueKey key(raw);
    const DWORD data = value;
    return RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
           ERROR_SUCCESS;
}

std::uint32_t TickCount() { return GetTickCount(); }

void MenuTraits::Close(Handle h) noexcept { DestroyMenu(static_cast<HMENU>(h)); }

Menu CreatePopupMenu() { return Menu(::CreatePopupMenu()); }

void AppendMenuItem(const Menu& menu, std::uint32_t flags, std::uintptr_t id, const char* text) {
    const std::wstring wide = text ? Wide(text) : std::wstring();
    AppendMenuW(AsMenu(menu), flags, id, text ? wide.c_str() : nullptr);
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
    MessageBoxW(AsHwnd(owner), Wide(text).c_str(), Wide(caption).c_str(), type);
}

}  // namespace plat
