// The agent's Windows entry point: single instance, class registration, the hidden window, the message loop.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "MPerch.h"
#include "PlatWinText.h"
#include "uStartAgent.h"

namespace {

TAgent g_agent;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return AgentWindowProc(g_agent, reinterpret_cast<plat::Window>(hwnd), msg, wParam, lParam);
}

// A plain GetMessage loop: the unread count's folder watches are waited on by a thread of their own, which
// posts to the window, so an idle tick costs what it costs any program with a timer.
void RunMessageLoop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Every way out ends here with exit code 0.
int Run(HINSTANCE instance) {
    if (g_agent.NotifyRunningAgent()) return 0;
    g_agent.CreateObjects();

    static WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kAgentClass;
    if (RegisterClassExA(&windowClass) == 0) {
        g_agent.FreeObjects();
        return 0;
    }
    // An ordinary top-level window, never shown: other programs find it with FindWindowA, and only
    // top-level windows hear the shell's "TaskbarCreated" (a message-only window would not).
    HWND window = CreateWindowExA(0, kAgentClass, kAgentTitle, 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!window) {
        g_agent.FreeObjects();
        return 0;
    }
    g_agent.AgentWindow = reinterpret_cast<plat::Window>(window);

    RunMessageLoop();
    g_agent.FreeObjects();
    return 0;
}

// The arguments after the program's own name, in UTF-8: the wide form, as an installed folder's path may hold
// characters outside the ANSI code page.
std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return args;
    for (int i = 1; i < count; ++i) args.push_back(plat::NarrowZ(wide[i]));
    LocalFree(wide);
    return args;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    int code = 0;
    if (RunStartAgentSwitch(Arguments(), code)) return code;
    return Run(instance);
}
