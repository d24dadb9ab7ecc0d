#include "AgentFixture.h"

namespace {

using ControllerTest = AgentTest;

TEST_F(ControllerTest, CheckActsOnTheHeldWindowsPlacement) {
    struct Row {
        std::uint32_t showCmd;
        std::uint8_t before, after;
        bool hides;
    };
    const Row rows[] = {
        {plat::kSwShowMinimized, stShown, stHidden, true},
        {plat::kSwRestore, stHidden, stShown, false},
        {plat::kSwHide, stShown, stHidden, false},
        {plat::kSwHide, stNotRunning, stHidden, false},
        // A window on screen while counted hidden (shown by other means, or first seen invisible while it
        // started) or not running (asked to close, its user said no) counts as shown.
        {plat::kSwShowNormal, stHidden, stShown, false},
        {plat::kSwShowMaximized, stHidden, stShown, false},
        {plat::kSwShowNormal, stShown, stShown, false},
        {plat::kSwShowNormal, stNotRunning, stShown, false},
        {plat::kSwShowMaximized, stShown, stShown, false},
    };
    for (const Row& r : rows) {
        tb() = TThunderbird(agent);  // nothing seen of an earlier row's window, whose handle comes again
        const plat::Window w = AddThunderbird(r.showCmd);
        tb().Window = w;
        tb().State = r.before;
        agent.Tray->IconStatus = isOn;
        ClearCalls();
        tb().Check();
        SCOPED_TRACE(testing::Message() << "showCmd " << r.showCmd);
        EXPECT_EQ(tb().State, r.after);
        // The held window answered: no search.
        EXPECT_TRUE(Calls({"FindClassWindow"}).empty());
        EXPECT_EQ(Calls({"ShowWindow"}).size(), r.hides ? 1u : 0u);
        RemoveWindows();
    }
}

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

// GetWindowPlacement never says "hidden", so a check asks IsWindowVisible as well wherever the answer can change
// the outcome; a window counted shown and already seen on screen costs the one placement call per check.
TEST_F(ControllerTest, VisibilityIsAskedOnlyWhereThePlacementCannotTell) {
    struct Row {
        const char* name;
        bool seenOnScreen;     // an earlier check saw this window on screen while counted shown
        std::uint8_t before;
        std::uint32_t showCmd;
        bool hidden;           // hidden whatever the placement says
        bool asks;
        std::uint8_t after;
        bool hides;
    };
    const Row rows[] = {
        {"shown, seen on screen", true, stShown, plat::kSwShowNormal, false, false, stShown, false},
        {"shown, seen on screen, maximised", true, stShown, plat::kSwShowMaximized, false, false, stShown, false},
        {"shown, seen on screen, then minimised", true, stShown, plat::kSwShowMinimized, false, false, stHidden, true},
        // The price of the one call: hidden by another program without a minimise, it still counts as shown.
        {"shown, seen on screen, then hidden", true, stShown, plat::kSwShowNormal, true, false, stShown, false},
        {"just found, hidden", false, stShown, plat::kSwShowNormal, true, true, stHidden, false},
        {"just found, on screen", false, stShown, plat::kSwShowNormal, false, true, stShown, false},
        {"hidden, minimised and hidden", false, stHidden, plat::kSwShowMinimized, true, true, stHidden, false},
        {"hidden, on screen again", false, stHidden, plat::kSwShowNormal, false, true, stShown, false},
        {"not running, window stayed on screen", false, stNotRunning, plat::kSwShowNormal, false, true, stShown, false},
        {"not running, window stayed hidden", false, stNotRunning, plat::kSwShowNormal, true, true, stHidden, false},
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
        std::vector<std::string> expected{"GetWindowPlacement " + std::to_string(w)};
        if (r.asks) expected.push_back("IsWindowVisible " + std::to_string(w));
        EXPECT_EQ(Calls({"GetWindowPlacement", "IsWindowVisible"}), expected);
        EXPECT_EQ(tb().State, r.after);
        EXPECT_EQ(Calls({"ShowWindow"}).size(), r.hides ? 1u : 0u);
    }
}

TEST_F(ControllerTest, ASteadyShownThunderbirdCostsOnlyThePlacementCall) {
    const plat::Window w = AddThunderbird();
    tb().Check();
    agent.Tray->UpdateIcon();
    for (int tick = 0; tick < 3; ++tick) {
        ClearCalls();
        Send(plat::kWmTimer, kCheckTimer);
        EXPECT_EQ(Calls(), std::vector<std::string>{"GetWindowPlacement " + std::to_string(w)});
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
        EXPECT_EQ(Calls(), std::vector<std::string>{c.expected});
        EXPECT_EQ(tb().State, stShown);
    }
    // The compose window and the address book: no profile, maximised only with AlwaysMax.
    params().ProfileName = "p";
    params().AlwaysMax = false;
    ClearCalls();
    tb().WriteMail();
    params().AlwaysMax = true;
    tb().OpenAddressBook();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ShellExecute open thunderbird.exe params=-compose dir='' show=5",
                                                 "ShellExecute open thunderbird.exe params=-addressbook dir='' show=3"}));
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
    // Asynchronous calls and posts only; closing asks (WM_CLOSE) and never destroys another program's window.
    EXPECT_EQ(Calls({"ShowWindow", "SetForegroundWindow", "SendMessage", "PostMessage"}),
              (std::vector<std::string>{"ShowWindowAsync 500 3", "SetForegroundWindow 500", "PostMessage 500 274 61472 0",
                                        "ShowWindowAsync 500 0", "PostMessage 500 16 0 0"}));
    // Without a window nothing is posted: a post to no window would reach the agent's own queue.
    tb().Window = plat::NoWindow;
    ClearCalls();
    tb().Minimize();
    tb().Close();
    EXPECT_TRUE(Calls({"PostMessage"}).empty());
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
        EXPECT_TRUE(tb().Starting);
        if (c.processRuns) fake::world().processes = {{10, "explorer.exe"}, {20, c.processName}};
        fake::agentWorld().tick += c.elapsed;
        if (c.windowAppears) AddThunderbird(c.hidden ? plat::kSwHide : plat::kSwShowNormal);
        agent.Tray->UpdateIcon();
        ClearCalls();
        tb().Check();
        EXPECT_EQ(tb().State, c.after);
        const bool starting = c.after != stNotRunning && !c.windowAppears;
        EXPECT_EQ(tb().Starting, starting);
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
        EXPECT_FALSE(tb().Starting);
        EXPECT_TRUE(Calls({"SetTimer", "ShowWindow"}).empty());
        // The OFF icon stays as it was; a balloon names the program file.
        const auto shell = Calls({"Shell_NotifyIcon"});
        ASSERT_EQ(shell.size(), 1u);
        EXPECT_NE(shell[0].find(" text=Thunderbird could not be started: Windows cannot run C:\\Nowhere\\thunderbird.exe."),
                  std::string::npos)
            << shell[0];
    }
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
              (std::vector<std::string>{"ShellExecute open thunderbird.exe params=<null> dir='' show=0", "ShowWindowAsync 0 0",
                                        "SetTimer 77 2 50"}));
    // Before the window exists Thunderbird is starting: the check and the tick both leave it hidden, and the
    // icon is not touched.
    ClearCalls();
    tb().Check();
    EXPECT_EQ(tb().State, stHidden);
    Send(plat::kWmTimer, kKeepHiddenTimer);
    EXPECT_EQ(tb().State, stHidden);
    EXPECT_TRUE(Calls({"Shell_NotifyIcon"}).empty());
    // The window appears, shown by Thunderbird itself: found, then hidden by the next tick.
    const plat::Window w = AddThunderbird(plat::kSwShowNormal);
    tb().Check();
    EXPECT_EQ(tb().State, stShown);
    ClearCalls();
    Send(plat::kWmTimer, kKeepHiddenTimer);
    EXPECT_EQ(Calls({"ShowWindow"}), std::vector<std::string>{"ShowWindowAsync " + std::to_string(w) + " 0"});
    tb().Restore();
    ClearCalls();
    Send(plat::kWmTimer, kKeepHiddenTimer);
    EXPECT_EQ(Calls({"ShowWindow", "KillTimer"}), std::vector<std::string>{"KillTimer 77 2"});
}

}  // namespace
