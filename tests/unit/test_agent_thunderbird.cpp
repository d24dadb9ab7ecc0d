#include "AgentFixture.h"

namespace {

using ControllerTest = AgentTest;

// What a look at the held window decides is the table's (ControllerTable.ALookAtAnAnsweringWindow); the shell's
// part is ControllerTableTest.ALookAtAnAnsweringWindowReadsWhatItsRequestNeedsAndCarriesTheVerdictOut.

TEST_F(ControllerTest, AWindowSeenInvisibleWhileStartingIsShownOnceItAppears) {
    params().NoIconShow = true;
    tb().Launch(plat::kSwShowNormal);
    const plat::Window w = AddThunderbird(plat::kSwHide);  // created, not yet shown
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
    EXPECT_EQ(agent.Tray->IconStatus, isOn);
    fake::agentWorld().showCmd[w] = plat::kSwShowNormal;
    tb().Check();
    // Shown, so a click hides it as the user expects; the icon follows.
    EXPECT_EQ(tb().State, stShown);
    EXPECT_EQ(agent.Tray->IconStatus, isNone);
}

// One read of the window's style per check tells minimised and visible alike, so a window that Thunderbird hides
// itself (closed or minimised into its own tray icon) is seen hidden at the next check, however long it was shown.
TEST_F(ControllerTest, EachCheckSeesWhetherTheWindowIsVisibleInItsOneRead) {
    struct Row {
        const char* name;
        bool seenOnScreen;     // an earlier check saw this window on screen while counted shown
        std::uint8_t before;
        std::uint32_t showCmd;
        bool hidden;           // hidden whatever the placement says
        std::uint8_t after;
        bool hides;
    };
    const Row rows[] = {
        {"shown, seen on screen", true, stShown, plat::kSwShowNormal, false, stShown, false},
        {"shown, seen on screen, maximised", true, stShown, plat::kSwShowMaximized, false, stShown, false},
        {"shown, seen on screen, then minimised", true, stShown, plat::kSwShowMinimized, false, stHidden, true},
        {"shown, seen on screen, then hidden by its own program", true, stShown, plat::kSwShowNormal, true, stHidden, false},
        {"just found, hidden", false, stShown, plat::kSwShowNormal, true, stHidden, false},
        {"just found, on screen", false, stShown, plat::kSwShowNormal, false, stShown, false},
        {"hidden, minimised and hidden", false, stHidden, plat::kSwShowMinimized, true, stHidden, false},
        {"hidden, on screen again", false, stHidden, plat::kSwShowNormal, false, stShown, false},
        {"not running, window stayed on screen", false, stNotRunning, plat::kSwShowNormal, false, stShown, false},
        {"not running, window stayed hidden", false, stNotRunning, plat::kSwShowNormal, true, stHidden, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RemoveWindows();
        fake::agentWorld().hidden.clear();
        const plat::Window w = AddThunderbird();
        tb().Search();
        if (r.seenOnScreen) tb().Check();
        tb().State = r.before;
        fake::agentWorld().showCmd[w] = r.showCmd;
        if (r.hidden) fake::agentWorld().hidden.insert(w);
        ClearCalls();
        tb().Check();
        EXPECT_EQ(Calls({"GetWindow"}), std::vector<std::string>{"GetWindowStyle " + std::to_string(w)});
        EXPECT_EQ(tb().State, r.after);
        EXPECT_EQ(Calls({"ShowWindow"}).size(), r.hides ? 1u : 0u);
    }
}

TEST_F(ControllerTest, ASteadyShownThunderbirdCostsOnlyTheStyleRead) {
    const plat::Window w = AddThunderbird();
    tb().Check();
    agent.Tray->UpdateIcon();
    for (int tick = 0; tick < 3; ++tick) {
        ClearCalls();
        Send(plat::kWmTimer, kCheckTimer);
        EXPECT_EQ(Calls(), std::vector<std::string>{"GetWindowStyle " + std::to_string(w)});
    }
    // Gone, and a hidden one found by a later search, under the same handle: it is looked at afresh.
    RemoveWindows();
    tb().Check();
    const plat::Window next = AddThunderbird(plat::kSwHide);
    ASSERT_EQ(next, w);
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
}

TEST_F(ControllerTest, AHiddenStartKeepsTheWindowHiddenWhenItShowsItself) {
    AddThunderbird(plat::kSwHide);
    tb().StartHidden();
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
    fake::agentWorld().showCmd[tb().Window] = plat::kSwShowNormal;  // Thunderbird shows its window
    ClearCalls();
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
    EXPECT_TRUE(Calls({"Shell_NotifyIcon"}).empty());
    tb().KeepHiddenTick();
    EXPECT_EQ(Calls({"ShowWindow"}), std::vector<std::string>{"ShowWindowAsync " + std::to_string(tb().Window) + " 0"});
    // Once restored through the agent the timer ends, and a window on screen counts as shown again.
    tb().Restore();
    tb().KeepHiddenTick();
    tb().State = stHidden;
    tb().Check();
    EXPECT_EQ(tb().State, stShown);
}

TEST_F(ControllerTest, AUserMinimisedWindowIsHiddenAndTheIconFollows) {
    params().NoIconShow = true;  // shown: no icon; hidden: the icon is added anew
    const plat::Window w = AddThunderbird(plat::kSwShowNormal);
    tb().Check();
    EXPECT_EQ(tb().Window, w);
    EXPECT_EQ(tb().State, stShown);
    EXPECT_FALSE(tb().IgnoreClose);
    fake::agentWorld().showCmd[w] = plat::kSwShowMinimized;
    ClearCalls();
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
    // The icon comes before the window is asked to go, so the user never has neither.
    EXPECT_EQ(Calls({"ShowWindow", "Shell_NotifyIcon"}),
              (std::vector<std::string>{"Shell_NotifyIcon ADD icon=ON window=77 id=1 flags=7 callback=1034 tip=Mailperch",
                                        "ShowWindowAsync " + std::to_string(w) + " 0"}));
}

TEST_F(ControllerTest, ReactionsWhenThunderbirdHasGoneAway) {
    struct Case {
        std::uint8_t onTBClose;
        bool closedThroughAgent;
        const char* reaction;  // the first call of the reaction, or nullptr
        std::uint8_t stateAfter;
    };
    const Case cases[] = {
        {0, false, nullptr, stNotRunning},
        {1, false, "ShellExecute open thunderbird.exe params=<null> dir='' show=1", stShown},
        {2, false, "SendMessage 77 18 0 0", stNotRunning},
        {3, false, "ShellExecute open thunderbird.exe params=<null> dir='' show=0", stHidden},
        {7, false, nullptr, stNotRunning},
        {1, true, nullptr, stNotRunning},
        {2, true, nullptr, stNotRunning},
        {3, true, nullptr, stNotRunning},
    };
    for (const Case& c : cases) {
        fake::agentWorld().onSend = nullptr;
        TThunderbird fresh(agent);
        tb() = fresh;
        params().TBExe = "thunderbird.exe";
        params().OnTBClose = c.onTBClose;
        RemoveWindows();
        AddThunderbird();
        tb().Check();
        ASSERT_FALSE(tb().IgnoreClose);
        if (c.closedThroughAgent) tb().Close();
        RemoveWindows();  // the user closes Thunderbird
        ClearCalls();
        tb().Check();
        SCOPED_TRACE(testing::Message() << "OnTBClose " << int(c.onTBClose) << " through agent " << c.closedThroughAgent);
        const auto calls = Calls({"ShellExecute", "SendMessage"});
        if (c.reaction)
            EXPECT_EQ(calls, std::vector<std::string>{c.reaction});
        else
            EXPECT_TRUE(calls.empty());
        EXPECT_EQ(tb().State, c.stateAfter);
        // At most one reaction per appearance of the window (the end of the agent needs none).
        if (c.onTBClose == 2) continue;
        ClearCalls();
        tb().Check();
        EXPECT_TRUE(Calls({"ShellExecute", "SendMessage"}).empty());
    }
}

TEST_F(ControllerTest, NoReactionAtStartUpWhenThunderbirdWasNeverSeen) {
    params().OnTBClose = 1;
    tb().Check();
    EXPECT_EQ(tb().State, stNotRunning);
    EXPECT_TRUE(Calls({"ShellExecute"}).empty());
}

TEST_F(ControllerTest, RestartReactionKeepsTheStateSoTheIconIsNotTouched) {
    params().OnTBClose = 1;
    AddThunderbird();
    tb().Check();
    agent.Tray->UpdateIcon();
    RemoveWindows();
    ClearCalls();
    tb().Check();
    EXPECT_EQ(tb().State, stShown);
    EXPECT_TRUE(Calls({"Shell_NotifyIcon"}).empty());
}

TEST_F(ControllerTest, LaunchParametersAndShowCommands) {
    struct Case {
        const char* path;
        const char* profile;
        bool alwaysMax;
        int show;
        std::string expected;
    };
    const Case cases[] = {
        {"", "", false, plat::kSwShowNormal, "ShellExecute open thunderbird.exe params=<null> dir='' show=1"},
        {"C:\\TB\\", "My Profile", false, plat::kSwShowNormal,
         "ShellExecute open C:\\TB\\thunderbird.exe params=-p \"My Profile\" dir='' show=1"},
        {"", "", true, plat::kSwShowNormal, "ShellExecute open thunderbird.exe params=<null> dir='' show=3"},
        {"", "x", true, plat::kSwHide, "ShellExecute open thunderbird.exe params=-p \"x\" dir='' show=0"},
    };
    for (const Case& c : cases) {
        params().ThunderbirdPath = c.path;
        params().TBExe = "thunderbird.exe";
        params().ProfileName = c.profile;
        params().AlwaysMax = c.alwaysMax;
        ClearCalls();
        tb().Launch(c.show);
        EXPECT_EQ(Calls({"ShellExecute"}), std::vector<std::string>{c.expected});
        EXPECT_EQ(tb().State, stShown);
    }
    // The compose window and the address book: to the profile the launch names, maximised only with AlwaysMax.
    params().ProfileName = "My Profile";
    params().AlwaysMax = false;
    ClearCalls();
    tb().WriteMail();
    params().AlwaysMax = true;
    tb().OpenAddressBook();
    params().ProfileName = "";
    tb().WriteMail();
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "ShellExecute open thunderbird.exe params=-p \"My Profile\" -compose dir='' show=5",
                           "ShellExecute open thunderbird.exe params=-p \"My Profile\" -addressbook dir='' show=3",
                           "ShellExecute open thunderbird.exe params=-compose dir='' show=3"}));
}

TEST_F(ControllerTest, WindowOperationsNeverWaitForThunderbird) {
    tb().Window = 500;
    params().AlwaysMax = true;
    tb().Restore();
    EXPECT_TRUE(tb().Restored);
    tb().Minimize();
    tb().Hide();
    tb().Close();
    EXPECT_TRUE(tb().IgnoreClose);
    EXPECT_EQ(tb().Window, 500u);  // kept; the next check finds it gone
    // Asynchronous calls and posts only; closing asks (WM_CLOSE, its answer comes as a message) and never
    // destroys another program's window.
    EXPECT_EQ(Calls({"ShowWindow", "SetForegroundWindow", "SendMessage", "PostMessage"}),
              (std::vector<std::string>{"ShowWindowAsync 500 3", "SetForegroundWindow 500", "PostMessage 500 274 61472 0",
                                        "ShowWindowAsync 500 0", "SendMessageCallback 500 16 0 0 answer 77 1035"}));
    // Without a window nothing is posted: a post to no window would reach the agent's own queue.
    tb().Window = plat::NoWindow;
    ClearCalls();
    tb().Minimize();
    tb().Close();
    EXPECT_TRUE(Calls({"PostMessage", "SendMessage"}).empty());
}

TEST_F(ControllerTest, AfterCloseTheStateFollowsWhatThunderbirdDid) {
    struct Case {
        const char* name;
        bool windowStays;
        std::uint32_t showCmd;
        std::uint8_t after;
    };
    const Case cases[] = {
        {"closed", false, plat::kSwShowNormal, stNotRunning},
        {"told to stay", true, plat::kSwShowNormal, stShown},
        {"told to stay while hidden", true, plat::kSwHide, stHidden},
        {"minimised meanwhile", true, plat::kSwShowMinimized, stHidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TThunderbird fresh(agent);
        tb() = fresh;
        params().OnTBClose = 1;
        RemoveWindows();
        const plat::Window w = AddThunderbird(plat::kSwShowNormal);
        tb().Check();
        tb().Close();
        EXPECT_EQ(tb().State, stNotRunning) << "at once, so no command meant for a running one follows";
        if (!c.windowStays) RemoveWindows();
        fake::agentWorld().showCmd[w] = c.showCmd;
        ClearCalls();
        tb().Check();
        EXPECT_EQ(tb().State, c.after);
        EXPECT_TRUE(Calls({"ShellExecute"}).empty()) << "closed through the agent: no restart";
    }
}

// A launch by any route counts as starting until the main window appears, the program's last process has
// ended, or the time limit has passed; meanwhile the state holds and nothing launches it again.
TEST_F(ControllerTest, StartingHoldsTheLaunchStateUntilTheWindowTheProgramOrTheTimeEnds) {
    struct Case {
        const char* name;
        bool hidden;               // a hidden start
        bool processRuns;          // a process of the program's file still runs at the check
        const char* processName;   // its file name as the snapshot gives it
        std::uint32_t elapsed;     // ms since the launch
        bool windowAppears;
        std::uint8_t after;
        bool stillKeepsHidden;     // the keep-hidden timer still runs
    };
    const Case cases[] = {
        {"cold start, shown", false, true, "thunderbird.exe", 100, false, stShown, false},
        {"cold start, hidden", true, true, "thunderbird.exe", 100, false, stHidden, true},
        {"handed over to a process of another case", false, true, "THUNDERBIRD.EXE", 5000, false, stShown, false},
        {"just under the limit", false, true, "thunderbird.exe", kStartingLimitMs - 1, false, stShown, false},
        {"the limit passed", false, true, "thunderbird.exe", kStartingLimitMs, false, stNotRunning, false},
        {"hidden, the limit passed", true, true, "thunderbird.exe", kStartingLimitMs, false, stNotRunning, false},
        {"the program ended without a window", false, false, "", 100, false, stNotRunning, false},
        {"hidden, the program ended", true, false, "", 100, false, stNotRunning, false},
        {"another program of a similar name", false, true, "thunderbird.exe.bak", 100, false, stNotRunning, false},
        {"the window appears", false, true, "thunderbird.exe", 100, true, stShown, false},
        {"hidden, the window appears", true, true, "thunderbird.exe", 100, true, stHidden, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TThunderbird fresh(agent);
        tb() = fresh;
        params().ThunderbirdPath = "C:\\Program Files\\Mozilla Thunderbird\\";
        params().TBExe = "thunderbird.exe";
        params().OnTBClose = 1;  // a drop to "not running" must not read as Thunderbird closed either
        params().NoIconShow = false;
        RemoveWindows();
        fake::world().processes.clear();
        fake::agentWorld().tick = 0xFFFFFF00u;  // across the tick count's wrap
        agent.Tray->IconStatus = isOff;
        if (c.hidden)
            tb().StartHidden();
        else
            tb().Launch(plat::kSwShowNormal);
        EXPECT_TRUE(tb().Starting());
        if (c.processRuns) fake::world().processes = {{10, "explorer.exe"}, {20, c.processName}};
        fake::agentWorld().tick += c.elapsed;
        if (c.windowAppears) AddThunderbird(c.hidden ? plat::kSwHide : plat::kSwShowNormal);
        agent.Tray->UpdateIcon();
        ClearCalls();
        tb().Check();
        EXPECT_EQ(tb().State, c.after);
        const bool starting = c.after != stNotRunning && !c.windowAppears;
        EXPECT_EQ(tb().Starting(), starting);
        // Held: the icon is not touched (no OFF between two ONs); dropped: OFF at once.
        EXPECT_EQ(Calls({"Shell_NotifyIcon"}).size(), c.after == stNotRunning ? 1u : 0u);
        EXPECT_TRUE(Calls({"ShellExecute"}).empty()) << "no launch again, and no restart reaction";
        EXPECT_EQ(Calls({"KillTimer"}).size(), c.hidden && !c.stillKeepsHidden ? 1u : 0u);
        // A click meanwhile shows or hides; it never starts a second copy.
        tb().Window = plat::NoWindow;
        if (starting) {
            ClearCalls();
            agent.Menu->DefaultAction();
            EXPECT_TRUE(Calls({"ShellExecute"}).empty());
        }
    }
}

// Thunderbird's own updater is known by its name and its folder: a program of that name elsewhere is not it.
TEST_F(ControllerTest, OnlyTheUpdaterInThunderbirdsFolderHoldsTheReactionBack) {
    struct Case {
        const char* name;
        std::string path;
        bool otherSession;
        bool waits;
    };
    const Case cases[] = {
        {"its own", "C:\\Program Files\\Mozilla Thunderbird\\updater.exe", false, true},
        {"its own, other letter case", "c:\\program files\\mozilla thunderbird\\UPDATER.EXE", false, true},
        {"another program's", "C:\\Program Files\\Other\\updater.exe", false, false},
        {"another user's", "C:\\Program Files\\Mozilla Thunderbird\\updater.exe", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb() = TThunderbird(agent);
        params().ThunderbirdPath = "C:\\Program Files\\Mozilla Thunderbird\\";
        params().OnTBClose = 2;
        fake::world().processes = {{40, "updater.exe", c.otherSession, c.path}};
        AddThunderbird();
        tb().Check();
        RemoveWindows();
        ClearCalls();
        fake::agentWorld().onSend = nullptr;  // the agent's end is only recorded here
        tb().Check();
        EXPECT_EQ(Calls({"SendMessage 77 18"}).empty(), c.waits);
        EXPECT_EQ(tb().Pending.ask, c.waits ? Ask::AwaitRestart : Ask::None);
    }
    // The new copy's window: held, and a click hides it.
    const plat::Window w = AddThunderbird();
    tb().Check();
    fake::world().processes.clear();
    ClearCalls();
    Send(kTrayCallbackMessage, 0, plat::kWmLButtonDblClk);
    EXPECT_EQ(Calls({"PostMessage"}), std::vector<std::string>{"PostMessage " + std::to_string(w) + " 274 61472 0"});
}

// Processes of another Windows session (fast user switching, a remote desktop) are another user's: a Thunderbird
// there never counts as ours starting, nor as our old copy still ending.
TEST_F(ControllerTest, AThunderbirdOfAnotherSessionIsNotOurs) {
    params().TBExe = "thunderbird.exe";
    params().OnTBClose = 1;
    fake::world().processes = {{20, "thunderbird.exe", true}};
    tb().Launch(plat::kSwShowNormal);
    tb().Check();
    EXPECT_EQ(tb().State, stNotRunning) << "not starting: the only such process is another user's";
    // Ours shown, then closed: the restart does not wait for the other user's copy to end.
    AddThunderbird();
    tb().Check();
    RemoveWindows();
    ClearCalls();
    tb().Check();
    EXPECT_EQ(Calls({"ShellExecute"}).size(), 1u);
    // A click right after ours closed does not wait for it either.
    tb() = TThunderbird(agent);
    AddThunderbird();
    tb().Check();
    RemoveWindows();
    params().OnTBClose = 0;
    tb().Check();
    ClearCalls();
    agent.Menu->DefaultAction();
    EXPECT_EQ(Calls({"ShellExecute"}).size(), 1u);
    // Ours still ending: it waits.
    fake::world().processes.push_back({21, "thunderbird.exe"});
    tb() = TThunderbird(agent);
    AddThunderbird();
    tb().Check();
    RemoveWindows();
    tb().Check();
    ClearCalls();
    agent.Menu->DefaultAction();
    EXPECT_TRUE(Calls({"ShellExecute"}).empty());
    EXPECT_EQ(tb().Pending.ask, Ask::AwaitExit);
}

// On another virtual desktop the window is cloaked: a click shows it (and the system takes the user there) instead of
// hiding a window the user cannot see. The periodic check does not ask.
TEST_F(ControllerTest, AClickOnAThunderbirdOnAnotherDesktopBringsItToTheUser) {
    const plat::Window w = AddThunderbird();
    tb().Check();
    tb().Check();
    EXPECT_TRUE(Calls({"IsCloaked"}).empty());
    fake::agentWorld().cloaked.insert(w);
    ClearCalls();
    Send(kTrayCallbackMessage, 0, plat::kWmLButtonDblClk);
    EXPECT_EQ(Calls({"PostMessage", "ShowWindowAsync", "SetForegroundWindow"}),
              (std::vector<std::string>{"ShowWindowAsync " + std::to_string(w) + " 5", "SetForegroundWindow " + std::to_string(w)}));
    // On this desktop: the click hides it.
    fake::agentWorld().cloaked.clear();
    tb().Check();
    ClearCalls();
    Send(kTrayCallbackMessage, 0, plat::kWmLButtonDblClk);
    EXPECT_EQ(Calls({"PostMessage"}), std::vector<std::string>{"PostMessage " + std::to_string(w) + " 274 61472 0"});
}

TEST_F(ControllerTest, ALaunchWhileThunderbirdRunsKeepsTheReactionToItsClosing) {
    // The delayed start action runs whatever the state; Thunderbird was started by other means meanwhile.
    params().OnTBClose = 1;
    AddThunderbird();
    tb().Check();
    tb().Launch(plat::kSwShowNormal);
    RemoveWindows();  // the user closes it
    fake::world().processes.clear();
    ClearCalls();
    tb().Check();
    EXPECT_EQ(Calls({"ShellExecute"}).size(), 1u) << "restarted as OnTBClose says";
}

TEST_F(ControllerTest, ALaunchTheShellRefusesIsToldAndLeavesThunderbirdNotRunning) {
    params().ThunderbirdPath = "C:\\Nowhere\\";
    params().TBExe = "thunderbird.exe";
    fake::agentWorld().missingPrograms = {"C:\\Nowhere\\thunderbird.exe"};
    agent.Lang->Load(params());  // no language file: the built-in texts
    agent.Tray->UpdateIcon();
    // By every route: the menu's start, the hidden start (no keep-hidden timer for nothing).
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        ClearCalls();
        if (hidden)
            tb().StartHidden();
        else
            EXPECT_FALSE(tb().Launch(plat::kSwShowNormal));
        EXPECT_EQ(tb().State, stNotRunning);
        EXPECT_FALSE(tb().Starting());
        EXPECT_TRUE(Calls({"SetTimer", "ShowWindow"}).empty());
        // The icon, which told the start on its way, is OFF again; a balloon names the program file.
        const auto shell = Calls({"Shell_NotifyIcon"});
        ASSERT_EQ(shell.size(), 3u);
        EXPECT_NE(shell[1].find("MODIFY icon=OFF"), std::string::npos) << shell[1];
        EXPECT_NE(shell[2].find(" text=Thunderbird could not be started: Windows cannot run C:\\Nowhere\\thunderbird.exe."),
                  std::string::npos)
            << shell[2];
    }
}

// Run as administrator, the agent would hand its rights to Thunderbird and to every window Thunderbird opens.
TEST_F(ControllerTest, AnElevatedAgentStartsThunderbirdOnlyWithTheDesktopsRights) {
    params().ThunderbirdPath = "C:\\TB\\";
    params().TBExe = "thunderbird.exe";
    params().ProfileName = "P";
    agent.Lang->Load(params());
    fake::agentWorld().elevated = true;
    ClearCalls();
    EXPECT_TRUE(tb().Launch(plat::kSwShowNormal));
    tb().WriteMail();
    tb().OpenAddressBook();
    EXPECT_EQ(Calls({"ShellExecute"}),
              (std::vector<std::string>{
                  "ShellExecuteAsDesktopUser C:\\TB\\thunderbird.exe params=-p \"P\" dir='' show=1",
                  "ShellExecuteAsDesktopUser C:\\TB\\thunderbird.exe params=-p \"P\" -compose dir='' show=5",
                  "ShellExecuteAsDesktopUser C:\\TB\\thunderbird.exe params=-p \"P\" -addressbook dir='' show=5"}));
    EXPECT_TRUE(tb().Starting());

    // The desktop's shell does not answer: nothing is started with the agent's rights instead, by any route, and
    // the user is told once.
    tb() = TThunderbird(agent);
    fake::agentWorld().desktopShellRefuses = true;
    agent.Tray->UpdateIcon();
    ClearCalls();
    EXPECT_FALSE(tb().Launch(plat::kSwShowNormal));
    EXPECT_EQ(tb().State, stNotRunning);
    tb().StartHidden();
    EXPECT_EQ(tb().State, stNotRunning);
    EXPECT_FALSE(tb().KeepingHidden);
    tb().WriteMail();
    EXPECT_TRUE(Calls({"ShellExecute open"}).empty());
    EXPECT_EQ(Calls({"ShellExecuteAsDesktopUser"}).size(), 3u);
    EXPECT_TRUE(Calls({"SetTimer"}).empty());
    // Told once: the other calls are the icon telling each start on its way, then OFF again.
    std::vector<std::string> told;
    for (const std::string& call : Calls({"Shell_NotifyIcon"}))
        if (call.find(" text=") != std::string::npos) told.push_back(call);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(" text=M-Perch runs as administrator and could not start Thunderbird"), std::string::npos)
        << told[0];
    EXPECT_NE(Calls({"Shell_NotifyIcon"}).back().find("icon=OFF"), std::string::npos);
}

TEST_F(ControllerTest, TheKeepHiddenTimerEndsWithTheWindowItHidOrAClose) {
    struct Case {
        const char* name;
        bool closeThroughAgent;
    };
    const Case cases[] = {{"the window goes away", false}, {"closed through the agent", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TThunderbird fresh(agent);
        tb() = fresh;
        params().OnTBClose = 0;
        RemoveWindows();
        fake::agentWorld().launchedProcessId = 30;
        tb().StartHidden();
        AddThunderbird(plat::kSwHide);
        tb().Check();
        ASSERT_EQ(tb().State, stHidden);
        ClearCalls();
        if (c.closeThroughAgent) tb().Close();
        RemoveWindows();
        fake::world().processes.clear();
        tb().Check();
        EXPECT_EQ(Calls({"KillTimer"}), std::vector<std::string>{"KillTimer 77 2"});
        EXPECT_EQ(tb().State, stNotRunning);
        // A late tick of the stopped timer hides nothing, and the next Thunderbird started stays shown.
        Send(plat::kWmTimer, kKeepHiddenTimer);
        EXPECT_EQ(tb().State, stNotRunning);
        tb().Launch(plat::kSwShowNormal);
        const plat::Window next = AddThunderbird(plat::kSwShowNormal);
        tb().Check();
        ClearCalls();
        Send(plat::kWmTimer, kKeepHiddenTimer);
        tb().Check();
        EXPECT_TRUE(Calls({"ShowWindow"}).empty());
        EXPECT_EQ(tb().State, stShown);
        EXPECT_EQ(tb().Window, next);
        fake::agentWorld().launchedProcessId = 0;
    }
}

TEST_F(ControllerTest, AShowNotYetDoneKeepsTheStateShown) {
    const plat::Window w = AddThunderbird(plat::kSwHide);
    tb().Check();
    ASSERT_EQ(tb().State, stHidden);
    agent.Menu->DefaultAction();  // show: asked asynchronously
    tb().Check();
    EXPECT_EQ(tb().State, stShown) << "still hidden only because Thunderbird has not got to it";
    // Shown, then minimised and hidden by other means (a tray of its own): hidden again. A window seen on screen
    // while counted shown is not asked whether it is visible (one call per check), so the minimise tells.
    fake::agentWorld().showCmd[w] = plat::kSwShowNormal;
    tb().Check();
    fake::agentWorld().showCmd[w] = plat::kSwShowMinimized;
    fake::agentWorld().hidden.insert(w);
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
}

TEST_F(ControllerTest, AMinimiseNotYetDoneKeepsTheStateHidden) {
    const plat::Window w = AddThunderbird(plat::kSwShowNormal);
    tb().Check();
    agent.Menu->DefaultAction();  // hide: the minimise is posted
    // Thunderbird has not got to it: still on screen, still counted hidden (no icon flicker), no second request.
    tb().Check();
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
    EXPECT_EQ(Calls({"PostMessage"}).size(), 1u);
    // Minimised, then hidden by the check; shown by other means afterwards, it counts as shown again.
    fake::agentWorld().showCmd[w] = plat::kSwShowMinimized;
    tb().Check();
    fake::agentWorld().showCmd[w] = plat::kSwShowNormal;
    tb().Check();
    EXPECT_EQ(tb().State, stShown);
}

TEST_F(ControllerTest, ABusyWindowIsAskedOnceToHide) {
    // Minimised and not answering: the hide waits in its queue; the checks do not add more.
    const plat::Window w = AddThunderbird(plat::kSwShowMinimized);
    tb().Check();
    tb().Check();
    tb().Check();
    EXPECT_EQ(Calls({"ShowWindow"}), std::vector<std::string>{"ShowWindowAsync " + std::to_string(w) + " 0"});
    EXPECT_EQ(tb().State, stHidden);
    // Shown again and minimised again: asked again.
    fake::agentWorld().showCmd[w] = plat::kSwShowNormal;
    tb().Check();
    fake::agentWorld().showCmd[w] = plat::kSwShowMinimized;
    tb().Check();
    EXPECT_EQ(Calls({"ShowWindow"}).size(), 2u);
    // A hidden start's tick asks a hidden window nothing.
    fake::agentWorld().showCmd[w] = plat::kSwHide;
    tb().StartHidden();
    ClearCalls();
    Send(plat::kWmTimer, kKeepHiddenTimer);
    EXPECT_TRUE(Calls({"ShowWindow"}).empty());
}

TEST_F(ControllerTest, HiddenStartKeepsHidingUntilRestoredThroughTheAgent) {
    params().TBExe = "thunderbird.exe";
    fake::agentWorld().launchedProcessId = 30;
    tb().StartHidden();
    EXPECT_EQ(tb().State, stHidden);
    EXPECT_FALSE(tb().Restored);
    EXPECT_EQ(Calls({"ShellExecute", "ShowWindow", "SetTimer"}),
              (std::vector<std::string>{"ShellExecute open thunderbird.exe params=<null> dir='' show=0", "SetTimer 77 2 50"}));
    // Before the window exists Thunderbird is starting: the check and the tick both leave it hidden, and the
    // icon is not touched.
    ClearCalls();
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
    Send(plat::kWmTimer, kKeepHiddenTimer);
    EXPECT_EQ(tb().State, stHidden);
    EXPECT_TRUE(Calls({"Shell_NotifyIcon"}).empty());
    // The window appears, shown by Thunderbird itself: found, still counted hidden, and hidden by the next tick.
    const plat::Window w = AddThunderbird(plat::kSwShowNormal);
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
    ClearCalls();
    Send(plat::kWmTimer, kKeepHiddenTimer);
    EXPECT_EQ(Calls({"ShowWindow"}), std::vector<std::string>{"ShowWindowAsync " + std::to_string(w) + " 0"});
    tb().Restore();
    ClearCalls();
    Send(plat::kWmTimer, kKeepHiddenTimer);
    EXPECT_EQ(Calls({"ShowWindow", "KillTimer"}), std::vector<std::string>{"KillTimer 77 2"});
}

}  // namespace

namespace {

using ControllerTableTest = AgentTest;

// The shell's part of a look at a held window that answers (the verdicts are the table's rows): the style read
// always, whether it is hung only while a hide, minimise or show waits, whether its own question is open only while
// a close does; and the table's verdicts carried out: a hide asked of the window, the user told of a refusal.
TEST_F(ControllerTableTest, ALookAtAnAnsweringWindowReadsWhatItsRequestNeedsAndCarriesTheVerdictOut) {
    struct Row {
        const char* name;
        Ask ask;
        std::uint32_t showCmd;
        bool overdue;
        std::vector<std::string> reads;  // besides the style read
        bool hides, told;
    };
    const Row rows[] = {
        {"nothing asked, minimised by the user", Ask::None, plat::kSwShowMinimized, false, {}, true, false},
        {"minimise asked, not done yet", Ask::Minimize, plat::kSwShowNormal, false, {"IsHungAppWindow"}, false, false},
        {"minimise asked, refused", Ask::Minimize, plat::kSwShowNormal, true, {"IsHungAppWindow"}, false, true},
        {"hide asked, still minimised", Ask::Hide, plat::kSwShowMinimized, false, {"IsHungAppWindow"}, false, false},
        {"show asked, not done yet", Ask::Show, plat::kSwHide, false, {"IsHungAppWindow"}, false, false},
        {"close asked", Ask::Close, plat::kSwShowNormal, false, {"IsWindowEnabled"}, false, false},
    };
    agent.Lang->Load(params());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        tb() = TThunderbird(agent);
        RemoveWindows();
        const plat::Window w = AddThunderbird(r.showCmd);
        tb().Search();
        tb().State = r.ask == Ask::Show ? stShown : stHidden;
        const std::uint32_t now = fake::agentWorld().tick;
        tb().Pending = {r.ask, r.overdue ? now - kRequestLimitMs : now, false};
        agent.Tray->UpdateIcon();
        ClearCalls();
        tb().Check();
        std::vector<std::string> reads{"GetWindowStyle " + std::to_string(w)};
        for (const auto& read : r.reads) reads.push_back(read + " " + std::to_string(w));
        EXPECT_EQ(Calls({"GetWindowStyle", "IsHungAppWindow", "IsWindowEnabled", "IsCloaked"}), reads);
        EXPECT_EQ(Calls({"ShowWindowAsync " + std::to_string(w) + " 0"}).size(), r.hides ? 1u : 0u);
        int told = 0;
        for (const auto& line : Calls({"Shell_NotifyIcon"})) told += line.find("higher rights") != std::string::npos;
        EXPECT_EQ(told, r.told ? 1 : 0);
        EXPECT_TRUE(Calls({"EnumTopWindows", "ShellExecute", "PostMessage"}).empty()) << "the held window answered";
    }
}

// A window that refuses the agent's requests (run with higher rights) is told about once per agent run; the next
// click asks again, since the state follows the window; a refusing window is not asked to hide when minimised.
TEST_F(ControllerTableTest, ARefusingWindowIsToldOnceAndTheNextClickAsksAgain) {
    agent.Lang->Load(params());
    const plat::Window w = AddThunderbird();
    tb().Check();
    agent.Tray->UpdateIcon();
    ClearCalls();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Send(kTrayCallbackMessage, 0, plat::kWmLButtonDblClk);  // hide: the minimise is posted and ignored
        EXPECT_EQ(tb().State, stHidden);
        for (int i = 0; i < 4; ++i) {
            fake::agentWorld().tick += kRequestLimitMs / 4 + 1;
            tb().Check();
        }
        EXPECT_EQ(tb().State, stShown) << "as the window is";
    }
    EXPECT_EQ(Calls({"PostMessage " + std::to_string(w) + " 274"}).size(), 2u);
    int told = 0;
    for (const auto& line : Calls({"Shell_NotifyIcon"})) told += line.find("higher rights") != std::string::npos;
    EXPECT_EQ(told, 1);
    // Minimised after all (it was only slow): the refusal ends with it, and it is asked to hide, once.
    fake::agentWorld().showCmd[w] = plat::kSwShowMinimized;
    ClearCalls();
    tb().Check();
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
    EXPECT_EQ(Calls({"ShowWindowAsync"}).size(), 1u);
    // It refuses that too: after its time the state follows it, and a minimised window is not asked again.
    fake::agentWorld().tick += kRequestLimitMs;
    tb().Check();
    ClearCalls();
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
    EXPECT_TRUE(Calls({"ShowWindowAsync"}).empty());
}

// After "Close Thunderbird" its own question may be answered no: once its answer has come and, long after,
// its window is still there with no question of its own open, the reaction to its closing is back. A window
// that goes a while after its answer (Thunderbird's unload work) is the close the user asked for.
TEST_F(ControllerTableTest, ARefusedCloseBringsTheReactionToClosingBack) {
    struct Case {
        const char* name;
        bool answered;
        bool questionOpen;  // the window is disabled by its own modal question
        std::uint32_t ms;   // checks every 100 ms for so long after the answer, the last one at its end
        bool restarted;     // when the window then goes
    };
    const Case cases[] = {
        {"told to stay", true, false, kCloseStayMs, true},
        {"destroyed a while after its answer (unloading)", true, false, kCloseStayMs - 1, false},
        {"destroyed seconds after its answer", true, false, 2000, false},
        {"no answer yet (busy, or its question open)", false, false, 3 * kCloseStayMs, false},
        {"answered, another question still open", true, true, 3 * kCloseStayMs, false},
        {"closed after all", true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb() = TThunderbird(agent);
        params().OnTBClose = 1;
        RemoveWindows();
        fake::agentWorld().disabled.clear();
        const plat::Window w = AddThunderbird();
        tb().Check();
        Send(plat::kWmCommand, cmCloseTB);
        ASSERT_EQ(tb().Pending.ask, Ask::Close);
        if (c.questionOpen) fake::agentWorld().disabled.insert(w);
        Send(kCloseAnsweredMessage, 0x9999);  // another window's answer means nothing
        if (c.answered) Send(kCloseAnsweredMessage, w);
        const std::uint32_t answered = fake::agentWorld().tick;
        for (std::uint32_t t = 100; t < c.ms; t += 100) {
            fake::agentWorld().tick = answered + t;
            tb().Check();
        }
        fake::agentWorld().tick = answered + c.ms;
        if (c.ms) tb().Check();
        RemoveWindows();
        ClearCalls();
        tb().Check();
        EXPECT_EQ(Calls({"ShellExecute"}).size(), c.restarted ? 1u : 0u);
    }
}

// A close the system drops (Thunderbird runs with higher rights) leaves it held as it is, is told, and its
// later closing by its user is reacted to; a window gone just before the close is simply not running.
TEST_F(ControllerTableTest, ACloseTheSystemDropsLeavesThunderbirdHeldAndTheReactionOn) {
    struct Case {
        const char* name;
        bool higherRights;
        bool goneBefore;  // the window went between the last check and the close
        std::uint8_t after;
        bool told;
        bool restartedWhenClosedLater;
    };
    const Case cases[] = {
        {"dropped: higher rights", true, false, stShown, true, true},
        {"gone meanwhile", false, true, stNotRunning, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb() = TThunderbird(agent);
        agent.Lang->Load(params());
        params().OnTBClose = 1;
        RemoveWindows();
        fake::agentWorld().higherRights.clear();
        const plat::Window w = AddThunderbird();
        tb().Check();
        agent.Tray->UpdateIcon();
        if (c.higherRights) fake::agentWorld().higherRights.insert(w);
        if (c.goneBefore) RemoveWindows();
        ClearCalls();
        tb().Close();
        EXPECT_EQ(tb().State, c.after);
        EXPECT_EQ(tb().Pending.ask, Ask::None);
        int told = 0;
        for (const auto& line : Calls({"Shell_NotifyIcon"})) told += line.find("higher rights") != std::string::npos;
        EXPECT_EQ(told, c.told ? 1 : 0);
        tb().Check();
        RemoveWindows();
        ClearCalls();
        tb().Check();
        EXPECT_EQ(Calls({"ShellExecute"}).size(), c.restartedWhenClosedLater ? 1u : 0u);
    }
}

// A click while Thunderbird starts (no window yet) is kept: the icon tells the state asked for, and the window
// is hidden or shown when it appears, as a hidden or a shown start would leave it. No second launch.
TEST_F(ControllerTableTest, AClickWhileThunderbirdStartsIsAppliedWhenTheWindowAppears) {
    struct Case {
        const char* name;
        bool startHidden;
        int clicks;
        std::uint32_t appearsAs;  // the window's own show command when it appears
        std::uint8_t after;       // once the keep-hidden timer has ticked
        bool iconWhileStarting;   // with NoIconShow: an icon while the state is not "shown"
        bool shownByAgent;        // the agent asks the window to show
    };
    const Case cases[] = {
        {"started shown, hidden by a click", false, 1, plat::kSwShowNormal, stHidden, true, false},
        {"started shown, clicked twice", false, 2, plat::kSwShowNormal, stShown, false, false},
        {"started hidden, shown by a click", true, 1, plat::kSwHide, stShown, false, true},
        {"started hidden, clicked twice", true, 2, plat::kSwHide, stHidden, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb() = TThunderbird(agent);
        agent.Tray->IconStatus = isNone;
        fake::agentWorld().trayIcons.clear();
        params().NoIconShow = true;
        params().TBExe = "thunderbird.exe";
        RemoveWindows();
        fake::world().processes = {{20, "thunderbird.exe"}};  // started, no window yet
        if (c.startHidden)
            tb().StartHidden();
        else
            tb().Launch(plat::kSwShowNormal);
        tb().Check();
        for (int i = 0; i < c.clicks; ++i) Send(kTrayCallbackMessage, 0, plat::kWmLButtonDblClk);
        tb().Check();
        EXPECT_EQ(agent.Tray->IconStatus != isNone, c.iconWhileStarting);
        const plat::Window w = AddThunderbird(c.appearsAs);
        ClearCalls();
        tb().Check();
        Send(plat::kWmTimer, kKeepHiddenTimer);
        fake::agentWorld().showCmd[w] = Calls({"ShowWindowAsync " + std::to_string(w) + " 0"}).empty() ? c.appearsAs : plat::kSwHide;
        // Hidden without a minimise: shown as it is (SW_SHOW), not restored out of a maximised state.
        const std::string show = "ShowWindowAsync " + std::to_string(w) + " 5";
        if (!Calls({show}).empty()) fake::agentWorld().showCmd[w] = plat::kSwShowNormal;
        tb().Check();
        EXPECT_EQ(tb().State, c.after);
        EXPECT_EQ(Calls({show}).size(), c.shownByAgent ? 1u : 0u);
        EXPECT_EQ(agent.Tray->IconStatus != isNone, c.after != stShown);
        EXPECT_EQ(Calls({"ShellExecute"}).size(), 0u) << "no second launch";
        fake::world().processes.clear();
    }
}

// Every route of a user's action brings the held state up to date first: right after Thunderbird vanished it is
// started, right after it appeared it is hidden, and a handle that another program's window has taken over is
// never acted on.
TEST_F(ControllerTableTest, EveryRouteActsOnThunderbirdAsItIsNow) {
    enum Route { kDoubleClick, kSingleClick, kHotkey, kSecondStart, kMenu };
    enum Change { kVanished, kAppeared, kHandleReused };
    agent.StartedMsg = plat::RegisterMessage("MPerchStarted");
    for (Route route : {kDoubleClick, kSingleClick, kHotkey, kSecondStart, kMenu}) {
        for (Change change : {kVanished, kAppeared, kHandleReused}) {
            SCOPED_TRACE(testing::Message() << "route " << route << " change " << change);
            tb() = TThunderbird(agent);
            params().SingeClick = route == kSingleClick;
            params().Hotkey = true;
            params().TBExe = "thunderbird.exe";
            RemoveWindows();
            plat::Window w = plat::NoWindow;
            if (change != kAppeared) {
                w = fake::world().AddWindow("MozillaWindowClass", "Inbox - Mozilla Thunderbird", 10);
                tb().Check();
                ASSERT_EQ(tb().State, stShown);
                RemoveWindows();  // it vanishes before the next check
                if (change == kHandleReused) { ASSERT_EQ(fake::world().AddWindow("Notepad", "Untitled - Notepad", 99), w); }
            } else {
                tb().Check();
                w = AddThunderbird();  // it appears before the next check
            }
            ClearCalls();
            switch (route) {
            case kDoubleClick: Send(kTrayCallbackMessage, 0, plat::kWmLButtonDblClk); break;
            case kSingleClick: Send(kTrayCallbackMessage, 0, plat::kWmLButtonUp); break;
            case kHotkey: Send(plat::kWmHotkey, 1); break;
            case kSecondStart: Send(agent.StartedMsg); break;
            case kMenu: Send(plat::kWmCommand, change == kAppeared ? cmHide : cmStart); break;
            }
            const auto acts = Calls({"ShellExecute", "PostMessage", "ShowWindowAsync", "SendMessageCallback"});
            if (change == kAppeared)
                EXPECT_EQ(acts, std::vector<std::string>{"PostMessage " + std::to_string(w) + " 274 61472 0"});
            else
                EXPECT_EQ(acts, std::vector<std::string>{"ShellExecute open thunderbird.exe params=<null> dir='' show=1"});
        }
    }
}

// The reaction to Thunderbird's closing restarts it once its last process has ended: its window goes first and
// the process takes seconds more, and a start meanwhile would meet the dying copy.
TEST_F(ControllerTableTest, ARestartWaitsForTheOldCopyToEnd) {
    struct Case {
        const char* name;
        std::uint8_t onTBClose;
        std::uint32_t endsAfterMs;  // the old process ends this long after its window (0: never)
        bool clickWhileWaiting;     // a double-click meanwhile flips what the restart will do
        bool windowAgain;           // a window appears meanwhile (started by the user)
        const char* launch;         // the launch that follows, or nullptr
        std::uint8_t after;
    };
    const Case cases[] = {
        {"restart, the old copy ends", 1, 2000, false, false, "show=1", stShown},
        {"restart hidden, the old copy ends", 3, 2000, false, false, "show=0", stHidden},
        {"restart, the old copy never ends", 1, 0, false, false, "show=1", stShown},
        {"restart, hidden by a click meanwhile", 1, 2000, true, false, "show=0", stHidden},
        {"restart hidden, shown by a click meanwhile", 3, 2000, true, false, "show=1", stShown},
        {"a window appears meanwhile", 1, 0, false, true, nullptr, stShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb() = TThunderbird(agent);
        params().OnTBClose = c.onTBClose;
        params().TBExe = "thunderbird.exe";
        RemoveWindows();
        fake::world().processes = {{20, "thunderbird.exe"}};
        AddThunderbird();
        tb().Check();
        RemoveWindows();  // its window goes; the process stays
        ClearCalls();
        const std::uint32_t gone = fake::agentWorld().tick;
        bool ended = false;
        for (std::uint32_t t = 0; t <= kAwaitExitLimitMs + 200 && Calls({"ShellExecute"}).empty(); t += 100) {
            fake::agentWorld().tick = gone + t;
            if (c.endsAfterMs && t >= c.endsAfterMs && !ended) {
                fake::world().processes.clear();
                ended = true;
            }
            if (t == 500 && c.clickWhileWaiting) Send(kTrayCallbackMessage, 0, plat::kWmLButtonDblClk);
            if (t == 500 && c.windowAgain) AddThunderbird();
            tb().Check();
            if (t < (c.endsAfterMs ? c.endsAfterMs : kAwaitExitLimitMs)) {
                ASSERT_TRUE(Calls({"ShellExecute"}).empty()) << "launched at " << t;
            }
        }
        const auto launches = Calls({"ShellExecute"});
        if (c.launch) {
            ASSERT_EQ(launches.size(), 1u);
            EXPECT_NE(launches[0].find(c.launch), std::string::npos) << launches[0];
        } else {
            EXPECT_TRUE(launches.empty());
        }
        EXPECT_EQ(tb().State, c.after);
        fake::world().processes.clear();
    }
}

// Bad timing: a Thunderbird that vanishes between the check and the action, and the same window handle taken by
// another program: no request goes to a window that is not Thunderbird's, and nothing crashes.
TEST_F(ControllerTableTest, NoRequestReachesAWindowThatIsNotThunderbirds) {
    const plat::Window w = fake::world().AddWindow("MozillaWindowClass", "Inbox - Mozilla Thunderbird", 10);
    tb().Check();
    Send(kTrayCallbackMessage, 0, plat::kWmLButtonDblClk);  // hide
    fake::agentWorld().showCmd[w] = plat::kSwShowMinimized;
    tb().Check();
    ASSERT_EQ(tb().State, stHidden);
    // Gone, and its handle reused by another program's window, before the user asks to show it.
    RemoveWindows();
    ASSERT_EQ(fake::world().AddWindow("Notepad", "Untitled - Notepad", 99), w);
    ClearCalls();
    Send(plat::kWmCommand, cmShow);
    Send(plat::kWmCommand, cmCloseTB);
    EXPECT_TRUE(Calls({"ShowWindowAsync", "SetForegroundWindow", "SendMessageCallback", "PostMessage"}).empty());
    EXPECT_EQ(tb().State, stNotRunning);
    EXPECT_EQ(tb().Window, plat::NoWindow);
}

}  // namespace
