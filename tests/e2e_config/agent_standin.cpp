// A stand-in for the tray agent as the configuration program sees it: a window of class and title "MPerch".
// --hang makes it stop answering once it is asked to close, as a hung agent would; --linger=MS keeps its window
// for MS ms after it has answered the close request, as an agent closing Thunderbird does; --hotkey=MOD,KEY
// registers that hotkey on its window, as the agent registers the one its settings name, and --refused=MOD,KEY
// says it could not register that one. It answers MPerchHotkey as the agent does (bits 0..7 the state, 8..15 the
// modifiers, 16..23 the key). Each start, each close request and each MPerchReload is a line of MPerch.log beside
// the program, so a test can count the agents a click started and the reloads a save asked for.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool g_hang = false;
UINT g_lingerMs = 0;
UINT g_hotkeyMessage = 0, g_reloadMessage = 0;
// What MPerchHotkey answers: 0 while no hotkey was asked for.
LRESULT g_hotkeyAnswer = 0;
constexpr UINT_PTR kLingerTimer = 1;

void Log(const char* line) {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    std::string log(path, n);
    log = log.substr(0, log.rfind('.')) + ".log";
    // Appends are atomic across processes, so two agents starting at once each leave a whole line.
    HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = std::string(line) + " " + std::to_string(GetCurrentProcessId()) + "\r\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

LRESULT CALLBACK AgentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != 0 && msg == g_hotkeyMessage) return g_hotkeyAnswer;
    if (msg != 0 && msg == g_reloadMessage) {
        Log("reload");
        return 0;
    }
    switch (msg) {
        case WM_CLOSE:
            Log("close");
            if (g_hang) Sleep(30000);
            if (g_lingerMs > 0) {
                SetTimer(hwnd, kLingerTimer, g_lingerMs, nullptr);
                return 0;
            }
            DestroyWindow(hwnd);
            return 0;
        case WM_TIMER:
            if (wParam == kLingerTimer) DestroyWindow(hwnd);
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
    Log("start");
    g_hang = std::strstr(commandLine, "--hang") != nullptr;
    if (const char* linger = std::strstr(commandLine, "--linger="))
        g_lingerMs = static_cast<UINT>(std::strtoul(linger + 9, nullptr, 10));
    WNDCLASSA wc{};
    wc.lpfnWndProc = AgentProc;
    wc.hInstance = instance;
    wc.lpszClassName = "MPerch";
    if (!RegisterClassA(&wc)) return 1;
    // Hidden and top-level, like the agent's own window.
    HWND window = CreateWindowExA(0, "MPerch", "MPerch", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    g_hotkeyMessage = RegisterWindowMessageA("MPerchHotkey");
    g_reloadMessage = RegisterWindowMessageA("MPerchReload");
    const auto answer = [](LRESULT state, UINT mod, UINT key) { return state | (mod << 8) | (key << 16); };
    if (const char* hotkey = std::strstr(commandLine, "--hotkey=")) {
        char* comma = nullptr;
        const auto mod = static_cast<UINT>(std::strtoul(hotkey + 9, &comma, 10));
        const auto key = static_cast<UINT>(std::strtoul(comma + 1, nullptr, 10));
        if (*comma == ',' && !RegisterHotKey(window, 1, mod | MOD_NOREPEAT, key)) return 1;
        g_hotkeyAnswer = answer(1, mod, key);
    }
    if (const char* refused = std::strstr(commandLine, "--refused=")) {
        char* comma = nullptr;
        const auto mod = static_cast<UINT>(std::strtoul(refused + 10, &comma, 10));
        g_hotkeyAnswer = answer(2, mod, static_cast<UINT>(std::strtoul(comma + 1, nullptr, 10)));
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}
