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
        // started) counts as shown; one the agent closed and that stayed keeps its state.
        {plat::kSwShowNormal, stHidden, stShown, false},
        {plat::kSwShowMaximized, stHidden, stShown, false},
        {plat::kSwShowNormal, stShown, stShown, false},
        {plat::kSwShowNormal, stNotRunning, stNotRunning, false},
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
        EXPECT_TRUE(Calls({"EnumTopWindows"}).empty());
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
        {"just found, hidden", false, stShown, plat::kSwShowNormal, true, true, stHidden, false},
        {"just found, on screen", false, stShown, plat::kSwShowNormal, false, true, stShown, false},
        {"hidden, minimised and hidden", false, stHidden, plat::kSwShowMinimized, true, true, stHidden, false},
        {"hidden, on screen again", false, stHidden, plat::kSwShowNormal, false, true, stShown, false},
        {"not running, window stayed", false, stNotRunning, plat::kSwShowNormal, false, true, stNotRunning, false},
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
    EXPECT_EQ(Calls({"ShowWindow"}), std::vector<std::string>{"ShowWindow " + std::to_string(tb().Window) + " 0"});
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
    EXPECT_EQ(Calls({"ShowWindow", "Shell_NotifyIcon"}),
              (std::vector<std::string>{"ShowWindow " + std::to_string(w) + " 0",
                                        "Shell_NotifyIcon ADD icon=ON window=77 id=1 flags=7 callback=1034 tip=Mailperch"}));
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

TEST_F(ControllerTest, WindowOperations) {
    tb().Window = 500;
    params().AlwaysMax = true;
    tb().Restore();
    EXPECT_TRUE(tb().Restored);
    tb().Close();
    EXPECT_TRUE(tb().IgnoreClose);
    EXPECT_EQ(tb().Window, 500u);  // kept; the next check finds it gone
    EXPECT_EQ(Calls({"ShowWindow", "SetForegroundWindow", "SendMessage"}),
              (std::vector<std::string>{"ShowWindow 500 3", "SetForegroundWindow 500", "SendMessage 500 16 0 0",
                                        "SendMessage 500 2 0 0"}));
}

TEST_F(ControllerTest, HiddenStartKeepsHidingUntilRestoredThroughTheAgent) {
    params().TBExe = "thunderbird.exe";
    tb().StartHidden();
    EXPECT_EQ(tb().State, stHidden);
    EXPECT_FALSE(tb().Restored);
    EXPECT_EQ(Calls({"ShellExecute", "ShowWindow", "SetTimer"}),
              (std::vector<std::string>{"ShellExecute open thunderbird.exe params=<null> dir='' show=0", "ShowWindow 0 0",
                                        "SetTimer 77 2 50"}));
    // Before the window exists the check says not running; the tick says hidden again.
    tb().Check();
    EXPECT_EQ(tb().State, stNotRunning);
    Send(plat::kWmTimer, kKeepHiddenTimer);
    EXPECT_EQ(tb().State, stHidden);
    // The window appears, shown by Thunderbird itself: found, then hidden by the next tick.
    const plat::Window w = AddThunderbird(plat::kSwShowNormal);
    tb().Check();
    EXPECT_EQ(tb().State, stShown);
    ClearCalls();
    Send(plat::kWmTimer, kKeepHiddenTimer);
    EXPECT_EQ(Calls({"ShowWindow"}), std::vector<std::string>{"ShowWindow " + std::to_string(w) + " 0"});
    tb().Restore();
    ClearCalls();
    Send(plat::kWmTimer, kKeepHiddenTimer);
    EXPECT_EQ(Calls({"ShowWindow", "KillTimer"}), std::vector<std::string>{"KillTimer 77 2"});
}

}  // namespace
