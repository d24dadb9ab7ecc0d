// The agent's Windows entry point: single instance, class registration, the hidden window, the message loop.
#include <windows.h>

#include <vector>

#include "MPerch.h"

namespace {

TAgent g_agent;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return AgentWindowProc(g_agent, reinterpret_cast<plat::Window>(hwnd), msg, wParam, lParam);
}

// False once WM_QUIT came.
bool DispatchWaiting() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return false;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return true;
}

// Messages and the unread count's folder watches in one wait, so a change wakes the agent with no polling. The
// handles are asked for anew each round: a message may have reconfigured them.
void RunMessageLoop() {
    for (;;) {
        const std::vector<void*> handles = AgentWaitHandles(g_agent);
        const auto count = static_cast<DWORD>(handles.size());
        // MWMO_INPUTAVAILABLE: messages already in the queue but seen by an earlier peek wake it too.
        const DWORD result = MsgWaitForMultipleObjectsEx(count, handles.empty() ? nullptr : handles.data(), INFINITE,
                                                         QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (result < WAIT_OBJECT_0 + count) {
            AgentWatchSignalled(g_agent, result - WAIT_OBJECT_0);
        } else if (result == WAIT_FAILED) {
            // A handle the wait refuses would make every round fail at once: they go, and the slow look stays.
            AgentWaitFailed(g_agent);
            if (count == 0 && !WaitMessage()) return;
        }
        if (!DispatchWaiting()) return;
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

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return Run(instance); }
