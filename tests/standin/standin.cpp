// A stand-in for the mail client in end-to-end tests. It behaves as the agent expects of Thunderbird:
// a top-level window of a Mozilla class with a Thunderbird title, started by a plain command line that
// honours the show command it is given, ending on WM_CLOSE. It appends to <exe name>.log beside itself
// one line per start (with its whole command line and show command) and per WM_CLOSE / WM_DESTROY.
//
// Options (all optional): --title=TEXT  --class=NAME  --windows=N  --delay=MS  --show-after=MS  --log=PATH
// --show-after keeps the main windows invisible for a while after creating them, as a mail client loading its
// folders does. Options also come from <exe name>.options beside the program (one line), for starts by the
// agent, whose command line the test does not choose.
// Thunderbird's own: -p "profile" is only logged; -compose and -addressbook open a secondary window instead.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_logPath;
int g_mainWindows = 0;
int g_showCommand = SW_SHOWNORMAL;
constexpr UINT_PTR kShowTimer = 1;
const char* const kSecondaryClass = "StandinSecondaryWindow";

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

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool secondary = GetWindowLongPtrA(hwnd, GWLP_USERDATA) != 0;
    switch (msg) {
    case WM_CLOSE:
        Log(secondary ? "WM_CLOSE secondary" : "WM_CLOSE");
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        Log(secondary ? "WM_DESTROY secondary" : "WM_DESTROY");
        // Thunderbird ends with its main window; a WM_DESTROY that is merely sent ends it as well.
        if (!secondary && --g_mainWindows <= 0) PostQuitMessage(0);
        if (secondary && g_mainWindows <= 0) PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        if (wParam == kShowTimer) {
            KillTimer(hwnd, kShowTimer);
            ShowWindow(hwnd, g_showCommand);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        char title[256] = {};
        GetWindowTextA(hwnd, title, sizeof title);
        std::string text = std::string("Stand-in mail client\n\n") + title;
        DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_WORDBREAK);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

HWND MakeWindow(const char* className, const std::string& title, int x, int y, bool secondary) {
    HWND hwnd = CreateWindowExA(0, className, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, 560, 360, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (hwnd && secondary) SetWindowLongPtrA(hwnd, GWLP_USERDATA, 1);
    return hwnd;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    char exePath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exePath, MAX_PATH);
    std::string base = exePath;
    if (base.size() > 4 && _stricmp(base.c_str() + base.size() - 4, ".exe") == 0) base.resize(base.size() - 4);
    g_logPath = base + ".log";

    std::string title = "Inbox - Mozilla Thunderbird", className = "MozillaWindowClass", secondaryTitle;
    int windows = 1, delay = 0, showAfter = 0;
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
        else if (Option(a, "--log=", v)) g_logPath = v;
        else if (a == "-compose") secondaryTitle = "Write: (no subject)";
        else if (a == "-addressbook") secondaryTitle = "Address Book";
    }
    Log(std::string("start show=") + std::to_string(showCommand) + " cmdline=" + GetCommandLineA());

    if (delay > 0) Sleep(static_cast<DWORD>(delay));

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = className.c_str();
    RegisterClassExA(&wc);
    wc.lpszClassName = kSecondaryClass;
    RegisterClassExA(&wc);

    if (!secondaryTitle.empty()) {
        // Compose and address book open their own window; Thunderbird's main window is not made for them.
        HWND hwnd = MakeWindow(kSecondaryClass, secondaryTitle, 120, 120, true);
        ShowWindow(hwnd, showCommand);
    } else {
        for (int i = 0; i < windows; ++i) {
            // Further windows keep the title's ending, so each of them is recognised as well.
            const std::string t = i == 0 ? title : "Window " + std::to_string(i + 1) + " - " + title;
            HWND hwnd = MakeWindow(className.c_str(), t, 80 + 30 * i, 60 + 30 * i, false);
            if (!hwnd) break;
            ++g_mainWindows;
            if (showAfter > 0) {
                g_showCommand = showCommand;
                SetTimer(hwnd, kShowTimer, static_cast<UINT>(showAfter), nullptr);
                continue;
            }
            ShowWindow(hwnd, showCommand);
            UpdateWindow(hwnd);
        }
    }

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    Log("exit");
    return 0;
}
