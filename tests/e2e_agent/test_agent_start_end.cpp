// How the agent starts and ends, and with it Thunderbird: the start action and delay, the reactions to
// Thunderbird's closing and to the agent's own end, a posted quit, the session's end, and the faults of a
// missing program or a Thunderbird killed or gone at a bad moment.
#include "AgentE2E.h"

namespace agent_e2e {
namespace {

TEST_F(AgentE2E, StartWithProfileShownOrHidden) {
    StartWithShownThunderbird("ProfileName=My Profile\r\n");
    EXPECT_NE(Log().find("start show=1 cmdline=\"" + tb + "thunderbird.exe\" -p \"My Profile\""), std::string::npos) << Log();
    Send(WM_CLOSE);
    EXPECT_EQ(WaitAgentExit(), 0u);
    Restart();

    Settings("OnStart=2\r\nProfileName=Work\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor([&] { return Starts() == 1; }));
    EXPECT_NE(Log().find("start show=0 cmdline=\"" + tb + "thunderbird.exe\" -p \"Work\""), std::string::npos) << Log();
    ASSERT_TRUE(WaitFor(TbHidden));
    // Shown by other means: hidden again by the keep-hidden timer.
    ShowWindow(TbWindow(), SW_SHOWNORMAL);
    EXPECT_TRUE(WaitFor(TbHidden, 1000));
    // Shown through the agent: it stays.
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbVisible));
    Tick();
    Send(WM_TIMER, kKeepHiddenTimer);
    StandInCaughtUp();
    EXPECT_TRUE(TbVisible());
}

TEST_F(AgentE2E, StartDelay) {
    Settings("OnStart=1\r\nTBStartDelay=2500\r\n");
    const DWORD launched = GetTickCount();
    StartAgent();
    std::string texts;
    const HWND box = OpenAboutBox(texts);  // handled after the start sequence
    ASSERT_TRUE(box);
    EXPECT_EQ(Launched(), 0) << "not at the start";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // The delay itself is the behaviour: the start comes once it has passed, and no sooner.
    ASSERT_TRUE(WaitFor([&] { return Launched() == 1; }, 6000));
    EXPECT_GE(GetTickCount() - launched, 2500u);
    EXPECT_TRUE(WaitFor(TbVisible));
    Tick();  // once: the checks find it running
    EXPECT_EQ(Launched(), 1);
    EXPECT_EQ(Starts(), 1);
}

TEST_F(AgentE2E, ReactionsWhenTheUserClosesThunderbird) {
    for (const char* onTBClose : {"1", "3", "2"}) {
        SCOPED_TRACE(onTBClose);
        Restart();
        StartWithShownThunderbird(std::string("OnTBClose=") + onTBClose + "\r\n");
        PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
        if (onTBClose[0] == '2') {
            EXPECT_EQ(WaitAgentExit(), 0u);
            EXPECT_EQ(Starts(), 1);
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return Starts() == 2; })) << Log();
        const bool hidden = onTBClose[0] == '3';
        EXPECT_EQ(Count(Log(), hidden ? "start show=0" : "start show=1"), hidden ? 1 : 2) << Log();
        EXPECT_TRUE(WaitFor(hidden ? TbHidden : TbVisible));
        Tick();
        Tick();
        EXPECT_EQ(Launched(), 2) << "one restart only";
    }
}

TEST_F(AgentE2E, CloseThunderbirdFromTheMenuRunsNoReaction) {
    StartWithShownThunderbird("OnTBClose=1\r\n");
    Send(WM_COMMAND, cmCloseTB);
    EXPECT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; }));
    EXPECT_NE(Log().find("WM_CLOSE"), std::string::npos);
    Tick();
    EXPECT_EQ(Launched(), 1);
    // Not running: the default action starts it again.
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor(TbVisible));
}

TEST_F(AgentE2E, OnMPCloseZeroBringsAHiddenThunderbirdBackAndTheIconLeaves) {
    StartWithShownThunderbird("OnMPClose=0\r\n");
    Send(WM_COMMAND, cmHide);
    ASSERT_TRUE(WaitFor(TbHidden));
    const HWND agentWindow = AgentWindow();
    ASSERT_TRUE(IconShownFor(agentWindow));
    Send(WM_CLOSE);  // as the configuration program closes the agent
    EXPECT_EQ(WaitAgentExit(), 0u);
    EXPECT_TRUE(WaitFor(TbVisible)) << "shown asynchronously: the agent does not wait for Thunderbird";
    EXPECT_FALSE(IconShownFor(agentWindow));
    EXPECT_EQ(Log().find("WM_CLOSE"), std::string::npos);
}

TEST_F(AgentE2E, OnMPCloseOneClosesThunderbird) {
    StartWithShownThunderbird("OnMPClose=1\r\n");
    Send(WM_COMMAND, cmQuit);
    EXPECT_EQ(WaitAgentExit(), 0u);
    EXPECT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; }));
    EXPECT_NE(Log().find("WM_CLOSE"), std::string::npos);
}

TEST_F(AgentE2E, APostedQuitEndsTheAgentWithoutItsShutdownSteps) {
    StartWithShownThunderbird("OnMPClose=1\r\n");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbHidden));
    const HWND agentWindow = AgentWindow();
    PostMessageA(agentWindow, WM_QUIT, 0, 0);
    EXPECT_EQ(WaitAgentExit(), 0u);
    StandInCaughtUp();
    EXPECT_TRUE(TbHidden()) << "neither restored nor closed";
    EXPECT_EQ(Log().find("WM_CLOSE"), std::string::npos);
    EXPECT_FALSE(IconShownFor(agentWindow)) << "the teardown still removes the icon";
}

TEST_F(AgentE2E, AMissingProgramOrAKilledThunderbirdLeavesTheAgentResponsive) {
    Settings("OnStart=1\r\nOnTBClose=1\r\nTBExe=nothing-here.exe\r\n");
    StartAgent();
    AgentCaughtUp();  // past the failed start
    EXPECT_EQ(WaitForSingleObject(agent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(IconShown());
    Send(WM_COMMAND, cmQuit);
    EXPECT_EQ(WaitAgentExit(), 0u);
    Restart();

    // Garbage settings: defaults and conversions; then the stand-in is killed while hidden.
    StartWithShownThunderbird("CheckInterval=zz\r\nOnTBClose=x\r\nHotkeyKey=\x01\r\nAlwaysMax=maybe\r\n");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbHidden));
    KillStandIns();
    Tick();
    EXPECT_EQ(Launched(), 1);
    Tray(WM_LBUTTONDBLCLK);  // not running any more: the default action starts it
    EXPECT_TRUE(WaitFor(TbVisible));
    Send(WM_CLOSE);
    EXPECT_EQ(WaitAgentExit(), 0u);
}

TEST_F(AgentE2E, NoSettingsFileAndNoLanguageFolderGiveTheDefaults) {
    // Nothing beside the agent but Thunderbird's program: an empty ThunderbirdPath means the agent's own folder.
    CopyFileA(wintest::StandInPath("thunderbird.exe").c_str(), (run + "thunderbird.exe").c_str(), FALSE);
    StartAgent();
    AgentCaughtUp();
    EXPECT_EQ(Launched(), 0) << "OnStart defaults to doing nothing";
    EXPECT_TRUE(IconShown());
    EXPECT_FALSE(RegisterHotKey(nullptr, 7, MOD_WIN, 'T')) << "Win+T is the default hotkey";
    Send(WM_HOTKEY, 1);
    ASSERT_TRUE(WaitFor(TbVisible));
    EXPECT_EQ(Count(ReadFile(run + "thunderbird.log"), " start "), 1) << "started from the agent's own folder";
    // The default interval of 100 ms: a minimised window is gone long before a slow check would come.
    ShowWindow(TbWindow(), SW_MINIMIZE);
    EXPECT_TRUE(WaitFor(TbHidden, 3000));
    std::string texts;
    const HWND box = OpenAboutBox(texts);
    ASSERT_TRUE(box);
    EXPECT_EQ(texts.find("Translation by"), std::string::npos) << texts;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    Send(WM_CLOSE);
    EXPECT_EQ(WaitAgentExit(), 0u);
    EXPECT_TRUE(WaitFor(TbVisible)) << "a hidden Thunderbird is given back";
}

// Two rows: nothing (the OFF icon's action starts it) and a hidden restart from a hidden Thunderbird. The
// restart shown and the agent's end are ReactionsWhenTheUserClosesThunderbird's rows and the controller's.
TEST_F(AgentE2E, ThunderbirdKilledWhileHiddenIsSeenAtTheNextCheckAndTheConfiguredReactionRuns) {
    for (const char* onTBClose : {"0", "3"}) {
        SCOPED_TRACE(onTBClose);
        Restart();
        StartWithShownThunderbird(std::string("OnTBClose=") + onTBClose + "\r\nCheckInterval=60000\r\n");
        Tick();
        Tray(WM_LBUTTONDBLCLK);
        // Minimised when the stand-in gets to the posted request; hidden by the check after that.
        ASSERT_TRUE(WaitFor([] { return IsIconic(TbWindow()) != FALSE; }));
        Tick();
        ASSERT_TRUE(WaitFor(TbHidden));
        KillStandIns();
        Send(WM_NULL);
        EXPECT_EQ(Launched(), 1) << "nothing happens before the check";
        Tick();
        switch (onTBClose[0]) {
        case '0':
            EXPECT_EQ(Launched(), 1);
            EXPECT_TRUE(IconShown());
            Tray(WM_LBUTTONDBLCLK);  // OFF: the default action is "start"
            EXPECT_TRUE(WaitFor(TbVisible));
            break;
        case '1':
        case '3': {
            ASSERT_TRUE(WaitFor([&] { return Starts() == 2; })) << Log();
            const bool hidden = onTBClose[0] == '3';
            EXPECT_EQ(Count(Log(), "start show=0"), hidden ? 1 : 0) << Log();
            EXPECT_TRUE(WaitFor(hidden ? TbHidden : TbVisible));
            break;
        }
        default: {
            const HWND agentWindow = AgentWindow();
            EXPECT_EQ(WaitAgentExit(), 0u);
            EXPECT_FALSE(IconShownFor(agentWindow));
            EXPECT_EQ(Starts(), 1);
        }
        }
    }
}

LRESULT CALLBACK OwnMainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A main window of the mail client's class and title owned by the test, so that the test can destroy it
// while its process goes on; on its own thread, which answers the agent's messages.
class OwnMainWindow {
public:
    OwnMainWindow() {
        thread_ = std::thread([this] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = OwnMainWindowProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "MozillaWindowClass";
            RegisterClassExA(&wc);  // fails harmlessly when an earlier window registered it
            window_ = CreateWindowExA(0, "MozillaWindowClass", "Inbox - Mozilla Thunderbird",
                                      WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr,
                                      wc.hInstance, nullptr);
            ready_ = true;
            MSG message;
            while (window_ && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        });
        WaitFor([&] { return ready_.load(); });
    }
    ~OwnMainWindow() { Destroy(); }
    OwnMainWindow(const OwnMainWindow&) = delete;
    OwnMainWindow& operator=(const OwnMainWindow&) = delete;

    HWND get() const { return window_; }
    void Destroy() {
        if (!thread_.joinable()) return;
        if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }

private:
    std::thread thread_;
    std::atomic<bool> ready_{false};
    HWND window_ = nullptr;
};

TEST_F(AgentE2E, AMainWindowDestroyedBetweenTwoChecksIsReplacedOrMissed) {
    Settings("OnStart=0\r\nOnTBClose=1\r\nCheckInterval=60000\r\n");
    StartAgent();
    auto first = std::make_unique<OwnMainWindow>();
    ASSERT_TRUE(first->get());
    Tick();
    // A new main window in place of the old one, between two checks: the agent holds the new one and
    // does not count it as Thunderbird having closed.
    first->Destroy();
    OwnMainWindow second;
    ASSERT_TRUE(second.get());
    Tick();
    EXPECT_EQ(Launched(), 0);
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor([&] { return IsIconic(second.get()) != FALSE; })) << "the new window is the one hidden";
    Tick();
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(second.get()); }));
    // Gone without a successor: the configured reaction starts Thunderbird.
    second.Destroy();
    Tick();
    EXPECT_TRUE(WaitFor([&] { return Starts() == 1; })) << Log();
    EXPECT_TRUE(WaitFor(TbVisible));
}

int StandInsRunning() { return wintest::ProcessesNamed("thunderbird.exe"); }

TEST_F(AgentE2E, TheSessionsEndStartsNothingAndACancelledEndGoesOnAsBefore) {
    for (const bool ends : {true, false}) {
        SCOPED_TRACE(ends ? "the session ends" : "the end is cancelled");
        Restart();
        Settings("OnStart=1\r\nOnTBClose=1\r\nCheckInterval=60000\r\n");
        StartAgent();
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        Tick();
        EXPECT_EQ(Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        // Windows closes every program, Thunderbird among them; the agent's checks go on meanwhile.
        PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([] { return StandInsRunning() == 0; }));
        Tick();
        Tray(WM_LBUTTONDBLCLK);
        // A launch returns once the process exists, so none running now means none was started.
        EXPECT_EQ(StandInsRunning(), 0) << Log();
        Send(WM_ENDSESSION, ends ? TRUE : FALSE, ENDSESSION_LOGOFF);
        if (ends) {
            EXPECT_EQ(WaitAgentExit(), 0u);
            EXPECT_EQ(StandInsRunning(), 0) << Log();
            continue;
        }
        // Cancelled by another program: the next check reacts to the close as configured.
        Tick();
        EXPECT_TRUE(WaitFor(TbVisible)) << Log();
        EXPECT_EQ(Starts(), 2) << Log();
    }
}

}  // namespace
}  // namespace agent_e2e
