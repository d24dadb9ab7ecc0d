// A stand-in for the mail client in end-to-end tests. It behaves as the agent expects of Thunderbird:
// a top-level window of a Mozilla class with a Thunderbird title, started by a plain command line that
// honours the show command it is given, ending on WM_CLOSE. It appends to <exe name>.log beside itself
// one line per start (with its whole command line and show command) and per WM_CLOSE / WM_DESTROY.
//
// Options (all optional): --title=TEXT  --class=NAME  --windows=N  --delay=MS  --show-after=MS  --log=PATH
// --show-after keeps the main windows invisible for a while after creating them, as a mail client loading its
// folders does ("shown after loading" in the log once it shows them). Options also come from <exe name>.options beside the program (one line), for starts by the
// agent, whose command line the test does not choose.
// What the real program does on a real desktop, on request:
//   --create-after=MS   a cold start: the process runs and answers, its main window comes MS ms later
//   --hand-over         the process started first starts a copy of itself ("continued" in the log) and ends
//   --close-prompt      WM_CLOSE asks a modal question; "Yes" closes, "No" keeps the program running
//   --hang=MSG:MS       the window procedure stops answering for MS ms (0: for ever) when it gets MSG
//   --title-length=N    the title is padded at its front to N characters
//   --extra=TITLE       one more window of the main class on top of the main window (a compose or message
//                       window); may be given more than once
//   --linger=MS         the process stays MS ms after its main window is gone (it still holds its profile), and
//                       a plain start meanwhile is refused ("refused: already running" in the log) and ends
//   --destroy-after=MS  WM_CLOSE returns at once and the main window is destroyed MS ms later (its unload work)
//   --maximized         the main window comes up maximised, as it was last left, whatever the show command; a
//                       start with SW_HIDE leaves it hidden and maximised
//   --update-on-close   WM_CLOSE restarts the program as its own updater does: updater.exe beside it (a copy of
//                       this program) is started with --act-as-updater, and this copy ends
//   --act-as-updater    runs without a window: waits for the copy that started it to end, works a second and a
//                       half, starts thunderbird.exe beside it, and ends once that copy runs
//   --refuse-requests   once shown, the main window ignores being minimised, hidden or shown by others, as a
//                       window of a program run with higher rights ignores a lower one's requests
// Thunderbird's own tray (its icon, uID 1 on the main window, callback WM_APP + 2; a click on it shows the window
// and takes the icon away, its menu's Exit, WM_COMMAND 0x7001, ends the program):
//   --close-to-tray     WM_CLOSE hides the main window into its own tray icon instead of closing (154 and later)
//   --minimize-to-tray  a minimised main window is hidden into its own tray icon (up to 153)
//   --start-in-tray     the main window is made hidden, with its own tray icon, whatever the show command
//   --ignore-show-command  the main window is shown at start whatever the show command, as the real one does
//   --one-copy          one copy per profile, as the real program: a start while a copy runs hands its command line to
//                       it ("handed to the running copy"), which makes a main window when it has none and shows the
//                       one it has otherwise; the process
//                       lives while any of its windows (the main one or an --extra one) is open
// WM_APP + 1 posted to a window is logged as "mark": a test knows its earlier messages have been handled.
// Titles are set in Unicode; "{en}" and "{em}" in a title stand for an en dash and an em dash, "{u+XXXX}" for
// the character of that hexadecimal code (below U+10000), so titles outside the code page can be given.
// Thunderbird's own: -p "profile" is only logged; -compose and -addressbook open a secondary window instead.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string g_logPath;
int g_mainWindows = 0;
int g_showCommand = SW_SHOWNORMAL;
bool g_closePrompt = false;
int g_destroyAfter = 0;
bool g_updateOnClose = false;
std::string g_folder;
bool g_maximized = false;
UINT g_hangMessage = 0;
DWORD g_hangMs = 0;
bool g_hangs = false;
// Set once the main window has shown itself, with --refuse-requests.
bool g_refuseRequests = false;
bool g_refusing = false;
// Thunderbird's own tray icon and what it is asked to do.
bool g_closeToTray = false, g_minimizeToTray = false;
bool g_ownIcon = false;
bool g_startInTray = false, g_oneCopy = false;
int g_extraWindows = 0;
HWND g_mainWindow = nullptr;
const wchar_t* const kRemoteClass = L"StandinRunningCopy";
constexpr UINT kOwnTrayMessage = WM_APP + 2;
constexpr UINT_PTR kOwnTrayExit = 0x7001;
constexpr UINT_PTR kShowTimer = 1, kDestroyTimer = 2;
// A test posts it behind what it wants handled: logged as "mark", so everything sent or posted to the window
// before it has been handled by then.
constexpr UINT kMarkMessage = WM_APP + 1;
const wchar_t* const kSecondaryClass = L"StandinSecondaryWindow";
// GWLP_USERDATA of a window: what kind it is.
enum : LONG_PTR { kMain = 0, kSecondary = 1, kExtra = 2 };

void Log(const std::string& line) {
    if (FILE* f = std::fopen(g_logPath.c_str(), "ab")) {
        std::fprintf(f, "%lu %s\r\n", GetCurrentProcessId(), line.c_str());
        std::fclose(f);
    }
}

// Splits the command line the way the C runtime does for the cases used here (blanks, double quotes).
std::vector<std::string> SplitCommandLine(const char* line) {
    std::vector<std::string> args;
    std::string current;
    bool quoted = false, any = false;
    for (const char* p = line; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            any = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (any) args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += *p;
            any = true;
        }
    }
    if (any) args.push_back(current);
    return args;
}

bool Option(const std::string& arg, const char* prefix, std::string& value) {
    const std::size_t n = std::strlen(prefix);
    if (arg.compare(0, n, prefix) != 0) return false;
    value = arg.substr(n);
    return true;
}

// An option's text in Unicode, with the dash markers replaced.
std::wstring Wide(const std::string& text) {
    std::wstring out(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    for (const auto& [marker, dash] : {std::pair<const wchar_t*, wchar_t>{L"{en}", L'\x2013'}, {L"{em}", L'\x2014'}})
        for (auto at = out.find(marker); at != std::wstring::npos; at = out.find(marker))
            out.replace(at, 4, 1, dash);
    for (auto at = out.find(L"{u+"); at != std::wstring::npos && at + 8 <= out.size() && out[at + 7] == L'}';
         at = out.find(L"{u+", at + 1))
        out.replace(at, 8, 1, static_cast<wchar_t>(std::wcstoul(out.substr(at + 3, 4).c_str(), nullptr, 16)));
    return out;
}

void OwnIcon(HWND hwnd, bool shown) {
    if (shown == g_ownIcon) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kOwnTrayMessage;
    data.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wcscpy(data.szTip, L"Stand-in mail client");
    if (Shell_NotifyIconW(shown ? NIM_ADD : NIM_DELETE, &data) || !shown) g_ownIcon = shown;
}

// Into its own tray: the window is hidden (left minimised when it was), its icon comes.
void HideIntoTray(HWND hwnd, const char* why) {
    ShowWindow(hwnd, SW_HIDE);
    OwnIcon(hwnd, true);
    Log(why);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const LONG_PTR kind = GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    if (g_hangs && msg == g_hangMessage && kind == kMain) {
        Log("hang " + std::to_string(msg));
        Sleep(g_hangMs == 0 ? INFINITE : g_hangMs);
        Log("answers again");
    }
    if (g_refusing && kind == kMain) {
        if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE) {
            Log("refused minimise");
            return 0;
        }
        if (msg == WM_WINDOWPOSCHANGING) {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            if (pos->flags & (SWP_HIDEWINDOW | SWP_SHOWWINDOW)) Log("refused show or hide");
            pos->flags &= ~static_cast<UINT>(SWP_HIDEWINDOW | SWP_SHOWWINDOW);
            return 0;
        }
    }
    switch (msg) {
    case kMarkMessage:
        Log("mark");
        return 0;
    case kOwnTrayMessage:
        if (lParam == WM_LBUTTONUP || lParam == WM_LBUTTONDBLCLK) {
            ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
            SetForegroundWindow(hwnd);
            OwnIcon(hwnd, false);
            Log("shown from its tray icon");
        } else if (lParam == WM_RBUTTONUP) {
            HMENU menu = CreatePopupMenu();
            AppendMenuW(menu, MF_STRING, kOwnTrayExit, L"Exit");
            POINT at;
            GetCursorPos(&at);
            SetForegroundWindow(hwnd);
            TrackPopupMenu(menu, TPM_RIGHTALIGN, at.x, at.y, 0, hwnd, nullptr);
            PostMessageW(hwnd, WM_NULL, 0, 0);
            DestroyMenu(menu);
        }
        return 0;
    case WM_COMMAND:
        if (wParam == kOwnTrayExit && kind == kMain) {
            Log("exit from its tray menu");
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED && kind == kMain && g_minimizeToTray) HideIntoTray(hwnd, "minimised to tray");
        return 0;
    case WM_CLOSE:
        Log(kind == kSecondary ? "WM_CLOSE secondary" : kind == kExtra ? "WM_CLOSE extra" : "WM_CLOSE");
        if (kind == kMain && g_closeToTray) {
            HideIntoTray(hwnd, "closed to tray");
            return 0;
        }
        if (kind == kMain && g_closePrompt) {
            // As the mail client asks about an unsent draft: a modal loop inside the window procedure.
            const int answer = MessageBoxW(hwnd, L"Close the stand-in mail client?", L"Stand-in mail client",
                                           MB_YESNO | MB_ICONQUESTION);
            Log(answer == IDYES ? "prompt yes" : "prompt no");
            if (answer != IDYES) return 0;
        }
        if (kind == kMain && g_updateOnClose) {
            std::string commandLine = "\"" + g_folder + "updater.exe\" --act-as-updater --parent=" +
                                      std::to_string(GetCurrentProcessId());
            STARTUPINFOA si{};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi{};
            // Ends only once the updater runs, as on Windows, where a process is listed by its name from its
            // creation on (under Wine only once it has started).
            HANDLE up = CreateEventA(nullptr, TRUE, FALSE, "Local\\StandinUpdaterRuns");
            if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, g_folder.c_str(), &si, &pi)) {
                if (up) WaitForSingleObject(up, 5000);
                CloseHandle(pi.hThread);
                CloseHandle(pi.hProcess);
                Log("update started");
            }
            if (up) CloseHandle(up);
        }
        if (kind == kMain && g_destroyAfter > 0) {
            SetTimer(hwnd, kDestroyTimer, static_cast<UINT>(g_destroyAfter), nullptr);
            return 0;
        }
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        Log(kind == kSecondary ? "WM_DESTROY secondary" : kind == kExtra ? "WM_DESTROY extra" : "WM_DESTROY");
        if (kind == kMain) OwnIcon(hwnd, false);
        // Thunderbird ends with its main window; a WM_DESTROY that is merely sent ends it as well.
        if (kind == kMain && --g_mainWindows <= 0 && !(g_oneCopy && g_extraWindows > 0)) PostQuitMessage(0);
        if (kind == kExtra && --g_extraWindows <= 0 && g_oneCopy && g_mainWindows <= 0) PostQuitMessage(0);
        if (kind == kSecondary && g_mainWindows <= 0) PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        if (wParam == kDestroyTimer) {
            KillTimer(hwnd, kDestroyTimer);
            Log("unloaded");
            DestroyWindow(hwnd);
            return 0;
        }
        if (wParam == kShowTimer) {
            KillTimer(hwnd, kShowTimer);
            ShowWindow(hwnd, g_showCommand);
            Log("shown after loading");
            g_refusing = g_refuseRequests;
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
        title.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, title.data(), static_cast<int>(title.size()))));
        const std::wstring text = L"Stand-in mail client\n\n" + title.substr(0, 200);
        DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_WORDBREAK);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

HWND MakeWindow(const std::wstring& className, const std::wstring& title, int x, int y, LONG_PTR kind) {
    HWND hwnd = CreateWindowExW(0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, x, y, 560, 360, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd && kind != kMain) SetWindowLongPtrW(hwnd, GWLP_USERDATA, kind);
    return hwnd;
}

struct Windows {
    std::wstring className, title, secondaryTitle;
    std::vector<std::wstring> extras;
    int count = 1, showAfter = 0, showCommand = SW_SHOWNORMAL;
};

void CreateWindows(const Windows& w) {
    if (!w.secondaryTitle.empty()) {
        // Compose and address book open their own window; Thunderbird's main window is not made for them.
        HWND hwnd = MakeWindow(kSecondaryClass, w.secondaryTitle, 120, 120, kSecondary);
        ShowWindow(hwnd, w.showCommand);
        return;
    }
    for (int i = 0; i < w.count; ++i) {
        // Further windows keep the title's ending, so each of them is recognised as well.
        const std::wstring t = i == 0 ? w.title : L"Window " + std::to_wstring(i + 1) + L" - " + w.title;
        HWND hwnd = MakeWindow(w.className, t, 80 + 30 * i, 60 + 30 * i, kMain);
        if (!hwnd) break;
        ++g_mainWindows;
        if (i == 0) g_mainWindow = hwnd;
        if (i == 0 && g_startInTray) {
            HideIntoTray(hwnd, "started in tray");
            continue;
        }
        if (w.showAfter > 0) {
            g_showCommand = w.showCommand;
            SetTimer(hwnd, kShowTimer, static_cast<UINT>(w.showAfter), nullptr);
            continue;
        }
        if (g_maximized) {
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            if (w.showCommand == SW_HIDE) ShowWindow(hwnd, SW_HIDE);
        } else {
            ShowWindow(hwnd, w.showCommand);
        }
        UpdateWindow(hwnd);
        g_refusing = g_refuseRequests;
    }
    // Created last, so they come first in the window order, as a window the user opened last does.
    int offset = 0;
    for (const std::wstring& extra : w.extras) {
        HWND hwnd = MakeWindow(w.className, extra, 200 + offset, 160 + offset, kExtra);
        if (hwnd) ++g_extraWindows;
        offset += 30;
        ShowWindow(hwnd, w.showCommand == SW_HIDE ? SW_HIDE : SW_SHOWNOACTIVATE);
    }
}

// The running copy's main window as the program makes it on a remote start: shown, without the extra windows.
Windows g_remoteWindows;

LRESULT CALLBACK RunningCopyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COPYDATA) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    Log("remote " + std::string(static_cast<const char*>(data->lpData), data->cbData));
    if (g_mainWindows <= 0) {
        CreateWindows(g_remoteWindows);
    } else if (IsWindow(g_mainWindow)) {
        // Its shortcut while it runs: the running copy brings its main window up.
        ShowWindow(g_mainWindow, IsIconic(g_mainWindow) ? SW_RESTORE : SW_SHOW);
        SetForegroundWindow(g_mainWindow);
        OwnIcon(g_mainWindow, false);
    }
    return 1;
}

// A start while a copy runs: its command line goes to that copy. False when none runs.
bool HandToRunningCopy() {
    HWND running = FindWindowW(kRemoteClass, nullptr);
    if (!running) return false;
    std::string line = GetCommandLineA();
    COPYDATASTRUCT data{0, static_cast<DWORD>(line.size()), line.data()};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &result);
    return true;
}

// Starts this program again with the same command line, as the real one hands a start over.
void HandOver(int showCommand) {
    std::string commandLine = std::string(GetCommandLineA()) + " --handed-over";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    char exePath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exePath, MAX_PATH);
    std::string base = exePath;
    if (base.size() > 4 && _stricmp(base.c_str() + base.size() - 4, ".exe") == 0) base.resize(base.size() - 4);
    g_logPath = base + ".log";
    g_folder = base.substr(0, base.find_last_of("\\/") + 1);

    std::string title = "Inbox - Mozilla Thunderbird", className = "MozillaWindowClass", secondaryTitle;
    std::vector<std::string> extras;
    int windows = 1, delay = 0, showAfter = 0, createAfter = 0, titleLength = 0, linger = 0;
    bool handOver = false, handedOver = false, actAsUpdater = false, ignoreShowCommand = false;
    DWORD updaterParent = 0;
    std::vector<std::string> args = SplitCommandLine(GetCommandLineA());
    if (FILE* f = std::fopen((base + ".options").c_str(), "rb")) {
        char line[1024] = {};
        if (std::fgets(line, sizeof line, f)) {
            line[std::strcspn(line, "\r\n")] = 0;
            for (const std::string& a : SplitCommandLine(line)) args.push_back(a);
        }
        std::fclose(f);
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (Option(a, "--title=", v)) title = v;
        else if (Option(a, "--class=", v)) className = v;
        else if (Option(a, "--windows=", v)) windows = std::atoi(v.c_str());
        else if (Option(a, "--delay=", v)) delay = std::atoi(v.c_str());
        else if (Option(a, "--show-after=", v)) showAfter = std::atoi(v.c_str());
        else if (Option(a, "--create-after=", v)) createAfter = std::atoi(v.c_str());
        else if (Option(a, "--title-length=", v)) titleLength = std::atoi(v.c_str());
        else if (Option(a, "--extra=", v)) extras.push_back(v);
        else if (Option(a, "--linger=", v)) linger = std::atoi(v.c_str());
        else if (a == "--refuse-requests") g_refuseRequests = true;
        else if (a == "--close-to-tray") g_closeToTray = true;
        else if (a == "--minimize-to-tray") g_minimizeToTray = true;
        else if (a == "--start-in-tray") g_startInTray = true;
        else if (a == "--ignore-show-command") ignoreShowCommand = true;
        else if (a == "--one-copy") g_oneCopy = true;
        else if (Option(a, "--hang=", v)) {
            g_hangs = true;
            g_hangMessage = static_cast<UINT>(std::strtoul(v.c_str(), nullptr, 0));
            const auto colon = v.find(':');
            g_hangMs = colon == std::string::npos ? 0 : static_cast<DWORD>(std::strtoul(v.c_str() + colon + 1, nullptr, 0));
        }
        else if (Option(a, "--log=", v)) g_logPath = v;
        else if (a == "--hand-over") handOver = true;
        else if (a == "--handed-over") handedOver = true;
        else if (a == "--close-prompt") g_closePrompt = true;
        else if (Option(a, "--destroy-after=", v)) g_destroyAfter = std::atoi(v.c_str());
        else if (a == "--maximized") g_maximized = true;
        else if (a == "--update-on-close") g_updateOnClose = true;
        else if (Option(a, "--parent=", v)) updaterParent = static_cast<DWORD>(std::strtoul(v.c_str(), nullptr, 10));
        else if (a == "--act-as-updater") actAsUpdater = true;
        else if (a == "-compose") secondaryTitle = "Write: (no subject)";
        else if (a == "-addressbook") secondaryTitle = "Address Book";
    }
    if (actAsUpdater) {
        // The program's own updater: it replaces the files once the old copy has ended, then starts the new one.
        HANDLE parent = updaterParent ? OpenProcess(SYNCHRONIZE, FALSE, updaterParent) : nullptr;
        if (HANDLE up = OpenEventA(EVENT_MODIFY_STATE, FALSE, "Local\\StandinUpdaterRuns")) {
            SetEvent(up);
            CloseHandle(up);
        }
        if (parent) {
            WaitForSingleObject(parent, 10000);
            CloseHandle(parent);
        }
        Sleep(1500);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string commandLine = "\"" + g_folder + "thunderbird.exe\"";
        if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, g_folder.c_str(), &si, &pi)) {
            // Ends once the new copy runs (its name listed, as on Windows from its creation on).
            WaitForInputIdle(pi.hProcess, 5000);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        return 0;
    }
    // The copy's own start is not a start by the agent: the tests count those.
    Log(std::string(handedOver ? "continued" : "start") + " show=" + std::to_string(showCommand) +
        " cmdline=" + GetCommandLineA());
    // The real program holds its profile until its process ends; a start meanwhile meets the dying copy.
    HANDLE running = nullptr;
    if (linger > 0 && secondaryTitle.empty()) {
        running = CreateMutexA(nullptr, FALSE, "Local\\StandinMailClientRuns");
        if (running && GetLastError() == ERROR_ALREADY_EXISTS) {
            Log("refused: already running");
            CloseHandle(running);
            return 2;
        }
    }
    if (handOver && !handedOver) {
        HandOver(showCommand);
        Log("handed over");
        return 0;
    }

    if (delay > 0) Sleep(static_cast<DWORD>(delay));

    Windows w;
    w.className = Wide(className);
    w.title = Wide(title);
    if (titleLength > static_cast<int>(w.title.size()))
        w.title.insert(0, static_cast<std::size_t>(titleLength) - w.title.size(), L's');
    w.secondaryTitle = Wide(secondaryTitle);
    for (const std::string& e : extras) w.extras.push_back(Wide(e));
    w.count = windows;
    w.showAfter = showAfter;
    w.showCommand = ignoreShowCommand ? SW_SHOWNORMAL : showCommand;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = w.className.c_str();
    RegisterClassExW(&wc);
    wc.lpszClassName = kSecondaryClass;
    RegisterClassExW(&wc);
    if (g_oneCopy && secondaryTitle.empty()) {
        if (HandToRunningCopy()) {
            Log("handed to the running copy");
            return 0;
        }
        wc.lpfnWndProc = RunningCopyProc;
        wc.lpszClassName = kRemoteClass;
        RegisterClassExW(&wc);
        CreateWindowExW(0, kRemoteClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
        g_remoteWindows = w;
        g_remoteWindows.extras.clear();
        g_remoteWindows.showCommand = SW_SHOWNORMAL;
    }

    // A cold start: the process runs and answers its queue, but has no window yet.
    UINT_PTR createTimer = 0;
    if (createAfter > 0)
        createTimer = SetTimer(nullptr, 0, static_cast<UINT>(createAfter), nullptr);
    else
        CreateWindows(w);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == WM_TIMER && createTimer != 0 && msg.wParam == createTimer) {
            KillTimer(nullptr, createTimer);
            createTimer = 0;
            Log("creates its window");
            CreateWindows(w);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (linger > 0) {
        Log("lingers");
        Sleep(static_cast<DWORD>(linger));
    }
    if (running) CloseHandle(running);
    Log("exit");
    return 0;
}
