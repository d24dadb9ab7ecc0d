// Win32 side of the agent's platform needs.
#include "PlatAgent.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "PlatText.h"
#include "PlatWinText.h"

namespace plat {

namespace {

HWND AsHwnd(Window window) { return reinterpret_cast<HWND>(window); }
HMENU AsMenu(const Menu& menu) { return static_cast<HMENU>(menu.get()); }

}  // namespace

void IconTraits::Close(Handle h) noexcept { DestroyIcon(static_cast<HICON>(h)); }

Icon LoadIconSized(const char* resourceName, int size) {
    return Icon(LoadImageA(GetModuleHandleA(nullptr), resourceName, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

namespace {

// Looked up by name: both exist from Windows 10 1607 only, and a static import would stop the program from
// loading on anything older.
using DpiForWindow = UINT(WINAPI*)(HWND);
using MetricsForDpi = int(WINAPI*)(int, UINT);

FARPROC User32Function(const char* name) { return GetProcAddress(GetModuleHandleA("user32.dll"), name); }

MetricsForDpi SystemMetricsForDpi() {
    static const auto metricsForDpi =
        reinterpret_cast<MetricsForDpi>(reinterpret_cast<void*>(User32Function("GetSystemMetricsForDpi")));
    return metricsForDpi;
}

}  // namespace

int SmallIconSize(Window window) {
    static const auto dpiForWindow =
        reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(User32Function("GetDpiForWindow")));
    const auto metricsForDpi = SystemMetricsForDpi();
    if (window != NoWindow && dpiForWindow && metricsForDpi) {
        const UINT dpi = dpiForWindow(AsHwnd(window));
        if (dpi != 0) return metricsForDpi(SM_CXSMICON, dpi);
    }
    return GetSystemMetrics(SM_CXSMICON);
}

int SmallIconSizeForDpi(Window window, unsigned dpi) {
    const auto metricsForDpi = SystemMetricsForDpi();
    if (dpi != 0 && metricsForDpi) return metricsForDpi(SM_CXSMICON, dpi);
    return SmallIconSize(window);
}

namespace {

// The text in the field, never more than it holds with its zero; the caller has cut it already.
template <std::size_t N>
void CopyField(WCHAR (&field)[N], const std::string& utf8) {
    const std::wstring text = Wide(CutToUtf16Units(utf8, N - 1));
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n * sizeof(WCHAR));
    field[n] = L'\0';
}

}  // namespace

bool NotifyIcon(NotifyAction action, const TrayIconData& data) {
    NOTIFYICONDATAW record{};
    // The second form: the first that carries a balloon (NIF_INFO). Every shell from Windows 2000 to 11 takes it
    // without a version call; the third form only adds a GUID we do not use, and later forms are refused
    // by older shells.
    record.cbSize = NOTIFYICONDATAW_V2_SIZE;
    record.hWnd = AsHwnd(data.hWnd);
    record.uID = data.uID;
    record.uFlags = data.uFlags;
    record.uCallbackMessage = data.uCallbackMessage;
    record.hIcon = static_cast<HICON>(data.hIcon);
    static_assert(kTipUnits == sizeof record.szTip / sizeof(WCHAR), "the tip has the record's size");
    static_assert(kInfoUnits == sizeof record.szInfo / sizeof(WCHAR), "balloon text has the record's size");
    static_assert(kInfoTitleUnits == sizeof record.szInfoTitle / sizeof(WCHAR), "balloon title has the record's size");
    CopyField(record.szTip, data.szTip);
    CopyField(record.szInfo, data.szInfo);
    CopyField(record.szInfoTitle, data.szInfoTitle);
    record.dwInfoFlags = data.dwInfoFlags;
    return Shell_NotifyIconW(static_cast<DWORD>(action), &record) != FALSE;
}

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

bool ReadShowCommand(Window window, std::uint32_t& showCmd) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(AsHwnd(window), &placement)) return false;
    showCmd = placement.showCmd;
    return true;
}

bool IsShown(Window window) { return IsWindowVisible(AsHwnd(window)) != FALSE; }

bool IsEnabled(Window window) { return IsWindowEnabled(AsHwnd(window)) != FALSE; }

bool IsHung(Window window) { return IsHungAppWindow(AsHwnd(window)) != FALSE; }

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

bool ShellExecuteFile(const char* operation, const std::string& file, const char* parameters, const char* directory,
                      int show) {
    const std::wstring params = parameters ? Wide(parameters) : std::wstring();
    const std::wstring folder = directory ? Wide(directory) : std::wstring();
    const auto result = reinterpret_cast<std::intptr_t>(ShellExecuteW(nullptr, Wide(operation).c_str(), Wide(file).c_str(),
                                                                      parameters ? params.c_str() : nullptr,
                                                                      directory ? folder.c_str() : nullptr, show));
    return result > 32;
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
