// The agent's own needs of the platform (names kept clear of windows.h's A/W macros): tray icon, timers, hotkey, other programs' windows, the popup menu.
// PlatAgentWin.cpp implements them with Win32; tests/fake/FakePlatAgent.cpp records them for the unit tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Handle.h"
#include "Plat.h"

namespace plat {

// Window messages and constants the agent's decisions use, with their Win32 values.
constexpr std::uint32_t kWmNull = 0x0000, kWmCreate = 0x0001, kWmDestroy = 0x0002, kWmClose = 0x0010,
                        kWmQueryEndSession = 0x0011, kWmQuit = 0x0012, kWmEndSession = 0x0016, kWmCommand = 0x0111, kWmSysCommand = 0x0112, kWmTimer = 0x0113,
                        kWmHotkey = 0x0312, kWmDpiChanged = 0x02E0, kWmLButtonUp = 0x0202, kWmLButtonDblClk = 0x0203,
                        kWmRButtonUp = 0x0205, kWmUser = 0x0400;
constexpr std::uintptr_t kScMinimize = 0xF020;
constexpr int kSwHide = 0, kSwShowNormal = 1, kSwShowMinimized = 2, kSwShowMaximized = 3, kSwMaximize = 3,
              kSwShow = 5, kSwRestore = 9;
constexpr std::uint32_t kMfString = 0, kMfSeparator = 0x0800, kMfDefault = 0x1000;
constexpr std::uint32_t kTpmRightAlign = 0x0008;
constexpr std::uint32_t kMbOk = 0, kMbIconInformation = 0x40, kMbHelp = 0x4000;
// What a message box with kMbHelp sends its owner when its Help button is pressed.
constexpr std::uint32_t kWmHelp = 0x0053;

// Module handle and class registration stay in the Windows entry point; everything else is here.

// Icons ----------------------------------------------------------------------------------------

struct IconTraits {
    using Handle = void*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept;  // DestroyIcon
};
using Icon = Unique<IconTraits>;

// LoadImageA(program module, name, IMAGE_ICON, size, size, LR_DEFAULTCOLOR): the group's image of that size, or
// the nearest one scaled; empty when it fails.
Icon LoadIconSized(const char* resourceName, int size);
// A copy of the picture at size x size px with the badge's text drawn on it (digits and "+"), bottom right: a
// filled rounded shape in a strong colour with a light outline and the text in a bold font sized to the icon
// (the system's colours under high contrast). Built as a 32-bit image with alpha; empty when it fails.
Icon DrawBadge(const Icon& picture, int size, const std::string& text);
// The small icon size the shell uses for the notification area: SM_CXSMICON at the window's DPI where the
// system knows per-monitor DPI (Windows 10 1607 and later), else at the system DPI; NoWindow gives the latter.
int SmallIconSize(Window window);
// SM_CXSMICON at the given DPI, as a DPI change announces it; where the system cannot tell, SmallIconSize.
int SmallIconSizeForDpi(Window window, unsigned dpi);

// Notification area --------------------------------------------------------------------------

enum NotifyAction : std::uint32_t { kNimAdd = 0, kNimModify = 1, kNimDelete = 2 };
constexpr std::uint32_t kNifMessage = 1, kNifIcon = 2, kNifTip = 4, kNifInfo = 0x10;
constexpr std::uint32_t kNiifInfo = 1;
// What the callback message carries in lParam when a balloon goes (the icon's first-version behaviour).
constexpr std::uint32_t kNinBalloonHide = kWmUser + 3, kNinBalloonTimeout = kWmUser + 4,
                        kNinBalloonUserClick = kWmUser + 5;

// The fields of NOTIFYICONDATAW in its second form that we use: the first form's plus a balloon. Texts are
// UTF-8; the record's fields hold these many UTF-16 units with the terminating zero, and the caller cuts a
// longer text to fit (between characters), so the shell is never given half of one.
constexpr std::size_t kTipUnits = 128, kInfoUnits = 256, kInfoTitleUnits = 64;
struct TrayIconData {
    Window hWnd = NoWindow;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    void* hIcon = nullptr;
    std::string szTip;
    // Read only when uFlags has kNifInfo.
    std::string szInfo;
    std::string szInfoTitle;
    std::uint32_t dwInfoFlags = 0;
};

// Shell_NotifyIconW with the record in its second form (NOTIFYICONDATAW_V2_SIZE); false when the shell refused
// or did not answer in time.
bool NotifyIcon(NotifyAction action, const TrayIconData& data);

// Messages, timers, hotkey -------------------------------------------------------------------

// RegisterWindowMessageA.
std::uint32_t RegisterMessage(const char* name);
void SetTimer(Window window, std::uintptr_t id, std::uint32_t ms);
void KillTimer(Window window, std::uintptr_t id);
// False when the combination is taken (by the shell or another program) or cannot be registered.
bool RegisterHotKey(Window window, int id, std::uint32_t modifiers, std::uint32_t key);
void UnregisterHotKey(Window window, int id);
std::intptr_t SendMsg(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// PostMessageA; never to "no window", which would post to the agent's own thread instead.
void PostMsg(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// SendMessageTimeoutA with SMTO_ABORTIFHUNG: gives up after timeoutMs, or at once when the window's thread hangs.
void SendMsgBounded(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
                    std::uint32_t timeoutMs);
// ChangeWindowMessageFilterEx(window, msg, MSGFLT_ALLOW), looked up at run time (Windows 7 and later): lets
// that one message through to an elevated agent from lower-integrity senders. Nothing on older systems.
void AllowMessageFromLowerIntegrity(Window window, std::uint32_t msg);
// AllowSetForegroundWindow for the process that owns the window.
void AllowForegroundFor(Window window);
// Sleep.
void Pause(std::uint32_t ms);
void PostQuitMessage(int exitCode);
std::intptr_t DefaultProc(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// FindWindowA with both class name and title.
Window FindTopWindow(const char* className, const char* title);

// Change notices on folders ----------------------------------------------------------------------

struct ChangeWatchTraits {
    using Handle = void*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept;  // FindCloseChangeNotification
};
using ChangeWatch = Unique<ChangeWatchTraits>;

// FindFirstChangeNotificationW on that folder (with its subtree or not), for changes of size, last write and
// file names; empty when the folder cannot be watched (gone, no rights). An open watch keeps the folder and
// those above it from being renamed or moved.
ChangeWatch WatchFolder(const std::string& folder, bool subtree = false);

// Where the watches report, and the wake-up that another thread gives: an auto-reset event, the notices left,
// and the waits, under a lock. Closing it ends the threads that wait on watches beyond the first 63.
struct NoticeBoxTraits {
    using Handle = void*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept;
};
using NoticeBox = Unique<NoticeBoxTraits>;
// Empty when no event can be made.
NoticeBox CreateNoticeBox();
// SetEvent: the one waiting in TakeNotices returns.
void WakeUp(const NoticeBox& box);

struct Notice {
    std::uint32_t id = 0;  // the watch's, as given to AwaitChange
    bool lost = false;     // it fired and could not be re-armed: its folder went
};

// One wait for one change of the watch: the thread that calls TakeNotices waits on the first 63 itself (one
// wait for several objects, with the wake-up), and each further 63 have a thread of their own that only waits
// (on Wine every thread costs about 1 MB of resident memory; the rare profile with 64 folders or more pays for
// them). When the folder changes, the watch is re-armed (FindNextChangeNotification) and leaves a notice in the
// box. The caller awaits again after each notice, so a watch that cannot be re-armed (it would stay signalled)
// is never waited on again. Awaiting, ending a wait and TakeNotices belong to one thread; ending a wait returns
// once nothing waits on the watch any more; it must end before the watch closes and the box goes. Empty when
// the wait cannot be had (no thread for it).
struct WatchWaitTraits {
    using Handle = void*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept;
};
using WatchWait = Unique<WatchWaitTraits>;
WatchWait AwaitChange(const ChangeWatch& watch, const NoticeBox& box, std::uint32_t id);

// Waits up to timeoutMs for a change of the first 63 watches, a notice of the others or a wake-up, then takes
// the notices left (none: timed out, or woken); with notices left already, it does not wait.
std::vector<Notice> TakeNotices(const NoticeBox& box, std::uint32_t timeoutMs);

// A lock for what the agent's threads share: a slim reader/writer lock held exclusively (std::mutex would link
// the threads library into the program). Not recursive; held only to copy a few values, never over a call
// that may wait.
class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void Acquire();
    void Release();

private:
    void* state_ = nullptr;  // SRWLOCK_INIT
};
class LockHold {
public:
    explicit LockHold(Lock& lock) : lock_(lock) { lock_.Acquire(); }
    ~LockHold() { lock_.Release(); }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

private:
    Lock& lock_;
};

// Starts a thread of the agent's own that runs job and ends with it; false when it cannot be started. Nobody
// waits for its end: a job held up in a read (a share that does not answer) must not hold up the window, so the
// job owns or shares everything it touches.
// (A class of its own rather than std::function, whose call of an empty one would bring the library's
// exceptions into the program.)
class Job {
public:
    virtual ~Job() = default;
    virtual void Run() = 0;
};
bool StartThread(std::unique_ptr<Job> job);

// Single instance --------------------------------------------------------------------------------

struct MutexTraits {
    using Handle = void*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept;  // CloseHandle
};
using Mutex = Unique<MutexTraits>;

// CreateMutexA(no security attributes, not owned, name). taken is true when the mutex existed already, also when
// it exists but we may not open it (another integrity level in the same session).
Mutex CreateNamedMutex(const char* name, bool& taken);

// Other programs' windows ----------------------------------------------------------------------

// What a window's style says of it: minimised (WS_MINIMIZE, what its placement would say) and visible (WS_VISIBLE,
// which its placement never says: a window its own program hid, into its own tray icon say, reads as normal).
struct ShowState {
    bool minimized = false;
    bool visible = false;
};
// GetWindowLongPtrW(GWL_STYLE): one read tells both, where the placement and IsWindowVisible are two (on Windows
// the style is read from memory the system shares with every process; under Wine it is one request to its
// server, the placement two). False when the window cannot be read (gone).
bool ReadShowState(Window window, ShowState& state);
// IsWindowEnabled: false while the window's own modal question (a message box it owns) is open.
bool IsEnabled(Window window);
// IsHungAppWindow: the window's thread has not read its messages for several seconds.
bool IsHung(Window window);
// DwmGetWindowAttribute(DWMWA_CLOAKED): the window is cloaked, on another virtual desktop say, so not on screen for
// the user although visible. False where the desktop window manager cannot tell.
bool IsCloaked(Window window);
// SendMessageCallbackA: sends without waiting; once the window's procedure has returned, answerMsg is sent to
// answerTo (a window of the calling thread) with the window in wParam and the result in lParam, while this
// thread retrieves its messages. False when the message could not be sent.
bool SendMsgWithAnswer(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam, Window answerTo,
                       std::uint32_t answerMsg);
// ShowWindowAsync: ShowWindow on another thread's window waits for that thread, and a hung one never answers.
void ShowWindowAsync(Window window, int command);
void SetForegroundWindow(Window window);

// ShellExecuteW(no owner, operation, file, parameters, directory, show); parameters and directory may be null.
// False when the shell reports failure (a result of 32 or less: no such file, for instance).
bool ShellExecuteFile(const char* operation, const std::string& file, const char* parameters, const char* directory,
                      int show);

// Whether this process runs elevated (its token's TokenElevation) while the desktop's shell does not: a program
// it starts the plain way would run with administrator rights the user's desktop does not have. False where the
// system cannot tell (no such token class before Vista), with UAC off (the shell is elevated too) and with no
// shell window.
bool IsElevated();
// Starts the file as the desktop shell's own process would, with the rights of the user's desktop rather than
// ours: through the desktop's shell view (ShellWindows' desktop window, its top-level browser, the active view's
// automation object, its Application) and IShellDispatch2::ShellExecute. False when any step fails (no desktop
// shell that answers, another shell than the system's); then nothing was started.
bool ShellExecuteAsDesktopUser(const std::string& file, const char* parameters, const char* directory, int show);

// GetFileAttributesExW: whether the file is there, with its size and last write (fileId stays 0). No handle is
// opened, so a look costs the wineserver, and the file system, next to nothing: cheap enough for a timer.
FileStamp LookAtFile(const std::string& path);

// The user's own registry ------------------------------------------------------------------------

// A REG_DWORD value under HKEY_CURRENT_USER\subKey (ASCII names); def when the key or the value is missing or of another type.
std::uint32_t ReadUserNumber(const char* subKey, const char* name, std::uint32_t def);
// RegCreateKeyExW and RegSetValueExW(REG_DWORD) under HKEY_CURRENT_USER; false when either is refused.
bool WriteUserNumber(const char* subKey, const char* name, std::uint32_t value);

// GetTickCount: milliseconds since the system started, wrapping after 49.7 days.
std::uint32_t TickCount();

// Popup menu and message box -------------------------------------------------------------------

struct MenuTraits {
    using Handle = void*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept;  // DestroyMenu
};
using Menu = Unique<MenuTraits>;

Menu CreatePopupMenu();
// AppendMenuW; the text is UTF-8.
void AppendMenuItem(const Menu& menu, std::uint32_t flags, std::uintptr_t id, const char* text);
// SetMenuDefaultItem by position.
void SetMenuDefaultItemByPosition(const Menu& menu, std::uint32_t position);
struct Point {
    int x = 0, y = 0;
};
Point CursorPos();
// TrackPopupMenu(menu, flags, x, y, 0, owner, no rectangle); returns when the menu has closed.
void TrackPopupMenu(const Menu& menu, std::uint32_t flags, Point at, Window owner);
// MessageBoxW; text and caption are UTF-8.
void ShowMessageBox(Window owner, const std::string& text, const char* caption, std::uint32_t type);

}  // namespace plat
