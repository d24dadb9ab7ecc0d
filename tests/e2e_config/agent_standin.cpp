// A stand-in for the tray agent as the configuration program sees it: a window of class and title "MPerch".
// --hang makes it stop answering once it is asked to close, as a hung agent would.
#include <windows.h>

#include <cstring>

namespace {

bool g_hang = false;

LRESULT CALLBACK AgentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CLOSE:
            if (g_hang) Sleep(30000);
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    g_hang = std::strstr(commandLine, "--hang") != nullptr;
    WNDCLASSA wc{};
    wc.lpfnWndProc = AgentProc;
    wc.hInstance = instance;
    wc.lpszClassName = "MPerch";
    if (!RegisterClassA(&wc)) return 1;
    // Hidden and top-level, like the agent's own window.
    if (!CreateWindowExA(0, "MPerch", "MPerch", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr))
        return 1;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}
