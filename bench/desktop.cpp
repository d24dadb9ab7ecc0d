// A desktop as a user's holds it: N hidden top-level windows of other programs' classes (a Windows 10 session
// enumerates a few hundred, most of them hidden). With --hide=CLASS it also hides the first window of that class
// once it appears (the mail client's window, for a measurement of it hidden). Ends on WM_CLOSE or when killed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    int count = 150;
    if (const char* n = std::strstr(commandLine, "--windows=")) count = std::atoi(n + 10);
    std::string hide;
    if (const char* h = std::strstr(commandLine, "--hide=")) {
        hide = h + 7;
        hide = hide.substr(0, hide.find(' '));
    }
    // A handful of classes, as several programs would register.
    for (int c = 0; c < 7; ++c) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = instance;
        const std::string name = "BenchDesktop" + std::to_string(c);
        windowClass.lpszClassName = name.c_str();
        RegisterClassA(&windowClass);
    }
    for (int i = 0; i < count; ++i) {
        const std::string name = "BenchDesktop" + std::to_string(i % 7);
        CreateWindowExA(0, name.c_str(), "Window", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, instance,
                        nullptr);
    }
    for (int i = 0; !hide.empty() && i < 200; ++i) {
        if (HWND window = FindWindowA(hide.c_str(), nullptr)) {
            ShowWindow(window, SW_HIDE);
            break;
        }
        Sleep(50);
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}
