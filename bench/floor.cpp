// The idle floor the agent is measured against: a hidden top-level window, one tray icon and a 100 ms timer
// that does one GetWindowPlacement of the mail client's window (or, with --find, asks the window manager for a
// window of either of the mail client's two classes, the least a search can cost; with --enum, one EnumWindows
// pass; with --enum-class, one EnumWindows pass that reads each window's class name), nothing else. Ends on
// WM_CLOSE.
#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace {

HWND g_target = nullptr;
bool g_enum = false, g_readClass = false, g_find = false;
NOTIFYICONDATAA g_icon = {};

BOOL CALLBACK VisitWindow(HWND window, LPARAM) {
    if (g_readClass) {
        char className[128] = {};
        GetClassNameA(window, className, 127);
    }
    return TRUE;
}

LRESULT CALLBACK FloorProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_TIMER:
        if (g_find) {
            FindWindowExA(nullptr, nullptr, "MozillaUIWindowClass", nullptr);
            FindWindowExA(nullptr, nullptr, "MozillaWindowClass", nullptr);
        } else if (g_enum) {
            EnumWindows(VisitWindow, 0);
        } else {
            WINDOWPLACEMENT placement = {};
            placement.length = sizeof placement;
            GetWindowPlacement(g_target, &placement);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        Shell_NotifyIconA(NIM_DELETE, &g_icon);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    g_enum = std::strstr(commandLine, "--enum") != nullptr;
    g_readClass = std::strstr(commandLine, "--enum-class") != nullptr;
    g_find = std::strstr(commandLine, "--find") != nullptr;
    g_target = FindWindowA("MozillaWindowClass", nullptr);

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = FloorProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "MPerchFloor";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "MPerchFloor", "MPerchFloor", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) return 1;

    g_icon.cbSize = sizeof g_icon;
    g_icon.hWnd = window;
    g_icon.uID = 1;
    g_icon.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    g_icon.uCallbackMessage = WM_APP;
    g_icon.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    std::strcpy(g_icon.szTip, "floor");
    Shell_NotifyIconA(NIM_ADD, &g_icon);
    SetTimer(window, 1, 100, nullptr);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
