// A slow, prompting or hung Thunderbird: what the real program does on a real desktop, a user's action acting on
// Thunderbird as it is now whatever the last check saw, and Thunderbird's own tray icon.
#include "AgentE2E.h"

namespace agent_e2e {
namespace {

// Thunderbird takes seconds before its main window exists, and the process first started may hand over to
// another: until the window appears it is starting, not "not running", and nothing starts it again.
TEST_F(SlowClientE2E, AColdStartIsStartingAndNoRouteStartsItAgain) {
    struct Case {
        const char* name;
        const char* options;
        const char* onStart;
    };
    const Case cases[] = {
        {"cold start", "--create-after=4000", "1"},
        {"handed over to a second process", "--hand-over --create-after=4000", "1"},
        {"hidden cold start", "--create-after=4000", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        StandInOptions(c.options);
        // NoIconShow: a shown Thunderbird has no icon, a "not running" one the OFF icon.
        Settings(std::string("OnStart=") + c.onStart + "\r\nNoIconShow=1\r\n");
        StartAgent();
        ASSERT_TRUE(WaitFor([&] { return Starts() == 1; })) << Log();
        Tick();  // several checks without a window
        Tick();
        Tick();
        ASSERT_EQ(TbWindow(), nullptr) << "the window came too early for this test";
        const bool hidden = c.onStart[0] == '2';
        EXPECT_EQ(IconShown(), hidden) << "the state the launch set holds";
        // The menu's "Start", a click and a second agent start: none of them launches again.
        Send(WM_COMMAND, cmStart);
        Tray(WM_LBUTTONDBLCLK);
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(SecondStartEndsWithin(5000));
        ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; }, 10000)) << Log();
        Tick();
        EXPECT_EQ(Launched(), std::string(c.options).find("--hand-over") != std::string::npos ? 2 : 1) << Log();
    }
}

TEST_F(SlowClientE2E, ALaunchTheShellCannotMakeIsToldAndLeavesThunderbirdNotRunning) {
    // No earlier test leaves a balloon: the teardown removes a killed agent's icon.
    ASSERT_TRUE(WaitFor([] { return VisibleBalloons(0) == 0; }));
    Settings("OnStart=0\r\nNoIconShow=1\r\nCheckInterval=60000\r\nTBExe=nothing-here.exe\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor(IconShown));
    Send(WM_COMMAND, cmStart);
    EXPECT_TRUE(WaitFor([&] { return VisibleBalloons(agentPid) == 1; }, 10000)) << "the user is not told";
    // Not counted as shown even for a moment: the OFF icon stays, and the start can be tried again.
    EXPECT_TRUE(IconShown());
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IconShown());
    EXPECT_TRUE(AgentAnswersWithin(2000));
}

// After a hidden start, the keep-hidden timer must not outlive the Thunderbird it hid.
TEST_F(SlowClientE2E, TheKeepHiddenTimerEndsWhenThunderbirdCloses) {
    for (bool throughAgent : {true, false}) {
        SCOPED_TRACE(throughAgent ? "closed through the agent" : "closed by the user");
        Restart();
        Settings("OnStart=2\r\nOnTBClose=0\r\n");
        StartAgent();
        ASSERT_TRUE(WaitFor(TbHidden));
        Tick();  // the window is held
        if (throughAgent)
            Send(WM_COMMAND, cmCloseTB);
        else
            PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; }));
        // The next Thunderbird the user starts is shown, and stays so.
        Tray(WM_LBUTTONDBLCLK);
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        Tick();  // its window held, so the keep-hidden tick that follows could hide it
        Send(WM_TIMER, kKeepHiddenTimer);
        StandInCaughtUp();
        EXPECT_TRUE(TbVisible());
        EXPECT_EQ(Starts(), 2);
    }
}

// Thunderbird answers WM_CLOSE with its own questions. The agent asks and never forces, keeps answering while
// the question is open, and follows what the user answered.
TEST_F(SlowClientE2E, ClosingAsksAndFollowsTheAnswer) {
    StandInOptions("--close-prompt");
    StartWithShownThunderbird("OnTBClose=1\r\n");
    PostMessageA(AgentWindow(), WM_COMMAND, cmCloseTB, 0);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) << Log();
    EXPECT_TRUE(AgentAnswersWithin(2000)) << "the agent waits for the user's answer";
    // "No": Thunderbird stays, and is neither torn down nor counted as gone.
    AnswerPrompt(box, IDNO);
    ASSERT_TRUE(WaitFor([&] { return Log().find("prompt no") != std::string::npos; })) << Log();
    Tick();
    StandInCaughtUp();
    EXPECT_TRUE(TbVisible());
    EXPECT_EQ(Log().find("WM_DESTROY"), std::string::npos) << Log();
    EXPECT_EQ(Launched(), 1);
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor(TbHidden)) << "still running: a click hides it";
    // "Yes": it ends; closed through the agent, so the restart reaction does not run.
    PostMessageA(AgentWindow(), WM_COMMAND, cmCloseTB, 0);
    ASSERT_TRUE(WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) << Log();
    AnswerPrompt(box, IDYES);
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; })) << Log();
    EXPECT_TRUE(WaitFor(IconShown)) << "not running: OFF";
    Tick();
    EXPECT_EQ(Launched(), 1);
    EXPECT_TRUE(AgentAnswersWithin(2000));
}

TEST_F(SlowClientE2E, TheAgentEndsWhileThunderbirdsQuestionIsNeverAnswered) {
    StandInOptions("--close-prompt");
    StartWithShownThunderbird("OnMPClose=1\r\n");
    PostMessageA(AgentWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitAgentExit(), 0u);
    EXPECT_TRUE(WaitFor([] { return ClosePrompt() != nullptr; })) << "asked, and left to its user";
    EXPECT_EQ(Log().find("WM_DESTROY"), std::string::npos) << Log();
}

// A hung Thunderbird: the agent's calls on its window return at once, so the icon, the menu, the hotkey and
// a second start keep answering.
TEST_F(SlowClientE2E, AHungThunderbirdDoesNotFreezeTheAgent) {
    struct Case {
        const char* name;
        const char* options;
        bool hideFirst;  // hidden before it hangs, so the click asks it to show
    };
    const Case cases[] = {
        {"asked to hide while hung", "--hang=0x0112:0", false},
        {"asked to show while hung", "--hang=0x0401:0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        StandInOptions(c.options);
        StartWithShownThunderbird("");
        const HWND window = TbWindow();
        if (c.hideFirst) {
            Tray(WM_LBUTTONDBLCLK);
            ASSERT_TRUE(WaitFor(TbHidden));
            Tick();  // a check has seen it hidden
            PostMessageA(window, WM_USER + 1, 0, 0);  // it stops answering for ever
            ASSERT_TRUE(WaitFor([&] { return Log().find("hang") != std::string::npos; })) << Log();
        }
        // Posted, as the shell posts a click: the test itself must not wait on the agent.
        PostMessageA(AgentWindow(), kTrayCallback, 0, WM_LBUTTONDBLCLK);
        if (!c.hideFirst) { ASSERT_TRUE(WaitFor([&] { return Log().find("hang") != std::string::npos; })) << Log(); }
        EXPECT_TRUE(AgentAnswersWithin(2000));
        Send(WM_HOTKEY, 1);
        EXPECT_TRUE(AgentAnswersWithin(2000));
        EXPECT_TRUE(SecondStartEndsWithin(5000));
        // Posted behind the click: the menu opens only once the click has been handled and left the agent free.
        PostMessageA(AgentWindow(), kTrayCallback, 0, WM_RBUTTONUP);
        HWND menu = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (menu = FindWindowA("#32768", nullptr)) && IsWindowVisible(menu); }));
        if (menu) PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(AgentAnswersWithin(2000));
        Send(WM_CLOSE);
        EXPECT_EQ(WaitAgentExit(), 0u);
    }
}

// The whole title is judged, however long; a localised dash before the product name counts as a hyphen;
// a compose window on top is not taken for the main window.
TEST_F(SlowClientE2E, LongAndLocalisedTitlesAreFoundAndComposeWindowsLeftAlone) {
    struct Case {
        const char* name;
        const char* args;
        const char* other;  // the title of a window of the same class that must stay untouched, or nullptr
    };
    const Case cases[] = {
        {"10,000 characters", "--title-length=10000", nullptr},
        {"en dash", "\"--title=Inbox {en} Mozilla Thunderbird\"", nullptr},
        {"em dash, past 126 characters", "\"--title=Posteingang {em} Mozilla Thunderbird\" --title-length=400", nullptr},
        {"compose window on top", "\"--extra=Write: (no subject) - Thunderbird\"", "Write: (no subject) - Thunderbird"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        wintest::UniqueProcess byHand = StartThunderbirdByHand(c.args);
        ASSERT_TRUE(byHand);
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        if (c.other) { ASSERT_TRUE(WaitFor([&] { return FindWindowA("MozillaWindowClass", c.other) != nullptr; })); }
        Settings("OnStart=1\r\n");  // would start another one if it missed this one
        StartAgent();
        AgentCaughtUp();
        EXPECT_EQ(Launched(), 0) << Log();
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitFor(TbHidden)) << "the main window is the one hidden";
        if (c.other) { EXPECT_TRUE(IsWindowVisible(FindWindowA("MozillaWindowClass", c.other))); }
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitFor(TbVisible));
        Send(WM_CLOSE);
        EXPECT_EQ(WaitAgentExit(), 0u);
    }
}

// A user's action right after Thunderbird vanished and right after it appeared, with no check in between (a check
// every minute): the action acts on what is there now. One route, the tray's double click: every route reaches the
// same default action (the agent's unit tests), and the hotkey, the menu and a second start have their own tests.
TEST_F(SlowClientE2E, AnActionRightAfterThunderbirdCameOrWentActsOnItAsItIsNow) {
    for (bool appeared : {false, true}) {
        SCOPED_TRACE(appeared ? "right after Thunderbird appeared" : "right after it vanished");
        Restart();
        const std::string settings = "CheckInterval=60000\r\n";
        if (appeared) {
            Settings("OnStart=0\r\n" + settings);
            StartAgent();
            wintest::UniqueProcess byHand = StartThunderbirdByHand("");
            ASSERT_TRUE(WaitFor(TbVisible)) << Log();
            Tray(WM_LBUTTONDBLCLK);
            // The window that appeared is the one hidden; nothing is started beside it.
            EXPECT_TRUE(WaitFor([] { return IsIconic(TbWindow()) != FALSE; })) << Log();
            EXPECT_EQ(Starts(), 1) << Log();
        } else {
            StartWithShownThunderbird(settings);
            Tick();
            KillStandIns();
            Tray(WM_LBUTTONDBLCLK);
            // Gone: the action starts it, as the OFF icon's action does.
            EXPECT_TRUE(WaitFor([&] { return Starts() == 2; })) << Log();
            EXPECT_TRUE(WaitFor(TbVisible)) << Log();
        }
        Send(WM_CLOSE);
        EXPECT_EQ(WaitAgentExit(), 0u);
    }
}

// A click while Thunderbird starts is kept and applied when its window appears; the icon tells the state asked for.
TEST_F(SlowClientE2E, AClickWhileThunderbirdStartsIsAppliedWhenItsWindowAppears) {
    struct Case {
        const char* name;
        const char* onStart;
        bool hiddenAfter;
    };
    const Case cases[] = {{"started shown, hidden by the click", "1", true},
                          {"started hidden, shown by the click", "2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        StandInOptions("--create-after=3000");
        // NoIconShow: the icon is there exactly while the state is not "shown".
        Settings(std::string("OnStart=") + c.onStart + "\r\nNoIconShow=1\r\n");
        StartAgent();
        ASSERT_TRUE(WaitFor([&] { return Starts() == 1; })) << Log();
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitFor([&] { return IconShown() == c.hiddenAfter; }, 2000)) << "the icon tells the state the user asked for";
        ASSERT_EQ(TbWindow(), nullptr) << "the window came too early for this test";
        ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; }, 15000)) << Log();
        EXPECT_TRUE(WaitFor(c.hiddenAfter ? TbHidden : TbVisible)) << Log();
        EXPECT_EQ(IconShown(), c.hiddenAfter);
        EXPECT_EQ(Starts(), 1) << Log();
        // And it stays so: a hidden one is kept hidden, a shown one is not hidden again.
        if (c.hiddenAfter) {
            ShowWindow(TbWindow(), SW_SHOWNORMAL);
            EXPECT_TRUE(WaitFor(TbHidden, 2000));
        } else {
            Tick();
            EXPECT_TRUE(TbVisible());
        }
    }
}

// Asked to close, Thunderbird asks its user, who says no: from then on its closing is again the user's, and
// the configured reaction runs when the user closes it later.
TEST_F(SlowClientE2E, AfterARefusedCloseTheReactionToClosingIsBack) {
    StandInOptions("--close-prompt");
    StartWithShownThunderbird("OnTBClose=1\r\nCheckInterval=60000\r\n");
    Tick();
    PostMessageA(AgentWindow(), WM_COMMAND, cmCloseTB, 0);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) << Log();
    Tick();
    Tick();
    Tick();
    Tick();  // checks while the question is open settle nothing
    AnswerPrompt(box, IDNO);
    ASSERT_TRUE(WaitFor([&] { return Log().find("prompt no") != std::string::npos; })) << Log();
    // Told to stay is told by time (the real program destroys its window a while after its answer): checks see
    // it still there, its question answered, until that time has passed.
    const DWORD answered = GetTickCount();
    ASSERT_TRUE(WaitFor([&] {
        Tick();
        return GetTickCount() - answered > 11000;
    }, 15000));
    // The user closes it now, answering its question with yes.
    PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) << Log();
    AnswerPrompt(box, IDYES);
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; })) << Log();
    EXPECT_TRUE(WaitFor([&] {
        Tick();
        return Starts() == 2;
    })) << "restarted as OnTBClose says\n" << Log();
}

// The real program destroys its window and then takes seconds to end, refusing a second copy meanwhile: a
// restart waits for it to end.
TEST_F(SlowClientE2E, ARestartWaitsUntilTheOldThunderbirdHasEnded) {
    for (const char* onTBClose : {"1", "3"}) {
        SCOPED_TRACE(onTBClose);
        Restart();
        StandInOptions("--linger=2500");
        StartWithShownThunderbird(std::string("OnTBClose=") + onTBClose + "\r\n");
        PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return Log().find("lingers") != std::string::npos; })) << Log();
        ASSERT_TRUE(WaitFor([&] { return Starts() == 2; }, 15000)) << Log();
        EXPECT_EQ(Log().find("refused"), std::string::npos) << "launched into the dying copy\n" << Log();
        EXPECT_LT(Log().find(" exit"), Log().rfind(" start ")) << Log();
        EXPECT_TRUE(WaitFor(onTBClose[0] == '3' ? TbHidden : TbVisible, 10000)) << Log();
    }
}

// A Thunderbird run with higher rights ignores the agent's requests (the system drops them): the state follows
// its window again after a few checks, the user is told once, and the next click asks again.
TEST_F(SlowClientE2E, ARequestTheWindowIgnoresIsToldAndTheStateFollowsTheWindow) {
    // No earlier test leaves a balloon: the teardown removes a killed agent's icon.
    ASSERT_TRUE(WaitFor([] { return VisibleBalloons(0) == 0; }));
    StandInOptions("--refuse-requests");
    StartWithShownThunderbird("");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor([&] { return Log().find("refused minimise") != std::string::npos; })) << Log();
    EXPECT_TRUE(WaitFor([&] { return VisibleBalloons(agentPid) == 1; }, 15000)) << "the user is not told";
    EXPECT_TRUE(TbVisible());
    // The next click hides again (it does not "show" the window that never left).
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor([&] { return Count(Log(), "refused minimise") == 2; })) << Log();
}

// The real program destroys its window seconds after it has answered WM_CLOSE (its unload work), while the agent's
// own check timer looks many times: the close asked through the agent is not taken for Thunderbird going away by
// itself, so no restart follows.
TEST_F(SlowClientE2E, ACloseThatTakesAWhileIsStillTheCloseAskedFor) {
    StandInOptions("--destroy-after=4000");
    // NoIconShow: the OFF icon is there exactly while Thunderbird counts as not running, and a restart (or the
    // wait for the old copy's end before it) counts as shown at once, before its copy has logged anything.
    StartWithShownThunderbird("OnTBClose=1\r\nNoIconShow=1\r\nCheckInterval=250\r\n");
    PostMessageA(AgentWindow(), WM_COMMAND, cmCloseTB, 0);
    ASSERT_TRUE(WaitFor([&] { return Log().find("unloaded") != std::string::npos; })) << Log();
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; })) << Log();
    ASSERT_TRUE(WaitFor([] { return !StandInRuns(); }));
    // Its process has ended: a restart would go out at this check, if not before.
    Tick();
    EXPECT_TRUE(IconShown()) << "not running: OFF\n" << Log();
    EXPECT_EQ(Starts(), 1) << Log();
}

// An update ends Thunderbird and its updater starts the new copy seconds later: the agent waits for it instead of
// ending (OnTBClose 2) or starting a copy of its own (1).
TEST_F(SlowClientE2E, ThunderbirdsOwnRestartIsWaitedFor) {
    for (const char* onTBClose : {"2", "1"}) {
        SCOPED_TRACE(onTBClose);
        Restart();
        CopyFileA((tb + "thunderbird.exe").c_str(), (tb + "updater.exe").c_str(), FALSE);
        StandInOptions("--update-on-close");
        StartWithShownThunderbird(std::string("OnTBClose=") + onTBClose + "\r\n");
        PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return Log().find("update started") != std::string::npos; })) << Log();
        // The updater ends once its new copy runs; the agent's checks look at every step meanwhile.
        ASSERT_TRUE(WaitFor([] { return wintest::ProcessesNamed("updater.exe") == 0; }, 15000)) << Log();
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        Tick();
        EXPECT_EQ(WaitForSingleObject(agent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the agent ended\n" << Log() << ReadFile(tb + "updater.log");
        // No start of the agent's own followed: the copy the updater started (without a show command) is the only
        // one beside the agent's first.
        EXPECT_EQ(Starts(), 2) << Log();
        EXPECT_EQ(Count(Log(), " start show=1 "), 1) << Log();
        // Its updater left no process behind; the next copy is ended by the harness.
        DeleteFileA((tb + "updater.exe").c_str());
    }
}

// A click right after Thunderbird closed: its old copy still ends (and refuses a start meanwhile), so the start
// waits for it, as the restart does.
TEST_F(SlowClientE2E, AStartRightAfterThunderbirdClosedWaitsForTheOldCopy) {
    StandInOptions("--linger=2500");
    StartWithShownThunderbird("OnTBClose=0\r\n");
    PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return Log().find("lingers") != std::string::npos; })) << Log();
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor([&] { return Starts() == 2; }, 15000)) << Log();
    EXPECT_EQ(Log().find("refused"), std::string::npos) << "launched into the dying copy\n" << Log();
    EXPECT_TRUE(WaitFor(TbVisible, 10000)) << Log();
}

// A Thunderbird that takes seconds over a request (a big folder, a cold start), not yet hung, is not taken for one
// that refuses: no "higher rights" balloon, and its window is hidden once it has minimised.
TEST_F(SlowClientE2E, ABusyThunderbirdIsNotTakenForOneThatRefuses) {
    // No earlier test leaves a balloon: the teardown removes a killed agent's icon.
    ASSERT_TRUE(WaitFor([] { return VisibleBalloons(0) == 0; }));
    StandInOptions("--hang=0x0112:4000");  // WM_SYSCOMMAND handled 4 s late
    StartWithShownThunderbird("");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor([&] { return Log().find("answers again") != std::string::npos; }, 10000)) << Log();
    EXPECT_TRUE(WaitFor(TbHidden, 5000)) << Log();
    EXPECT_EQ(VisibleBalloons(agentPid), 0);
}

// A hidden start keeps Thunderbird hidden while it starts; once its window has stayed hidden a while, Thunderbird is
// free to show itself (its own shortcut, its new-mail notification) and counts as shown.
TEST_F(SlowClientE2E, AfterAHiddenStartHasSettledThunderbirdMayShowItself) {
    Settings("OnStart=2\r\nNoIconShow=1\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor(TbHidden)) << Log();
    const HWND w = TbWindow();
    ShowWindow(w, SW_SHOWNOACTIVATE);  // while it starts: hidden again
    EXPECT_TRUE(WaitFor(TbHidden, 2000));
    // The start settles once the window has stayed hidden for 10 s.
    const DWORD hidden = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return GetTickCount() - hidden > 10500; }, 12000));
    ShowWindow(w, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(WaitFor([&] { return !IconShown(); }, 3000)) << "counted shown";
    EXPECT_TRUE(TbVisible());
}

// Hidden by a hidden start without a minimise, a maximised Thunderbird comes back maximised.
TEST_F(SlowClientE2E, AMaximisedThunderbirdComesBackMaximisedAfterAHiddenStart) {
    StandInOptions("--maximized");
    Settings("OnStart=2\r\n");
    StartAgent();
    // Its window is hidden from its creation until the stand-in maximises it, and then hides it again: the test
    // acts once that start is over, which the stand-in's message loop begins after.
    ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; })) << Log();
    StandInCaughtUp();
    ASSERT_TRUE(WaitFor(TbHidden)) << Log();
    ASSERT_TRUE(IsZoomed(TbWindow()));
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbVisible)) << Log();
    EXPECT_TRUE(IsZoomed(TbWindow()));
}

// Ending the agent with "close Thunderbird" while Thunderbird is hidden: it is shown first, so its question is on
// screen, and a Thunderbird told to stay is not left running unseen.
TEST_F(SlowClientE2E, AHiddenThunderbirdClosedAtTheAgentsEndIsShownFirst) {
    StandInOptions("--close-prompt");
    StartWithShownThunderbird("OnMPClose=1\r\n");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbHidden));
    PostMessageA(AgentWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitAgentExit(), 0u);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) << Log();
    AnswerPrompt(box, IDNO);
    ASSERT_TRUE(WaitFor([&] { return Log().find("prompt no") != std::string::npos; })) << Log();
    EXPECT_TRUE(WaitFor(TbVisible)) << "left running unseen";
}

// Thunderbird's own tray icon on the stand-in (tests/standin): a click on it shows the window, its menu's Exit
// ends the program.
constexpr UINT kOwnTrayCallback = WM_APP + 2;

constexpr WPARAM kOwnTrayExit = 0x7001;

// Thunderbird hides its own window (closed or minimised into its own tray icon, started in it): hidden, not shown
// and not gone. No reaction to its closing, the icon says hidden, a click shows it; hidden or shown by either
// program's icon, neither fights the other; its Exit ends it, and the reaction to its closing follows.
TEST_F(SlowClientE2E, AThunderbirdThatHidesItselfIsHiddenAndAClickShowsIt) {
    struct Case {
        const char* name;
        const char* options;
        bool hidesAtStart;  // started in its tray; otherwise hidden by the user's close or minimise
        bool byMinimise;
    };
    const Case cases[] = {
        {"closed into its tray (154 and later)", "--close-to-tray", false, false},
        {"minimised into its tray (up to 153)", "--minimize-to-tray", false, true},
        {"started in its tray", "--start-in-tray", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        StandInOptions(c.options);
        // NoIconShow: the icon is there exactly while Thunderbird counts as hidden (or not running).
        Settings("OnStart=1\r\nOnTBClose=1\r\nNoIconShow=1\r\nCheckInterval=60000\r\n");
        StartAgent();
        ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; })) << Log();
        StandInCaughtUp();
        if (!c.hidesAtStart) {
            ASSERT_TRUE(TbVisible()) << Log();
            Tick();
            Tick();  // seen on screen while counted shown
            ASSERT_FALSE(IconShown());
            if (c.byMinimise)
                PostMessageA(TbWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0);  // its minimise button
            else
                PostMessageA(TbWindow(), WM_CLOSE, 0, 0);  // its close button
        }
        ASSERT_TRUE(WaitFor(TbHidden)) << Log();
        StandInCaughtUp();
        Tick();
        EXPECT_TRUE(IconShown()) << "hidden: the icon says so";
        EXPECT_EQ(Starts(), 1) << "hidden is not gone: no reaction\n" << Log();
        // Our click shows it.
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitFor(TbVisible)) << Log();
        Tick();
        EXPECT_FALSE(IconShown());
        // Hidden by ours, shown by its own icon: counted shown, and not hidden again.
        Tray(WM_LBUTTONDBLCLK);
        ASSERT_TRUE(WaitFor([] {
            Tick();  // minimised, then hidden by the next check
            return TbHidden();
        })) << Log();
        PostMessageA(TbWindow(), kOwnTrayCallback, 1, WM_LBUTTONUP);
        ASSERT_TRUE(WaitFor([&] { return Log().find("shown from its tray icon") != std::string::npos; })) << Log();
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        Tick();
        Tick();
        EXPECT_TRUE(TbVisible());
        EXPECT_FALSE(IconShown()) << "shown by its own icon: counted shown";
        // Its tray menu's Exit ends it: the reaction to its closing follows (OnTBClose 1: restarted).
        if (c.hidesAtStart) continue;
        PostMessageA(TbWindow(), c.byMinimise ? WM_SYSCOMMAND : WM_CLOSE, c.byMinimise ? SC_MINIMIZE : 0, 0);
        ASSERT_TRUE(WaitFor(TbHidden)) << Log();
        PostMessageA(TbWindow(), WM_COMMAND, kOwnTrayExit, 0);
        ASSERT_TRUE(WaitFor([&] { return Count(Log(), " exit\r") == 1; })) << Log();
        ASSERT_TRUE(WaitFor([] { return !StandInRuns(); }));
        EXPECT_TRUE(WaitFor([&] {
            Tick();
            return Starts() == 2;
        })) << "restarted as OnTBClose says\n" << Log();
    }
}

// The long day, a: Thunderbird busy over the agent's minimise is hidden late; then the user shows it through the
// agent and at once minimises it with its own button, before a check has seen it shown: that minimise is the
// user's, and hidden as every other one.
TEST_F(SlowClientE2E, AfterABusyMinimiseTheUsersOwnMinimisesAreHiddenAgain) {
    StandInOptions("--hang=0x0112:4000");  // WM_SYSCOMMAND handled 4 s late
    StartWithShownThunderbird("");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), "answers again") == 1; }, 10000)) << Log();
    ASSERT_TRUE(WaitFor(TbHidden, 5000)) << Log();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Tray(WM_LBUTTONDBLCLK);
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        ShowWindow(TbWindow(), SW_MINIMIZE);
        EXPECT_TRUE(WaitFor(TbHidden, 5000)) << "minimised by its user, not hidden\n" << Log();
    }
    EXPECT_EQ(VisibleBalloons(agentPid), 0);
}

// The long day, b: a Thunderbird that, like the real one, shows its window at start whatever the show command is
// hidden by the hidden start; once that has settled, it may show itself (its shortcut, a notification) and stays.
TEST_F(SlowClientE2E, AHiddenStartOfAThunderbirdThatShowsItselfSettlesAndLetsItShowItself) {
    StandInOptions("--ignore-show-command");
    Settings("OnStart=2\r\nNoIconShow=1\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; })) << Log();
    ASSERT_TRUE(WaitFor(TbHidden)) << Log();
    ShowsItselfOnceTheHideSettled();
}

// The long day, b, as a slow start at logon has it: Thunderbird makes its main window invisible and shows it only
// once it has loaded its folders, here 13 s later. Invisible while it loads is no hide that settles the start: the
// window it then shows is hidden, and once that hide has settled Thunderbird may show itself and stays.
TEST_F(SlowClientE2E, AHiddenStartHidesAThunderbirdThatShowsItsWindowLongAfterMakingIt) {
    StandInOptions("--ignore-show-command --show-after=13000");
    Settings("OnStart=2\r\nNoIconShow=1\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; })) << Log();
    ASSERT_TRUE(WaitFor([&] { return Log().find("shown after loading") != std::string::npos; }, 20000)) << Log();
    EXPECT_TRUE(WaitFor(TbHidden, 3000)) << "its late start-up show is not hidden\n" << Log();
    ShowsItselfOnceTheHideSettled();
}

// The long day, c: the user closed the main window and goes on writing a mail in the same process. A click asks the
// running program for a main window, which it opens.
TEST_F(SlowClientE2E, WithOnlyAComposeWindowLeftAClickAsksForTheMainWindow) {
    StandInOptions("--one-copy \"--extra=Write: (no subject) - Thunderbird\"");
    StartWithShownThunderbird("CheckInterval=60000\r\n");
    PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([] { return TbWindow() == nullptr; })) << Log();
    ASSERT_TRUE(StandInRuns()) << "the compose window keeps the program running";
    Tick();
    EXPECT_TRUE(IconShown()) << "no main window: not running";
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_EQ(Launched(), 2) << "no start reached the running program\n" << Log();
    ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; })) << Log();
    // The new copy logs its hand-over once the running copy has answered, after the window came.
    EXPECT_TRUE(WaitFor([&] { return Log().find("handed to the running copy") != std::string::npos; })) << Log();
    EXPECT_TRUE(WaitFor(TbVisible)) << Log();
}

// An update while the agent is busy for more than the installer's 5 s: its "MPerchUpdate" and then its WM_CLOSE
// both arrive. The end runs once, and an update never runs the exit action: a hidden Thunderbird stays hidden,
// and with OnMPClose=1 a shown one is not closed.
TEST_F(SlowClientE2E, AnUpdateAndTheCloseAfterItEndTheAgentOnceWithoutTheExitAction) {
    for (bool closeIt : {true, false}) {
        SCOPED_TRACE(closeIt ? "OnMPClose=1, shown" : "OnMPClose=0, hidden");
        Restart();
        StartWithShownThunderbird(closeIt ? "OnMPClose=1\r\n" : "OnMPClose=0\r\n");
        if (!closeIt) {
            Tray(WM_LBUTTONDBLCLK);
            ASSERT_TRUE(WaitFor(TbHidden)) << Log();
        }
        const UINT update = RegisterWindowMessageA("MPerchUpdate");
        const HWND window = AgentWindow();
        // Busy: the installer's time runs out and both messages wait for the agent, the update first. (Windows
        // delivers a message whose sender's time ran out; Wine drops it, so the update is sent without a wait, and
        // the close is posted: a waiting sent message is always handled before a posted one.)
        SetThreadsSuspended(agentPid, true);
        ASSERT_TRUE(SendMessageCallbackA(window, update, 0, 0, nullptr, 0));
        ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
        SetThreadsSuspended(agentPid, false);
        EXPECT_EQ(WaitAgentExit(), 0u);
        StandInCaughtUp();
        EXPECT_EQ(Log().find("WM_CLOSE"), std::string::npos) << "closed during an update\n" << Log();
        EXPECT_EQ(TbHidden(), !closeIt) << "shown during an update\n" << Log();
    }
}

}  // namespace
}  // namespace agent_e2e
