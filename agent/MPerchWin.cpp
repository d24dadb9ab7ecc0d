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

// Messages and the unread count's folder watches in one wait, so a change wakes the agent with no polling. One
// message per wait: under Wine each call is a round trip to its server, and this keeps a timer's tick at the
// cost GetMessage had (the wait, then the message), where draining the queue would add an empty look each time.
// MWMO_INPUTAVAILABLE makes the wait return at once while messages are still queued. The handles are asked for
// anew each round: a message may have reconfigured them.
void RunMessageLoop() {
    std::vector<void*> handles;
    for (;;) {
        AgentWaitHandles(g_agent, handles);
        const auto count = static_cast<DWORD>(handles.size());
        const DWORD result = MsgWaitForMultipleObjectsEx(count, handles.empty() ? nullptr : handles.data(), INFINITE,
                                                         QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (result < WAIT_OBJECT_0 + count) {
            AgentWatchSignalled(g_agent, result - WAIT_OBJECT_0);
            continue;
        }
        if (result == WAIT_FAILED) {
            // A handle the wait refuses would make every round fail at once: they go, and the slow look stays.
            AgentWaitFailed(g_agent);
            if (count == 0 && !WaitMessage()) return;
        }
        MSG message;
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) continue;
        if (message.message == WM_QUIT) return;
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
