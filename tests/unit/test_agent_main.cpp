#include "AgentFixture.h"

namespace {

using MainTest = AgentTest;

const std::string kTray = " window=77 id=1 flags=7 callback=1034 tip=Mailperch";

TEST_F(MainTest, MouseRulesFollowSingeClick) {
    struct Case {
        bool singeClick;
        std::intptr_t mouse;
        const char* effect;  // "default", "popup" or nothing
    };
    const Case cases[] = {
        {false, plat::kWmLButtonUp, ""},        {false, plat::kWmLButtonDblClk, "default"},
        {true, plat::kWmLButtonUp, "default"},  {true, plat::kWmLButtonDblClk, ""},
        {false, plat::kWmRButtonUp, "popup"},   {true, plat::kWmRButtonUp, "popup"},
        {false, 0x0201 /* button down */, ""},  {true, 0x0200 /* move */, ""},
    };
    for (const Case& c : cases) {
        params().SingeClick = c.singeClick;
        params().TBExe = "thunderbird.exe";
        tb().State = stNotRunning;
        ClearCalls();
        EXPECT_EQ(Send(kTrayCallbackMessage, 0, c.mouse), 0);
        const std::string effect = !Calls({"ShellExecute"}).empty() ? "default"
                                   : !Calls({"TrackPopupMenu"}).empty() ? "popup"
                                                                         : "";
        EXPECT_EQ(effect, c.effect) << "SingeClick " << c.singeClick << " mouse " << c.mouse;
    }
}

TEST_F(MainTest, ADpiChangeLoadsThePicturesAtTheDpiTheMessageCarries) {
    ClearCalls();
    EXPECT_EQ(Send(plat::kWmDpiChanged, (144u << 16) | 144u), 0);
    EXPECT_EQ(Calls({"SmallIconSizeForDpi", "LoadImage"}),
              (std::vector<std::string>{"SmallIconSizeForDpi 77 144", "LoadImage ON 24", "LoadImage OFF 24"}));
}

TEST_F(MainTest, HotkeyAndSecondStartRunTheDefaultAction) {
    agent.StartedMsg = plat::RegisterMessage("MPerchStarted");
    params().TBExe = "thunderbird.exe";
    params().Hotkey = false;
    Send(plat::kWmHotkey, 1);
    EXPECT_TRUE(Calls({"ShellExecute"}).empty());
    Send(agent.StartedMsg);  // whatever Hotkey says
    EXPECT_EQ(Calls({"ShellExecute"}).size(), 1u);
    tb().State = stNotRunning;
    params().Hotkey = true;
    Send(plat::kWmHotkey, 42);  // the identifier is not examined
    EXPECT_EQ(Calls({"ShellExecute"}).size(), 2u);
    // Anything else goes to the default procedure.
    ClearCalls();
    Send(0x001C /* WM_ACTIVATEAPP */);
    EXPECT_EQ(Calls(), std::vector<std::string>{"DefWindowProc 77 28"});
}

TEST_F(MainTest, TaskbarCreatedBringsTheIconBack) {
    Send(plat::kWmCreate);
    ClearCalls();
    fake::ShellRestarted();
    Send(agent.Tray->TaskbarCreatedMsg);
    EXPECT_EQ(Calls({"Shell_NotifyIcon"}), std::vector<std::string>{"Shell_NotifyIcon ADD icon=OFF" + kTray});
}

// The first call of a search for Thunderbird's window.
const std::string kSearch = "FindClassWindow MozillaUIWindowClass 0";

// The unread count's thread starts (it looks for the profile, which these worlds lack, on its own).
const std::string kLook = "StartThread";

// The calls of the start sequence that show its order.
std::vector<std::string> StartCalls() {
    return AgentTest::Calls({"Shell_NotifyIcon", "ProfileInt CheckInterval", "ProfileString StartTB", "RegisterHotKey",
                             kSearch, "ShellExecute", "SetTimer", "StartThread"});
}

TEST_F(MainTest, StartSequenceWithDefaults) {
    // No settings file, no language folder: settings and texts, then the icon, Win+T, 100 ms check.
    EXPECT_EQ(Send(plat::kWmCreate), 0);
    EXPECT_EQ(StartCalls(), (std::vector<std::string>{"ProfileInt CheckInterval", "ProfileString StartTB",
                                                      "Shell_NotifyIcon ADD icon=OFF" + kTray, "RegisterHotKey 77 1 16392 84",
                                                      kSearch, kSearch, "SetTimer 77 1 100", kLook}));
}

TEST_F(MainTest, StartSequenceBranches) {
    struct Case {
        const char* settings;
        bool running;
        std::vector<std::string> expected;  // after the two settings reads and the icon
    };
    const std::string launch = "ShellExecute open thunderbird.exe params=-p \"Work\" dir='' show=";
    const std::string on = "Shell_NotifyIcon MODIFY icon=ON" + kTray, off = "Shell_NotifyIcon MODIFY icon=OFF" + kTray;
    const Case cases[] = {
        // The icon tells the start before the program is started. No program runs here, so the second look says
        // not running again.
        {"Hotkey=0\r\nOnStart=1\r\nProfileName=Work\r\n", false,
         {kSearch, on, launch + "1", kSearch, off, "SetTimer 77 1 100", kLook}},
        {"OnStart=2\r\nProfileName=Work\r\nHotkey=0\r\nCheckInterval=250\r\n", false,
         {kSearch, on, launch + "0", "SetTimer 77 2 50", kSearch, off, "SetTimer 77 1 250", kLook}},
        {"OnStart=1\r\nTBStartDelay=1500\r\nHotkey=0\r\n", false,
         {kSearch, "SetTimer 77 3 1500", kSearch, "SetTimer 77 1 100", kLook}},
        // Already running: neither the start action nor the delay timer.
        {"OnStart=1\r\nTBStartDelay=1500\r\nHotkey=0\r\n", true, {kSearch, on, "SetTimer 77 1 100", kLook}},
        {"OnStart=2\r\nHotkey=0\r\n", true, {kSearch, on, "SetTimer 77 1 100", kLook}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Settings(c.settings);
        if (c.running) AddThunderbird();
        Send(plat::kWmCreate);
        auto calls = StartCalls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[2], "Shell_NotifyIcon ADD icon=OFF" + kTray) << c.settings;
        calls.erase(calls.begin(), calls.begin() + 3);
        EXPECT_EQ(calls, c.expected) << c.settings;
    }
}

// When the delay ends the start action looks first: a Thunderbird the user opened meanwhile stays on screen (a
// shown start's launch still goes out, to the running copy), and one that is not running is started as asked.
TEST_F(MainTest, StartDelayRunsTheStartActionOnceOnThunderbirdAsItIsNow) {
    struct Case {
        const char* settings;
        bool openedMeanwhile;  // by the user, before any check saw it
        std::vector<std::string> expected;
        std::uint8_t after;
    };
    const Case cases[] = {
        {"OnStart=1\r\n", true, {"KillTimer 77 3", "ShellExecute open thunderbird.exe params=<null> dir='' show=1"}, stShown},
        {"OnStart=2\r\n", true, {"KillTimer 77 3"}, stShown},
        {"OnStart=2\r\n", false, {"KillTimer 77 3", "ShellExecute open thunderbird.exe params=<null> dir='' show=0", "SetTimer 77 2 50"}, stHidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.settings << c.openedMeanwhile);
        TearDown();
        SetUp();
        Settings(std::string(c.settings) + "TBStartDelay=1500\r\n");
        Send(plat::kWmCreate);
        if (c.openedMeanwhile) AddThunderbird();
        ClearCalls();
        Send(plat::kWmTimer, kStartDelayTimer);
        EXPECT_EQ(Calls({"KillTimer", "ShellExecute", "ShowWindow", "SetTimer"}), c.expected);
        EXPECT_EQ(tb().State, c.after);
    }
}

TEST_F(MainTest, ShutdownSequenceAndItsOnMPCloseBranches) {
    struct Case {
        const char* settings;
        std::uint32_t showCmd;  // of the running Thunderbird; 0 hidden
        bool running;
        std::vector<std::string> middle;  // between the timer and the posted quit
    };
    const Case cases[] = {
        {"OnMPClose=1\r\n", plat::kSwShowNormal, true, {"UnregisterHotKey 77 1", "SendMessageCallback W 16 0 0 answer 77 1035"}},
        // Hidden: shown first, so that its own question is on screen and it is not left running unseen.
        {"OnMPClose=1\r\nHotkey=0\r\n", plat::kSwHide, true, {"ShowWindowAsync W 5", "SetForegroundWindow W", "SendMessageCallback W 16 0 0 answer 77 1035"}},
        {"OnMPClose=1\r\n", plat::kSwShowMinimized, true, {"UnregisterHotKey 77 1", "ShowWindowAsync W 9", "SetForegroundWindow W", "SendMessageCallback W 16 0 0 answer 77 1035"}},
        {"OnMPClose=0\r\n", plat::kSwHide, true, {"UnregisterHotKey 77 1", "ShowWindowAsync W 5", "SetForegroundWindow W"}},
        {"OnMPClose=0\r\n", plat::kSwShowNormal, true, {"UnregisterHotKey 77 1"}},
        {"OnMPClose=1\r\n", 0, false, {"UnregisterHotKey 77 1"}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Settings(c.settings);
        const plat::Window w = c.running ? AddThunderbird(c.showCmd) : 0;
        Send(plat::kWmCreate);
        ClearCalls();
        // WM_CLOSE from another program: the same path as "Close M-Perch".
        EXPECT_EQ(Send(plat::kWmClose), 0);
        std::vector<std::string> expected = {"SendMessage 77 18 0 0", "KillTimer 77 1"};
        for (std::string line : c.middle) {
            const auto at = line.find(" W");
            if (at != std::string::npos) line.replace(at, 2, " " + std::to_string(w));
            expected.push_back(line);
        }
        expected.push_back("PostQuitMessage 0");
        EXPECT_EQ(Calls({"SendMessage", "PostMessage", "KillTimer", "UnregisterHotKey", "ShowWindow",
                         "SetForegroundWindow", "PostQuitMessage"}),
                  expected)
            << c.settings;
    }
}

// The installer's "MPerchUpdate": the agent ends as on the quit path, but Thunderbird is left exactly as it is
// (the new agent takes it up), whatever OnMPClose says and whether it is hidden, shown or not running.
TEST_F(MainTest, AnUpdateEndsTheAgentWithoutTheExitAction) {
    struct Case {
        const char* settings;
        std::uint32_t showCmd;  // of the running Thunderbird
        bool running;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> withHotkey = {"KillTimer 77 1", "UnregisterHotKey 77 1", "PostQuitMessage 0"};
    const Case cases[] = {
        {"OnMPClose=0\r\n", plat::kSwHide, true, withHotkey},
        {"OnMPClose=1\r\n", plat::kSwHide, true, withHotkey},
        {"OnMPClose=1\r\n", plat::kSwShowNormal, true, withHotkey},
        {"OnMPClose=0\r\nHotkey=0\r\n", plat::kSwHide, true, {"KillTimer 77 1", "PostQuitMessage 0"}},
        {"OnMPClose=1\r\n", 0, false, withHotkey},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Settings(c.settings);
        if (c.running) AddThunderbird(c.showCmd);
        Send(plat::kWmCreate);
        ClearCalls();
        ASSERT_NE(agent.UpdateMsg, 0u);
        EXPECT_EQ(agent.UpdateMsg, fake::agentWorld().registered["MPerchUpdate"]);
        // The answer tells the installer that this agent knew the message and is ending.
        EXPECT_EQ(Send(agent.UpdateMsg), kUpdateAnswer) << c.settings;
        EXPECT_EQ(Calls(), c.calls) << c.settings;
        // The installer's close, when a busy agent answered the update too late: the end has run, once.
        ClearCalls();
        Send(plat::kWmClose);
        EXPECT_EQ(Calls(), std::vector<std::string>{"SendMessage 77 18 0 0"}) << c.settings;
    }
    // While the objects are being freed the message is left to the system, which answers 0.
    agent.Thunderbird.reset();
    ClearCalls();
    Send(agent.UpdateMsg);
    EXPECT_EQ(Calls({"PostQuitMessage", "KillTimer"}), std::vector<std::string>{});
}

TEST_F(MainTest, QuitCommandAndThunderbirdGoneReactionBothShutDown) {
    Settings("OnTBClose=2\r\nOnMPClose=1\r\n");
    AddThunderbird();
    Send(plat::kWmCreate);
    RemoveWindows();
    ClearCalls();
    Send(plat::kWmTimer, kCheckTimer);
    // The reaction ends the agent inside the check; nothing is left to close.
    EXPECT_EQ(Calls({"SendMessage", "KillTimer", "PostQuitMessage"}),
              (std::vector<std::string>{"SendMessage 77 18 0 0", "KillTimer 77 1", "PostQuitMessage 0"}));
    // The end has run: a later way out finds it done.
    ClearCalls();
    Send(plat::kWmCommand, cmQuit);
    EXPECT_EQ(Calls({"PostQuitMessage", "KillTimer", "SendMessageCallback"}), std::vector<std::string>{});
}

TEST_F(MainTest, SecondInstanceNotifiesTheFirstAndReadsNothing) {
    fake::Reset();
    fake::ResetAgent();
    fake::agentWorld().findable["MPerch|MPerch"] = 900;
    TAgent second;
    EXPECT_TRUE(second.NotifyRunningAgent());
    const auto started = std::to_string(fake::agentWorld().registered["MPerchStarted"]);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"RegisterWindowMessage MPerchStarted", "CreateMutex Local\\MPerch.Agent",
                                                 "FindWindow MPerch|MPerch", "AllowSetForegroundWindow of 900",
                                                 "SendMessageTimeout 900 " + started + " 0 0 abortifhung 2000",
                                                 "CloseHandle mutex Local\\MPerch.Agent"}));
    // Only a window with both the class and the title counts.
    fake::agentWorld().findable = {{"MPerch|Other", 901}};
    EXPECT_FALSE(second.NotifyRunningAgent());
}

TEST_F(MainTest, ObjectsAreFreedInCreationOrderAndTheIconLeaves) {
    Send(plat::kWmCreate);
    ClearCalls();
    agent.FreeObjects();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Shell_NotifyIcon DELETE icon=OFF" + kTray, "DestroyIcon ON",
                                                 "DestroyIcon OFF"}));
    EXPECT_FALSE(agent.Thunderbird || agent.Tray || agent.Menu || agent.Params || agent.Lang);
}

TEST_F(MainTest, MessagesArrivingDuringTheTeardownFindNoObjectsAndAreLeftToTheSystem) {
    agent.StartedMsg = plat::RegisterMessage("MPerchStarted");
    Send(plat::kWmCreate);
    // A second start's notification arrives while the icon is being removed, after the controller is gone.
    fake::agentWorld().onSend = nullptr;
    agent.Thunderbird.reset();
    ClearCalls();
    for (std::uint32_t msg : {agent.StartedMsg, plat::kWmClose, plat::kWmTimer, kTrayCallbackMessage})
        Send(msg, 1, plat::kWmLButtonDblClk);
    EXPECT_EQ(Calls().size(), 4u);
    for (const auto& call : Calls()) EXPECT_EQ(call.rfind("DefWindowProc 77 ", 0), 0u) << call;
}

TEST_F(MainTest, ATakenHotkeyIsToldOnceInABalloonAndTheStartRunsOn) {
    struct Case {
        const char* settings;
        std::string taken;  // "modifiers key" held by another program; empty: free
        const char* balloon;  // nullptr: none
    };
    const Case cases[] = {
        {"HotkeyMod=ALT\r\nHotkeyKey=Q\r\n", "1 81", "The hotkey Alt+Q is taken by Windows or another program. Choose other keys in the "
                     "configuration dialog (MPerch-Config)."},
        // The default, which Explorer holds on every Windows: not told at every logon, also when the dialog
        // wrote it into the file.
        {"", "8 84", nullptr},
        {"HotkeyMod=WIN\r\nHotkeyKey=T\r\n", "8 84", nullptr},
        {"HotkeyMod=WIN\r\nHotkeyKey=Y\r\n", "8 89", "The hotkey Win+Y is taken"},
        {"HotkeyMod=CTRL\r\nHotkeyKey=5\r\n", "2 53", "The hotkey Ctrl+5 is taken"},
        {"", "", nullptr},
        {"Hotkey=0\r\n", "8 84", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings + c.taken);
        TearDown();
        SetUp();
        Settings(c.settings);
        if (!c.taken.empty()) fake::agentWorld().takenHotkeys.insert(c.taken);
        Send(plat::kWmCreate);
        const auto balloons = Calls({"Shell_NotifyIcon MODIFY icon=OFF window=77 id=1 flags=16"});
        if (c.balloon) {
            ASSERT_EQ(balloons.size(), 1u);
            EXPECT_NE(balloons[0].find("info=1 title=Mailperch text=" + std::string(c.balloon)), std::string::npos)
                << balloons[0];
        } else {
            EXPECT_TRUE(balloons.empty());
        }
        // The start runs on to its check timer; the hotkey is asked for without auto-repeat.
        EXPECT_EQ(Calls({"SetTimer 77 1"}).size(), 1u);
        for (const auto& call : Calls({"RegisterHotKey 77 1 "})) {
            const unsigned long modifiers = std::stoul(call.substr(std::string("RegisterHotKey 77 1 ").size()));
            EXPECT_TRUE(modifiers & kModNoRepeat) << call;
        }
    }
}

TEST_F(MainTest, MessagesDuringTheFirstIconCallWaitForTheStartAndFindTheSettings) {
    struct Case {
        const char* name;
        bool closeRequest;  // else a second start's notice
        std::vector<std::string> afterStart;  // what handling the reposted message does
    };
    const Case cases[] = {
        {"second start", false, {"ShellExecute open C:\\TB\\thunderbird.exe params=-p \"Work\" dir='' show=1"}},
        // Thunderbird was found hidden by the start's check: the close brings it back.
        {"close request", true, {"KillTimer 77 1", "ShowWindowAsync 5", "PostQuitMessage 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        agent.Started = false;
        agent.StartedMsg = plat::RegisterMessage("MPerchStarted");
        Settings("ThunderbirdPath=C:\\TB\\\r\nProfileName=Work\r\nHotkey=0\r\nCheckInterval=60000\r\n");
        if (c.closeRequest) fake::agentWorld().hidden.insert(AddThunderbird());
        const std::uint32_t msg = c.closeRequest ? plat::kWmClose : agent.StartedMsg;
        bool sent = false;
        fake::agentWorld().whileNotifying = [&] {
            if (sent) return;
            sent = true;
            EXPECT_EQ(Send(msg), 0);
        };
        Send(plat::kWmCreate);
        fake::agentWorld().whileNotifying = nullptr;
        ASSERT_TRUE(sent);
        // Nothing was done in the middle of the start; the message comes back once it has run.
        EXPECT_TRUE(Calls({"ShellExecute", "PostQuitMessage", "ShowWindowAsync"}).empty());
        EXPECT_EQ(Calls({"PostMessage 77"}), std::vector<std::string>{"PostMessage 77 " + std::to_string(msg) + " 0 0"});
        ClearCalls();
        Send(msg);
        auto calls = Calls({"ShellExecute", "KillTimer", "ShowWindowAsync", "PostQuitMessage"});
        for (auto& call : calls)  // the window's number is the fake's
            if (call.rfind("ShowWindowAsync ", 0) == 0) call.erase(16, call.find(' ', 16) - 15);
        EXPECT_EQ(calls, c.afterStart);
    }
}

TEST_F(MainTest, TheSessionsEndNeitherStartsNorShowsThunderbirdUnlessItIsCancelled) {
    struct Case {
        const char* name;
        bool hidden;          // Thunderbird hidden when the end begins; else it goes away, as Windows closes it
        bool ending;          // WM_ENDSESSION's answer: the end happens, or another program cancelled it
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // The end happens: timers and hotkey go, nothing is launched or shown, the loop ends.
        {"closed, ends", false, true, {"KillTimer 77 1", "UnregisterHotKey 77 1", "PostQuitMessage 0"}},
        {"hidden, ends", true, true, {"KillTimer 77 1", "UnregisterHotKey 77 1", "PostQuitMessage 0"}},
        // Cancelled: the next check reacts to Thunderbird's going as configured (OnTBClose=1: start it again).
        {"closed, cancelled", false, false, {"ShellExecute open thunderbird.exe params=<null> dir='' show=1"}},
        {"hidden, cancelled", true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        agent.StartedMsg = plat::RegisterMessage("MPerchStarted");
        Settings("OnTBClose=1\r\nCheckInterval=60000\r\n");
        const plat::Window w = AddThunderbird();
        if (c.hidden) fake::agentWorld().hidden.insert(w);
        Send(plat::kWmCreate);
        ASSERT_EQ(tb().State, c.hidden ? stHidden : stShown);
        ClearCalls();
        EXPECT_EQ(Send(plat::kWmQueryEndSession), 1);  // the end may go ahead
        if (!c.hidden) RemoveWindows();
        // Checks, clicks, the hotkey and a second start while Windows closes everything: nothing of them.
        Send(plat::kWmTimer, kCheckTimer);
        Send(kTrayCallbackMessage, 1, plat::kWmLButtonDblClk);
        Send(plat::kWmHotkey, 1);
        Send(agent.StartedMsg);
        EXPECT_TRUE(Calls({"ShellExecute", "ShowWindowAsync", "PostMessage"}).empty());
        Send(plat::kWmEndSession, c.ending ? 1 : 0);
        Send(plat::kWmTimer, kCheckTimer);
        EXPECT_EQ(Calls({"ShellExecute", "ShowWindowAsync", "PostMessage", "KillTimer", "UnregisterHotKey",
                         "PostQuitMessage"}),
                  c.calls);
    }
}

// "Close M-Perch" (or the dialog's close) while Windows ends the session: the agent ends without its exit action, so a
// hidden Thunderbird is neither shown nor asked to close; after a cancelled end the exit action is back.
TEST_F(MainTest, TheAgentsEndDuringTheSessionsEndGivesNothingBack) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "the end cancelled first" : "while the session ends");
        TearDown();
        SetUp();
        Settings("OnMPClose=1\r\nCheckInterval=60000\r\n");
        const plat::Window w = AddThunderbird();
        fake::agentWorld().hidden.insert(w);
        Send(plat::kWmCreate);
        ASSERT_EQ(tb().State, stHidden);
        Send(plat::kWmQueryEndSession);
        if (cancelled) Send(plat::kWmEndSession, 0);
        ClearCalls();
        Send(plat::kWmClose);
        EXPECT_EQ(Calls({"ShowWindowAsync", "SendMessageCallback"}).empty(), !cancelled);
        EXPECT_EQ(Calls({"PostQuitMessage"}).size(), 1u);
    }
}

TEST_F(MainTest, SingleInstanceByMutexThenWindow) {
    struct Case {
        const char* name;
        bool mutexTaken;
        int windowAfterPauses;  // -1: no window at all
        bool endsHere;
        int pauses;
        bool notified;
    };
    const Case cases[] = {
        {"first agent", false, -1, false, 0, false},
        {"a running agent without the mutex", false, 0, true, 0, true},
        {"a running agent", true, 0, true, 0, true},
        {"an agent still before its window", true, 3, true, 3, true},
        {"an agent that never shows a window", true, -1, true, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        fake::ResetAgent();
        if (c.mutexTaken) fake::agentWorld().mutexes.insert("Local\\MPerch.Agent");
        int pauses = 0;
        auto appear = [&] {
            if (c.windowAfterPauses == pauses) fake::agentWorld().findable["MPerch|MPerch"] = 900;
        };
        appear();
        fake::agentWorld().onPause = [&] {
            ++pauses;
            appear();
        };
        {
            TAgent second;
            EXPECT_EQ(second.NotifyRunningAgent(), c.endsHere);
            EXPECT_EQ(pauses, c.pauses);
            EXPECT_EQ(Calls({"SendMessageTimeout 900"}).size(), c.notified ? 1u : 0u);
            EXPECT_EQ(Calls({"AllowSetForegroundWindow of 900"}).size(), c.notified ? 1u : 0u);
            // The first agent keeps the mutex for its life; a start that ends lets go of its own handle.
            EXPECT_EQ(bool(second.InstanceMutex), !c.endsHere);
        }
        EXPECT_EQ(fake::agentWorld().mutexes.count("Local\\MPerch.Agent"), c.mutexTaken ? 1u : 0u);
    }
}

TEST_F(MainTest, TheShellOnlyLetsTaskbarCreatedThroughToAnElevatedAgent) {
    Send(plat::kWmCreate);
    const auto filters = Calls({"ChangeWindowMessageFilterEx"});
    EXPECT_EQ(filters, std::vector<std::string>{"ChangeWindowMessageFilterEx 77 " +
                                                std::to_string(agent.Tray->TaskbarCreatedMsg) + " allow"});
}

}  // namespace
