// Win32 side of the agent's platform needs.
#include "PlatAgent.h"

#include <windows.h>
#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "PlatBadge.h"
#include "PlatText.h"
#include "PlatWinText.h"
#include "WinDpi.h"
#include "WinHandles.h"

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

using Selected = SelectedObject;

// A top-down 32-bit DIB section; bits points at its size * size pixels.
GdiObject NewImage(int size, std::uint32_t*& bits) {
    const BITMAPINFO info = TopDownBitmap(size);
    void* raw = nullptr;
    GdiObject image(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0));
    bits = image ? static_cast<std::uint32_t*>(raw) : nullptr;
    return image;
}

// The picture's pixels with straight alpha: its own alpha where it has any, else opaque where its mask says so
// (the 256-colour images).
bool ReadPicture(HICON icon, int size, std::uint32_t* out) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    GdiObject color(info.hbmColor), mask(info.hbmMask);
    if (!color) return false;
    BITMAPINFO bi = TopDownBitmap(size);
    MemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc || GetDIBits(dc.get(), static_cast<HBITMAP>(color.get()), 0, static_cast<UINT>(size), out, &bi,
                         DIB_RGB_COLORS) == 0)
        return false;
    const std::size_t n = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    bool hasAlpha = false;
    for (std::size_t i = 0; i < n && !hasAlpha; ++i) hasAlpha = (out[i] >> 24) != 0;
    if (hasAlpha) return true;
    std::vector<std::uint32_t> maskBits(n);
    if (!mask || GetDIBits(dc.get(), static_cast<HBITMAP>(mask.get()), 0, static_cast<UINT>(size), maskBits.data(),
                           &bi, DIB_RGB_COLORS) == 0)
        return false;
    // A set mask bit is a transparent pixel.
    for (std::size_t i = 0; i < n; ++i) out[i] = (maskBits[i] & 0xFFFFFF) ? 0 : (out[i] | 0xFF000000u);
    return true;
}

struct BadgeColors {
    COLORREF fill, outline, text;
};

BadgeColors ChooseBadgeColors() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) && (contrast.dwFlags & HCF_HIGHCONTRASTON))
        return {GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_HIGHLIGHTTEXT)};
    // A strong red with white reads on the blue and the grey picture alike, and on light and dark taskbars.
    return {RGB(208, 30, 38), RGB(255, 255, 255), RGB(255, 255, 255)};
}

// COLORREF (0x00BBGGRR) as a pixel's 0x00RRGGBB.
std::uint32_t Argb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The badge in a bold system font sized to the icon, for the larger sizes. It is drawn on a canvas of its own
// filled with a key colour none of its colours has: GDI leaves alpha at zero, so what it touched is found by
// colour and copied opaque. Text without smoothing leaves no blend with the key.
bool DrawFontBadge(std::vector<std::uint32_t>& pixels, int size, const std::string& text, const BadgeColors& colors) {
    const std::size_t n = pixels.size();
    std::uint32_t* canvas = nullptr;
    GdiObject canvasImage = NewImage(size, canvas);
    MemoryDc dc(CreateCompatibleDC(nullptr));
    if (!canvasImage || !dc) return false;
    std::uint32_t key = 0x00010203;
    for (COLORREF c : {colors.fill, colors.outline, colors.text})
        if (Argb(c) == key) key = 0x00040506;
    std::fill(canvas, canvas + n, key);
    Selected canvasSelected(dc.get(), canvasImage.get());

    // Height about 60 % of the icon; the font as large as lets the text fit the icon's width.
    const int height = (size * 6 + 5) / 10;
    const int pad = height >= 12 ? 2 : 1;
    const std::wstring wide = Wide(text);
    SIZE extent{};
    GdiObject font;
    for (int em = height + 1; em >= 6; --em) {
        font.reset(CreateFontW(-em, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
        if (!font) return false;
        Selected fontSelected(dc.get(), font.get());
        GetTextExtentPoint32W(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &extent);
        if (extent.cx + 2 * pad <= size) break;
    }
    const int width = std::min(size, std::max(height, static_cast<int>(extent.cx) + 2 * pad));
    RECT badge{size - width, size - height, size, size};
    {
        GdiObject brush(CreateSolidBrush(colors.fill));
        GdiObject pen(CreatePen(PS_SOLID, size >= 32 ? 2 : 1, colors.outline));
        if (!brush || !pen) return false;
        Selected brushSelected(dc.get(), brush.get());
        Selected penSelected(dc.get(), pen.get());
        RoundRect(dc.get(), badge.left, badge.top, badge.right, badge.bottom, height, height);
    }
    {
        Selected fontSelected(dc.get(), font.get());
        SetBkMode(dc.get(), TRANSPARENT);
        SetTextColor(dc.get(), colors.text);
        DrawTextW(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &badge,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    }
    GdiFlush();
    for (std::size_t i = 0; i < n; ++i)
        if ((canvas[i] & 0xFFFFFF) != key) pixels[i] = canvas[i] | 0xFF000000u;
    return true;
}

}  // namespace

Icon DrawBadge(const Icon& picture, int size, const std::string& text) {
    if (!picture || size <= 0 || size > 256 || text.empty()) return Icon();
    const std::size_t n = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    std::vector<std::uint32_t> pixels(n);
    if (!ReadPicture(static_cast<HICON>(picture.get()), size, pixels.data())) return Icon();

    const BadgeColors colors = ChooseBadgeColors();
    if (size >= kPixelBadgeBelow ||
        !PaintPixelBadge(pixels, size, text, Argb(colors.fill), Argb(colors.outline), Argb(colors.text))) {
        if (!DrawFontBadge(pixels, size, text, colors)) return Icon();
    }

    std::uint32_t* bits = nullptr;
    GdiObject color = NewImage(size, bits);
    // All zero: the alpha channel alone says what shows.
    std::vector<std::uint8_t> maskBits(static_cast<std::size_t>((size + 15) / 16 * 2) * static_cast<std::size_t>(size));
    GdiObject mask(CreateBitmap(size, size, 1, 1, maskBits.data()));
    if (!color || !mask) return Icon();
    std::copy(pixels.begin(), pixels.end(), bits);
    GdiFlush();
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = static_cast<HBITMAP>(color.get());
    info.hbmMask = static_cast<HBITMAP>(mask.get());
    // The system copies both bitmaps; ours go at the end of the scope.
    return Icon(CreateIconIndirect(&info));
}

void ChangeWatchTraits::Close(Handle h) noexcept { FindCloseChangeNotification(h); }

ChangeWatch WatchFolder(const std::string& folder) {
    HANDLE watch = FindFirstChangeNotificationW(
        Wide(folder).c_str(), FALSE,
        FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME);
    // The one handle call that reports failure as INVALID_HANDLE_VALUE rather than null.
    return ChangeWatch(watch == INVALID_HANDLE_VALUE ? nullptr : watch);
}


namespace {

// One waiting thread and what it reads: set up before the thread starts and not changed by anyone else while it
// runs. The stop event is the first handle, so a stop is seen before any watch that fires at the same time.
struct WatchWaiter {
    KernelHandle stop;
    KernelHandle thread;
    HWND window = nullptr;
    UINT msg = 0;
    std::uint32_t tag = 0;
    std::vector<HANDLE> handles;
    // The caller's index of handles[i + 1].
    std::vector<std::uintptr_t> indices;
};

DWORD WINAPI WaitForWatches(void* parameter) {
    WatchWaiter& waiter = *static_cast<WatchWaiter*>(parameter);
    for (;;) {
        const auto count = static_cast<DWORD>(waiter.handles.size());
        const DWORD result = WaitForMultipleObjects(count, waiter.handles.data(), FALSE, INFINITE);
        if (result == WAIT_OBJECT_0) return 0;
        if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) {
            const std::size_t at = result - WAIT_OBJECT_0;
            // Re-armed before the notice goes, so a change made while the agent reads is signalled again.
            const bool rearmed = FindNextChangeNotification(waiter.handles[at]) != FALSE;
            PostMessageA(waiter.window, waiter.msg, waiter.indices[at - 1], WatchNotice(waiter.tag, rearmed));
            if (!rearmed) {
                // It would stay signalled and the wait would return at once, again and again.
                waiter.handles.erase(waiter.handles.begin() + static_cast<std::ptrdiff_t>(at));
                waiter.indices.erase(waiter.indices.begin() + static_cast<std::ptrdiff_t>(at - 1));
            }
            continue;
        }
        PostMessageA(waiter.window, waiter.msg, kWatchWaitFailed, WatchNotice(waiter.tag, false));
        return 0;
    }
}

}  // namespace

void WatchThreadTraits::Close(Handle h) noexcept {
    auto* waiter = static_cast<WatchWaiter*>(h);
    SetEvent(waiter->stop.get());
    WaitForSingleObject(waiter->thread.get(), INFINITE);
    delete waiter;
}

WatchThread StartWatchThread(const std::vector<ChangeWatch>& watches, Window window, std::uint32_t msg,
                             std::uint32_t tag) {
    if (watches.empty() || watches.size() > kMaxWaitHandles || window == NoWindow) return {};
    auto waiter = std::make_unique<WatchWaiter>();
    waiter->stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!waiter->stop) return {};
    waiter->window = AsHwnd(window);
    waiter->msg = msg;
    waiter->tag = tag;
    waiter->handles.push_back(waiter->stop.get());
    for (std::size_t i = 0; i < watches.size(); ++i) {
        waiter->handles.push_back(watches[i].get());
        waiter->indices.push_back(i);
    }
    // It only waits and posts: a small stack is plenty.
    waiter->thread.reset(
        CreateThread(nullptr, 64 * 1024, WaitForWatches, waiter.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!waiter->thread) return {};
    return WatchThread(waiter.release());
}

namespace {

}  // namespace

// The DPI look-ups are WinDpi.h's.
int SmallIconSize(Window window) {
    if (window != NoWindow && HasMetricsForDpi())
        if (const UINT dpi = DpiOfWindow(AsHwnd(window))) return MetricAtDpi(SM_CXSMICON, dpi);
    return GetSystemMetrics(SM_CXSMICON);
}

int SmallIconSizeForDpi(Window window, unsigned dpi) {
    if (dpi != 0 && HasMetricsForDpi()) return MetricAtDpi(SM_CXSMICON, dpi);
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

bool ShellExecuteFile(const char* operation, const std::string& file, const char* parameters, const char* directory,
                      int show) {
    const std::wstring params = parameters ? Wide(parameters) : std::wstring();
    const std::wstring folder = directory ? Wide(directory) : std::wstring();
    const auto result = reinterpret_cast<std::intptr_t>(ShellExecuteW(nullptr, Wide(operation).c_str(), Wide(file).c_str(),
                                                                      parameters ? params.c_str() : nullptr,
                                                                      directory ? folder.c_str() : nullptr, show));
    return result > 32;
}

namespace {

// Bstr and ComScope (COM for this thread for one call) are WinHandles.h's.

template <class Interface>
ComPtr<Interface> QueryAs(IUnknown* from, REFIID iid) {
    void* raw = nullptr;
    if (!from || FAILED(from->QueryInterface(iid, &raw))) return {};
    return ComPtr<Interface>(static_cast<Interface*>(raw));
}

// A VARIANT that borrows a string (or is empty for no string); the string outlives the call it is passed to.
VARIANT TextArg(const Bstr& text) {
    VARIANT v;
    VariantInit(&v);
    if (text) {
        v.vt = VT_BSTR;
        v.bstrVal = text.get();
    }
    return v;
}

// The automation object of the desktop's shell: the process that runs the desktop and taskbar, with the user's
// own rights.
ComPtr<IShellDispatch2> DesktopShell() {
    void* raw = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, &raw))) return {};
    ComPtr<IShellWindows> windows(static_cast<IShellWindows*>(raw));
    VARIANT none;
    VariantInit(&none);
    LONG desktopWindow = 0;
    IDispatch* rawDispatch = nullptr;
    // S_FALSE: no desktop window is registered (another shell, or none yet).
    if (windows.get()->FindWindowSW(&none, &none, SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH, &rawDispatch) != S_OK) {
        if (rawDispatch) rawDispatch->Release();
        return {};
    }
    ComPtr<IDispatch> desktop(rawDispatch);
    ComPtr<IServiceProvider> provider = QueryAs<IServiceProvider>(desktop.get(), IID_IServiceProvider);
    if (!provider) return {};
    raw = nullptr;
    if (FAILED(provider.get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, &raw))) return {};
    ComPtr<IShellBrowser> browser(static_cast<IShellBrowser*>(raw));
    IShellView* rawView = nullptr;
    if (FAILED(browser.get()->QueryActiveShellView(&rawView)) || !rawView) return {};
    ComPtr<IShellView> view(rawView);
    raw = nullptr;
    if (FAILED(view.get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, &raw)) || !raw) return {};
    ComPtr<IDispatch> background(static_cast<IDispatch*>(raw));
    ComPtr<IShellFolderViewDual> folderView = QueryAs<IShellFolderViewDual>(background.get(), IID_IShellFolderViewDual);
    if (!folderView) return {};
    IDispatch* rawApplication = nullptr;
    if (FAILED(folderView.get()->get_Application(&rawApplication)) || !rawApplication) return {};
    ComPtr<IDispatch> application(rawApplication);
    return QueryAs<IShellDispatch2>(application.get(), IID_IShellDispatch2);
}

}  // namespace

namespace {

bool TokenElevated(HANDLE process) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return false;
    const KernelHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

}  // namespace

bool IsElevated() {
    if (!TokenElevated(GetCurrentProcess())) return false;
    // Elevated above the desktop only when the desktop's shell is not: with UAC off (or where every process
    // reads elevated, as under Wine) the shell has the same rights, and a plain start gives Thunderbird nothing
    // more than the desktop would. No shell window: no desktop shell to start through or compare with.
    const HWND shell = GetShellWindow();
    DWORD shellProcessId = 0;
    if (!shell || !GetWindowThreadProcessId(shell, &shellProcessId) || shellProcessId == 0) return false;
    const KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellProcessId));
    return !process || !TokenElevated(process.get());
}

bool ShellExecuteAsDesktopUser(const std::string& file, const char* parameters, const char* directory, int show) {
    const ComScope com;
    if (!com) return false;
    const ComPtr<IShellDispatch2> shell = DesktopShell();
    if (!shell) return false;
    const Bstr fileText(SysAllocString(Wide(file).c_str()));
    const Bstr paramText(parameters ? SysAllocString(Wide(parameters).c_str()) : nullptr);
    const Bstr folderText(directory && *directory ? SysAllocString(Wide(directory).c_str()) : nullptr);
    const Bstr operation(SysAllocString(L"open"));
    if (!fileText || !operation) return false;
    VARIANT showArg;
    VariantInit(&showArg);
    showArg.vt = VT_I4;
    showArg.lVal = show;
    // The desktop's process starts the program; a file it cannot run is reported there, by the shell itself.
    return SUCCEEDED(shell.get()->ShellExecute(fileText.get(), TextArg(paramText), TextArg(folderText),
                                               TextArg(operation), showArg));
}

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
