// One agent at a time: a second start hands over to the running copy and ends, starts at the same moment
// leave one, a window of the agent's class with another title is not the agent, a restarted agent takes over.
#include "AgentE2E.h"

namespace agent_e2e {
namespace {

TEST_F(AgentE2E, SecondStartLeavesOneAgentThatRunsItsDefaultActionOnce) {
    Settings("OnStart=0\r\n");
    StartAgent();
    EXPECT_EQ(Starts(), 0);
    EXPECT_TRUE(WaitFor(IconShown));
    const HWND first = AgentWindow();

    auto second = Launch("--ignored-argument");
    ASSERT_TRUE(second);
    ASSERT_EQ(WaitForSingleObject(second.get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 1;
    GetExitCodeProcess(second.get(), &code);
    EXPECT_EQ(code, 0u);
    ASSERT_TRUE(WaitFor(TbVisible)) << "the first agent started Thunderbird";
    EXPECT_EQ(Starts(), 1);
    EXPECT_EQ(AgentWindow(), first);
    EXPECT_EQ(FindWindowExA(nullptr, first, "MPerch", "MPerch"), nullptr) << "exactly one agent window";

    // A third start toggles again: Thunderbird is hidden.
    auto third = Launch();
    ASSERT_EQ(WaitForSingleObject(third.get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(WaitFor(TbHidden));
}

TEST_F(AgentE2E, AWindowOfTheAgentsClassWithAnotherTitleIsNotTheAgent) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MPerch";
    RegisterClassExA(&wc);
    HWND impostor = CreateWindowExA(0, "MPerch", "Not the agent", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(impostor);
    Settings("OnStart=0\r\n");
    StartAgent();
    EXPECT_EQ(WaitForSingleObject(agent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the agent keeps running";
    DestroyWindow(impostor);
    UnregisterClassA("MPerch", wc.hInstance);
}

TEST_F(AgentE2E, ARestartedAgentFindsTheHiddenThunderbirdAndAClickRestoresIt) {
    // Hidden by the user's click, and started hidden.
    for (const char* onStart : {"1", "2"}) {
        SCOPED_TRACE(onStart);
        Restart();
        Settings(std::string("OnStart=") + onStart + "\r\n");
        StartAgent();
        if (onStart[0] == '1') {
            ASSERT_TRUE(WaitFor(TbVisible));
            Tray(WM_LBUTTONDBLCLK);
        }
        ASSERT_TRUE(WaitFor(TbHidden));
        TerminateProcess(agent.get(), 1);
        ASSERT_EQ(WaitForSingleObject(agent.get(), 15000), static_cast<DWORD>(WAIT_OBJECT_0));
        agent.reset();

        Settings("OnStart=1\r\n");  // would start another Thunderbird if it missed the hidden one
        StartAgent();
        AgentCaughtUp();
        EXPECT_EQ(Launched(), 0);
        Tick();
        StandInCaughtUp();
        EXPECT_TRUE(TbHidden()) << "found hidden, and left so";
        EXPECT_TRUE(IconShown());
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitFor(TbVisible));
        Tick();
        StandInCaughtUp();
        EXPECT_TRUE(TbVisible());
        EXPECT_EQ(Starts(), 1);
    }
}

struct AgentWindowCount {
    int windows = 0;
};

BOOL CALLBACK CountAgentWindows(HWND hwnd, LPARAM lParam) {
    char cls[64] = {}, title[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    GetWindowTextA(hwnd, title, sizeof title);
    if (std::string(cls) == "MPerch" && std::string(title) == "MPerch") ++reinterpret_cast<AgentWindowCount*>(lParam)->windows;
    return TRUE;
}

int AgentWindows() {
    AgentWindowCount count;
    EnumWindows(CountAgentWindows, reinterpret_cast<LPARAM>(&count));
    return count.windows;
}

TEST_F(AgentE2E, AgentsStartedAtTheSameMomentLeaveOneAgentAndOneIcon) {
    Settings("CheckInterval=60000\r\nHotkey=0\r\n");
    // Created suspended and let go together, so none finds another's window yet.
    constexpr int kStarts = 6;
    std::vector<wintest::UniqueProcess> starts;
    std::vector<HANDLE> threads;
    for (int i = 0; i < kStarts; ++i) {
        std::string commandLine = "\"" + run + "MPerch.exe\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                   run.c_str(), &si, &pi));
        starts.emplace_back(pi.hProcess);
        threads.push_back(pi.hThread);
    }
    for (HANDLE t : threads) {
        ResumeThread(t);
        CloseHandle(t);
    }
    // All but one end; the one left is the agent.
    auto running = [&] {
        int n = 0;
        for (auto& p : starts) n += WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT;
        return n;
    };
    EXPECT_TRUE(WaitFor([&] { return running() == 1; }, 20000)) << running() << " agents run";
    EXPECT_EQ(AgentWindows(), 1);
    for (auto& p : starts)
        if (!agent && WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT) agent = std::move(p);
    for (auto& p : starts)
        if (p) {
            TerminateProcess(p.get(), 1);
            WaitForSingleObject(p.get(), 5000);
        }
    ASSERT_TRUE(agent);
    EXPECT_TRUE(WaitFor(IconShown));
}

TEST_F(AgentE2E, ASecondStartReturnsPromptlyWhileTheFirstAgentHangs) {
    Settings("CheckInterval=60000\r\nHotkey=0\r\n");
    StartAgent();
    SetThreadsSuspended(agentPid, true);
    auto second = Launch();
    ASSERT_TRUE(second);
    const DWORD waited = WaitForSingleObject(second.get(), 10000);
    SetThreadsSuspended(agentPid, false);
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "the second start waits on the hung agent";
    if (waited != WAIT_OBJECT_0) TerminateProcess(second.get(), 1);
    // The first runs on, answers, and is still the only agent.
    EXPECT_EQ(Send(WM_NULL), 0);
    EXPECT_EQ(AgentWindows(), 1);
    EXPECT_EQ(WaitForSingleObject(agent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

}  // namespace
}  // namespace agent_e2e
